/*
 * Loads a salary workbook's first sheet into this connection's temporary salary_slip table, and
 * keeps m_list as a view of that table. open() creates and empties the table. read() turns each
 * data row's cells into text (columns b to e) or numbers (the rest) and inserts them, numbered in
 * column a. departments() and showDepartment() then query the same table again.
 * numbersFromCurrent() and currentNumber() take slip numbers from m_list's cursor for printing,
 * and close() drops the table. Every query goes through dm(), so either the module given at
 * construction or the global one must exist before any call.
 */
#include "registers/SalarySlipListLogic.h"

#include "core/KevraDMU.h"
#include "registers/SalaryWorkbook.h"

#include <QDate>

namespace {

constexpr int kTextColumns = 5;  // a to e are texts; the others amounts

// A cell as text, for the text columns and the headings. A double keeps up to 15 significant
// digits, so 12345.0 becomes "12345". Dates come out in ISO form, anything else is trimmed, and an
// invalid or null cell gives "".
QString cellText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString().trimmed();
    }
}

// An amount cell as a number; an invalid QVariant for anything else (the value is skipped).
QVariant cellAmount(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // Thousands separators are dropped, so "1,234.50" is stored as 1234.5. Text that still is
        // not a number gives the invalid value, and that column stays NULL.
        const double d = v.toString().trimmed().remove(QLatin1Char(',')).toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    default:
        return {};
    }
}

}  // namespace

QString SalarySlipListLogic::defaultSheetQuery()
{
    return QStringLiteral("SELECT * FROM [Sheet1$]");
}

QStringList SalarySlipListLogic::columnNames()
{
    QStringList names;
    for (char c = 'a'; c <= 'z'; ++c) names << QString(QLatin1Char(c));
    for (char c = 'a'; c <= 'e'; ++c) names << QStringLiteral("a") + QLatin1Char(c);
    return names;
}

QList<ColumnSpec> SalarySlipListLogic::columns(const QStringList& headings)
{
    QList<ColumnSpec> out;
    const QStringList names = columnNames();
    for (int i = 0; i < names.size(); ++i) {
        // Column 0 is always headed by the row-number caption; every other column takes the
        // heading at the same index. With no headings (the default), each of those is headed by
        // its upper-case name, such as "AB".
        QString caption = i == 0 ? QString::fromUtf8(DataSetModel::RowNumberCaption) : headings.value(i).simplified();
        if (caption.isEmpty()) caption = names[i].toUpper();
        out << ColumnSpec{names[i], caption, 0,
                          i < kTextColumns ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter};
    }
    // Column a holds the running number, so it is right-aligned even though it falls among the
    // text columns.
    out[0].alignment = Qt::AlignRight | Qt::AlignVCenter;
    return out;
}

TKevraDM& SalarySlipListLogic::dm() const
{
    if (m_dm) return *m_dm;
    // With no module given and no global one created, every table operation throws DataError here.
    if (!KevraDM) throw DataError(QStringLiteral("The data module is not created"));
    return *KevraDM;
}

void SalarySlipListLogic::ensureTable()
{
    QStringList cols;
    const QStringList names = columnNames();
    // Only a is NOT NULL, because read() supplies it for every slip. Columns b to e hold text up
    // to 250 characters and f to ae hold amounts; the index on a serves the ordering by slip
    // number.
    for (int i = 0; i < names.size(); ++i)
        cols << names[i] + (i == 0             ? QStringLiteral(" int NOT NULL")
                            : i < kTextColumns ? QStringLiteral(" varchar(250) NULL")
                                               : QStringLiteral(" double NULL"));
    dm().Kevra_GetDataSet(QStringLiteral("create temporary table if not exists salary_slip (") +
                          cols.join(QStringLiteral(", ")) + QStringLiteral(", KEY ix_salary_slip_a (a))"));
}

void SalarySlipListLogic::open()
{
    ensureTable();
    // The table can outlive an earlier open on the same connection, so it is emptied here and the
    // list starts empty.
    dm().Kevra_GetDataSet(QStringLiteral("delete from salary_slip"));
    m_list.setData(dm().Kevra_GetDataSet(QStringLiteral("select * from salary_slip ")));
}

void SalarySlipListLogic::close()
{
    try {
        // Errors are swallowed because the form calls this from its destructor, where a throw must
        // not escape.
        dm().Kevra_GetDataSet(QStringLiteral("drop temporary table if exists salary_slip"));
    } catch (...) {}
}

SalarySlipListLogic::ReadResult SalarySlipListLogic::read(const QString& path,
                                                          const std::function<void(int, int)>& progress)
{
    ReadResult result;
    QList<QVariantList> rows;
    try {
        // The whole workbook is read before the table is touched, so a workbook that cannot be
        // opened or read leaves the earlier slips in place. The inner catch tells a sheet that
        // cannot be read apart from a workbook that cannot be opened.
        SalaryWorkbook book(path);
        result.sheets = book.sheetNames();
        try {
            rows = book.rows(0);
        } catch (const SalaryWorkbookError& e) {
            throw DataError(QStringLiteral("Unable to read data from Excel, make sure the query ") + path +
                            QStringLiteral(" is meaningful!\r") + e.message());
        }
    } catch (const SalaryWorkbookError& e) {
        throw DataError(QStringLiteral("Unable to connect to Excel, make sure the workbook ") + path +
                        QStringLiteral(" exist!\r") + e.message());
    }

    // The first sheet row holds the column names and the first data row under it is passed
    // over (the salary workbooks carry their column numbers there); the slips are the rows
    // after it, numbered from 1, whatever their cells hold. The sheet's last column stays
    // out of the slip: the slip layouts of the sites are made for the columns before it.
    const int first = qMin(2, int(rows.size()));
    // The heading row's last cell is left out of the count. For example, a heading row of 10 cells
    // gives copied = 9, so cells 1 to 8 (b to i) are stored.
    const int copied = rows.isEmpty() ? 0 : int(rows[0].size()) - 1;
    if (!rows.isEmpty())
        for (const QVariant& v : rows.first()) result.headings << cellText(v);

    ensureTable();
    dm().Kevra_GetDataSet(QStringLiteral("delete from salary_slip"));
    const QStringList names = columnNames();
    try {
        for (int r = first; r < rows.size(); ++r) {
            // Progress is passed as (rows handled, rows to handle) and counts skipped rows too, so
            // the bar reaches its end.
            if (progress) progress(r - first + 1, int(rows.size()) - first);
            const QVariantList& row = rows[r];
            if (cellText(row.value(1)).isEmpty()) continue;  // no employee in this row
            QStringList cols{QStringLiteral("a")};
            // The number comes from the row's place, not from how many slips were stored. If the
            // data rows are at indexes 2, 3 and 4 and index 3 has an empty column b, the slips
            // stored are 1 and 3.
            QVariantList values{r - first + 1};
            // Cells stop at the shortest of three limits: the row, the heading row minus its last
            // cell, and the 31 column names.
            for (int c = 1; c < qMin(qMin(int(row.size()), copied), int(names.size())); ++c) {
                const QVariant v = c < kTextColumns ? QVariant(cellText(row[c])) : cellAmount(row[c]);
                // Amount cells that are empty or not numbers are left out of the insert, so they
                // stay NULL. Text cells are always written, an empty one as "".
                if (!v.isValid()) continue;
                cols << names[c];
                values << v;
            }
            // One parameterised insert per slip names only the columns that have values, for
            // example "insert into salary_slip (a,b,c,f) values (?,?,?,?)".
            dm().Kevra_GetDataSet(QStringLiteral("insert into salary_slip (") + cols.join(QLatin1Char(',')) +
                                      QStringLiteral(") values (") +
                                      QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                                      QLatin1Char(')'),
                                  values);
            ++result.slips;
        }
    } catch (...) {
        // A failed insert empties the table again before rethrowing, so the table never keeps part
        // of a workbook. m_list is not queried again here and keeps its earlier data.
        dm().Kevra_GetDataSet(QStringLiteral("delete from salary_slip"));
        throw;
    }
    m_list.setData(dm().Kevra_GetDataSet(QStringLiteral("select * from salary_slip order by a")));
    return result;
}

QStringList SalarySlipListLogic::departments()
{
    ClientDataSet ds;
    ds.setData(dm().Kevra_GetDataSet(
        QStringLiteral("select distinct e from salary_slip where e is not null and e <> \"\" order by e")));
    QStringList out;
    // Slips with an empty or NULL department are left out here, although showDepartment("") still
    // lists the slips with an empty one.
    for (ds.first(); !ds.eof(); ds.next()) out << ds.value("e").toString();
    return out;
}

void SalarySlipListLogic::showDepartment(const QString& department)
{
    m_list.setData(
        dm().Kevra_GetDataSet(QStringLiteral("select * from salary_slip where e = ? order by a"), {department}));
}

QStringList SalarySlipListLogic::numbersFromCurrent()
{
    QStringList out;
    // An empty list gives nothing. Otherwise the walk starts at the current row, so if the user
    // has selected a row, only that row and the rows after it are returned.
    if (m_list.isEmpty()) return out;
    while (!m_list.eof()) {  // at the end already after a print: nothing again
        const QString n = currentNumber();
        if (!n.isEmpty()) out << n;
        m_list.next();
    }
    return out;
}

QString SalarySlipListLogic::currentNumber() const
{
    if (m_list.isEmpty()) return {};
    const int a = m_list.value("a").toInt();
    // A row whose a is 0 or not a number gives "", and the callers then print nothing for it.
    return a > 0 ? QString::number(a) : QString();
}
