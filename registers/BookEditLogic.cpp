/*
 * Loads, edits, saves and deletes one received document held in m_book, together with its
 * receiving units in m_toOffice; both are matched by receipt number and by the calendar day of
 * savedatetime, not its exact time. open() decides between a stored and a new document, and for a
 * new one it reserves a number of the current year. save() reserves again when the registration
 * year has changed, stamps the document's number and time on every unit and applies both datasets
 * together. remove() deletes the document and its units in one apply, and discard() runs first in
 * both open() and remove(), so unsaved edits never carry over.
 */
#include "registers/BookEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "registers/RegisterApply.h"

#include <QDir>

namespace {
const QString kBookSql = QStringLiteral("select * from book_rcv");
const QString kToOfficeSql = QStringLiteral("select * from book_tooffice");
}  // namespace

// A unit row takes the document's number and date when posted (and again at save), so a row
// appended and never filled in stays untouched and is dropped.
TBookEditLogic::TBookEditLogic()
{
    // Each null key is copied from the document's current values, so a unit added before the
    // number is final still gets one.
    m_toOffice.beforePost = [this](ClientDataSet& ds) {
        for (const QString f : {QStringLiteral("idreceive"), QStringLiteral("savedatetime")})
            if (ds.value(f).isNull()) ds.setValue(f, m_book.value(f));
    };
}

void TBookEditLogic::loadCodeTables()
{
    m_files.setData(Kevra_GetDataSet(QStringLiteral("select * from book_file order by file_position_id")));
    m_subOffices.setData(Kevra_GetDataSet(QStringLiteral("select * from book_suboffice order by officeno")));
}

QStringList TBookEditLogic::pickList(const QString& column)
{
    static const QStringList allowed = {QStringLiteral("bookfrom"), QStringLiteral("rcvname"), QStringLiteral("action"),
                                        QStringLiteral("piority"), QStringLiteral("mediatype")};
    // The column name is written into the SQL text, so only these five names are queried; any
    // other name gives an empty list.
    if (!allowed.contains(column)) return {};
    return GetListFromQuery(QStringLiteral("select %1 from book_rcv where %1 is not null and %1 <> \"\" group by %1 "
                                           "order by %1")
                                .arg(column));
}

QStringList TBookEditLogic::codeOffices()
{
    return GetListFromQuery(QStringLiteral("select codeoffice from book_codeoffice order by codeoffice"));
}

int TBookEditLogic::ReserveReceiptNumber(int year)
{
    const QString name = QStringLiteral("book_idreceive_%1").arg(year);
    const QDate first(year, 1, 1);
    // Counts only documents registered in that calendar year, from 1 January up to but not
    // including the next; a NULL max for an empty year reads as 0 through toInt().
    const int stored = GetSQLData(QStringLiteral("select max(idreceive) as cc from book_rcv where savedatetime >= ? "
                                                 "and savedatetime < ?"),
                                  QVariantList{first, first.addYears(1)})
                           .toInt();
    return NextCounterAbove(name, stored);
}

void TBookEditLogic::open(int number, const QDateTime& saved)
{
    discard();
    m_book.setData(Kevra_GetDataSet(QStringLiteral("select * from book_rcv where idreceive = ? and savedatetime >= ? "
                                                   "and savedatetime < ?"),
                                    QVariantList{number, saved.date(), saved.date().addDays(1)}));
    // A number of 0, or one with no stored row on that day, falls through to a new document.
    if (number > 0 && !m_book.isEmpty()) {
        m_new = false;
        loadLines(number, m_book.value(QStringLiteral("savedatetime")).toDateTime().date());
        return;
    }
    m_new = true;
    const QDateTime now = Clock::instance().now();
    m_reservedYear = now.date().year();
    const int reserved = ReserveReceiptNumber(m_reservedYear);
    loadLines(0, QDate(1900, 1, 1));
    m_book.append();
    m_book.setValue(QStringLiteral("savedatetime"),
                    QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    m_book.setValue(QStringLiteral("idreceive"), reserved);
    m_book.setValue(QStringLiteral("piority"), QStringLiteral("ปกติ"));
    m_book.setValue(QStringLiteral("mediatype"), QStringLiteral("หนังสือ"));
    m_book.setValue(QStringLiteral("hidden_level"), QStringLiteral("ปกติ"));
    m_book.setValue(QStringLiteral("subject"), QStringLiteral("ผอ.รพ.Norvane"));
}

void TBookEditLogic::loadLines(int number, const QDate& saved)
{
    m_toOffice.setData(Kevra_GetDataSet(QStringLiteral("select * from book_tooffice where idreceive = ? and "
                                                       "savedatetime >= ? and savedatetime < ?"),
                                        QVariantList{number, saved, saved.addDays(1)}));
}

// Gives 0 when the document dataset is not open.
int TBookEditLogic::number() const { return m_book.active() ? m_book.value(QStringLiteral("idreceive")).toInt() : 0; }

std::optional<TBookEditLogic::Entry> TBookEditLogic::findDuplicate() const
{
    const QString bookNo = m_book.value(QStringLiteral("bookno")).toString().trimmed();
    const QDate borne = m_book.value(QStringLiteral("rcvdatetime")).toDate();
    // No check is made without a document number or a valid date borne.
    if (bookNo.isEmpty() || !borne.isValid()) return std::nullopt;
    const DataPacket p = Kevra_GetDataSet(
        QStringLiteral("select idreceive, savedatetime from book_rcv where rcvdatetime >= ? and rcvdatetime < ? and "
                       "bookno = ? and not (idreceive = ? and savedatetime = ?) order by savedatetime limit 1"),
        QVariantList{borne, borne.addDays(1), bookNo, m_book.value(QStringLiteral("idreceive")),
                     m_book.value(QStringLiteral("savedatetime"))});
    if (p.rowCount() == 0 || p.value(0, 0).toInt() <= 0) return std::nullopt;
    return Entry{p.value(0, 0).toInt(), p.value(0, 1).toDateTime()};
}

void TBookEditLogic::switchTo(const Entry& entry)
{
    // The stored entry is opened by its own registration date: the window then edits that
    // entry and can never save a second one under its number.
    open(entry.number, entry.saved);
}

std::optional<ValidationProblem> TBookEditLogic::validate() const
{
    const QList<std::pair<QString, QString>> required = {{QStringLiteral("mediatype"), QStringLiteral("ไม่ได้ระบุประเภท")},
                                                         {QStringLiteral("bookfrom"), QStringLiteral("ไม่ได้ระบุจาก")},
                                                         {QStringLiteral("bookno"), QStringLiteral("ไม่ได้ระบุเลขหนังสือ")}};
    for (const auto& [field, message] : required)
        if (m_book.value(field).toString().trimmed().isEmpty()) return ValidationProblem{field, message};
    return std::nullopt;
}

void TBookEditLogic::save()
{
    PostOrDrop(m_book);
    if (m_book.isEmpty()) throw DataError(QStringLiteral("ไม่มีข้อมูลหนังสือ"));
    const QDateTime saved = m_book.value(QStringLiteral("savedatetime")).toDateTime();
    if (!saved.isValid()) throw DataError(QStringLiteral("ต้องระบุวันที่รับ"));
    // Only new documents are renumbered: if the registration date was moved into another year, a
    // number of that year is reserved and the one taken at open is left unused. A stored document
    // keeps its number.
    if (m_new && saved.date().year() != m_reservedYear) {
        // Registered in another year than it was opened: its number runs in that year.
        m_reservedYear = saved.date().year();
        m_book.edit();
        m_book.setValue(QStringLiteral("idreceive"), ReserveReceiptNumber(m_reservedYear));
        m_book.post();
    }
    PostOrDrop(m_toOffice);
    // Every remaining unit must name an office, and the first without one stops the save before
    // anything is applied.
    for (m_toOffice.first(); !m_toOffice.eof(); m_toOffice.next())
        if (m_toOffice.value(QStringLiteral("office_no")).toString().trimmed().isEmpty())
            throw DataError(QStringLiteral("ต้องระบุหน่วยงานที่ส่งต่อ"));
    // Stamped on every unit, so the units follow the document's final number and registration
    // time.
    SetOnEveryRecord(m_toOffice, QStringLiteral("idreceive"), m_book.value(QStringLiteral("idreceive")));
    SetOnEveryRecord(m_toOffice, QStringLiteral("savedatetime"), saved);
    ApplyTogether({{&m_book, kBookSql}, {&m_toOffice, kToOfficeSql}});
    // Reached only when nothing above threw, so a new document whose save failed stays new and can
    // be saved again.
    m_new = false;
}

void TBookEditLogic::remove()
{
    // A new or empty document has nothing stored to delete.
    if (m_new || m_book.isEmpty()) return;
    // Unsaved edits are dropped first, so the number and date read next are the stored ones.
    discard();
    const QVariant number = m_book.value(QStringLiteral("idreceive"));
    // Only the day is kept, to match the whole-day range of the unit delete.
    const QDate saved = m_book.value(QStringLiteral("savedatetime")).toDate();
    m_book.remove();
    try {
        // The units go as the window listed them: the document's number on its registration
        // day, whatever their time of day.
        ApplyTogether({{&m_book, kBookSql}}, [&](Connection& c) {
            c.execute(QStringLiteral("delete from book_tooffice where idreceive = ? and savedatetime >= ? and "
                                     "savedatetime < ?"),
                      QVariantList{number, saved, saved.addDays(1)});
        });
    } catch (...) {
        // Puts the removed document row back into the dataset before the error goes on to the
        // caller.
        m_book.cancelUpdates();
        throw;
    }
}

void TBookEditLogic::discard()
{
    for (ClientDataSet* ds : {&m_book, &m_toOffice}) {
        if (!ds->active()) continue;
        // A record being edited or inserted is cancelled before the cached updates are dropped,
        // and inactive datasets are skipped.
        if (ds->state() != ClientDataSet::State::Browse) ds->cancel();
        ds->cancelUpdates();
    }
}

QString TBookEditLogic::scannedFile(const QString& folder) const
{
    if (folder.trimmed().isEmpty() || !m_book.active() || m_book.isEmpty()) return {};
    const QDateTime saved = m_book.value(QStringLiteral("savedatetime")).toDateTime();
    // The path is built from the registration date of the document, not from today.
    return QDir(folder).filePath(DateFormat::format(QStringLiteral("eeee"), saved.date()) + QLatin1Char('/') +
                                 QString::number(number()) + QStringLiteral(".pdf"));
}
