#pragma once
// The population file import: one person per line, fields separated by ";" (a field may
// be enclosed in double quotes), the citizen number first. A comma inside a field is stored
// as "^", as it always was; a blank is part of its field. A line whose first field is a
// 13-character citizen number is stored in `hipdata` (inserted, or the stored row
// updated); other lines are passed over. A line with too few fields, a value longer than its
// column holds, or a line longer than the line limit is logged with its number and
// skipped: nothing is ever stored cut. Lines may end in LF, CR LF or CR alone. A whole file is one transaction: a cancelled or failed import leaves
// the table as it was. The file is read twice (count, then import) and never held whole.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Connection;
class QFile;

class ImportMoiLogic {
public:
    static constexpr int kFieldCount = 16;
    // The fields of one line.
    static QStringList splitLine(const QString& line);
    // An 8-character era date "yyyymmdd" (trimmed); nullopt when it has another length,
    // an invalid QDate when its digits make no date.
    static std::optional<QDate> eraDate(const QString& text);

    struct Result {
        int lines = 0, stored = 0, skipped = 0;
        bool cancelled = false;
    };
    // `log` gets lines to add at the top of the log; `progress` gets (line, line count)
    // and returns false to cancel.
    explicit ImportMoiLogic(Connection& connection);
    // On MariaDB the lines go through the server's bulk load; off (or when the server
    // refuses local loads) they go as multi-row INSERTs. Both store the same rows.
    void setUseBulkLoad(bool on) { m_bulk = on; }
    Result importFile(const QString& path, const std::function<void(const QString&)>& log = {},
                      const std::function<bool(int, int)>& progress = {});

    // Lines longer than this many characters are told with their number and skipped; they
    // are read through without being held.
    static constexpr qsizetype kMaxLineLength = 65536;
    void setMaxLineLength(qsizetype limit) { m_maxLine = limit; }

private:
    Connection& m_db;
    bool m_bulk = true;
    qsizetype m_maxLine = kMaxLineLength;
};
