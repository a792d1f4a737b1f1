// The runtime library: the routines every script can call without declaring them.
#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRuntime.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"

#include <QRandomGenerator>
#include <QThread>
#include <cmath>

namespace script {

namespace {

// Ids that builtinId hands out and callBuiltin switches on. Several script names in kNames share
// one id, such as "pos" and "ansipos".
enum B {
    IntToStr,
    StrToInt,
    StrToIntDef,
    StrToFloat,
    StrToFloatDef,
    FloatToStr,
    FormatFloat,
    Format,
    Copy,
    Pos,
    Length,
    Trim,
    TrimLeft,
    TrimRight,
    UpperCase,
    LowerCase,
    QuotedStr,
    StringReplace,
    Delete,
    Insert,
    StringOfChar,
    IntToHex,
    Chr,
    Ord,
    CompareText,
    CompareStr,
    SameText,
    LeftStr,
    RightStr,
    MidStr,
    PosEx,
    VarToStr,
    VarIsNull,
    VarIsEmpty,
    BoolToStr,
    StrToBool,
    ExtractFileName,
    ExtractFilePath,
    ExtractFileExt,
    ChangeFileExt,
    FileExists,
    DirectoryExists,
    ForceDirectories,
    IncludeTrailingPathDelimiter,
    Now,
    Date,
    Time,
    FormatDateTime,
    DateToStr,
    TimeToStr,
    DateTimeToStr,
    StrToDate,
    StrToDateTime,
    StrToTime,
    EncodeDate,
    EncodeTime,
    DecodeDate,
    DecodeTime,
    IncDay,
    IncMonth,
    IncYear,
    IncHour,
    IncMinute,
    IncSecond,
    DaysBetween,
    DayOf,
    MonthOf,
    YearOf,
    DayOfWeek,
    DaysInMonth,
    IsLeapYear,
    DateOf,
    TimeOf,
    Round,
    Trunc,
    Int,
    Frac,
    Abs,
    Sqr,
    Sqrt,
    Power,
    Max,
    Min,
    Random,
    Randomize,
    Odd,
    Inc,
    Dec,
    Succ,
    Pred,
    High,
    Low,
    SetLength,
    Include,
    Exclude,
    ShowMessage,
    MessageDlg,
    InputBox,
    InputQuery,
    Assigned,
    FreeAndNil,
    WriteLn,
    Write,
    Sleep,
    Beep,
    Abort,
    VarIsNullOrEmpty,
    StrToFloatOrInt,
    IsNumeric,
    ShowMessageFmt,
    DateTimeToDouble,
    Ceil,
    Floor,
    FormatCurr,
    StrToCurr,
    CurrToStr,
    TryStrToInt,
    TryStrToFloat,
    ReverseString,
    ContainsText,
    Point,
    AnsiPos,
    CountB
};

// Maps one lowercase script name to its id in B.
struct Entry {
    const char* name;
    int id;
};

// The lookup is by exact lowercase text. To add a routine, give it an id in B, a row here and a
// case in callBuiltin.
const Entry kNames[] = {
    {"inttostr", IntToStr},
    {"strtoint", StrToInt},
    {"strtoint64", StrToInt},
    {"strtointdef", StrToIntDef},
    {"strtofloat", StrToFloat},
    {"strtofloatdef", StrToFloatDef},
    {"floattostr", FloatToStr},
    {"formatfloat", FormatFloat},
    {"format", Format},
    {"copy", Copy},
    {"pos", Pos},
    {"ansipos", Pos},
    {"length", Length},
    {"trim", Trim},
    {"trimleft", TrimLeft},
    {"trimright", TrimRight},
    {"uppercase", UpperCase},
    {"ansiuppercase", UpperCase},
    {"lowercase", LowerCase},
    {"ansilowercase", LowerCase},
    {"quotedstr", QuotedStr},
    {"ansiquotedstr", QuotedStr},
    {"stringreplace", StringReplace},
    {"delete", Delete},
    {"insert", Insert},
    {"stringofchar", StringOfChar},
    {"inttohex", IntToHex},
    {"chr", Chr},
    {"ord", Ord},
    {"comparetext", CompareText},
    {"ansicomparetext", CompareText},
    {"comparestr", CompareStr},
    {"ansicomparestr", CompareStr},
    {"sametext", SameText},
    {"ansisametext", SameText},
    {"leftstr", LeftStr},
    {"rightstr", RightStr},
    {"midstr", MidStr},
    {"posex", PosEx},
    {"vartostr", VarToStr},
    {"varisnull", VarIsNull},
    {"varisempty", VarIsEmpty},
    {"booltostr", BoolToStr},
    {"strtobool", StrToBool},
    {"extractfilename", ExtractFileName},
    {"extractfilepath", ExtractFilePath},
    {"extractfiledir", ExtractFilePath},
    {"extractfileext", ExtractFileExt},
    {"changefileext", ChangeFileExt},
    {"fileexists", FileExists},
    {"directoryexists", DirectoryExists},
    {"forcedirectories", ForceDirectories},
    {"includetrailingpathdelimiter", IncludeTrailingPathDelimiter},
    {"includetrailingbackslash", IncludeTrailingPathDelimiter},
    {"now", Now},
    {"date", Date},
    {"time", Time},
    {"formatdatetime", FormatDateTime},
    {"datetostr", DateToStr},
    {"timetostr", TimeToStr},
    {"datetimetostr", DateTimeToStr},
    {"strtodate", StrToDate},
    {"strtodatetime", StrToDateTime},
    {"strtotime", StrToTime},
    {"encodedate", EncodeDate},
    {"encodetime", EncodeTime},
    {"decodedate", DecodeDate},
    {"decodetime", DecodeTime},
    {"incday", IncDay},
    {"incmonth", IncMonth},
    {"incyear", IncYear},
    {"inchour", IncHour},
    {"incminute", IncMinute},
    {"incsecond", IncSecond},
    {"daysbetween", DaysBetween},
    {"dayof", DayOf},
    {"monthof", MonthOf},
    {"yearof", YearOf},
    {"dayofweek", DayOfWeek},
    {"daysinmonth", DaysInMonth},
    {"isleapyear", IsLeapYear},
    {"dateof", DateOf},
    {"timeof", TimeOf},
    {"round", Round},
    {"trunc", Trunc},
    {"int", Int},
    {"frac", Frac},
    {"abs", Abs},
    {"sqr", Sqr},
    {"sqrt", Sqrt},
    {"power", Power},
    {"max", Max},
    {"min", Min},
    {"random", Random},
    {"randomize", Randomize},
    {"odd", Odd},
    {"inc", Inc},
    {"dec", Dec},
    {"succ", Succ},
    {"pred", Pred},
    {"high", High},
    {"low", Low},
    {"setlength", SetLength},
    {"include", Include},
    {"exclude", Exclude},
    {"showmessage", ShowMessage},
    {"messagedlg", MessageDlg},
    {"inputbox", InputBox},
    {"inputquery", InputQuery},
    {"assigned", Assigned},
    {"freeandnil", FreeAndNil},
    {"writeln", WriteLn},
    {"write", Write},
    {"sleep", Sleep},
    {"beep", Beep},
    {"abort", Abort},
    {"showmessagefmt", ShowMessageFmt},
    {"ceil", Ceil},
    {"floor", Floor},
    {"formatcurr", FormatCurr},
    {"strtocurr", StrToCurr},
    {"currtostr", CurrToStr},
    {"trystrtoint", TryStrToInt},
    {"trystrtofloat", TryStrToFloat},
    {"reversestring", ReverseString},
    {"containstext", ContainsText},
    {"point", Point},
};

// Maps one lowercase script constant to its integer value.
struct Const {
    const char* name;
    long long v;
};
// The mb_ and id values match the MessageBox flags and answers of the Application object. mbyes to
// mball are bit positions in MessageDlg button sets, and rfreplaceall and rfignorecase are bit
// positions that StringReplace tests. The button-set names themselves (mbyesno, ...) are built in
// builtinConstant, not listed here.
const Const kConsts[] = {
    {"mrnone", 0},
    {"mb_ok", 0},
    {"mb_okcancel", 1},
    {"mb_yesnocancel", 3},
    {"mb_yesno", 4},
    {"mb_iconerror", 0x10},
    {"mb_iconstop", 0x10},
    {"mb_iconhand", 0x10},
    {"mb_iconquestion", 0x20},
    {"mb_iconwarning", 0x30},
    {"mb_iconexclamation", 0x30},
    {"mb_iconinformation", 0x40},
    {"mb_iconasterisk", 0x40},
    {"idok", 1},
    {"idcancel", 2},
    {"idyes", 6},
    {"idno", 7},
    {"fmopenread", 0},
    {"fmopenwrite", 1},
    {"fmopenreadwrite", 2},
    {"fmsharecompat", 0},
    {"fmshareexclusive", 0x10},
    {"fmsharedenywrite", 0x20},
    {"fmsharedenyread", 0x30},
    {"fmsharedenynone", 0x40},
    {"mrok", 1},
    {"mrcancel", 2},
    {"mrabort", 3},
    {"mrretry", 4},
    {"mrignore", 5},
    {"mryes", 6},
    {"mrno", 7},
    {"mrall", 8},
    {"mtwarning", 0},
    {"mterror", 1},
    {"mtinformation", 2},
    {"mtconfirmation", 3},
    {"mtcustom", 4},
    {"mbyes", 0},
    {"mbno", 1},
    {"mbok", 2},
    {"mbcancel", 3},
    {"mbabort", 4},
    {"mbretry", 5},
    {"mbignore", 6},
    {"mball", 7},
    {"rfreplaceall", 0},
    {"rfignorecase", 1},
    {"maxint", 2147483647},
    {"crdefault", 0},
    {"crhourglass", -11},
    {"crsqlwait", -17},
    {"fsbold", 0},
    {"fsitalic", 1},
    {"fsunderline", 2},
    {"fsstrikeout", 3},
    {"clblack", 0},
    {"clmaroon", 0x80},
    {"clgreen", 0x8000},
    {"clolive", 0x8080},
    {"clnavy", 0x800000},
    {"clpurple", 0x800080},
    {"clteal", 0x808000},
    {"clgray", 0x808080},
    {"clsilver", 0xC0C0C0},
    {"clred", 0xFF},
    {"cllime", 0xFF00},
    {"clyellow", 0xFFFF},
    {"clblue", 0xFF0000},
    {"clfuchsia", 0xFF00FF},
    {"claqua", 0xFFFF00},
    {"clwhite", 0xFFFFFF},
    {"clcream", 0xF0FBFF},
    {"clmoneygreen", 0xC0DCC0},
    {"clskyblue", 0xF0CAA6},
    {"clbtnface", 0xFF00000F},
    {"clwindow", 0xFF000005},
    {"clwindowtext", 0xFF000008},
    {"clnone", 0x1FFFFFFF},
    {"cldefault", 0x20000000},
    {"clhighlight", 0xFF00000D},
    {"clinfobk", 0xFF000018},
    {"taleftjustify", 0},
    {"tarightjustify", 1},
    {"tacenter", 2},
    {"alnone", 0},
    {"altop", 1},
    {"albottom", 2},
    {"alleft", 3},
    {"alright", 4},
    {"alclient", 5},
    {"vk_return", 13},
    {"vk_escape", 27},
    {"vk_tab", 9},
    {"vk_back", 8},
    {"vk_delete", 46},
    {"vk_f1", 112},
    {"cafree", 2},
    {"cahide", 1},
    {"canone", 0},
    {"caminimize", 3},
    {"bsnone", 0},
    {"bssingle", 1},
    {"bssizeable", 2},
    {"bsdialog", 3},
    {"poscreencenter", 4},
    {"podesigned", 0},
    {"pomainformcenter", 6},
    {"wsnormal", 0},
    {"wsminimized", 1},
    {"wsmaximized", 2},
    {"varempty", 0},
    {"varnull", 1},
    {"varinteger", 3},
    {"vardouble", 5},
    {"vardate", 7},
    {"varstring", 256},
    {"varboolean", 11},
};

// Dialog answers reach the script as plain integers, comparable with the mr and id constants.
Value dialogResult(long long v) { return Value(v); }

// Reads a set of small ordinals. A Set value gives its own bits. An array sets one bit per
// element, masked to 0..255, so [mbYes, mbNo] gives bits 0 and 1. Any other value gives an empty
// set.
std::bitset<256> buttonsOf(const Value& v)
{
    std::bitset<256> b;
    if (v.type == VType::Set) return static_cast<SetData*>(v.h.get())->bits;
    if (v.type == VType::Array)
        for (auto& x : static_cast<ArrayData*>(v.h.get())->items) b.set(size_t(x.toInt() & 255));
    return b;
}

// Files are reached only through the interpreter's gate; without one, not at all.
FileGate& gateOf(Engine& e, const QString& name)
{
    // refuse raises a script error that names the path, so a run without a gate cannot touch any
    // file.
    if (!e.files) FileGate::refuse(name, QStringLiteral("this script reaches no files"));
    return *e.files;
}

// The clock's current moment as a day number: the whole part is the date, the fraction the time of
// day. Date and Time below split it with floor.
double todayTime() { return dateTimeToDouble(Clock::instance().now()); }

// Adds whole months on the calendar date and keeps the time of day unchanged. IncMonth and IncYear
// both use this; IncYear passes 12 months per year.
double addMonths(double d, long long months)
{
    const QDateTime dt = doubleToDateTime(d);
    // A 31st plus one month lands on the 30th when the next month has 30 days.
    const QDate nd = dt.date().addMonths(int(months));  // clamps the day to the month's last
    return dateTimeToDouble(QDateTime(nd, dt.time()));
}

}  // namespace

// The hash is built once, on first use. `lowerName` must already be lowercase, because a
// mixed-case name finds nothing and gets -1.
int builtinId(const QString& lowerName)
{
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        for (const Entry& e : kNames) m.insert(QLatin1String(e.name), e.id);
        return m;
    }();
    return map.value(lowerName, -1);
}

// Built-in constants: the literals true, false, null and unassigned, four button sets, then the
// table. Returns false and leaves `out` untouched when the name is unknown.
bool builtinConstant(const QString& lowerName, Value& out)
{
    static const QHash<QString, long long> map = [] {
        QHash<QString, long long> m;
        for (const Const& c : kConsts) m.insert(QLatin1String(c.name), c.v);
        return m;
    }();
    if (lowerName == QLatin1String("true")) {
        out = Value(true);
        return true;
    }
    if (lowerName == QLatin1String("false")) {
        out = Value(false);
        return true;
    }
    if (lowerName == QLatin1String("null")) {
        out = Value::null();
        return true;
    }
    if (lowerName == QLatin1String("unassigned")) {
        out = Value();
        return true;
    }
    // Each set is rebuilt on every lookup, so changing one variable's set cannot alter the
    // constant. The bits follow the mb* positions: mbyesno {0,1}, mbokcancel {2,3}, mbyesnocancel
    // {0,1,3}, mbabortretryignore {4,5,6}.
    if (lowerName == QLatin1String("mbyesno") || lowerName == QLatin1String("mbokcancel") ||
        lowerName == QLatin1String("mbyesnocancel") || lowerName == QLatin1String("mbabortretryignore")) {
        auto d = std::make_shared<SetData>();
        if (lowerName == QLatin1String("mbyesno"))
            d->bits.set(0).set(1);
        else if (lowerName == QLatin1String("mbokcancel"))
            d->bits.set(2).set(3);
        else if (lowerName == QLatin1String("mbyesnocancel"))
            d->bits.set(0).set(1).set(3);
        else
            d->bits.set(4).set(5).set(6);
        // There is no Set constructor here, so an empty Value is turned into a Set by filling in
        // its type and handle.
        out = Value();
        out.type = VType::Set;
        out.h = d;
        return true;
    }
    auto it = map.constFind(lowerName);
    if (it == map.constEnd()) return false;
    out = Value(*it);
    return true;
}

// Format with the classic specifiers: %d %u %s %f %n %e %g %x %m %p %%, with
// [index:][-][width][.precision]; "*" takes width or precision from the arguments.
QString formatText(const QString& fmt, const Args& args)
{
    // `next` is the index of the argument to read next. Each "*" and each conversion advances it,
    // and an "n:" index resets it.
    QString out;
    size_t next = 0;
    // Any reference past the last argument raises the same format error, including one made
    // through an index or a "*".
    auto take = [&](size_t k) -> const Value& {
        if (k >= args.size()) raise(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        return args[k];
    };
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A lone "%" at the end of the format is dropped without error.
        if (++i >= fmt.size()) break;
        if (fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // index
        qsizetype j = i;
        while (j < fmt.size() && fmt[j].isDigit()) ++j;
        // An index counts only when its digits are followed by ':'. "%1:s %s" reads argument 1,
        // then argument 2. Digits without ':' leave `i` where it was, and are read again below as
        // a width.
        if (j < fmt.size() && fmt[j] == QLatin1Char(':') && j > i) {
            next = size_t(fmt.mid(i, j - i).toInt());
            i = j + 1;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        // A "*" width uses up one argument before the value it formats: Format('%*d', [5, 42])
        // gives "   42".
        if (i < fmt.size() && fmt[i] == QLatin1Char('*')) {
            const long long w = take(next++).toInt();
            // The width is bounded by the string limit before being narrowed to int, so a huge
            // width raises instead of wrapping.
            checkStringLength(w);
            width = int(w);
            ++i;
        } else {
            j = i;
            while (j < fmt.size() && fmt[j].isDigit()) ++j;
            if (j > i) {
                const long long w = fmt.mid(i, j - i).toLongLong();
                checkStringLength(w);
                width = int(w);
            }
            i = j;
        }
        // A "." with no digits after it parses an empty run as 0, so "%.s" prints an empty string.
        if (i < fmt.size() && fmt[i] == QLatin1Char('.')) {
            ++i;
            if (i < fmt.size() && fmt[i] == QLatin1Char('*')) {
                const long long p = take(next++).toInt();
                checkStringLength(p);
                prec = int(p);
                ++i;
            } else {
                j = i;
                while (j < fmt.size() && fmt[j].isDigit()) ++j;
                const long long p = fmt.mid(i, j - i).toLongLong();
                checkStringLength(p);
                prec = int(p);
                i = j;
            }
        }
        // A format that ends after the flags, width or precision has no type letter, so it raises.
        if (i >= fmt.size()) raise(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        const QChar t = fmt[i].toLower();
        const Value& v = take(next++);
        QString s;
        auto bad = [&]() { raise(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt)); };
        switch (t.unicode()) {
        case 'd':
        case 'u': {
            // Integer conversions refuse floats, strings and dates. The precision pads the digits
            // before the sign is added: '%.4d' of -7 gives "-0007".
            if (v.type == VType::Float || v.type == VType::Str || v.type == VType::Date) bad();
            const long long n = v.toInt();
            s = QString::number(std::llabs(n));
            if (prec > 0) s = s.rightJustified(prec, QLatin1Char('0'));
            if (n < 0) s.prepend(QLatin1Char('-'));
            break;
        }
        case 's':
            s = v.toString();
            // For strings the precision cuts: '%.3s' of "abcdef" gives "abc".
            if (prec >= 0) s = s.left(prec);
            break;
        case 'f':
        case 'n':
        case 'm': {
            // f, n and m use two decimals unless a precision is given. f uses "0.00" with no
            // grouping; n and m use "#,##0.00". An Empty argument is accepted and converted with
            // toFloat.
            if (!v.isNumeric() && v.type != VType::Empty) bad();
            const int p = prec < 0 ? 2 : prec;
            s = runtime::formatFloat(t == QLatin1Char('f') ? QStringLiteral("0.") + QString(p, QLatin1Char('0'))
                                                           : QStringLiteral("#,##0.") + QString(p, QLatin1Char('0')),
                                     v.toFloat());
            // With precision 0 the pattern ends in '.'; a trailing '.' left by formatFloat is
            // chopped so that 12 prints "12".
            if (p == 0 && s.endsWith(QLatin1Char('.'))) s.chop(1);
            break;
        }
        case 'e': {
            if (!v.isNumeric()) bad();
            // For 'e' the precision counts significant digits, so one less goes after the point.
            // '%.3e' of 1234.5 gives "1.23E+03", and without a precision 14 decimals are shown.
            s = QString::number(v.toFloat(), 'E', prec < 0 ? 14 : std::max(0, prec - 1));
            break;
        }
        case 'g': {
            if (!v.isNumeric()) bad();
            // 'g' ignores the precision and uses FloatToStr's text; the width still applies below.
            s = runtime::floatToStr(v.toFloat());
            break;
        }
        case 'x': {
            if (v.type == VType::Float || v.type == VType::Str) bad();
            // The value is reinterpreted as unsigned 64-bit, so -1 prints as sixteen F digits.
            s = QString::number((unsigned long long)v.toInt(), 16).toUpper();
            if (prec > 0) s = s.rightJustified(prec, QLatin1Char('0'));
            break;
        }
        case 'p':
            // 'p' always pads to at least 8 hex digits and takes no precision.
            s = QString::number((unsigned long long)v.toInt(), 16).toUpper().rightJustified(8, QLatin1Char('0'));
            break;
        default:
            bad();
        }
        // The width pads with spaces, on the right for "-" and on the left otherwise. A field
        // already wider than the width is never cut.
        if (width > s.size()) s = left ? s.leftJustified(width) : s.rightJustified(width);
        // The grown length is checked before appending, so a long format raises instead of
        // building an oversized string.
        checkStringLength(qint64(out.size()) + s.size());
        out += s;
    }
    return out;
}

namespace {
// Turns Format's second argument into a list. An array gives its items, a Ref is followed, any
// other value becomes a one-item list, and Empty gives no items.
Args arrayArgs(const Value& v)
{
    if (v.type == VType::Array) return static_cast<ArrayData*>(v.h.get())->items;
    if (v.type == VType::Ref) return arrayArgs(*v.ref);
    Args one;
    if (v.type != VType::Empty) one.push_back(v);
    return one;
}

// Ints and Chars give their code, Bools 0 or 1, and a one-character string its character code.
// Anything else, including longer strings, goes to e.fail.
long long ordinalOf(Engine& e, const Value& v, const Node* at)
{
    switch (v.type) {
    case VType::Int:
    case VType::Char:
        return v.i;
    case VType::Bool:
        return v.b ? 1 : 0;
    case VType::Str:
        if (v.s.size() == 1) return v.s[0].unicode();
        break;
    default:
        break;
    }
    e.fail(at, QStringLiteral("Ordinal type required"));
}
}  // namespace

// `args` are unevaluated expressions. Each call of A, S, I, F or D evaluates its argument again,
// so the order of those calls in a case is the order the script's argument expressions run.
Value callBuiltin(Engine& e, Frame& f, int id, std::vector<ExprP>& args, const Node* at)
{
    // Checks only the count of arguments, without evaluating any of them.
    auto need = [&](size_t n) {
        if (args.size() < n) e.fail(at, QStringLiteral("Not enough actual parameters"));
    };
    // A Ref argument is replaced by the value it points to, so the cases below never see
    // VType::Ref.
    auto A = [&](size_t k) -> Value {
        if (k >= args.size()) e.fail(at, QStringLiteral("Not enough actual parameters"));
        Value v = args[k]->eval(e, f);
        if (v.type == VType::Ref) v = *v.ref;
        return v;
    };
    auto S = [&](size_t k) {
        Value v = A(k);
        if (v.type == VType::Str) return std::move(v.s);  // no copy of the text
        return v.toString();
    };
    auto I = [&](size_t k) { return A(k).toInt(); };
    auto F = [&](size_t k) { return A(k).toFloat(); };
    auto D = [&](size_t k) { return A(k).toDate(); };
    // Out-parameters must be variables. lref returns the address inside the caller's frame; an
    // expression that is not a variable fails at that argument's own position.
    auto lref = [&](size_t k) -> Value* {
        need(k + 1);
        Value* p = args[k]->ref(e, f);
        if (!p) e.fail(args[k].get(), QStringLiteral("Variable required"));
        return p;
    };
    // Errors thrown below without a position get the call's position before being rethrown.
    try {
        switch (id) {
        case IntToStr:
            return Value(QString::number(I(0)));
        // Trimmed decimal is tried first, then a '$' prefix as hex: "$1F" gives 31. On failure the
        // message quotes the text before trimming.
        case StrToInt: {
            const Value v = A(0);
            bool ok = false;
            const QString t = v.toString().trimmed();
            long long n = t.toLongLong(&ok);
            if (!ok && t.startsWith(QLatin1Char('$'))) n = t.mid(1).toLongLong(&ok, 16);
            if (!ok) {
                Error err;
                err.message = QStringLiteral("'%1' is not a valid integer value").arg(v.toString());
                err.className = QStringLiteral("EConvertError");
                throw err;
            }
            return Value(n);
        }
        // No '$' hex here. The default (second argument) is only evaluated when the parse fails.
        case StrToIntDef: {
            bool ok = false;
            const long long n = S(0).trimmed().toLongLong(&ok);
            return ok ? Value(n) : Value(I(1));
        }
        // StrToCurr parses exactly like StrToFloat, into a float.
        case StrToFloat:
        case StrToCurr: {
            const QString t = S(0);
            bool ok = false;
            const double d = t.trimmed().toDouble(&ok);
            if (!ok) {
                Error err;
                err.message = QStringLiteral("'%1' is not a valid floating point value").arg(t);
                err.className = QStringLiteral("EConvertError");
                throw err;
            }
            return Value(d);
        }
        case StrToFloatDef: {
            bool ok = false;
            const double d = S(0).trimmed().toDouble(&ok);
            return ok ? Value(d) : Value(F(1));
        }
        // The parsed value is written to the second argument only on success; on failure that
        // variable keeps its value and False is returned.
        case TryStrToInt:
        case TryStrToFloat: {
            bool ok = false;
            const QString t = S(0).trimmed();
            Value r;
            if (id == TryStrToInt)
                r = Value(t.toLongLong(&ok));
            else
                r = Value(t.toDouble(&ok));
            if (ok) args[1]->assign(e, f, r);
            return Value(ok);
        }
        case FloatToStr:
        case CurrToStr:
            return Value(runtime::floatToStr(F(0)));
        case FormatFloat:
        case FormatCurr:
            return Value(runtime::formatFloat(S(0), F(1)));
        // Without a second argument no values are passed, so any conversion in the format raises.
        case Format: {
            const QString fmt = S(0);
            return Value(formatText(fmt, arrayArgs(args.size() > 1 ? A(1) : Value())));
        }
        case ShowMessageFmt: {
            const QString fmt = S(0);
            DialogService::instance().showMessage(formatText(fmt, arrayArgs(args.size() > 1 ? A(1) : Value())));
            return Value();
        }
        // Arrays count from 0 and give a new dynamic array of cloned items. Strings count from 1:
        // Copy('abcdef', 2, 3) gives 'bcd'. A start below 1 is treated as 1; with no count, the
        // copy runs to the end.
        case Copy: {
            const Value v = A(0);
            long long from = args.size() > 1 ? I(1) : 1;
            long long count = args.size() > 2 ? I(2) : std::numeric_limits<int>::max();
            if (v.type == VType::Array) {
                auto* a = static_cast<ArrayData*>(v.h.get());
                auto out = std::make_shared<ArrayData>();
                out->dynamic = true;
                out->elemType = a->elemType;
                if (from < 0) from = 0;
                for (long long k = from; k < (long long)a->items.size() && k < from + count; ++k)
                    out->items.push_back(cloneValue(a->items[size_t(k)]));
                Value r;
                r.type = VType::Array;
                r.h = out;
                return r;
            }
            const QString s = v.toString();
            if (from < 1) from = 1;
            if (count <= 0 || from > s.size()) return Value(QString());
            // Capping `count` at the length keeps it within qsizetype; mid itself stops at the end
            // of the string.
            return Value(s.mid(qsizetype(from - 1), qsizetype(std::min<long long>(count, s.size()))));
        }
        // Pos(sub, s) is one-based. A missing substring gives indexOf's -1 plus 1, which is 0.
        case Pos:
            return Value((long long)S(1).indexOf(S(0)) + 1);
        case PosEx: {
            const QString sub = S(0), s = S(1);
            const long long from = args.size() > 2 ? I(2) : 1;
            // An empty substring or a start below 1 always gives 0. Otherwise the search starts at
            // the one-based `from`.
            if (from < 1 || sub.isEmpty()) return Value(0LL);
            return Value((long long)s.indexOf(sub, qsizetype(from - 1)) + 1);
        }
        // Strings and arrays give their size and a Char gives 1. An object answering "count" gives
        // that value. Anything else gives the length of its text: the integer 123 gives 3.
        case Length: {
            const Value v = A(0);
            if (v.type == VType::Str) return Value((long long)v.s.size());
            if (v.type == VType::Array) return Value((long long)static_cast<ArrayData*>(v.h.get())->items.size());
            if (v.type == VType::Char) return Value(1LL);
            if (v.type == VType::Object && v.o) {
                Args none;
                Value c;
                if (v.o->get(QStringLiteral("count"), none, c)) return c;
            }
            return Value((long long)v.toString().size());
        }
        case Trim: {
            // Trim removes spaces and control characters only (not Thai characters).
            const QString s = S(0);
            qsizetype a = 0, b = s.size();
            while (a < b && s[a].unicode() <= 32) ++a;
            while (b > a && s[b - 1].unicode() <= 32) --b;
            return Value(s.mid(a, b - a));
        }
        case TrimLeft: {
            const QString s = S(0);
            qsizetype a = 0;
            while (a < s.size() && s[a].unicode() <= 32) ++a;
            return Value(s.mid(a));
        }
        case TrimRight: {
            QString s = S(0);
            qsizetype b = s.size();
            while (b > 0 && s[b - 1].unicode() <= 32) --b;
            s.truncate(b);
            return Value(s);
        }
        case UpperCase:
            return Value(S(0).toUpper());
        case LowerCase:
            return Value(S(0).toLower());
        // Inner quotes are doubled: it's becomes 'it''s'. The final length is checked before the
        // string grows.
        case QuotedStr: {
            QString s = S(0);
            checkStringLength(qint64(s.size()) + s.count(QLatin1Char('\'')) + 2);
            s.replace(QLatin1Char('\''), QStringLiteral("''"));
            return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
        }
        case StringReplace: {
            QString s = S(0);
            const QString from = S(1), to = S(2);
            const std::bitset<256> flags = args.size() > 3 ? buttonsOf(A(3)) : std::bitset<256>();
            // Flags are a set: bit 0 (rfreplaceall) replaces every match, bit 1 (rfignorecase)
            // ignores case. Without bit 0 only the first match changes.
            const Qt::CaseSensitivity cs = flags.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // An empty search string returns the text unchanged, whatever the flags.
            if (from.isEmpty()) return Value(s);
            if (flags.test(0)) {
                if (to.size() > from.size())
                    checkStringLength(qint64(s.size()) + qint64(s.count(from, cs)) * (to.size() - from.size()));
                return Value(s.replace(from, to, cs));
            }
            const qsizetype k = s.indexOf(from, 0, cs);
            if (k >= 0) s.replace(k, from.size(), to);
            return Value(s);
        }
        // Arrays count from 0 and lose items in place, inside the array data the variable holds.
        // Strings count from 1. An out-of-range start or a count of 0 changes nothing.
        case Delete: {
            Value* p = lref(0);
            const long long from = I(1), count = I(2);
            if (p->type == VType::Array) {
                auto* a = static_cast<ArrayData*>(p->h.get());
                if (from >= 0 && from < (long long)a->items.size() && count > 0)
                    a->items.erase(a->items.begin() + from,
                                   a->items.begin() + std::min<long long>(from + count, a->items.size()));
                return Value();
            }
            // The variable is always written back as a string, even when nothing was removed.
            QString s = p->toString();
            if (from >= 1 && from <= s.size() && count > 0) s.remove(qsizetype(from - 1), qsizetype(count));
            *p = Value(s);
            return Value();
        }
        // Insert(sub, var, at): the position is clamped to 1..length+1, so Insert('x', s, 0)
        // prepends and a position past the end appends.
        case Insert: {
            const QString sub = S(0);
            Value* p = lref(1);
            long long at2 = I(2);
            QString s = p->toString();
            checkStringLength(qint64(s.size()) + sub.size());
            if (at2 < 1) at2 = 1;
            if (at2 > s.size()) at2 = s.size() + 1;
            s.insert(qsizetype(at2 - 1), sub);
            *p = Value(s);
            return Value();
        }
        // Only the first character of the first argument is used. A count of 0 or less, or an
        // empty string, gives ''. The count is checked before the buffer is allocated.
        case StringOfChar: {
            const QString c = S(0);
            const long long n = I(1);
            checkStringLength(n);
            if (n <= 0 || c.isEmpty()) return Value(QString());
            QString out(qsizetype(n), Qt::Uninitialized);
            std::fill_n(out.data(), n, c[0]);  // vectorised, unlike QString's fill constructor
            return Value(std::move(out));
        }
        // Negative numbers print as 64-bit two's complement. `digits` is a minimum width, so
        // longer results are never cut.
        case IntToHex: {
            const long long n = I(0);
            const long long digits = args.size() > 1 ? I(1) : 0;
            checkStringLength(digits);
            return Value(QString::number((unsigned long long)n, 16)
                             .toUpper()
                             .rightJustified(qsizetype(digits), QLatin1Char('0')));
        }
        // The code is narrowed to 16 bits, so Chr(65601) gives the same character as Chr(65).
        case Chr:
            return Value::character(char16_t(I(0)));
        case Ord: {
            const Value v = A(0);
            return Value(ordinalOf(e, v, at));
        }
        // Returns the sign of QString::compare, not only -1, 0 or 1; callers should test below,
        // equal to or above zero.
        case CompareText: {
            const int c = QString::compare(S(0), S(1), Qt::CaseInsensitive);
            return Value((long long)c);
        }
        case CompareStr:
            return Value((long long)QString::compare(S(0), S(1), Qt::CaseSensitive));
        case SameText:
            return Value(QString::compare(S(0), S(1), Qt::CaseInsensitive) == 0);
        case ContainsText:
            return Value(S(0).contains(S(1), Qt::CaseInsensitive));
        // Negative counts are clamped to 0, giving ''.
        case LeftStr: {
            const QString s = S(0);
            return Value(s.left(qsizetype(std::max(0LL, I(1)))));
        }
        case RightStr: {
            const QString s = S(0);
            return Value(s.right(qsizetype(std::max(0LL, I(1)))));
        }
        // One-based start. A start below 1 or a count of 0 or less gives ''; a start past the end
        // also yields ''.
        case MidStr: {
            const QString s = S(0);
            const long long from = I(1), n = I(2);
            if (from < 1 || n <= 0) return Value(QString());
            return Value(s.mid(qsizetype(from - 1), qsizetype(n)));
        }
        case ReverseString: {
            QString s = S(0);
            std::reverse(s.begin(), s.end());
            return Value(s);
        }
        // Null and Empty both give ''; other values give their text.
        case VarToStr: {
            const Value v = A(0);
            return v.isNullOrEmpty() ? Value(QString()) : Value(v.toString());
        }
        case VarIsNull:
            return Value(A(0).type == VType::Null);
        case VarIsEmpty:
            return Value(A(0).type == VType::Empty);
        // Numeric by default ("-1" or "0"). A true second argument gives "True" or "False".
        case BoolToStr: {
            const bool b = A(0).toBool();
            const bool words = args.size() > 1 && A(1).toBool();
            return Value(words ? (b ? QStringLiteral("True") : QStringLiteral("False"))
                               : (b ? QStringLiteral("-1") : QStringLiteral("0")));
        }
        case StrToBool:
            return Value(A(0).toBool());
        // Both separators count: 'a\b/c.txt' gives 'c.txt'. A name without a separator comes back
        // whole.
        case ExtractFileName: {
            QString s = S(0);
            s.replace(QLatin1Char('\\'), QLatin1Char('/'));
            return Value(s.mid(s.lastIndexOf(QLatin1Char('/')) + 1));
        }
        // The trailing separator is kept, also for the extractfiledir alias: 'a\b\c.txt' gives
        // 'a\b\'. With no separator the result is ''.
        case ExtractFilePath: {
            const QString s = S(0);
            const qsizetype k = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
            return Value(s.left(k + 1));
        }
        // The dot must come after the last separator, so 'dir.x/file' has no extension. A found
        // extension includes the dot.
        case ExtractFileExt: {
            const QString s = S(0);
            const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
            const qsizetype sep = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
            return Value(dot > sep ? s.mid(dot) : QString());
        }
        // `ext` should carry its own dot: ('a.txt', '.bak') gives 'a.bak', and a name without an
        // extension just gets `ext` appended.
        case ChangeFileExt: {
            const QString s = S(0), ext = S(1);
            const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
            const qsizetype sep = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
            return Value((dot > sep ? s.left(dot) : s) + ext);
        }
        case FileExists:
            // Goes through the interpreter's FileGate. A refused name raises a script error; a
            // name that is simply missing gives False.
            return Value(gateOf(e, S(0)).fileExists(S(0)));
        case DirectoryExists:
            return Value(gateOf(e, S(0)).directoryExists(S(0)));
        case ForceDirectories:
            return Value(gateOf(e, S(0)).forceDirectories(S(0)));
        // Appends '/' when neither separator ends the text.
        case IncludeTrailingPathDelimiter: {
            QString s = S(0);
            if (!s.endsWith(QLatin1Char('/')) && !s.endsWith(QLatin1Char('\\'))) s += QLatin1Char('/');
            return Value(s);
        }
        case Now:
            return Value::date(todayTime());
        case Date:
            return Value::date(std::floor(todayTime()));
        case Time: {
            const double t = todayTime();
            return Value::date(t - std::floor(t));
        }
        case FormatDateTime:
            return Value(runtime::formatDateTime(S(0), D(1)));
        case DateToStr:
            return Value(runtime::dateToStr(D(0)));
        case TimeToStr:
            return Value(runtime::timeToStr(D(0)));
        case DateTimeToStr:
            return Value(runtime::dateTimeToStr(D(0)));
        case StrToDate:
            return Value::date(runtime::strToDate(S(0)));
        case StrToDateTime:
            return Value::date(runtime::strToDateTime(S(0)));
        case StrToTime:
            return Value::date(runtime::strToTime(S(0)));
        // An impossible date, such as month 13 or a 30th of February, raises EConvertError instead
        // of giving a null date.
        case EncodeDate: {
            const QDate d(int(I(0)), int(I(1)), int(I(2)));
            if (!d.isValid()) {
                Error err;
                err.message = QStringLiteral("Invalid argument to date encode");
                err.className = QStringLiteral("EConvertError");
                throw err;
            }
            return Value::date(dateToDouble(d));
        }
        // Each part is range-checked, then turned into a fraction of a day: 12:00:00.000 is
        // 43200000 / 86400000 = 0.5. The milliseconds argument is optional.
        case EncodeTime: {
            const long long h = I(0), n = I(1), s = I(2), ms = args.size() > 3 ? I(3) : 0;
            if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) {
                Error err;
                err.message = QStringLiteral("Invalid argument to time encode");
                err.className = QStringLiteral("EConvertError");
                throw err;
            }
            return Value::date((((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0);
        }
        // Year, month and day go to the second, third and fourth arguments. lref checks that the
        // second argument is a variable.
        case DecodeDate: {
            const QDate d = doubleToDate(D(0));
            lref(1);
            args[1]->assign(e, f, Value((long long)d.year()));
            args[2]->assign(e, f, Value((long long)d.month()));
            args[3]->assign(e, f, Value((long long)d.day()));
            return Value();
        }
        case DecodeTime: {
            const QTime t = doubleToDateTime(D(0)).time();
            // need(5) makes sure all four out-variables for hour, minute, second and millisecond
            // are present.
            need(5);
            args[1]->assign(e, f, Value((long long)t.hour()));
            args[2]->assign(e, f, Value((long long)t.minute()));
            args[3]->assign(e, f, Value((long long)t.second()));
            args[4]->assign(e, f, Value((long long)t.msec()));
            return Value();
        }
        // Days, hours, minutes and seconds add fractions of a day, and may be fractional or
        // negative: IncHour(d, 6) adds 6/24 = 0.25. Months and years go through addMonths.
        case IncDay:
            return Value::date(D(0) + (args.size() > 1 ? F(1) : 1.0));
        case IncMonth:
            return Value::date(addMonths(D(0), args.size() > 1 ? I(1) : 1));
        case IncYear:
            return Value::date(addMonths(D(0), 12 * (args.size() > 1 ? I(1) : 1)));
        case IncHour:
            return Value::date(D(0) + (args.size() > 1 ? F(1) : 1.0) / 24.0);
        case IncMinute:
            return Value::date(D(0) + (args.size() > 1 ? F(1) : 1.0) / 1440.0);
        case IncSecond:
            return Value::date(D(0) + (args.size() > 1 ? F(1) : 1.0) / 86400.0);
        case DaysBetween:
            // Whole days between the two values, in either order. The 1e-9 keeps a gap computed as
            // 1.9999999999 at 2.
            return Value((long long)std::floor(std::fabs(D(0) - D(1)) + 1e-9));
        case DayOf:
            return Value((long long)doubleToDate(D(0)).day());
        case MonthOf:
            return Value((long long)doubleToDate(D(0)).month());
        case YearOf:
            return Value((long long)doubleToDate(D(0)).year());
        case DayOfWeek:
            // Qt counts Monday 1 to Sunday 7, so Sunday becomes 7 % 7 + 1 = 1 and Monday 1 % 7 + 1
            // = 2.
            return Value((long long)(doubleToDate(D(0)).dayOfWeek() % 7 + 1));  // 1 = Sunday
        case DaysInMonth:
            return Value((long long)doubleToDate(D(0)).daysInMonth());
        case IsLeapYear:
            return Value(QDate::isLeapYear(int(I(0))));
        case DateOf:
            return Value::date(std::floor(D(0)));
        case TimeOf: {
            const double d = D(0);
            return Value::date(d - std::floor(d));
        }
        // Integers come back unchanged. Non-finite values and those beyond about ±9.2e18 fail
        // before the cast to long long. Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        case Round: {
            const Value v = A(0);
            if (v.type == VType::Int) return v;
            const double d = v.toFloat();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                e.fail(at, QStringLiteral("Invalid floating point operation"));
            return Value((long long)std::nearbyint(d));  // banker's rounding, as the compiler's Round
        }
        // Same range check as Round; the fraction is dropped toward zero, so -2.7 gives -2.
        case Trunc: {
            const double d = F(0);
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                e.fail(at, QStringLiteral("Invalid floating point operation"));
            return Value((long long)std::trunc(d));
        }
        case Ceil:
            return Value((long long)std::ceil(F(0)));
        case Floor:
            return Value((long long)std::floor(F(0)));
        // Int keeps a float result, -2.7 giving -2.0, while Trunc gives an integer. Frac keeps the
        // sign: -2.7 gives -0.7.
        case Int:
            return Value(std::trunc(F(0)));
        case Frac: {
            const double d = F(0);
            return Value(d - std::trunc(d));
        }
        // Integer arguments stay integers; any other value becomes a float.
        case Abs: {
            const Value v = A(0);
            if (v.type == VType::Int) return Value(std::llabs(v.i));
            return Value(std::fabs(v.toFloat()));
        }
        case Sqr: {
            const Value v = A(0);
            if (v.type == VType::Int) return Value(v.i * v.i);
            const double d = v.toFloat();
            return Value(d * d);
        }
        case Sqrt: {
            const double d = F(0);
            if (d < 0) e.fail(at, QStringLiteral("Invalid floating point operation"));
            return Value(std::sqrt(d));
        }
        case Power:
            return Value(std::pow(F(0), F(1)));
        // compareValues orders the pair. A tie returns the first argument, and the result keeps
        // the winner's own type.
        case Max:
        case Min: {
            const Value a = A(0), b = A(1);
            bool ok;
            const int c = compareValues(a, b, ok);
            return id == Max ? (c >= 0 ? a : b) : (c <= 0 ? a : b);
        }
        // Without an argument, a float in [0, 1). Random(n) gives 0..n-1, and n of 0 or less gives
        // 0.
        case Random: {
            if (args.empty()) return Value(QRandomGenerator::global()->generateDouble());
            const long long n = I(0);
            return Value(n > 0 ? (long long)QRandomGenerator::global()->bounded((quint64)n) : 0LL);
        }
        // Both are accepted and do nothing; Random always draws from Qt's global generator.
        case Randomize:
        case Beep:
            return Value();
        // Builds a default record of pointType and fills its first two fields with the two integer
        // arguments.
        case Point: {
            Value p = e.defaultValue(pointType());
            auto* r = static_cast<RecordData*>(p.h.get());
            r->fields[0] = Value(I(0));
            r->fields[1] = Value(I(1));
            return p;
        }
        case Odd:
            return Value((I(0) & 1) != 0);
        // Int and Char variables change in place. Dates and floats are refused. Any other value is
        // converted with toInt and assigned back through the expression, so Inc on an Empty
        // variable leaves the integer 1.
        case Inc:
        case Dec: {
            Value* p = lref(0);
            const long long by = args.size() > 1 ? I(1) : 1;
            const long long d = id == Inc ? by : -by;
            if (p->type == VType::Int) {
                p->i += d;
            } else if (p->type == VType::Char) {
                p->i += d;
            } else if (p->type == VType::Date || p->type == VType::Float) {
                e.fail(at, QStringLiteral("Ordinal type required"));
            } else {
                args[0]->assign(e, f, Value(p->toInt() + d));
            }
            return Value();
        }
        // A Char stays a Char. Other ordinals become integers: Succ(True) gives 2.
        case Succ:
        case Pred: {
            const Value v = A(0);
            const long long d = id == Succ ? 1 : -1;
            if (v.type == VType::Char) return Value::character(char16_t(v.i + d));
            return Value(ordinalOf(e, v, at) + d);
        }
        // The argument is always evaluated. An array answers from its low bound: low 1 with 5
        // items gives High 5. Strings give their length or 1, enum types their declared bounds,
        // and Integer types the 32-bit limits. Anything else fails.
        case High:
        case Low: {
            need(1);
            const Type* t = args[0]->type;
            Value v;
            if (!dynamic_cast<const Expr*>(args[0].get())->type || true) v = A(0);
            if (v.type == VType::Array) {
                auto* a = static_cast<ArrayData*>(v.h.get());
                return Value(id == High ? a->low + (long long)a->items.size() - 1 : a->low);
            }
            if (v.type == VType::Str) return Value(id == High ? (long long)v.s.size() : 1LL);
            if (t && (t->kind == TKind::Enum)) return Value(id == High ? t->high : t->low);
            if (t && t->kind == TKind::Integer) return Value(id == High ? 2147483647LL : -2147483648LL);
            e.fail(at, QStringLiteral("High/Low need an array, a string or an ordinal type"));
        }
        // A negative length raises ERangeError. Arrays grow with default values of their element
        // type or lose their tail. Strings grow with spaces, and an Empty variable counts as ''.
        case SetLength: {
            Value* p = lref(0);
            const long long n = I(1);
            if (n < 0) e.fail(at, QStringLiteral("Range check error"), QStringLiteral("ERangeError"));
            if (p->type == VType::Array) {
                checkListLength(n);
                auto* a = static_cast<ArrayData*>(p->h.get());
                // Dynamic arrays share; SetLength gives this variable its own copy as the compiler does.
                auto c = std::make_shared<ArrayData>(*a);
                const size_t old = c->items.size();
                c->items.resize(size_t(n));
                const Type* el = c->elemType;
                for (size_t k = old; k < size_t(n); ++k) c->items[k] = e.defaultValue(el);
                p->h = c;
                return Value();
            }
            if (p->type == VType::Str || p->type == VType::Empty) {
                checkStringLength(n);
                QString s = p->type == VType::Str ? p->s : QString();
                s.resize(qsizetype(n), QLatin1Char(' '));
                *p = Value(s);
                return Value();
            }
            e.fail(at, QStringLiteral("SetLength needs a string or a dynamic array"));
        }
        // The set data is copied before the bit changes, so other variables holding the same set
        // keep their contents. Ordinals outside 0..255 leave the set as it was.
        case Include:
        case Exclude: {
            Value* p = lref(0);
            if (p->type != VType::Set) e.fail(at, QStringLiteral("Set required"));
            const long long o = ordinalOf(e, A(1), at);
            auto d = std::make_shared<SetData>(*static_cast<SetData*>(p->h.get()));
            if (o >= 0 && o < 256) d->bits.set(size_t(o), id == Include);
            p->h = d;
            return Value();
        }
        case ShowMessage:
            DialogService::instance().showMessage(S(0));
            return Value();
        // MessageDlg(msg [, type [, buttons]]) defaults to type 2 (mtInformation) and the buttons
        // {mbOK}. Yes+No+Cancel, Yes+No and OK+Cancel ask the user. Any other button set only
        // shows the message by type; mtConfirmation and above show a plain message.
        case MessageDlg: {
            const QString msg = S(0);
            const long long type = args.size() > 1 ? I(1) : 2;
            const std::bitset<256> b = args.size() > 2 ? buttonsOf(A(2)) : std::bitset<256>().set(2);
            DialogService& ds = DialogService::instance();
            if (b.test(0) && b.test(1) && b.test(3)) {
                switch (ds.askYesNoCancel(msg)) {
                case DialogService::Answer::Yes:
                    return dialogResult(6);
                case DialogService::Answer::No:
                    return dialogResult(7);
                default:
                    return dialogResult(2);
                }
            }
            if (b.test(0) && b.test(1)) return dialogResult(ds.askYesNo(msg) ? 6 : 7);
            if (b.test(2) && b.test(3)) return dialogResult(ds.askOkCancel(msg) ? 1 : 2);
            switch (type) {
            case 0:
                ds.showWarning(msg);
                break;
            case 1:
                ds.showError(msg);
                break;
            case 2:
                ds.showInfo(msg);
                break;
            default:
                ds.showMessage(msg);
                break;
            }
            // When only shown, mbOK or an empty set answers 1 (mrOk); anything else answers 6
            // (mrYes), so [mbYes] alone shows the box and returns 6.
            return dialogResult(b.test(2) || !b.any() ? 1 : 6);
        }
        // Cancelling returns the default text (third argument, '' when absent).
        case InputBox: {
            const QString caption = S(0), prompt = S(1), def = args.size() > 2 ? S(2) : QString();
            const std::optional<QString> v = DialogService::instance().inputBox(caption, prompt, def);
            return Value(v ? *v : def);
        }
        // The variable's current text is the initial answer. It is overwritten only when the user
        // confirms, and the result says whether they did.
        case InputQuery: {
            const QString caption = S(0), prompt = S(1);
            Value* p = lref(2);
            const std::optional<QString> v = DialogService::instance().inputBox(caption, prompt, p->toString());
            if (!v) return Value(false);
            args[2]->assign(e, f, Value(*v));
            return Value(true);
        }
        // Objects are tested by their pointer; other values count as assigned unless Null or
        // Empty.
        case Assigned: {
            const Value v = A(0);
            if (v.type == VType::Object) return Value(bool(v.o));
            return Value(!v.isNullOrEmpty());
        }
        // A live object is released before the variable becomes nil; any other value is simply
        // replaced by nil.
        case FreeAndNil: {
            Value* p = lref(0);
            if (p->type == VType::Object && p->o) p->o->release();
            *p = Value::nil();
            return Value();
        }
        // All arguments are joined as text, with nothing between them, and handed to the engine's
        // output as one line. Without an output callback they are dropped.
        case WriteLn:
        case Write: {
            QString line;
            for (size_t k = 0; k < args.size(); ++k) line += A(k).toString();
            if (e.output) e.output(line);
            return Value();
        }
        case Sleep: {
            // In slices, so a stop request or the run monitor is seen meanwhile.
            long long left = std::clamp<long long>(I(0), 0, 60000);
            while (left > 0) {
                const long long slice = std::min<long long>(left, 20);
                QThread::msleep((unsigned long)slice);
                left -= slice;
                e.stepSlow();
            }
            return Value();
        }
        // Raises EAbort, the silent-abort error class, with no other effect.
        case Abort: {
            Error err;
            err.message = QStringLiteral("Operation aborted");
            err.className = QStringLiteral("EAbort");
            throw err;
        }
        default:
            break;
        }
    } catch (Error& err) {
        if (!err.located()) e.locate(err, at);
        throw;
    }
    // Reached only for an id that has no case above.
    e.fail(at, QStringLiteral("Unknown routine"));
}

}  // namespace script
