/*
 * Reads the visits of a date range and their charges from the database and appends them as rows to
 * a dBase table owned by another program. load fills m_visits, and append takes a row index into
 * that packet, so a load must come first. For a Full append the charges are looked up before the
 * file is touched, then the file is locked with flock, scanned for the visit's vn and, when
 * absent, given one new record. amountGroups maps income groups to the dr1 ... dr12 fields, and
 * listCard reads the whole table for display.
 */
#include "registers/FinancePatientListOPDLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"
#include "platform/ui/Clock.h"
#include "registers/DbfPacket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>

namespace {

// An exclusive advisory lock on the table file for the time of one append, so two
// workstations appending at once do not write the same record slot.
class FileLock {
public:
    // flock is advisory: it only holds off other processes that also call flock on the file. The
    // lock lasts for the life of the object and is released in the destructor, before m_file
    // closes.
    explicit FileLock(const QString& path) : m_file(path)
    {
        // The table belongs to the accounting program: a missing one is never made here
        // (opening for writing would leave an empty file in its folder).
        if (!m_file.exists()) throw DataError(QStringLiteral("Not found ") + path);
        // ExistingOnly makes the open fail instead of creating the file, should it vanish after
        // the exists check.
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            throw DataError(QStringLiteral("Cannot open %1: %2").arg(path, m_file.errorString()));
        // LOCK_EX waits until any other holder releases the lock.
        if (::flock(m_file.handle(), LOCK_EX) != 0) throw DataError(QStringLiteral("Cannot lock ") + path);
    }
    ~FileLock() { ::flock(m_file.handle(), LOCK_UN); }

private:
    QFile m_file;
};

// Walks every record from the first. The stored vn is trimmed because dBase character fields are
// padded with spaces to their width; the vn passed in is compared as given.
bool holdsVisit(DbfTable& t, const QString& vn)
{
    for (t.first(); !t.eof(); t.next())
        if (t.value(QStringLiteral("vn")).toString().trimmed() == vn) return true;
    return false;
}

}  // namespace

const std::array<QString, 12>& FinancePatientListOPDLogic::amountGroups()
{
    // Index i feeds field dr(i+1): a group "09" sum goes to index 5, i.e. dr6, and "11" goes to
    // dr12. The empty entries (dr5, dr7, dr8) are skipped in charges, so those fields stay 0.
    static const std::array<QString, 12> groups = {"01", "04", "05", "06", "", "09", "", "", "12", "13", "14", "11"};
    return groups;
}

QString FinancePatientListOPDLogic::tablePath(const QString& folder)
{
    // e.g. folder "/srv/acct" gives "/srv/acct/data/listcardwqvtm.dbf".
    return QDir(folder).filePath(QStringLiteral("data/") + tableFileName());
}

FinancePatientListOPDLogic::FinancePatientListOPDLogic(Connection& connection) : m_db(connection) {}

QStringList FinancePatientListOPDLogic::pttypeItems()
{
    // "--" comes first and, passed back to load, means no patient type filter.
    QStringList items{QStringLiteral("--")};
    const DataPacket p = m_db.query(QStringLiteral("SELECT DISTINCT pttype,name FROM pttype ORDER BY pttype"));
    for (int r = 0; r < p.rowCount(); ++r) items << p.value(r, 0).toString() + u':' + p.value(r, 1).toString();
    return items;
}

void FinancePatientListOPDLogic::load(const QDate& first, const QDate& last, const QString& pttypeItem)
{
    QString sql = QStringLiteral(
        "SELECT v.hn,v.vn,v.vstdate,CONCAT(COALESCE(p.fname,''),' ',COALESCE(p.lname,''),',',COALESCE(p.pname,''))"
        " AS ptname,v.sex,v.age_y,p.cid,v.pdx,v.op0,t.name AS pttype_name,c.expiredate,v.income,v.pcode,"
        "v.hospmain,v.hospsub FROM vn_stat v LEFT JOIN patient p ON p.hn=v.hn LEFT JOIN pttype t ON t.pttype=v.pttype"
        " LEFT JOIN ptcardno c ON c.hn=v.hn AND c.cardtype='01' WHERE v.vstdate BETWEEN ? AND ?");
    QVariantList params{first, last};
    // Only the first two characters of an item such as "01:name" are used as the code, here "01".
    if (!pttypeItem.isEmpty() && pttypeItem != QStringLiteral("--")) {
        sql += QStringLiteral(" AND v.pttype=?");
        params << pttypeItem.left(2);
    }
    sql += QStringLiteral(" ORDER BY v.vstdate,v.vn");
    // Replaces the previous list, so row indexes given to append refer to the latest load.
    m_visits = m_db.query(sql, params);
}

FinancePatientListOPDLogic::Charges FinancePatientListOPDLogic::charges(const QString& vn)
{
    Charges c;
    DataPacket p;
    try {
        p = m_db.query(QStringLiteral("SELECT i.income_group,SUM(o.sum_price) FROM opitemrece o"
                                      " LEFT JOIN income i ON i.income=o.income WHERE o.vn=? GROUP BY i.income_group"),
                       {vn});
    } catch (const std::exception& e) {
        // The error is rewrapped with the vn so the message names the visit that failed.
        throw DataError(
            QStringLiteral("The charges of visit %1 could not be read: %2").arg(vn, QString::fromUtf8(e.what())));
    }
    const auto& groups = amountGroups();
    for (int r = 0; r < p.rowCount(); ++r) {
        const QString group = p.value(r, 0).toString();
        const double sum = p.value(r, 1).toDouble();
        // The total takes every group, including groups with no slot, so it can exceed the sum of
        // the slots: 01 = 100 and 02 = 50 give dr1 = 100 and total = 150.
        c.total += sum;
        for (size_t i = 0; i < groups.size(); ++i)
            if (!groups[i].isEmpty() && groups[i] == group) c.dr[i] += sum;
    }
    return c;
}

DataPacket FinancePatientListOPDLogic::listCard(const QString& path)
{
    // A missing table gives a plain "Not found" with the path before any read is tried.
    if (!QFileInfo(path).isFile()) throw DataError(QStringLiteral("Not found ") + path);
    return ReadDbfPacket(path);
}

bool FinancePatientListOPDLogic::append(const QString& path, int row, const QDate& date, Variant variant,
                                        Charges* written)
{
    if (row < 0 || row >= m_visits.rowCount()) throw DataError(QStringLiteral("No visit selected"));
    const auto v = [&](const char* f) { return m_visits.value(row, QString::fromLatin1(f)); };
    const QString vn = v("vn").toString();
    // Read the charges before touching the file: a failed look-up appends nothing.
    Charges c;
    // For NoAmounts the charges stay zero and no query is made.
    if (variant == Variant::Full) c = charges(vn);

    // The lock is taken before the open and held until the function leaves, so the duplicate scan
    // and the append happen under one lock. If the open throws, unwinding still releases it.
    FileLock lock(path);
    DbfTable t;
    try {
        t.open(path);
    } catch (const DbfError& e) {
        throw DataError(e.message());
    }
    // The duplicate check runs under the lock, so two workstations cannot both find the vn absent
    // and both append it.
    if (holdsVisit(t, vn)) {
        t.close();
        return false;
    }
    t.append();
    t.setValue("hn", v("hn"));
    t.setValue("vn", vn);
    t.setValue("name", v("ptname"));
    t.setValue("date_in", v("vstdate"));
    // A Full append takes the date from the caller, a NoAmounts append takes today.
    t.setValue("date", variant == Variant::Full ? date : Clock::instance().today());
    t.setValue("id_card", v("cid"));
    t.setValue("sex", v("sex"));
    t.setValue("date_exp", v("expiredate"));
    t.setValue("dx", v("pdx"));
    // A null age stays null instead of becoming 0.
    t.setValue("age", v("age_y").isNull() ? QVariant() : QVariant(v("age_y").toLongLong()));
    if (variant == Variant::Full) {
        for (int i = 0; i < 12; ++i) t.setValue(QStringLiteral("dr%1").arg(i + 1), c.dr[size_t(i)]);
        t.setValue("dr", c.total);
        // bala is set to the same total as dr.
        t.setValue("bala", c.total);
    }
    t.post();
    t.close();
    // `written` is filled only after a successful append; on a duplicate the caller's Charges
    // keeps its defaults.
    if (written) *written = c;
    return true;
}
