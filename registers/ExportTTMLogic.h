#pragma once
// The Thai traditional medicine export: eleven CSV files of the hospital's TTM staff, code
// lists and services of a date range, for the ministry's TTM program. Each file is named by
// the hospital code and holds one line per row: the cells joined by ",", no header, CR LF
// line ends, code page 874. The receiving program splits lines at every comma and knows no
// quoting, so a comma, CR or LF inside a value is written as a blank: every line keeps its
// column count and the text stays readable.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;
class DataPacket;

class ExportTTMLogic {
public:
    struct FileQuery {
        QString suffix;  // "-Doctor.csv", ...
        QString sql;     // ? = hospital code, then (service files) first and last date
        bool ranged;     // takes the date range
    };
    // The eleven files in the order they are written.
    static const QList<FileQuery>& files();

    // "dd-mm-eeee ถึง dd-mm-eeee/": the folder of one range under the export folder.
    static QString rangeFolderName(const QDate& first, const QDate& last);
    // One CSV line (without its end) of a result row, values cleaned of separators.
    static QString csvLine(const DataPacket& packet, int row);
    // Rows [from, to) of a result as the file holds them: each csvLine with its CR LF end, in
    // code page 874 bytes, appended to `out`. Written straight from the packet's columns.
    static void appendCsvLines(QByteArray& out, const DataPacket& packet, int from, int to);

    explicit ExportTTMLogic(Connection& connection);

    // Writes the eleven files into `folder` (created when missing; DataError when it cannot
    // be). `log` gets " Output File : <path> : <n> Records " before each file is written;
    // `progress` gets (row, count) while it is. A failing query or write throws DataError;
    // the files written before it stay.
    void run(const QString& folder, const QDate& first, const QDate& last,
             const std::function<void(const QString&)>& log = {}, const std::function<void(int, int)>& progress = {});

    QString hospitalCode();

private:
    Connection& m_db;
};
