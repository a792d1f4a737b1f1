/*
 * Builds the queries behind the incoming-documents list. Every query starts from one shared select
 * that joins each received document to its storage place and department, adds its own where
 * clause, and sorts by receive number, highest first. The rows go into the list or alerts dataset
 * through setData. The settings are read from and written to the CONFIG section of an ini file in
 * the data folder, and each call opens that file anew.
 */
#include "registers/BookLogic.h"

#include "core/KevraDMU.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"

#include <QDir>

namespace {
// Left outer joins keep a document that has no storage place or department; the file and
// department columns are null for that row.
const char* kSelect =
    "select b.*,f.*,d.depart from book_rcv b  left outer join book_file f on(b.file_position=f.file_position_id)  "
    "left outer join book_depart d on(b.office_no=d.OfficeNo)";

// Returns the trimmed, escaped text with "%" on both sides, so it matches anywhere in the column;
// the queries name "!" as the escape character.
QString like(const QString& text)
{
    return QStringLiteral("%") + EscapeLikePattern(text.trimmed()) + QStringLiteral("%");
}
}  // namespace

void TBookLogic::load(const QDate& from, const QDate& to)
{
    // Both days whole: the registration date carries a time.
    m_list.setData(Kevra_GetDataSet(QString::fromLatin1(kSelect) +
                                        QStringLiteral(" where b.savedatetime >= ? and b.savedatetime < ? "
                                                       "order by idreceive desc"),
                                    QVariantList{from, to.addDays(1)}));
}

void TBookLogic::search(const QString& number, const QString& bookNo, const QString& detail, const QString& sender)
{
    // If all four texts are blank, where stays empty and the whole table is loaded.
    QString where;
    QVariantList params;
    const QList<std::pair<const char*, QString>> parts = {
        {"b.idreceive", number}, {"b.bookno", bookNo}, {"b.detail", detail}, {"b.bookfrom", sender}};
    for (const auto& [column, text] : parts) {
        // A blank text, or one of only spaces, adds no condition.
        if (text.trimmed().isEmpty()) continue;
        where += (where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + QLatin1String(column) +
                 QStringLiteral(" like ? escape \"!\"");
        // Parameters are appended in the same order as the "?" placeholders they fill.
        params << like(text);
    }
    m_list.setData(
        Kevra_GetDataSet(QString::fromLatin1(kSelect) + where + QStringLiteral(" order by idreceive desc"), params));
}

void TBookLogic::loadAlerts()
{
    // Under SQL null rules, a null complete fails "<> 1", so such a row appears only when it has a
    // due date.
    m_alerts.setData(Kevra_GetDataSet(QString::fromLatin1(kSelect) +
                                      QStringLiteral(" where b.duedate is not null or b.complete <> \"1\" "
                                                     "order by idreceive desc")));
}

QStringList TBookLogic::senders()
{
    // Group by gives each sender once; null and empty senders are excluded.
    return GetListFromQuery(QStringLiteral("select bookfrom from book_rcv where bookfrom is not null and bookfrom <> "
                                           "\"\" group by bookfrom order by bookfrom"));
}

QString TBookLogic::settingsPath() { return QDir(AppPaths::dataDir()).filePath(QStringLiteral("book-config.ini")); }

// The fields come back in the struct's order: folder, then scan program.
TBookLogic::Settings TBookLogic::readSettings()
{
    IniFile ini(settingsPath());
    return {ini.readString(QStringLiteral("CONFIG"), QStringLiteral("FOLDER")),
            ini.readString(QStringLiteral("CONFIG"), QStringLiteral("SCANEXE"))};
}

void TBookLogic::writeSettings(const Settings& settings)
{
    IniFile ini(settingsPath());
    ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("FOLDER"), settings.folder);
    ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("SCANEXE"), settings.scanExe);
}
