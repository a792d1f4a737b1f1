#include "core/PatientSearchLogic.h"

#include "core/FinderSql.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "core/KevraDMUText.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"

#include <QRegularExpression>

using FinderSql::Like;
using FinderSql::Literal;

namespace {

bool isWholeNumber(const QString& s)
{
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Built in one string: a short HN is tried with 22 candidates on every keystroke.
QString inList(const QStringList& values)
{
    QString list;
    qsizetype size = 0;
    for (const QString& v : values) size += v.size() + 4;
    list.reserve(size);
    for (const QString& v : values) {
        if (!list.isEmpty()) list += u',';
        list += Literal(v);
    }
    return list;
}

QString field(const QString& s, int n) { return KevraDMU::ExtractField(s, n).trimmed(); }

const QString kColumns = QStringLiteral(
    "select pt.hn as code,concat(pt.pname,\" \",pt.fname,\"  \",pt.lname) as ptname,pt.fathername,pt.mathername,"
    "pt.admit from patient pt where ");

}  // namespace

QStringList PatientSearchLogic::HNCandidates(const QString& number, int hnDigit, const QDate& today)
{
    QStringList hns;
    auto add = [&hns](const QString& hn) {
        if (!hns.contains(hn)) hns << hn;
    };
    if (number.size() >= hnDigit) {
        add(number);
        add(KevraDMU::ZeroPadLeft(number, hnDigit));
        return hns;
    }
    const QString padded = KevraDMU::ZeroPadLeft(number, hnDigit - 2);
    hns.reserve(22);
    add(QStringLiteral("00") + padded);
    for (int back = 0; back < 20; ++back) {
        const int yy = DateFormat::eraYear(today.year() - back) % 100;
        QString hn;
        hn.reserve(padded.size() + 2);
        hn += QChar(u'0' + yy / 10);
        hn += QChar(u'0' + yy % 10);
        hn += padded;
        // Twenty years in a row end in twenty different digit pairs; "00" is the first one.
        if (yy != 0) hns << hn;
    }
    add(KevraDMU::ZeroPadLeft(number, hnDigit));
    return hns;
}

QString PatientSearchLogic::Prepared(const QString& text)
{
    QString t = text;
    if (t.size() > 1 && t[0] == u' ' && t[1] != u' ') t.prepend(u' ');
    return t.replace(u' ', u':');
}

QString PatientSearchLogic::NameCondition(const QString& text)
{
    const QString t = text.isEmpty() ? QStringLiteral("X") : text;
    if (!t.contains(u':')) return QStringLiteral("pt.fname like ") + Like(t, {}, QStringLiteral("%"));
    const QString first = field(t, 1), last = field(t, 2);
    if (first.isEmpty() && last.isEmpty()) return {};
    // An empty part does not restrict: the index on (fname, lname) still serves a first name,
    // the one on lname a last name alone.
    QStringList parts;
    if (!first.isEmpty()) parts << QStringLiteral("pt.fname like ") + Like(first, {}, QStringLiteral("%"));
    if (!last.isEmpty()) parts << QStringLiteral("pt.lname like ") + Like(last, {}, QStringLiteral("%"));
    return parts.join(QStringLiteral(" and "));
}

QString PatientSearchLogic::conditionFor(const QString& text) const
{
    if (text.trimmed().isEmpty()) return QStringLiteral("pt.fname = \"XXX\"");
    const QString t = searchText(text);
    if (!isWholeNumber(t)) {
        const QString condition = NameCondition(t);
        return condition.isEmpty() ? QStringLiteral("pt.fname = \"XXX\"") : condition;
    }
    return QStringLiteral("pt.hn in (") + inList(HNCandidates(t, HNDigit, Clock::instance().today())) +
           QStringLiteral(")");
}

QString PatientSearchLogic::searchText(const QString& text)
{
    const QString t = Prepared(text);
    // A citizen number typed with dashes is read as its 13 digits.
    if (t.size() == 17 && t.count(u'-') == 4 && isWholeNumber(UnformatCID(t))) return UnformatCID(t);
    return t;
}

QString PatientSearchLogic::searchStatement(const QString& text) const
{
    const QString condition = conditionFor(text);
    const QString order = QStringLiteral(" order by pt.fname,pt.lname  limit ") + QString::number(Limit);
    const QString t = searchText(text);
    if (t.size() != 13 || text.trimmed().isEmpty() || condition == QLatin1String("pt.fname = \"XXX\""))
        return kColumns + condition + order;
    // A text of 13 characters may be a card number: the card's patients when some card has
    // it, else the plain search. One statement, so a keystroke costs one round trip; at most
    // one of its two halves has rows, each in its own order.
    QStringList cards{t};
    if (CheckCID(t)) cards << FormatCID(t) << FormatCIDAlt(t);
    const QString cardRows =
        QStringLiteral("select hn from ptcardno where cardno in (") + inList(cards) + QStringLiteral(")");
    return QStringLiteral("(") + kColumns + QStringLiteral("pt.hn in (") + cardRows + QStringLiteral(")") + order +
           QStringLiteral(") union all (") + kColumns + QStringLiteral("(") + condition +
           QStringLiteral(") and not exists (") + cardRows + QStringLiteral(")") + order + QStringLiteral(")");
}

bool PatientSearchLogic::load(ClientDataSet& into, const QString& sql)
{
    lastError.clear();
    try {
        into.setData(Kevra_GetDataSet(sql));
        return true;
    } catch (const std::exception& e) {
        lastError = QString::fromUtf8(e.what());
        into.close();
        return false;
    }
}

bool PatientSearchLogic::search(const QString& text) { return load(SimpleSearchQuery, searchStatement(text)); }

bool PatientSearchLogic::searchAddress(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral(" +"));
    const QString t = text.trimmed().replace(blanks, QStringLiteral(" ")).replace(u' ', u':');
    const QString house = field(t, 1), moo = field(t, 2), tmbText = field(t, 3), ampText = field(t, 4),
                  chwText = field(t, 5);
    try {
        struct Place {
            QString code, name;
        };
        // The first thaiaddress row of a kind whose name begins with the text.
        auto find = [](const QString& codetype, const QString& nameStart, const QString& idPrefix) -> Place {
            QString sql = QStringLiteral("select chwpart,amppart,tmbpart,name from thaiaddress where codetype=") +
                          Literal(codetype) + QStringLiteral(" and name like ") +
                          Like(nameStart, {}, QStringLiteral("%"));
            if (!idPrefix.isEmpty())
                sql += QStringLiteral(" and addressid like ") + Like(idPrefix, {}, QStringLiteral("%"));
            const DataPacket p = Kevra_GetDataSet(sql + QStringLiteral(" order by name limit 1"));
            if (p.rowCount() == 0) return {};
            const int part = codetype == QLatin1String("1") ? 0 : codetype == QLatin1String("2") ? 1 : 2;
            return {p.value(0, part).toString(), p.value(0, 3).toString()};
        };
        Place chw, amp, tmb;
        if (!chwText.isEmpty()) chw = find(QStringLiteral("1"), chwText, {});
        if (chw.code.isEmpty()) chw = {HospitalChangwat, GetChangwatName(HospitalChangwat)};
        if (!ampText.isEmpty()) amp = find(QStringLiteral("2"), ampText, chw.code);
        if (amp.code.isEmpty()) amp = {HospitalAmphur, GetAmphurName(HospitalAmphur, chw.code)};
        if (!tmbText.isEmpty()) tmb = find(QStringLiteral("3"), tmbText, chw.code + amp.code);
        if (tmb.code.isEmpty()) {
            const QString code = HospitalTambon.trimmed().isEmpty() ? QStringLiteral("01") : HospitalTambon;
            tmb = {code, GetTambonName(code, amp.code, chw.code)};
        }
        AddressStatus = QStringLiteral("Search : ") + tmb.code + u'-' + amp.code + u'-' + chw.code +
                        QStringLiteral(" (") + QStringList{house, moo, tmbText, ampText, chwText}.join(u',') +
                        QStringLiteral(") = ") + tmb.name + u' ' + amp.name + u' ' + chw.name;
        QString condition = QStringLiteral("pt.moopart=") + Literal(moo) + QStringLiteral(" and pt.tmbpart=") +
                            Literal(tmb.code) + QStringLiteral(" and pt.amppart=") + Literal(amp.code) +
                            QStringLiteral(" and pt.chwpart=") + Literal(chw.code);
        if (house != QLatin1String("-"))
            condition = QStringLiteral("pt.addrpart=") + Literal(house) + QStringLiteral(" and ") + condition;
        return load(SimpleSearchQuery, kColumns + condition + QStringLiteral(" limit ") + QString::number(Limit));
    } catch (const std::exception& e) {
        lastError = QString::fromUtf8(e.what());
        SimpleSearchQuery.close();
        return false;
    }
}

void PatientSearchLogic::loadVisits(const QString& HN)
{
    load(VisitCDS,
         QStringLiteral("select ov.vstdate,ov.vsttime,dc.name as doctorname,s.name as spclty_name from ovst ov"
                        " left outer join patient pt on pt.hn=ov.hn"
                        " left outer join doctor dc on dc.code=ov.doctor"
                        " left outer join spclty s on s.spclty = ov.spclty"
                        " where ov.hn=") +
             Literal(HN) + QStringLiteral(" order by ov.vn desc "));
}

void PatientSearchLogic::loadAdmissions(const QString& HN)
{
    load(IptAdmCDS, QStringLiteral(" select ov.an, ov.regdate,ov.regtime,ov.dchdate,ov.dchtime,dt.name as doctorname,"
                                   "ov.ward  from ipt ov"
                                   " left outer join patient pt on pt.hn=ov.hn"
                                   " left outer join doctor dt on dt.code = ov.dch_doctor"
                                   " where ov.hn=") +
                        Literal(HN) + QStringLiteral(" order by ov.regdate,ov.regtime "));
}

QString PatientSearchLogic::admissionWardText()
{
    if (!IptAdmCDS.active() || IptAdmCDS.isEmpty()) return {};
    const QString ward = IptAdmCDS.value(QStringLiteral("ward")).toString();
    return QStringLiteral("Ward : ") + ward + QStringLiteral(" : ") +
           GetSQLData(QStringLiteral("select name from ward where ward=") + Literal(ward)).toString();
}

QString PatientSearchLogic::admissionDxText()
{
    if (!IptAdmCDS.active() || IptAdmCDS.isEmpty()) return {};
    const QString an = IptAdmCDS.value(QStringLiteral("an")).toString();
    const QString icd = GetSQLData(QStringLiteral("select icd10 from iptdiag where an=") + Literal(an) +
                                   QStringLiteral(" and diagtype=\"1\""))
                            .toString();
    return QStringLiteral("Dx : ") + GetICD10Name(icd);
}

QString PatientSearchLogic::AgeLine(const QString& HN)
{
    const QDate birthday = GetSQLData(QStringLiteral("select birthday from patient where hn=") + Literal(HN)).toDate();
    if (!birthday.isValid()) return {};
    const CalendarSpan s = CalendarDifference(birthday, Clock::instance().today());
    return QString::number(s.years) + QStringLiteral(" ปี ") + QString::number(s.months) + QStringLiteral(" เดือน ") +
           QString::number(s.days) + QStringLiteral(" วัน");
}

QString PatientSearchLogic::CIDLine(const QString& HN)
{
    const QDate birthday = GetSQLData(QStringLiteral("select birthday from patient where hn=") + Literal(HN)).toDate();
    const QString card = GetSQLData(QStringLiteral("select cardno from ptcardno where hn=") + Literal(HN) +
                                    QStringLiteral(" and cardtype=\"01\""))
                             .toString();
    return (birthday.isValid() ? DateFormat::format(QStringLiteral("dd-mm-eeee"), birthday) : QString()) +
           QStringLiteral(" : ") + card;
}

QString PatientSearchLogic::currentHN() const
{
    if (!SimpleSearchQuery.active() || SimpleSearchQuery.isEmpty()) return {};
    return SimpleSearchQuery.value(QStringLiteral("code")).toString().trimmed();
}
