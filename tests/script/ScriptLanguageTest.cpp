// The language: a table of small programs with what they print or the error they give.
#include "platform/script/ScriptFileRoutines.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace script;

namespace {

// One row of the table: the name appears only in failure messages, and `error` decides how
// `output` is compared (exact match, or text the error must contain).
struct Case {
    const char* name;
    const char* source;
    const char* output;  // lines joined by "|"; for errors the expected "line:column message" start
    // Defaults to false, so a row with three initializers is a program expected to run and print
    // exactly its output.
    bool error = false;
};

QString run(const QString& src, bool* ok = nullptr, Interpreter* in = nullptr)
{
    Interpreter local;
    Interpreter& i = in ? *in : local;
    QStringList out;
    // Each call of the sink adds one element, so one WriteLn with several arguments makes one
    // line. WriteLn(7 div 2, ' ', 7 mod 2, ' ', -7 div 2) yields the single element "3 1 -3".
    i.setOutput([&](const QString& s) { out << s; });
    // "Test" is passed as the unit name, but the text built below never shows it.
    const bool r = i.runProgram(src, QStringLiteral("Test"));
    if (ok) *ok = r;
    // Only line, column and message are used, unlike errorText(), which also puts the unit first.
    if (!r) return QStringLiteral("%1:%2 %3").arg(i.error().line).arg(i.error().column).arg(i.error().message);
    return out.join(QLatin1Char('|'));
}

// Each row holds a program and the lines it must print, or the start of its error. In "integers",
// -7 div 2 prints -3, so div truncates toward zero. 2 - 3 - 4 prints -5, so subtraction groups
// from the left. In "math", Round(3.5) and Round(4.5) both print 4, so rounding goes to the even
// neighbour. In "while repeat break continue", the odd numbers 1, 3, 5 and 7 are summed to 16
// before i reaches 9; then repeat counts i down until it is 4.
const Case kCases[] = {
    {"integers", "begin WriteLn(1 + 2 * 3); WriteLn(7 div 2, ' ', 7 mod 2, ' ', -7 div 2); WriteLn(2 - 3 - 4); end.",
     "7|3 1 -3|-5"},
    // An integer on one side and something else on the other, in both orders, from
    // variables, constants and function results: the integer paths must keep the order.
    {"integers with other operands",
     "function Half(n: Integer): Variant; begin if n mod 2 = 0 then Result := n div 2 else Result := n / 2; end; "
     "function Twice(n: Integer): Integer; begin Result := n * 2; end; "
     "var v: Variant; begin v := 2.5; WriteLn(FloatToStr(10 - v), ' ', FloatToStr(v - 10), ' ', 'n' + IntToStr(7 - "
     "2)); "
     "WriteLn(FloatToStr(10 - Half(3)), ' ', 10 - Half(4), ' ', Twice(3) - Half(4), ' ', FloatToStr(Half(3) - "
     "Twice(1))); "
     "WriteLn(3 < v, ' ', v < 3, ' ', 2 < Half(5), ' ', Twice(2) - 1 < Half(7), ' ', Half(8) >= Twice(2)); end.",
     "7.5 -7.5 n5|8.5 8 4 -0.5|False True True True True"},
    {"floats",
     "var x: Double; begin x := 7 / 2; WriteLn(FloatToStr(x)); x := 1; WriteLn(FloatToStr(x / 3)); "
     "WriteLn(FloatToStr(0.1 + 0.2)); end.",
     "3.5|0.333333333333333|0.3"},
    // Sums into a floating-point variable: whole numbers, fractions, texts and dates mixed.
    {"floating-point sums",
     "var x: Double; v: Variant; i: Integer; d: TDateTime; begin x := 0; i := 3; x := x + i; x := x * 2.5; "
     "x := x - 1; x := x + i / 2; WriteLn(FloatToStr(x)); x := i * i; WriteLn(FloatToStr(x), ' ', FloatToStr(x / i));\n"
     "v := '2'; x := v + 3; WriteLn(FloatToStr(x)); x := x + v; WriteLn(FloatToStr(x));\n"
     "d := EncodeDate(2024, 1, 31); x := d + 1; WriteLn(FloatToStr(x)); x := 0.5 - i * 2 + 1 / 4; "
     "WriteLn(FloatToStr(x)); end.",
     "8|9 3|5|7|45323|-5.25"},
    {"floating-point division by zero", "var x: Double;\nbegin\n  x := 1.5;\n  x := x / (x - x);\nend.",
     "4:10 Floating point division by zero", true},
    {"strings and indexing",
     "var s: string; begin s := 'Hello'; WriteLn(s[1], s[Length(s)]); s[1] := 'J'; WriteLn(s); WriteLn(Copy(s, 2, 3), "
     "Pos('l', s)); end.",
     "Ho|Jello|ell3"},
    {"string literal forms", "begin WriteLn('it''s'#32'ok'); WriteLn(Length(#13#10)); WriteLn(Ord('A'), Chr(66)); end.",
     "it's ok|2|65B"},
    {"booleans short circuit",
     "function Boom: Boolean; begin WriteLn('boom'); Result := True; end;\n"
     "begin if False and Boom then WriteLn('x'); if True or Boom then WriteLn('y'); WriteLn(not (1 > 2)); end.",
     "y|True"},
    {"comments", "begin { curly } (* paren *) // line\n WriteLn('ok'); {$R+} end.", "ok"},
    {"case-insensitive names", "VAR Abc: Integer; BEGIN abc := 4; writeln(ABC); END.", "4"},
    {"if else chain",
     "var i: Integer; begin for i := 1 to 3 do if i = 1 then WriteLn('one') else if i = 2 then WriteLn('two') else "
     "WriteLn('many'); end.",
     "one|two|many"},
    {"case with ranges and lists",
     "var i: Integer; begin for i := 0 to 6 do case i of 0: WriteLn('zero'); 1, 2: WriteLn('small'); 3..4: "
     "WriteLn('mid'); else WriteLn('big'); end; end.",
     "zero|small|small|mid|mid|big|big"},
    {"case on chars and strings",
     "var c: Char; begin c := 'b'; case c of 'a'..'c': WriteLn('abc'); end; case 'x' of 'x': WriteLn('str'); end; end.",
     "abc|str"},
    {"for downto and char loop",
     "var i: Integer; c: Char; s: string; begin for i := 3 downto 1 do s := s + IntToStr(i); for c := 'a' to 'c' do s "
     ":= s + c; WriteLn(s); end.",
     "321abc"},
    {"while repeat break continue",
     "var i, n: Integer; begin i := 0; n := 0; while True do begin Inc(i); if i mod 2 = 0 then Continue; if i > 7 then "
     "Break; n := n + i; end;\n"
     "repeat Dec(i) until i < 5; WriteLn(n, ' ', i); end.",
     "16 4"},
    {"nested routines and var params",
     "procedure Outer(var total: Integer); var k: Integer;\n procedure Add(n: Integer); begin total := total + n * k; "
     "end;\n"
     "begin k := 10; Add(1); Add(2); end;\nvar t: Integer; begin t := 5; Outer(t); WriteLn(t); end.",
     "35"},
    {"const params defaults and result",
     "function Twice(const s: string; n: Integer = 2): string; var i: Integer; begin Result := ''; for i := 1 to n do "
     "Result := Result + s; end;\n"
     "function Sq(x: Integer): Integer; begin Sq := x * x; end;\nbegin WriteLn(Twice('ab')); WriteLn(Twice('c', 3)); "
     "WriteLn(Sq(9)); end.",
     "abab|ccc|81"},
    {"recursion",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); "
     "end;\nbegin WriteLn(Fib(20)); end.",
     "6765"},
    {"forward declaration",
     "procedure B(n: Integer); forward;\nprocedure A(n: Integer); begin if n > 0 then B(n - 1) else WriteLn('done'); "
     "end;\n"
     "procedure B(n: Integer); begin A(n); end;\nbegin A(3); end.",
     "done"},
    {"exit with and without value",
     "function F(x: Integer): string; begin if x > 0 then Exit('pos'); Result := 'nonpos'; end;\n"
     "procedure P; begin WriteLn('a'); Exit; WriteLn('b'); end;\nbegin WriteLn(F(1), F(0)); P; end.",
     "posnonpos|a"},
    {"records copy by value",
     "type TP = record X, Y: Integer; Name: string; end;\nvar a, b: TP; begin a.X := 1; a.Name := 'a'; b := a; b.X := "
     "2; WriteLn(a.X, b.X, a.Name);\n"
     "with b do begin Y := 7; Name := 'bee'; end; WriteLn(b.Y, b.Name); end.",
     "12a|7bee"},
    {"static and dynamic arrays",
     "var a: array[1..3] of Integer; d: array of string; m: array[0..1, 0..1] of Integer; i: Integer;\n"
     "begin for i := Low(a) to High(a) do a[i] := i * i; SetLength(d, 2); d[0] := 'x'; d[1] := 'y'; m[1, 0] := 5;\n"
     "WriteLn(a[1] + a[2] + a[3], ' ', Length(d), d[1], ' ', m[1][0], High(d)); end.",
     "14 2y 51"},
    {"array bounds error", "var a: array[1..3] of Integer; begin\n  a[4] := 1; end.",
     "2:4 Array index out of bounds (4)", true},
    {"enumerations and sets",
     "type TColor = (Red, Green, Blue); var c: TColor; s: set of TColor;\n"
     "begin s := [Red, Blue]; for c := Red to Blue do if c in s then WriteLn(Ord(c)); Include(s, Green); Exclude(s, "
     "Red);\n"
     "if (Green in s) and not (Red in s) then WriteLn('ok'); if 'b' in ['a'..'c'] then WriteLn('chr'); end.",
     "0|2|ok|chr"},
    {"typed constants",
     "const Names: array[1..3] of string = ('a', 'b', 'c'); Max2 = 10 * 2; Greet = 'hi';\nbegin WriteLn(Names[2], "
     "Max2, Greet); end.",
     "b20hi"},
    {"variants and null",
     "var v: Variant; begin v := 5; v := v + 1; WriteLn(v); v := 'x'; WriteLn(v + 'y'); v := Null; "
     "WriteLn(VarIsNull(v), VarToStr(v) = ''); v := '2'; WriteLn(v + 3); end.",
     "6|xy|TrueTrue|5"},
    {"implicit conversions",
     "var i: Integer; f: Double; s: string; begin f := 3; i := Round(2.5) + Trunc(-2.7); s := IntToStr(i); WriteLn(s, "
     "' ', FloatToStr(f + 0.5)); end.",
     "0 3.5"},
    {"try except on E",
     "begin try raise Exception.Create('bad thing'); except on E: Exception do WriteLn(E.ClassName, ': ', E.Message); "
     "end; end.",
     "Exception: bad thing"},
    {"except class dispatch",
     "var i: Integer; begin try i := StrToInt('abc'); except on E: EDivByZero do WriteLn('div'); on E: EConvertError "
     "do WriteLn('conv ', E.Message); end;\n"
     "try i := 0; i := 5 div i; except on EDivByZero do WriteLn('zero'); end; try Abort; except WriteLn('any'); end; "
     "end.",
     "conv 'abc' is not a valid integer value|zero|any"},
    {"try finally and reraise",
     "procedure P; begin try try raise Exception.CreateFmt('n=%d', [3]); finally WriteLn('fin'); end; except on E: "
     "Exception do begin WriteLn('got ', E.Message); raise; end; end; end;\n"
     "begin try P; except on E: Exception do WriteLn('outer ', E.Message); end; end.",
     "fin|got n=3|outer n=3"},
    {"finally runs on exit and break",
     "procedure P; begin try Exit; finally WriteLn('f1'); end; end;\nvar i: Integer; begin P; for i := 1 to 3 do try "
     "if i = 2 then Break; finally WriteLn('f', i + 1); end; end.",
     "f1|f2|f3"},
    {"script exception subclass",
     "type EMine = class(Exception) end;\nbegin try raise EMine.Create('mine'); except on E: EMine do WriteLn('caught "
     "', E.Message, ' ', E is Exception); end; end.",
     "caught mine True"},
    {"uncaught error has place", "var i: Integer;\nbegin\n  i := 0;\n  WriteLn(10 div i);\nend.",
     "4:14 Division by zero", true},
    {"raise message reaches caller", "begin\n raise Exception.Create('stop here'); end.", "2:2 stop here", true},
    {"undeclared identifier", "begin\n  Foo(1);\nend.", "2:3 Undeclared identifier: 'Foo'", true},
    {"syntax error place", "begin\n  if 1 then\nend", "3:4 '.' expected but end of file found", true},
    {"missing semicolon", "var i: Integer;\nbegin i := 1\n i := 2; end.", "3:2 ';' expected but 'i' found", true},
    {"unsupported goto", "label 1; begin end.", "1:1 'label' is not supported by the script language", true},
    {"unsupported pointers", "var p: ^Integer; begin end.",
     "1:8 Pointers ('^') are not supported by the script language", true},
    {"unterminated string", "begin WriteLn('abc); end.", "1:15 Unterminated string", true},
    {"with on string list",
     "var L: TStringList; begin L := TStringList.Create; try with L do begin Add('b'); Add('a'); Sort; WriteLn(Count, "
     "Strings[0], Text = 'a'#13#10'b'#13#10); end; finally L.Free; end; end.",
     "2aTrue"},
    {"string runtime",
     "begin WriteLn(UpperCase('abc'), LowerCase('DEF'), Trim('  x  '), '|', TrimLeft(' y'), TrimRight('z '), "
     "QuotedStr('it''s'));\n"
     "WriteLn(StringReplace('a-b-c', '-', '+', []), StringReplace('a-b-c', '-', '+', [rfReplaceAll]), "
     "StringReplace('AbA', 'a', 'x', [rfReplaceAll, rfIgnoreCase]));\n"
     "WriteLn(StrToIntDef('x', 7), StrToInt(' 12 '), IntToStr(-5), Copy('abcdef', 3, 100), Copy('abc', 5, 1) = ''); "
     "end.",
     "ABCdefx|yz'it''s'|a+b-ca+b+cxbx|712-5cdefTrue"},
    {"format and formatfloat",
     "begin WriteLn(Format('%d-%s-%.2f-%5d-%-3s|-%x', [42, 'ab', 3.14159, 7, 'z', 255]));\n"
     "WriteLn(FormatFloat('#,##0.00', 1234567.891), ' ', FormatFloat('0.###', 2.5), ' ', FormatFloat('000', 7), ' ', "
     "FormatFloat('#,##0.00', -0.001)); end.",
     "42-ab-3.14-    7-z  |-FF|1,234,567.89 2.5 007 0.00"},
    {"dates",
     "var d: TDateTime; y, m, dd: Word; begin d := EncodeDate(2024, 1, 31); WriteLn(FormatDateTime('yyyy-mm-dd', "
     "IncMonth(d, 1)), ' ', DateToStr(d), ' ', FormatDateTime('d/m/eeee', d));\n"
     "DecodeDate(IncDay(d, 1), y, m, dd); WriteLn(y, '-', m, '-', dd); WriteLn(FormatDateTime('yyyy-mm-dd', "
     "StrToDate('15/01/2567')), ' ', DaysBetween(d, EncodeDate(2024, 1, 1))); end.",
     "2024-02-29 31/01/2567 31/1/2567|2024-2-1|2024-01-15 30"},
    {"math",
     "begin WriteLn(Abs(-3), ' ', Round(3.5), Round(4.5), ' ', Trunc(9.99), ' ', FloatToStr(Sqrt(16)), ' ', Max(3, 9), "
     "Min(3, 9), ' ', High(Integer) > 0); end.",
     "3 44 9 4 93 True"},
    {"classes declared by scripts",
     "type TCounter = class private FCount: Integer; public procedure Bump(n: Integer); function Value: Integer; end;\n"
     "procedure TCounter.Bump(n: Integer); begin FCount := FCount + n; end;\nfunction TCounter.Value: Integer; begin "
     "Result := FCount * 10; end;\n"
     "var c: TCounter; begin c := TCounter.Create; c.Bump(2); c.Bump(3); WriteLn(c.Value, ' ', c.FCount); c.Free; end.",
     "50 5"},
    {"unit runs main",
     "unit U1;\ninterface\nprocedure main;\nimplementation\nprocedure main; begin WriteLn('from main'); end;\nend.",
     "from main"},
    {"type cast and ord", "var b: Boolean; begin b := True; WriteLn(Integer(b), Ord('a'), Char(65), string('s')); end.",
     "197As"},
    {"string building",
     "var s: string; i: Integer; begin for i := 1 to 5 do s := s + IntToStr(i) + ','; WriteLn(s); end.", "1,2,3,4,5,"},
    {"assignment written apart", "var x: Integer; begin x : = 3; x :\t= x + 1; WriteLn(x); end.", "4"},
    {"routine declared after its caller",
     "procedure A; begin WriteLn(Twice(4)); Shout; end;\n"
     "function Twice(n: Integer): Integer; begin Result := n * 2; end;\n"
     "procedure Shout; begin WriteLn('late'); end;\nbegin A; end.",
     "8|late"},
    {"PChar is a string", "var p: PChar; begin p := 'abc'; WriteLn(p + PChar('d'), Length(p)); end.", "abcd3"},
    {"bare block with Result", "var n: Integer;\nbegin\n  n := 6;\n  Result := n * 7;\n  WriteLn(Result);\nend;", "42"},
    {"headless program declares its own Result", "var Result: string;\nbegin Result := 'x'; WriteLn(Result); end.",
     "x"},
    // Some 4 000 slots of frames: the stack grows past its first chunks while callers' frames
    // and var parameters are in use, and shrinks back after an error unwound it.
    {"frames stay valid while the stack grows",
     "procedure Deep(n: Integer; var total: Integer);\nvar a, b, c, d, e, f, g, h: Integer;\n"
     "begin a := n; h := n * 2; if n > 0 then Deep(n - 1, total); total := total + a + h; end;\n"
     "procedure Fail(n: Integer);\nvar a, b, c, d, e, f, g, h: Integer;\n"
     "begin a := n; if n = 0 then raise Exception.Create('bottom'); Fail(n - 1); end;\n"
     "var t: Integer;\nbegin\n t := 0; Deep(400, t); WriteLn(t);\n"
     " try Fail(400); except on E: Exception do WriteLn(E.Message); end;\n"
     " t := 1; Deep(400, t); WriteLn(t);\nend.",
     "240600|bottom|240601"},
    // Routines whose parameters and variables are all integers: arguments of other types are
    // converted as for any routine, the variables start at 0 on every call, and a call that
    // leaves a parameter to its default value still gets it.
    {"integer routines",
     "function Sum(n: Integer): Integer; var k: Integer; begin k := k + n; "
     "if n <= 0 then Result := k else Result := k + Sum(n - 1); end;\n"
     "function Step(n: Integer; by: Integer = 10): Integer; begin Result := n + by; end;\n"
     "var v: Variant; begin v := '4'; WriteLn(Sum(v), ' ', Sum(Length('abc')), ' ', Step(1), ' ', Step(1, 2)); end.",
     "10 6 11 3"},
    {"integer routine given a word",
     "function Twice(n: Integer): Integer; begin Result := n * 2; end;\n"
     "var v: Variant; begin v := 'x'; WriteLn(Twice(v)); end.",
     "2:47 'x' is not a valid integer value", true},
    {"deep recursion is stopped", "procedure R(n: Integer); begin R(n + 1); end;\nbegin\n R(1); end.", "Stack overflow",
     true},
};

}  // namespace

// Every row of kCases is checked in one test. A failing row is reported by its name, and the
// remaining rows still run because only EXPECT macros are used.
TEST(ScriptLanguage, ProgramsPrintWhatTheyShould)
{
    // The clock object is created before the loop and stays alive through every case, so each
    // program runs while this fixed moment is in effect.
    FixedClock clock(QDateTime(QDate(2024, 12, 25), QTime(9, 30)));
    // run is called without an interpreter, so each case gets a fresh one and no declarations leak
    // from one row into the next.
    for (const Case& c : kCases) {
        bool ok = false;
        const QString got = run(QString::fromUtf8(c.source), &ok);
        if (c.error) {
            EXPECT_FALSE(ok) << c.name << ": ran but expected an error; printed " << got.toStdString();
            // The contains check already covers startsWith. It lets a row give only a message, as
            // "Stack overflow" does, and still match a full "line:column Stack overflow" text.
            EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.output)) || got.contains(QString::fromUtf8(c.output)))
                << c.name << ": got " << got.toStdString() << " expected " << c.output;
        } else {
            // The printed text is streamed with the failure, so an unexpected error shows its
            // place and message.
            EXPECT_TRUE(ok) << c.name << ": " << got.toStdString();
            // Success rows must match exactly, including every "|" line break.
            EXPECT_EQ(got.toStdString(), std::string(c.output)) << c.name;
        }
    }
}

// The unit name in the error comes from the script's own "unit" header, because runProgram is
// given no name here.
TEST(ScriptLanguage, ErrorsNameTheUnit)
{
    Interpreter in;
    // "x" is undeclared on the sixth line, "  x := 1;". Two spaces precede it, so the column is 3.
    EXPECT_FALSE(
        in.runProgram("unit Report7;\ninterface\nimplementation\nprocedure main;\nbegin\n  x := 1;\nend;\nend."));
    EXPECT_EQ(in.error().unit, "Report7");
    EXPECT_EQ(in.error().line, 6);
    EXPECT_EQ(in.error().column, 3);
    // errorText() formats the error as "unit (line:column): message".
    EXPECT_EQ(in.errorText(), "Report7 (6:3): Undeclared identifier: 'x'");
}

// A uses clause may name a unit by a quoted file name or by a bare name. Either way, the source
// callback is asked for the bare unit name.
TEST(ScriptLanguage, UsesNamesAUnitByItsFile)
{
    Interpreter in;
    QStringList asked;
    // The callback logs every unit it is asked for and returns the same Unit2 source whatever the
    // name.
    in.setUnitSourceCallback([&](const QString& unit) -> std::optional<QString> {
        asked << unit;
        return QStringLiteral("unit Unit2;\ninterface\nfunction Two: Integer;\nimplementation\n"
                              "function Two: Integer; begin Result := 2; end;\nend.");
    });
    // Given as 'Unit2.pas', the unit is still requested as "Unit2", as the check at the end shows.
    EXPECT_EQ(run("program p;\nuses 'Unit2.pas';\nbegin WriteLn(Two); end.", nullptr, &in), "2");
    // Names qualified by their unit, the used one or the script's own.
    Interpreter qualified;
    // This second interpreter's callback logs nothing, so `asked` reflects only the first
    // interpreter.
    qualified.setUnitSourceCallback([](const QString&) -> std::optional<QString> {
        return QStringLiteral("unit Unit2;\ninterface\nfunction Two: Integer;\nimplementation\n"
                              "function Two: Integer; begin Result := 2; end;\nend.");
    });
    // Both qualifiers resolve: Unit2.Two gives 2 from the used unit, and p.Three gives 3 from the
    // program named p, so 5 is printed.
    EXPECT_EQ(run("program p;\nuses Unit2;\nfunction Three: Integer; begin Result := 3; end;\n"
                  "begin WriteLn(Unit2.Two + p.Three); end.",
                  nullptr, &qualified),
              "5");
    // Exactly one request, so a unit named once in uses is fetched once.
    EXPECT_EQ(asked, QStringList{"Unit2"});
}

TEST(ScriptLanguage, HostCallbackReceivesUnknownNamesWithArguments)
{
    Interpreter in;
    QStringList seen;
    // The callback receives the name exactly as the script spelled it, such as "GETDATERANGE",
    // which is why it compares without regard to case. Returning true means out holds the value;
    // returning false leaves the name unresolved.
    in.setValueCallback([&](const QString& name, Args& args, Value& out) {
        seen << name + QLatin1Char('/') + QString::number(args.size());
        if (name.compare(QLatin1String("report_value"), Qt::CaseInsensitive) == 0) {
            // The first argument, 2, becomes the text "v2".
            out = Value(QStringLiteral("v%1").arg(args.at(0).toInt()));
            return true;
        }
        if (name.compare(QLatin1String("getdaterange"), Qt::CaseInsensitive) == 0) {
            out = Value(true);
            return true;
        }
        return false;
    });
    // Registered under a lower-case name and called in the script as ReplaceStr, so registered
    // functions match names without regard to case. They also never reach the value callback,
    // since `seen` lacks this name.
    in.registerFunction("replacestr", [](Args& a) {
        return Value(a.at(0).toString().replace(a.at(1).toString(), a.at(2).toString()));
    });
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    ASSERT_TRUE(in.runProgram(
        "begin WriteLn(report_value(2)); if GETDATERANGE then WriteLn(ReplaceStr('a.b', '.', '-')); end."))
        << in.errorText().toStdString();
    EXPECT_EQ(out.join("|"), "v2|a-b");
    // Only the two unknown names reached the callback, each with the number of arguments it was
    // given: one for report_value and none for GETDATERANGE.
    EXPECT_EQ(seen.join(","), "report_value/1,GETDATERANGE/0");
    // Not handled: the script stops with the name.
    EXPECT_FALSE(in.runProgram("begin\n  getdaterangeX;\nend."));
    // Without a unit name, the error names the program "Program1". Column 3 follows the two
    // leading spaces.
    EXPECT_EQ(in.errorText(), "Program1 (2:3): Undeclared identifier: 'getdaterangeX'");
}

// A call site that found its name through the value callback goes there directly on later
// runs, until the host declares the name itself (a function or a named value).
TEST(ScriptLanguage, HostNamesDeclaredLaterTakeOverFromTheCallback)
{
    Interpreter in;
    int asked = 0;
    // Only the exact spelling "Source" is answered, and each answer is counted, so the test can
    // see when the callback is no longer consulted.
    in.setValueCallback([&](const QString& name, Args&, Value& out) {
        if (name != QLatin1String("Source")) return false;
        ++asked;
        out = Value(QStringLiteral("callback"));
        return true;
    });
    // The main block is empty. The program only declares Read, which is then called from the host
    // through in.call.
    ASSERT_TRUE(in.runProgram("function Read: string; begin Result := Source; end;\nbegin end."))
        << in.errorText().toStdString();
    auto read = [&] {
        Value v;
        // call runs the script routine by name after runProgram has finished. It passes no
        // arguments and puts the result in v.
        EXPECT_TRUE(in.call("Read", Args{}, &v)) << in.errorText().toStdString();
        return v.toString();
    };
    EXPECT_EQ(read(), "callback");
    EXPECT_EQ(read(), "callback");
    // Two reads made two asks: the route to the callback is kept, but its value is fetched again
    // on every call.
    EXPECT_EQ(asked, 2);
    // A function registered under the lower-case name takes over at the call site that used the
    // callback.
    in.registerFunction("source", [](Args&) { return Value(QStringLiteral("function")); });
    EXPECT_EQ(read(), "function");
    // A global set afterwards takes over from the registered function in turn. `asked` stays at 2,
    // so the callback is never consulted again.
    in.setGlobal("Source", Value(QStringLiteral("global")));
    EXPECT_EQ(read(), "global");
    EXPECT_EQ(asked, 2);
}

// A name the host's resolver answers is looked up once per call site, before the value
// callback; names the host declares later take over from it.
TEST(ScriptLanguage, ResolvedHostNamesAreLookedUpOncePerCallSite)
{
    Interpreter in;
    QStringList resolved;
    int calls = 0;
    // The resolver gets the name in lower case ("counter" for both Counter and COUNTER). An empty
    // HostFunction means it does not know the name, and the value callback is tried next.
    in.setValueResolver([&](const QString& lower) -> Interpreter::HostFunction {
        resolved << lower;
        if (lower != QLatin1String("counter")) return {};
        // Each call returns ten times the running count plus the number of arguments. In the first
        // Read, Counter gives 1*10+0 = 10 and COUNTER(7) gives 2*10+1 = 21, so the sum is 31.
        return [&](Args& a) { return Value((long long)(++calls * 10 + (long long)a.size())); };
    });
    in.setValueCallback([](const QString& name, Args&, Value& out) {
        out = Value(QStringLiteral("callback ") + name);
        return true;
    });
    ASSERT_TRUE(in.runProgram("function Read: Integer; begin Result := Counter + COUNTER(7); end;\n"
                              "function Other: string; begin Result := Something; end;\nbegin end."))
        << in.errorText().toStdString();
    auto read = [&](const char* routine) {
        Value v;
        EXPECT_TRUE(in.call(routine, Args{}, &v)) << in.errorText().toStdString();
        return v.toString();
    };
    EXPECT_EQ(read("Read"), "31");  // 10 + 21
    EXPECT_EQ(read("Read"), "71");  // 30 + 41
    // Something is unknown to the resolver, so each call of Other falls through to the value
    // callback, which answers with the name as written.
    EXPECT_EQ(read("Other"), "callback Something");
    EXPECT_EQ(read("Other"), "callback Something");
    // Each of Read's two call sites is resolved once and Other's single site once. The second read
    // of each routine asks nothing more.
    EXPECT_EQ(resolved.join(",").toStdString(), "counter,counter,something");
    // The registered function replaces the resolved one at both sites, giving 1000 + 1000. `calls`
    // stays at 4, the total from the two earlier reads.
    in.registerFunction("counter", [](Args&) { return Value(1000LL); });
    EXPECT_EQ(read("Read"), "2000");
    EXPECT_EQ(calls, 4);
}

TEST(ScriptLanguage, HostErrorsCanBeCaughtByScripts)
{
    Interpreter in;
    // The host function raises with a message instead of returning. The script then sees the
    // message as E.Message of an Exception.
    in.registerFunction("fails", [](Args&) -> Value { raise(QStringLiteral("database gone")); });
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    ASSERT_TRUE(in.runProgram("begin try fails; except on E: Exception do WriteLn(E.Message); end; end."));
    EXPECT_EQ(out.join("|"), "database gone");
    // Left uncaught, the host error is placed at the script line of the call, the second line.
    EXPECT_FALSE(in.runProgram("begin\n  fails;\nend."));
    EXPECT_EQ(in.error().line, 2);
}

TEST(ScriptLanguage, StepHookStopsRunawayLoops)
{
    Interpreter in;
    int calls = 0;
    // The hook returns true four times and false on its fifth call, and that false ends the run.
    in.setStepHook([&] { return ++calls < 5; }, 1000);
    // The run still fails even though the loop sits inside try/except with a bare handler.
    // Stopping through the hook is therefore not absorbed by script exception handling.
    EXPECT_FALSE(in.runProgram("begin\n  try while True do ; except WriteLn('swallowed'); end;\nend."));
    EXPECT_EQ(in.error().message, "Script stopped");
    // Exactly five calls: the hook is not called again after it returns false.
    EXPECT_EQ(calls, 5);
}

TEST(ScriptLanguage, DialogsGoThroughTheDialogService)
{
    ScriptedDialogService dialogs;
    // Answers are queued before the run. Yes makes MessageDlg compare equal to mrYes, and "typed"
    // replaces InputBox's default 'def'.
    dialogs.answerYes();
    dialogs.answerText(QStringLiteral("typed"));
    Interpreter in;
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    const bool ok = in.runProgram("begin ShowMessage('hello'); if MessageDlg('Sure?', mtConfirmation, [mbYes, mbNo], "
                                  "0) = mrYes then WriteLn('yes');\n"
                                  "WriteLn(InputBox('Cap', 'Prompt', 'def')); end.");
    ASSERT_TRUE(ok) << in.errorText().toStdString();
    EXPECT_EQ(out.join("|"), "yes|typed");
    // ShowMessage, MessageDlg and InputBox each record a call, and the first recorded text is
    // ShowMessage's argument.
    ASSERT_GE(dialogs.calls().size(), 3);
    EXPECT_EQ(dialogs.calls()[0].text, "hello");
}

TEST(ScriptLanguage, StringListFilesAreCodePage874)
{
    // The temporary directory and everything in it are removed when `dir` goes out of scope at the
    // end of the test.
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    Interpreter in;
    // The directory lambda is the root for file names, so the script's relative 'list.txt' is the
    // file at `path` that is opened below.
    registerFileRoutines(in, [&] { return dir.path(); });
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    // After the three edits the list holds the first item, "hn=123", and a third item "a b" added
    // through CommaText. That gives Count 3, Names[1] "hn", and IndexOf('A B') = 2, found without
    // regard to case. Setting Sorted puts '0' first. Insert(0, 'z') then places 'z' at the front
    // even in a sorted list. CommaText quotes "a b" because it contains a space.
    const QString src =
        QStringLiteral(
            "var L: TStringList; begin L := TStringList.Create; L.Add('ผู้ป่วย'); L.Values['hn'] := '123'; L.CommaText := "
            "L.CommaText + ',\"a b\"';\n"
            "L.SaveToFile('%1'); L.Clear; L.LoadFromFile('%1'); WriteLn(L.Count, ' ', L[0], ' ', L.Values['hn'], ' ', "
            "L.Names[1], ' ', L[2], ' ', L.IndexOf('A B'));\n"
            "L.Sorted := True; L.Add('0'); WriteLn(L[0]); L.Delete(0); L.Insert(0, 'z'); WriteLn(L.CommaText); end.")
            .arg("list.txt");
    ASSERT_TRUE(in.runProgram(src)) << in.errorText().toStdString();
    EXPECT_EQ(out.join("|"), QStringLiteral("3 ผู้ป่วย 123 hn a b 2|0|z,\"a b\",hn=123,ผู้ป่วย"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The saved file must begin with a fixed byte sequence for the first item, then CR LF. On
    // failure, the hex dump shows what was written instead.
    EXPECT_TRUE(bytes.startsWith("\xBC\xD9\xE9\xBB\xE8\xC7\xC2\r\n")) << bytes.toHex().toStdString();

    // An interpreter that was given no files reaches none, and says so.
    Interpreter bare;
    // Every file routine is tried in its own program, with %1 replaced by the absolute path of the
    // file saved above.
    for (const char* call : {"L.LoadFromFile('%1')", "L.SaveToFile('%1')", "WriteLn(FileExists('%1'))",
                             "WriteLn(DirectoryExists('%1'))", "ForceDirectories('%1')"}) {
        const QString stmt = QString::fromLatin1(call).arg(path);
        // `bare` never had registerFileRoutines called on it, so none of these calls may reach the
        // disk.
        EXPECT_FALSE(bare.runProgram("var L: TStringList; begin L := TStringList.Create; " + stmt + "; end."));
        // The refusal names the path it was asked for along with the fixed phrase.
        EXPECT_TRUE(bare.errorText().contains(path) && bare.errorText().contains("reaches no files"))
            << bare.errorText().toStdString();
    }
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The file is read again and must be byte-identical. So even the refused SaveToFile left the
    // earlier file untouched.
    EXPECT_EQ(again.readAll(), bytes);
}
