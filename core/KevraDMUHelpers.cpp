/*
 * Gathers the data module's small helpers: existence tests and look-ups that put keys into SQL as
 * escaped double-quoted literals and read the result's first row, citizen-number layout and
 * checksum, calendar age and 28-day readmission arithmetic, file helpers, keyboard and tab-order
 * navigation for forms, dataset copying and CSV export, and the rebuild of s_drugitems from
 * drugitems and nondrugitems. The functions keep no state of their own; they read module globals
 * such as HNDigit, DBType, DWLoggedIn and the hooks. RebuildSDrugItems edits a client dataset in
 * memory and sends its whole change log in one Kevra_UpdateDelta call at the end.
 */
#include "core/KevraDMUHelpers.h"

#include "core/KevraDMU.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "platform/ui/KeyboardLayout.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QWidget>

namespace {

// A value as a double-quoted literal of a SQL text that goes through TranslateSQL.
QString lit(const QString& value) { return QLatin1Char('"') + EscapeSQLString(value) + QLatin1Char('"'); }

// Null becomes an empty string and dates become ISO text, so the values compared or joined later
// do not depend on the locale's date format.
QString text(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return DateFormat::isoDate(v.toDate());
    if (v.typeId() == QMetaType::QDateTime) return DateFormat::isoDateTime(v.toDateTime());
    return v.toString();
}

QString firstText(const QString& sql) { return text(GetSQLData(sql)); }

// A null or non-numeric first cell counts as 0, so a count query that returns nothing reads as
// absent.
qlonglong firstNumber(const QString& sql) { return GetSQLData(sql).toLongLong(); }

// Every existence test rejects a key that contains a blank before querying, so such a key never
// reaches the database.
bool hasBlank(const QString& s) { return s.contains(u' '); }

// Accepts a date, a date-time (its date part) or a text whose first ten characters are an ISO
// date; anything else yields an invalid QDate, which birthdayOf treats as no birthday.
QDate asDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return DateFormat::parseIsoDate(v.toString().left(10)).value_or(QDate());
}

// The patient's birthday; nullopt when there is no such patient (or no birthday on file).
std::optional<QDate> birthdayOf(const QString& HN)
{
    const DataPacket p = Kevra_GetDataSet(QStringLiteral("select birthday from patient where hn=") + lit(HN));
    if (p.rowCount() == 0 || p.fieldCount() == 0) return std::nullopt;
    const QDate d = asDate(p.value(0, 0));
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace

// ---- existence tests ------------------------------------------------------------------

bool HNExists(const QString& HN)
{
    // The HN must have exactly HNDigit characters; any other length is rejected without a query.
    if (hasBlank(HN) || HN.size() != HNDigit) return false;
    return firstNumber(QStringLiteral("select count(hn) as cc from patient where hn=") + lit(HN)) > 0;
}

bool ANExists(const QString& AN)
{
    // An AN must be exactly 9 characters long.
    if (hasBlank(AN) || AN.size() != 9) return false;
    return firstNumber(QStringLiteral("select count(an) as cc from ipt where an=") + lit(AN)) > 0;
}

bool VNExists(const QString& VN)
{
    // A VN shorter than 12 characters is rejected; longer ones are still queried.
    if (hasBlank(VN) || VN.size() < 12) return false;
    return firstNumber(QStringLiteral("select count(*) as cc from ovst where vn=") + lit(VN)) > 0;
}

// WardExists and GetWardCode read through their own request rather than the shared
// scratch dataset, so they cannot disturb a caller that holds it open.
bool WardExists(const QString& Ward)
{
    if (hasBlank(Ward)) return false;
    return firstNumber(QStringLiteral("select count(ward) as cc from ward where ward=") + lit(Ward)) > 0;
}

bool ProductExists(const QString& PCode)
{
    if (hasBlank(PCode)) return false;
    // Tests for a non-empty pcode text rather than a count, so a row whose pcode reads as empty
    // counts as absent.
    return !firstText(QStringLiteral("select pcode  from product where pcode=") + lit(PCode)).isEmpty();
}

bool ThaiAddressExists(const QString& Tmb, const QString& Amp, const QString& Chw)
{
    // Only the tambon part is held to two characters. Codetype "3" is the level GetTambonName
    // reads, while GetAmphurName and GetChangwatName read "2" and "1".
    if (hasBlank(Tmb) || hasBlank(Amp) || hasBlank(Chw) || Tmb.size() != 2) return false;
    return firstNumber(QStringLiteral("select count(*) as cc from thaiaddress where codetype=\"3\" and tmbpart=") +
                       lit(Tmb) + QStringLiteral(" and amppart=") + lit(Amp) + QStringLiteral(" and chwpart=") +
                       lit(Chw)) > 0;
}

bool ICD10HasChildren(const QString& Code)
{
    if (hasBlank(Code)) return false;
    // Counts codes that begin with Code, leaving Code itself out; the SQL declares "!" as the LIKE
    // escape character, which EscapeLikePattern's output must use. So "A09" has children when
    // "A090" exists.
    return firstNumber(QStringLiteral("select count(code) as cc from icd101 where code like") +
                       lit(EscapeLikePattern(Code) + u'%') + QStringLiteral(" escape \"!\" and code<>") + lit(Code)) >
           0;
}

// ---- look-ups and texts -----------------------------------------------------------------

QString GetPatientName(const QString& HN)
{
    const DataPacket p = Kevra_GetDataSet(
        QStringLiteral("select rtrim(pname) as pname,rtrim(fname) as fname,rtrim(lname) as lname,midname "
                       "from patient where hn=") +
        lit(HN));
    // An unknown HN gives an empty name.
    if (p.rowCount() == 0) return {};
    const QString pname = text(p.value(0, QStringLiteral("pname")));
    const QString fname = text(p.value(0, QStringLiteral("fname")));
    const QString lname = text(p.value(0, QStringLiteral("lname")));
    const QString midname = text(p.value(0, QStringLiteral("midname"))).trimmed();
    // With a middle name the parts are separated by single blanks; without one, fname and lname
    // are separated by two blanks. pname and fname are joined with no blank in either case: pname
    // "X", fname "Y", lname "Z" gives "XY  Z".
    if (!midname.isEmpty()) return pname + fname + u' ' + midname + u' ' + lname;
    return pname + fname + QStringLiteral("  ") + lname;
}

QString GetAgeText(const QString& HN)
{
    const auto birthday = birthdayOf(HN);
    // A missing patient or birthday reads as "Unknown" here, while GetAgeTextAt returns the same
    // text that AgeTextAt gives for a zero span.
    if (!birthday) return QStringLiteral("Unknown");
    return AgeText(*birthday, Clock::instance().today());
}

QString GetAgeTextAt(const QString& HN, const QDate& AtDate)
{
    const auto birthday = birthdayOf(HN);
    if (!birthday) return QStringLiteral("แรกเกิด");
    return AgeTextAt(*birthday, AtDate);
}

int GetAgeYear(const QString& HN)
{
    const auto birthday = birthdayOf(HN);
    if (!birthday) return 0;
    // Gives whole years only. It returns 0 when there is no birthday, which cannot be told apart
    // from a child under one year.
    return CalendarDifference(*birthday, Clock::instance().today()).years;
}

QString CheckReadmit28(const QString& HN, const QDate& AdmitDate)
{
    // Takes the patient's latest discharge that has a discharge status and a dchdate strictly
    // before the admit date.
    const DataPacket p =
        Kevra_GetDataSet(QStringLiteral("select dchdate from ipt where hn=") + lit(HN) +
                         QStringLiteral(" and dchstts is not null and dchdate<") + lit(DateFormat::isoDate(AdmitDate)) +
                         QStringLiteral(" order by  dchdate desc limit 1"));
    // No earlier discharge means the admission is not a readmission.
    if (p.rowCount() == 0) return QStringLiteral("0");
    return Readmit28(asDate(p.value(0, 0)), AdmitDate);
}

QString GetReadmitStatus(const QString& AN)
{
    const DataPacket p = Kevra_GetDataSet(QStringLiteral("select status from readmit where an_admit=") + lit(AN));
    // A missing row and an empty status both read as "1".
    if (p.rowCount() == 0) return QStringLiteral("1");
    const QString status = text(p.value(0, 0));
    return status.isEmpty() ? QStringLiteral("1") : status;
}

QString GetWardCode(const QString& WardName)
{
    return firstText(QStringLiteral("select ward from ward where name=") + lit(WardName));
}

namespace {
// Returns "Unknown" when no row matches, but an empty string when the matching row's name is null.
QString addressName(const QString& sql)
{
    const DataPacket p = Kevra_GetDataSet(sql);
    if (p.rowCount() == 0) return QStringLiteral("Unknown");
    return text(p.value(0, 0));
}
}  // namespace

QString GetChangwatName(const QString& Chw)
{
    return addressName(QStringLiteral("select name from thaiaddress where codetype=\"1\" and chwpart=") + lit(Chw));
}

QString GetAmphurName(const QString& Amp, const QString& Chw)
{
    return addressName(QStringLiteral("select name from thaiaddress where codetype=\"2\" and chwpart=") + lit(Chw) +
                       QStringLiteral(" and amppart=") + lit(Amp));
}

QString GetTambonName(const QString& Tmb, const QString& Amp, const QString& Chw)
{
    if (!ThaiAddressExists(Tmb, Amp, Chw)) return QStringLiteral("Unknown");
    return addressName(QStringLiteral("select name from thaiaddress where codetype=\"3\" and chwpart=") + lit(Chw) +
                       QStringLiteral(" and amppart=") + lit(Amp) + QStringLiteral(" and tmbpart=") + lit(Tmb));
}

QString GetPatientAddress(const QString& HN)
{
    const DataPacket p = Kevra_GetDataSet(
        QStringLiteral("select addrpart,road,moopart,tmbpart,amppart,chwpart from patient where hn=") + lit(HN));
    if (p.rowCount() == 0) return {};
    const auto f = [&](const char* name) { return text(p.value(0, QLatin1String(name))); };
    const QString road = f("road").trimmed();
    const QString roadPart = road.isEmpty() ? QString() : QStringLiteral(" ถ.") + road;
    const QString tmb = f("tmbpart"), amp = f("amppart"), chw = f("chwpart");
    QString out = f("addrpart") + QStringLiteral(" หมู่ ") + f("moopart") + roadPart;
    // Changwat code 10 uses different labels for the tambon part and no prefix before the amphur
    // name; every other code uses the ต. and อ. prefixes.
    if (chw != QLatin1String("10")) {
        out += QStringLiteral(" ต.") + GetTambonName(tmb, amp, chw) + QStringLiteral("  อ.") + GetAmphurName(amp, chw) +
               QStringLiteral(" จ.") + GetChangwatName(chw);
    } else {
        out += QStringLiteral(" แขวง ") + GetTambonName(tmb, amp, chw) + QStringLiteral("  ") +
               GetAmphurName(amp, chw) + QStringLiteral(" จ.") + GetChangwatName(chw);
    }
    return out;
}

QString GetICD10Name(const QString& Code)
{
    // An unknown code gives an empty name and skips the parent look-ups.
    const QString name = firstText(QStringLiteral("select name from icd101 where code=") + lit(Code));
    if (name.isEmpty()) return name;
    // Parent names go through LookupValue, which strips the quotes added here and escapes the
    // value again.
    const auto parent = [](const QString& code) {
        return LookupValue(QStringLiteral("code"), u'\'' + code + u'\'', QStringLiteral("name"),
                           QStringLiteral("icd101"));
    };
    // A 4-character code is shown after its 3-character parent, so "A091" becomes name(A09) -
    // name(A091). A 5-character code is shown after both its 3- and 4-character parents, and any
    // other length gives the name alone.
    if (Code.size() == 4) return parent(Code.left(3)) + QStringLiteral(" - ") + name;
    if (Code.size() == 5)
        return parent(Code.left(3)) + QStringLiteral(" - ") + parent(Code.left(4)) + QStringLiteral(" - ") + name;
    return name;
}

QString LookupValue(const QString& KeyField, const QString& KeyValue, const QString& ResultField, const QString& Table)
{
    // Callers hand the key already between quotes; take them off and put the value back as
    // an escaped literal, so a quote inside the value cannot end the literal.
    QString value = KeyValue;
    // Only a matching pair of outer quotes is stripped: "'A09'" becomes A09, while "'A09" stays as
    // it is.
    if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString column = ResultField;
    QString read = ResultField;
    const qsizetype colon = ResultField.indexOf(u':');
    // A ResultField of the form "column:alias" selects "column as alias" and reads the alias back;
    // for example, "fname:n" gives the select list "fname as n" and reads field "n".
    if (colon >= 0) {
        read = ResultField.mid(colon + 1);
        column = ResultField.left(colon) + QStringLiteral(" as ") + read;
    }
    // KeyField, ResultField and Table go into the SQL exactly as given; only the key value is
    // escaped.
    const DataPacket p = Kevra_GetDataSet(QStringLiteral("select ") + column + QStringLiteral(" from ") + Table +
                                          QStringLiteral(" where ") + KeyField + QStringLiteral(" = ") + lit(value));
    if (p.rowCount() == 0) return {};
    // When the result field cannot be found by name, the first column is read instead.
    const int index = p.indexOf(read.trimmed());
    return text(p.value(0, index >= 0 ? index : 0)).trimmed();
}

QString GetOnlineID() { return LoginOnlineID; }

// ---- citizen numbers ------------------------------------------------------------------

namespace {
// A 13-character number with dashes after the characters `cuts` counts (in order).
QStringView withDashes(QStringView S, char16_t (&buf)[17], std::initializer_list<int> cuts)
{
    // Copies S into buf and writes a dash after each cut position: with cuts {1,5,10,12},
    // "1234567890123" becomes "1-2345-67890-12-3" (17 characters). S must have 13 characters, so
    // the cuts stay inside S and the output fits buf.
    char16_t* o = buf;
    qsizetype from = 0;
    for (const int cut : cuts) {
        for (; from < cut; ++from) *o++ = S[from].unicode();
        *o++ = u'-';
    }
    for (; from < S.size(); ++from) *o++ = S[from].unicode();
    return QStringView(buf, o - buf);
}
}  // namespace

QStringView WriteCIDLayout(QStringView S, char16_t (&buf)[17], bool alt)
{
    // The alternative layout cuts at {2,6,12}, so "1234567890123" becomes "12-3456-789012-3" (16
    // characters).
    return alt ? withDashes(S, buf, {2, 6, 12}) : withDashes(S, buf, {1, 5, 10, 12});
}

QString FormatCID(const QString& S)
{
    // A 17-character input is taken as already formatted and returned unchanged; any length other
    // than 13 or 17 gives an empty string.
    if (S.size() == 17) return S;
    if (S.size() != 13) return {};
    char16_t buf[17];
    return WriteCIDLayout(S, buf, false).toString();
}

QString FormatCIDAlt(const QString& S)
{
    // Follows the same length rules as FormatCID.
    if (S.size() == 17) return S;
    if (S.size() != 13) return {};
    char16_t buf[17];
    return WriteCIDLayout(S, buf, true).toString();
}

QString UnformatCID(const QString& S)
{
    // Only 13- or 17-character inputs are accepted; every dash is then removed.
    if (S.size() != 13 && S.size() != 17) return {};
    QString out = S;
    return out.remove(u'-');
}

bool CheckCID(const QString& S)
{
    // The 13 digits, dashes and blanks left out; read in place, as every citizen-number
    // keystroke of the finder asks.
    int digits[13];
    int n = 0;
    for (const QChar c : S) {
        if (c == u'-' || c == u' ') continue;
        // A fourteenth digit, or any character other than a digit, dash or blank, fails at once,
        // before the array could overflow.
        if (n == 13 || c < u'0' || c > u'9') return false;
        digits[n++] = c.unicode() - u'0';
    }
    if (n != 13) return false;
    int sum = 0;
    // The weights run from 13 down to 2 over the first twelve digits. For twelve 1s the sum is 90,
    // 90 mod 11 is 2 and 11 - 2 is 9, so "1111111111119" passes.
    for (int i = 0; i < 12; ++i) sum += digits[i] * (13 - i);
    // The last digit of 11 - sum mod 11 (10 and 11 end in 0 and 1).
    return (11 - sum % 11) % 10 == digits[12];
}

// ---- ages -----------------------------------------------------------------------------

CalendarSpan CalendarDifference(const QDate& a, const QDate& b)
{
    // The earlier date is taken as the start, whichever argument it is.
    const QDate earlier = a <= b ? a : b;
    const QDate later = a <= b ? b : a;
    CalendarSpan s;
    s.years = later.year() - earlier.year();
    // A year is borrowed when the later month comes earlier in the year. From 15 Dec 2019 to 10
    // Jan 2020, years goes from 1 to 0 and months becomes 12 + (1 - 12) = 1.
    if (later.month() < earlier.month()) {
        s.months += 12;
        --s.years;
    }
    s.months += later.month() - earlier.month();
    // Borrowing a month adds the length of the earlier date's month. Continuing the example, day
    // 10 < 15 adds 31 (December) and months drops to 0, so days = 31 + 10 - 15 = 26, giving 0
    // years, 0 months and 26 days.
    if (later.day() < earlier.day()) {
        s.days += earlier.daysInMonth();
        if (s.months > 0) {
            --s.months;
        } else {
            --s.years;
            s.months = 11;
        }
    }
    s.days += later.day() - earlier.day();
    return s;
}

QString AgeText(const QDate& Birthday, const QDate& Today)
{
    // All three parts are written, even when they are zero.
    const CalendarSpan s = CalendarDifference(Birthday, Today);
    return QString::number(s.years) + QStringLiteral(" ปี ") + QString::number(s.months) + QStringLiteral(" เดือน ") +
           QString::number(s.days) + QStringLiteral(" วัน ");
}

QString AgeTextAt(const QDate& Birthday, const QDate& AtDate)
{
    const CalendarSpan s = CalendarDifference(Birthday, AtDate);
    QString out;
    // Zero parts are left out; a span that is all zeros gives the newborn text instead of an empty
    // string.
    if (s.years != 0) out += QString::number(s.years) + QStringLiteral(" ปี ");
    if (s.months != 0) out += QString::number(s.months) + QStringLiteral(" เดือน ");
    if (s.days != 0) out += QString::number(s.days) + QStringLiteral(" วัน ");
    return out.isEmpty() ? QStringLiteral("แรกเกิด") : out;
}

QString Readmit28(const QDate& Discharge, const QDate& Admit)
{
    // Counted in days: a calendar difference of "0 months, n days" misses intervals such
    // as 28 February to 28 March.
    if (!Discharge.isValid() || !Admit.isValid()) return QStringLiteral("0");
    // daysTo is negative when the admission comes before the discharge, which counts as no
    // readmission. 1 Jan to 29 Jan is 28 days and gives "1"; 1 Jan to 30 Jan is 29 days and gives
    // "0".
    const qint64 days = Discharge.daysTo(Admit);
    return days >= 0 && days <= 28 ? QStringLiteral("1") : QStringLiteral("0");
}

// ---- small helpers --------------------------------------------------------------------

int MinInt(int A, int B) { return A < B ? A : B; }

qint64 FileSizeOf(const QString& FileName)
{
    const QFileInfo info(FileName);
    // Returns -1 for a missing path or a directory, so it can be told apart from an empty file's
    // 0.
    if (!info.exists() || info.isDir()) return -1;
    return info.size();
}

bool DeleteFiles(const QString& Mask)
{
    const QFileInfo maskInfo(Mask);
    QDir dir = maskInfo.absoluteDir();
    const QFileInfoList files =
        dir.entryInfoList({maskInfo.fileName()}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Returns false when nothing matched, and false at the first file that cannot be removed;
    // files removed before that one stay removed.
    if (files.isEmpty()) return false;
    for (const QFileInfo& f : files) {
        if (!QFile::remove(f.absoluteFilePath())) return false;
    }
    return true;
}

// ---- form and dataset helpers ---------------------------------------------------------

void FormCreateHook(QObject*) {}

void DataRequestHook(QObject*, const QString&, QString&) {}

void SelectFirstBlank(QWidget* Edit)
{
    // Only line edits are handled. Selecting the first blank means the next typed character
    // replaces it.
    auto* edit = qobject_cast<QLineEdit*>(Edit);
    if (!edit) return;
    const qsizetype blank = edit->text().indexOf(u' ');
    if (blank >= 0) edit->setSelection(int(blank), 1);
}

void ActivateKeyboard(const QString& Lang)
{
    // Any exception from the layout service is swallowed, so a keyboard switch never interrupts
    // the form.
    try {
        KeyboardLayout* layer = KeyboardLayout::instance();
        if (!layer) return;
        // Any language name other than THAI, in any letter case, switches to English.
        if (Lang.compare(QLatin1String("THAI"), Qt::CaseInsensitive) == 0) {
            // Asking for Thai while Thai is active changes nothing, so only an English (or
            // unknown) layout is switched.
            if (layer->languageName() != QLatin1String("Thai")) layer->switchTo(QStringLiteral("THAI"));
        } else {
            layer->switchTo(QStringLiteral("ENGLISH"));
        }
    } catch (...) {}
}

void SwitchKeyboard(const QString& Lang) { ActivateKeyboard(Lang); }

namespace {

bool canTakeFocus(const QWidget* w)
{
    // A widget with a focus proxy is skipped, because focus would go to the proxy instead.
    return w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus && !w->focusProxy();
}

// The parent's descendants in the window's focus chain order.
QList<QWidget*> tabOrderList(QWidget* parent)
{
    QList<QWidget*> list;
    QWidget* w = parent->nextInFocusChain();
    // The guard caps the walk in case the focus chain never leads back to the parent.
    for (int guard = 0; w && w != parent && guard < 100000; ++guard, w = w->nextInFocusChain()) {
        // Only descendants of parent are kept, each of them once.
        if (parent->isAncestorOf(w) && !list.contains(w)) list.append(w);
    }
    return list;
}

bool isEdit(QObject* o) { return qobject_cast<QLineEdit*>(o) != nullptr; }
bool isMaskedEdit(QObject* o)
{
    auto* e = qobject_cast<QLineEdit*>(o);
    return e && !e->inputMask().isEmpty();
}

}  // namespace

// Returns the next (or previous) focusable widget among the descendants of Control's parent, in
// focus-chain order and wrapping around. It returns nullptr when Control has no parent or no other
// widget qualifies.
QWidget* FindNextTabControl(QWidget* Control, bool GoForward, bool CheckTabStop, bool CheckParent)
{
    if (!Control || !Control->parentWidget()) return nullptr;
    QWidget* parent = Control->parentWidget();
    const QList<QWidget*> list = tabOrderList(parent);
    const int n = int(list.size());
    if (n == 0) return nullptr;
    // indexOf gives -1 when Control does not appear in the parent's focus chain.
    int start = int(list.indexOf(Control));
    if (start < 0) start = GoForward ? n - 1 : 0;  // the first step then lands on the start or the end
    int i = start;
    // The loop takes at most n steps, so a full circle without a candidate ends with nullptr
    // instead of looping.
    for (int step = 0; step < n; ++step) {
        i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
        QWidget* w = list[i];
        if (w == Control) continue;
        if (!canTakeFocus(w)) continue;
        // With CheckTabStop, widgets that cannot take Tab focus are skipped. With CheckParent,
        // only direct children of Control's parent qualify, not deeper descendants.
        if (CheckTabStop && !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (CheckParent && w->parentWidget() != parent) continue;
        return w;
    }
    return nullptr;
}

// Key uses the codes 13, 37, 38, 39 and 40, which the QKeyEvent overload maps from Return/Enter,
// Left, Up, Right and Down. Key is set to 0 whenever focus moved, and for a combo box's Left and
// Right; a zero Key tells the caller the key was consumed.
void EditKeyNavigate(int& Key, QObject* Sender)
{
    auto* control = qobject_cast<QWidget*>(Sender);
    if (!control) return;
    const bool edit = isEdit(control);
    const bool combo = qobject_cast<QComboBox*>(control) != nullptr;
    const auto moveTo = [&](bool forward) -> QWidget* {
        QWidget* target = FindNextTabControl(control, forward, true, false);
        if (target) {
            target->setFocus(Qt::TabFocusReason);
            Key = 0;
        }
        return target;
    };
    switch (Key) {
    case 13:
        moveTo(true);
        break;
    // Up and Down are handled only in line edits; other controls receive them unchanged.
    case 38:
    case 40:
        if (edit) moveTo(Key == 40);
        break;
    case 37:
        if (edit) {
            auto* e = static_cast<QLineEdit*>(control);
            // Left leaves an edit only when the cursor is at position 0 and no text is selected;
            // in a masked edit, a selection does not hold it back. The edit reached gets its
            // cursor at the end, so repeated Left presses keep moving backwards through the text.
            const bool atStart = e->cursorPosition() == 0 && (isMaskedEdit(e) || !e->hasSelectedText());
            if (!atStart) break;
            if (auto* next = qobject_cast<QLineEdit*>(moveTo(false))) next->setCursorPosition(int(next->text().size()));
        } else {
            moveTo(false);
            // A combo box's Left is consumed even when no target was found.
            if (combo) Key = 0;
        }
        break;
    case 39:
        if (edit) {
            auto* e = static_cast<QLineEdit*>(control);
            // Right leaves an edit only from the end of its text, and the next edit starts with
            // its cursor at 0.
            if (e->cursorPosition() != e->text().size()) break;
            if (auto* next = qobject_cast<QLineEdit*>(moveTo(true))) next->setCursorPosition(0);
        } else {
            moveTo(true);
            if (combo) Key = 0;
        }
        break;
    default:
        break;
    }
}

bool EditKeyNavigate(QKeyEvent* Event, QObject* Sender)
{
    int key = 0;
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = 13;
        break;
    case Qt::Key_Left:
        key = 37;
        break;
    case Qt::Key_Up:
        key = 38;
        break;
    case Qt::Key_Right:
        key = 39;
        break;
    case Qt::Key_Down:
        key = 40;
        break;
    default:
        return false;
    }
    EditKeyNavigate(key, Sender);
    // A key that is still non-zero was not consumed, so the event is passed on by returning false.
    if (key != 0) return false;
    Event->accept();
    return true;
}

void CopyRecord(ClientDataSet& Source, ClientDataSet& Dest, bool ByName)
{
    // Dest must already be in Edit or Insert state, so the caller calls edit() or append() first.
    if (Dest.state() != ClientDataSet::State::Edit && Dest.state() != ClientDataSet::State::Insert)
        throw DataError(QStringLiteral("SNotEditing"));
    // When copying by name, source fields without a like-named destination field are skipped.
    if (ByName) {
        for (int i = 0; i < Source.fieldCount(); ++i) {
            const int d = Dest.fieldIndex(Source.fields()[i].name);
            if (d < 0) continue;
            // A value the destination field rejects is skipped silently, and copying carries on
            // with the next field.
            try {
                Dest.setValue(d, Source.value(i));
            } catch (const std::exception&) {}
        }
        return;
    }
    // When copying by position, only the first min(count) fields are copied, paired by index
    // whatever their names.
    const int n = MinInt(Source.fieldCount(), Dest.fieldCount());
    for (int i = 0; i < n; ++i) {
        try {
            Dest.setValue(i, Source.value(i));
        } catch (const std::exception&) {}
    }
}

namespace {

// The text a grid shows for a cell: era dates as the Thai locale writes them.
QString displayText(const QVariant& v, FieldType type)
{
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::Date:
        return DateFormat::format(QStringLiteral("dd/mm/eeee"), v.toDate());
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight is shown as a date alone.
        if (dt.time() == QTime(0, 0)) return DateFormat::format(QStringLiteral("dd/mm/eeee"), dt.date());
        return DateFormat::format(QStringLiteral("dd/mm/eeee hh:nn:ss"), dt);
    }
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Float:
        // Up to 15 significant digits are shown, so 0.1 prints as "0.1".
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Bytes:
    case FieldType::Blob:
        // Byte and blob fields are decoded from the Thai code page CP874.
        return Cp874::decode(v.toByteArray());
    default:
        return v.toString();
    }
}

}  // namespace

void ExportDataSetToCSV(ClientDataSet& DataSet, const QString& FileName)
{
    QString out;
    // Export starts from the first row and leaves the cursor at the end of the dataset. Cells are
    // written as displayText gives them and joined with commas, with no header row, and each line
    // ends in CRLF.
    DataSet.first();
    while (!DataSet.eof()) {
        QStringList cells;
        for (int i = 0; i < DataSet.fieldCount(); ++i) cells << displayText(DataSet.value(i), DataSet.fields()[i].type);
        out += cells.join(u',') + QStringLiteral("\r\n");
        DataSet.next();
    }
    QSaveFile file(FileName);
    // QSaveFile writes to a temporary file and replaces FileName only on commit, so a failed
    // export leaves an existing file untouched. The whole text is encoded as CP874.
    if (!file.open(QIODevice::WriteOnly) || file.write(Cp874::encode(out)) < 0 || !file.commit())
        throw DataError(QStringLiteral("Cannot write %1: %2").arg(FileName, file.errorString()));
}

// ---- s_drugitems ------------------------------------------------------------------------

namespace {

// Sets a field of the record being edited only when the value differs, so an unchanged
// item leaves no entry in the change log.
void assign(ClientDataSet& ds, const QString& field, const QVariant& value, bool& changed)
{
    // Fields the dataset does not have are ignored.
    const int i = ds.fieldIndex(field);
    if (i < 0) return;
    const QVariant current = ds.value(i);
    const bool bothEmpty = current.isNull() && value.isNull();
    if (bothEmpty) return;
    // The new value is first coerced to the field's type, and only a value that still differs is
    // written. A null on one side and a non-null on the other always counts as a change.
    if (!current.isNull() && !value.isNull() && sameValue(current, coerceValue(value, ds.fields()[i].type))) return;
    ds.setValue(i, value);
    changed = true;
}

// Holds the field values in the order they were set. A name set twice is applied twice, so the
// later value wins.
struct ItemValues {
    QList<QPair<QString, QVariant>> fields;
    void set(const QString& name, const QVariant& v) { fields.append({name, v}); }
};

void upsert(ClientDataSet& s, const QString& icode, const ItemValues& values)
{
    // findKey searches on the icode index set in RebuildSDrugItems, so that index must be set
    // before any upsert.
    const bool found = s.findKey({icode});
    if (found) {
        s.edit();
    } else {
        s.append();
    }
    // A new record is always posted. An existing one is posted only if assign changed a field;
    // otherwise cancel() drops the edit and leaves no change-log entry.
    bool changed = !found;
    for (const auto& [name, value] : values.fields) assign(s, name, value, changed);
    if (changed)
        s.post();
    else
        s.cancel();
}

QVariant cell(const DataPacket& p, int row, const char* field)
{
    // A field missing from the packet gives a null QVariant, which assign treats like an empty
    // value.
    const int i = p.indexOf(QLatin1String(field));
    return i < 0 ? QVariant() : p.value(row, i);
}

QString cellString(const DataPacket& p, int row, const char* field) { return text(cell(p, row, field)); }

// Removes the rows of one family (icode beginning with "1" or not) whose item is gone.
void dropMissing(ClientDataSet& s, const QSet<QString>& present, bool drugFamily)
{
    // Each pass removes only rows of its own family, so the drug pass never removes non-drug rows
    // and the non-drug pass never removes drug rows.
    s.first();
    while (!s.eof()) {
        const QString icode = s.fieldByName(QStringLiteral("icode")).asString();
        if (icode.startsWith(u'1') == drugFamily && !present.contains(icode))
            s.remove();  // the cursor moves on to the next record
        else
            s.next();
    }
}

}  // namespace

// Makes s_drugitems mirror drugitems and nondrugitems. It loads the whole table into a client
// dataset, updates or appends one row per source item, removes rows whose item is gone, and saves
// the changes; it throws DataError when any change cannot be saved.
void RebuildSDrugItems()
{
    // Null or blank strengths, null units and null prices are filled in the source tables first,
    // so the values copied below are not null for those columns.
    for (const char* sql : {"update drugitems set strength=\"-\" where strength is null",
                            "update drugitems set strength=\"-\" where strength=\"\"",
                            "update nondrugitems set unit = \"\" where unit is null",
                            "update nondrugitems set price = 0 where price is null"})
        Kevra_GetDataSet(QString::fromLatin1(sql));

    ClientDataSet s;
    s.setData(Kevra_GetDataSet(QStringLiteral("select * from s_drugitems")));
    // upsert's findKey needs the icode index.
    s.setIndexFieldNames(QStringLiteral("icode"));

    const DataPacket drugs = Kevra_GetDataSet(QStringLiteral("select * from drugitems"));
    QSet<QString> drugCodes;
    for (int r = 0; r < drugs.rowCount(); ++r) {
        const QString icode = cellString(drugs, r, "icode");
        drugCodes.insert(icode);
        ItemValues v;
        for (const char* f : {"icode", "name", "strength", "units", "dosageform", "drugnote", "use_right", "must_paid",
                              "istatus", "access_level", "paidst", "displaycolor", "price_lock", "ename", "income"})
            v.set(QLatin1String(f), cell(drugs, r, f));
        // s_drugitems.cost is taken from drugitems.unitcost.
        v.set(QStringLiteral("cost"), cell(drugs, r, "unitcost"));
        // These fallbacks are appended after the copied ename and istatus, so in upsert they
        // override the copied values. For example, name "X", strength "5" and units "mg" give
        // ename "X 5 mg".
        if (cellString(drugs, r, "ename").isEmpty())
            v.set(QStringLiteral("ename"), cellString(drugs, r, "name") + u' ' + cellString(drugs, r, "strength") +
                                               u' ' + cellString(drugs, r, "units"));
        if (cellString(drugs, r, "istatus").trimmed().isEmpty()) v.set(QStringLiteral("istatus"), QStringLiteral("Y"));
        upsert(s, icode, v);
    }
    // Removal runs after all upserts, so rows just appended for present codes are kept.
    dropMissing(s, drugCodes, true);

    const DataPacket items = Kevra_GetDataSet(QStringLiteral("select * from nondrugitems"));
    QSet<QString> itemCodes;
    for (int r = 0; r < items.rowCount(); ++r) {
        const QString icode = cellString(items, r, "icode");
        itemCodes.insert(icode);
        ItemValues v;
        for (const char* f : {"icode", "name", "use_right", "must_paid", "istatus", "paidst", "displaycolor",
                              "price_lock", "ename", "income"})
            v.set(QLatin1String(f), cell(items, r, f));
        // Drug-only columns are blanked for non-drug items, access_level is set to 0, and drugnote
        // is taken from the note column.
        v.set(QStringLiteral("strength"), QString());
        v.set(QStringLiteral("units"), QString());
        v.set(QStringLiteral("dosageform"), QString());
        v.set(QStringLiteral("drugnote"), cell(items, r, "note"));
        v.set(QStringLiteral("access_level"), 0);
        v.set(QStringLiteral("cost"), cell(items, r, "unitcost"));
        const QString name = cellString(items, r, "name");
        if (cellString(items, r, "ename").isEmpty()) v.set(QStringLiteral("ename"), name + QStringLiteral("  "));
        if (cellString(items, r, "istatus").trimmed().isEmpty()) v.set(QStringLiteral("istatus"), QStringLiteral("Y"));
        // A name beginning with "Income " forces istatus "N". Because it is set last, it overrides
        // both the copied status and the "Y" default.
        if (name.startsWith(QLatin1String("Income "))) v.set(QStringLiteral("istatus"), QStringLiteral("N"));
        upsert(s, icode, v);
    }
    dropMissing(s, itemCodes, false);

    // When neither pass changed anything, nothing is sent to the server.
    if (s.changeCount() == 0) return;
    const int changes = s.changeCount();
    // All inserts, edits and removals go in one Kevra_UpdateDelta call. A non-zero failure count
    // raises an error that names both counts, such as "3 of 120 changes".
    const int failures = Kevra_UpdateDelta(s, QStringLiteral("select * from s_drugitems"));
    if (failures > 0)
        throw DataError(QStringLiteral("s_drugitems: %1 of %2 changes could not be saved").arg(failures).arg(changes));
}

bool CheckDWLogin()
{
    // Once logged in, the dialog is not shown again. Otherwise the result depends on whether the
    // dialog hook set DWLoggedIn, and it is false when there is no hook.
    if (DWLoggedIn) return true;
    if (DWLoginDialogHook) DWLoginDialogHook();
    return DWLoggedIn;
}

QString ChronicClinicMessageText(const QString& HN)
{
    const QString hn = QLatin1Char('"') + EscapeSQLString(HN) + QLatin1Char('"');
    // Only clinic memberships without a discharge date count.
    const QString clinics = GetSQLSubQueryData(QStringLiteral("select clinic from clinicmember where hn=") + hn +
                                               QStringLiteral("  and (dchdate is null) "));
    // With no clinic, the IN list becomes a single empty literal, so the SQL stays valid and
    // matches nothing. Clinics whose disable_dialog is other than "N", empty or null are left out.
    QString names =
        GetSQLSubQueryData(QStringLiteral("select name from clinic where clinic in (") +
                           (clinics.isEmpty() ? QStringLiteral("\"\"") : clinics) +
                           QStringLiteral(") and (disable_dialog in (\"N\",\"\") or disable_dialog is null)  "));
    names.remove(QLatin1Char('\''));
    // Single quotes are removed from the names. Three or fewer characters left counts as no clinic
    // to report, and an empty string is returned.
    if (names.trimmed().size() <= 3) return QString();

    QString item;
    // MSSQL concatenates with + and needs pt_number cast to text; other databases use concat().
    if (DBType == QLatin1String("MSSQL"))
        item = QStringLiteral("\"เลขที่ในคลินิก \"+c1.name+\" = \"+cast(c2.pt_number as varchar(10))");
    else
        item = QStringLiteral("concat(\"เลขที่ในคลินิก \",c1.name,\" = \",c2.pt_number)");
    // The clinic numbers list every membership of the patient, discharged ones and clinics with
    // disabled dialogs included, unlike the names above.
    const QString numbers = GetSQLSubQueryData(QStringLiteral("select ") + item +
                                               QStringLiteral(" as cc from clinic c1,clinicmember c2 where c2.hn=") +
                                               hn + QStringLiteral(" and c1.clinic=c2.clinic"));
    return QStringLiteral("ผู้ป่วยโรคเรื้อรัง \r") + names + QStringLiteral("\r") + numbers;
}
