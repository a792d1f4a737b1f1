// Texts and runs that used to crash or exhaust memory end in script errors with a place:
// deep nesting, cycles of units, values nested without end, huge strings and lists.
#include "platform/script/ScriptInterpreter.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace script;

namespace {

// Returns s written n times in a row; used to build sources nested thousands of levels deep.
QString repeat(const char* s, int n) { return QString::fromLatin1(s).repeated(n); }

// One run's result: whether it succeeded, a copy of the interpreter's error, and each printed
// line.
struct Outcome {
    bool ok = false;
    Error error;
    QStringList out;
};

// Runs src as unit "Deep" in the interpreter given, or a fresh one. The error is copied even after
// a success, so callers check ok before reading it.
Outcome run(const QString& src, Interpreter* given = nullptr)
{
    Interpreter local;
    Interpreter& in = given ? *given : local;
    Outcome o;
    in.setOutput([&](const QString& s) { o.out << s; });
    o.ok = in.runProgram(src, QStringLiteral("Deep"));
    o.error = in.error();
    return o;
}

// `source` is a QString because each case's text is built at runtime from repeated pieces.
struct NestCase {
    const char* name;
    QString source;
    const char* message;  // part of the expected error
};

}  // namespace

TEST(ScriptLimits, DeepNestingEndsInAnErrorWithItsPlace)
{
    // Nested routines: each one declared inside the one before.
    QString routines;
    // 5000 headers in a row, then 5000 "begin end;" bodies. P1 is declared inside P0, P2 inside
    // P1, and so on, with the innermost body closing first.
    for (int k = 0; k < 5000; ++k) routines += QStringLiteral("procedure P%1;\n").arg(k);
    routines += repeat("begin end;\n", 5000);
    // Each depth is far beyond a limit. The 10000 "begin" lines are closed by 9999 "end;" lines
    // and a final "end.", so the blocks case is balanced and fails only on depth. The operator
    // chain has no brackets, yet its 100000 left-grouped additions still nest the expression. The
    // static array and if chain cases check only the common "nested too deeply" ending.
    const NestCase cases[] = {
        {"not chain", "begin\n  WriteLn(" + repeat("not ", 10000) + "True);\nend.", "Expression nested too deeply"},
        {"dynamic array types", "type T = " + repeat("array of ", 20000) + "Integer;\nbegin end.",
         "Types nested too deeply"},
        {"static array types", "type T = " + repeat("array[1..2] of ", 20000) + "Integer;\nbegin end.",
         "nested too deeply"},
        {"record types",
         "type T = " + repeat("record a: ", 20000) + "Integer" + repeat("; end", 20000) + ";\nbegin end.",
         "Types nested too deeply"},
        {"nested routines", routines + "begin end.", "Routines nested too deeply"},
        {"parentheses", "var i: Integer;\nbegin\n  i := " + repeat("(", 10000) + "1" + repeat(")", 10000) + ";\nend.",
         "Expression nested too deeply"},
        {"operator chain", "var i: Integer;\nbegin\n  i := i" + repeat(" + i", 100000) + ";\nend.",
         "Expression nested too deeply"},
        {"member chain", "var L: TStringList;\nbegin\n  WriteLn(L" + repeat(".Next", 20000) + ");\nend.",
         "Expression nested too deeply"},
        {"blocks", repeat("begin\n", 10000) + repeat("end;\n", 9999) + "end.", "Statements nested too deeply"},
        {"if chain", "begin\n" + repeat("if True then ", 10000) + "WriteLn(1);\nend.", "nested too deeply"},
        {"set of set", "type T = " + repeat("set of ", 20000) + "Byte;\nbegin end.", "Types nested too deeply"},
    };
    for (const NestCase& c : cases) {
        const Outcome o = run(c.source);
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_TRUE(o.error.message.contains(QLatin1String(c.message)))
            << c.name << ": " << o.error.text().toStdString();
        // A positive line and column mean the error is placed in the source, not reported without
        // a place.
        EXPECT_GT(o.error.line, 0) << c.name;
        EXPECT_GT(o.error.column, 0) << c.name;
    }
}

TEST(ScriptLimits, UnitsThatUseEachOtherAreAnError)
{
    Interpreter in;
    // UnitA and UnitB use each other. Any "ChainN" uses "ChainN+1", so that chain never repeats.
    // Any other name has no source.
    in.setUnitSourceCallback([](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("UnitA"))
            return QStringLiteral("unit UnitA;\ninterface\nuses UnitB;\nimplementation\nend.");
        if (name == QLatin1String("UnitB"))
            return QStringLiteral("unit UnitB;\ninterface\nuses UnitA;\nimplementation\nend.");
        // A chain: Chain1 uses Chain2 uses Chain3 ...
        if (name.startsWith(QLatin1String("Chain")))
            return QStringLiteral("unit %1;\ninterface\nuses Chain%2;\nimplementation\nend.")
                .arg(name)
                .arg(name.mid(5).toInt() + 1);
        return std::nullopt;
    });
    // UnitA loads UnitB, which asks for UnitA again. The error belongs to UnitB at its third line,
    // "uses UnitA;".
    Outcome o = run("uses UnitA;\nbegin end.", &in);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error.message, "Circular unit reference to 'UnitA'");
    EXPECT_EQ(o.error.unit, "UnitB");
    EXPECT_EQ(o.error.line, 3);

    // The chain never returns to a unit already loading, so only a depth limit can end it.
    o = run("uses Chain1;\nbegin end.", &in);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error.message, "Units nested too deeply");
    EXPECT_GT(o.error.line, 0);
}

TEST(ScriptLimits, DeepClassHierarchyIsAnError)
{
    QString src = "type\n  C0 = class end;\n";
    // C0 plus 2000 classes, each derived from the one before, one per line.
    for (int k = 1; k <= 2000; ++k) src += QStringLiteral("  C%1 = class(C%2) end;\n").arg(k).arg(k - 1);
    const Outcome o = run(src + "begin end.");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error.message, "Classes nested too deeply");
    // A line past 200 shows the error is raised at a deep declaration, not at the first class.
    EXPECT_GT(o.error.line, 200);
}

TEST(ScriptLimits, ValuesNestedInVariantsStopAtALimit)
{
    // Each turn stores a copy of the record inside itself: one level deeper every time.
    const Outcome o = run("type TR = record v: Variant; end;\nvar r: TR; i: Integer;\nbegin\n  for i := 1 to 5000 do\n "
                          "   r.v := r;\nend.");
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.message.contains(QLatin1String("nested too deeply"))) << o.error.text().toStdString();
    EXPECT_EQ(o.error.line, 5);
}

TEST(ScriptLimits, LongChainsOfArraysAreFreedWithoutRecursion)
{
    // Every turn makes a new array holding the previous one: 300 000 levels.
    const Outcome o = run("var cur, n: array of Variant; i: Integer;\nbegin\n  for i := 1 to 300000 do begin\n"
                          "    SetLength(n, 1); n[0] := cur; cur := n;\n  end;\n  WriteLn('built');\nend.");
    ASSERT_TRUE(o.ok) << o.error.text().toStdString();
    EXPECT_EQ(o.out.join('|'), "built");
}

TEST(ScriptLimits, HugeStringsAndListsAreScriptErrors)
{
    const struct {
        const char* name;
        const char* body;
        const char* message;
    } cases[] = {
        {"StringOfChar", "s := StringOfChar('x', 2000000000);", "String too long"},
        {"SetLength string", "SetLength(s, 3000000000);", "String too long"},
        {"SetLength array", "SetLength(a, 1000000000);", "List too long"},
        {"Format width", "s := Format('%2000000000d', [1]);", "String too long"},
        {"IntToHex digits", "s := IntToHex(1, 2000000000);", "String too long"},
        {"StringReplace",
         "s := StringReplace(StringOfChar('a', 1000000), 'a', StringOfChar('b', 1000), [rfReplaceAll]);",
         "String too long"},
        {"concatenation", "s := StringOfChar('a', 70000000); t := s + s;", "String too long"},
        {"append", "s := StringOfChar('a', 70000000); s := s + 'b' + s;", "String too long"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(QStringLiteral("var s, t: string; a: array of Integer;\nbegin\n  %1\nend.").arg(c.body));
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_TRUE(o.error.message.startsWith(QLatin1String(c.message)))
            << c.name << ": " << o.error.text().toStdString();
        EXPECT_EQ(o.error.line, 3) << c.name;
        // These limits raise EOutOfMemory, a class a script can name in an except handler.
        EXPECT_EQ(o.error.className, "EOutOfMemory") << c.name;
    }
    // Scripts can catch it, and a huge static array type is refused where it is declared.
    Outcome o = run("var s: string;\nbegin\n  try s := StringOfChar('x', 2000000000); except on E: EOutOfMemory do "
                    "WriteLn(E.ClassName, ' ', Length(s)); end;\nend.");
    ASSERT_TRUE(o.ok) << o.error.text().toStdString();
    EXPECT_EQ(o.out.join('|'), "EOutOfMemory 0");
    o = run("var a: array[1..100000, 1..100000] of Integer;\nbegin end.");
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.message.startsWith(QLatin1String("Array type too large"))) << o.error.text().toStdString();
    EXPECT_EQ(o.error.line, 1);
}

TEST(ScriptLimits, StringBuildingAppendsInPlace)
{
    // "s := s + a + b" keeps the meaning of the operators: pieces see the old value of s,
    // numbers and variants fall back to the general rules, and a failing piece leaves s.
    const Outcome o = run("var s, t: string; v: Variant; i: Integer;\n"
                          "function Bump: string; begin t := 'changed'; Result := '!'; end;\n"
                          "begin\n"
                          "  for i := 1 to 20000 do s := s + IntToStr(i mod 10) + ',';\n"
                          "  WriteLn(Length(s), ' ', Copy(s, 1, 6));\n"
                          "  t := 'ab'; t := t + '-' + t; WriteLn(t);\n"
                          "  t := 'x'; t := t + Bump + 'y'; WriteLn(t);\n"
                          "  v := 5; v := v + 1 + 2; WriteLn(v);\n"
                          "  v := 'a'; v := v + 'b' + #67; WriteLn(v);\n"
                          "  t := 'keep'; try t := t + 'x' + IntToStr(StrToInt('bad')); except WriteLn(t); end;\n"
                          "end.");
    // 20000 turns each add one digit and a comma, giving 40000 characters that start "1,2,3,".
    // "x!y" shows t was read as 'x' before Bump changed it. v sums to 5+1+2 = 8. "abC" joins the
    // texts. 'keep' shows the failing StrToInt left t unchanged.
    ASSERT_TRUE(o.ok) << o.error.text().toStdString();
    EXPECT_EQ(o.out.join('|'), "40000 1,2,3,|ab-ab|x!y|8|abC|keep");
}

TEST(ScriptLimits, SyntaxErrorsFreeTheirPartialTree)
{
    // Under LeakSanitizer a partial tree left behind by an error is reported; elsewhere this
    // checks that errors deep inside statements and expressions are reported with a place.
    const char* sources[] = {
        "begin\n  if (1 + (2 * 3 then\nend.",
        "procedure P(a: Integer = 1 +); begin end;\nbegin end.",
        "var i: Integer;\nbegin\n  while i < 3 do begin for i := 1 to 2 do WriteLn(i; end;\nend.",
        "type R = record a: Integer; b: array of record c: Integer; end\nbegin end.",
        "begin\n  try WriteLn(1) except on E: Exception do WriteLn(E.Message + ; end;\nend.",
        "begin\n  case 1 of 1: begin WriteLn(-'x' + ) end; end;\nend.",
    };
    for (const char* src : sources) {
        const Outcome o = run(QString::fromLatin1(src));
        EXPECT_FALSE(o.ok) << src;
        // Each syntax error must still be placed at a positive line.
        EXPECT_GT(o.error.line, 0) << src;
    }
}
