#pragma once
// A dBase table file (.dbf, dBase III/IV; FoxPro files are read and appended to as well).
//
//   DbfTable t;
//   t.open(path);
//   for (t.first(); !t.eof(); t.next()) qDebug() << t.value("HN").toString();
//   t.append(); t.setValue("HN", "000123"); t.post();
//
// Text is code page 874. Values (QVariant):
//   C character  QString, trailing blanks removed        (longer text is cut to the width,
//                                                          as dBase programs do)
//   N, F number  qlonglong when the field has no decimals, else double; blanks = null
//   D date       QDate; blanks = null
//   L logical    bool; blank or "?" = null
//   M memo       QString, kept in the memo file beside the table: .dbt (dBase III and IV
//                layouts) or .fpt (FoxPro layout, for FoxPro tables)
//   I integer, B double, Y currency, T date-time (FoxPro binary fields; read and written)
// A null QVariant writes blanks. A Visual FoxPro table keeps nulls in its hidden
// _NullFlags field: a field marked nullable reads and writes NULL there; a null for a
// binary field (I, B, Y) that has no null flag is an error, never a silent 0.
//
// The header's last-update date is stamped as the table's own family writes it: dBase
// counts the year from 1900, FoxPro keeps its last two digits.
//
// Records are read from the file when the cursor moves and written at post(); appends
// update the record count in the header. The file stays open (shared with other programs)
// until close(). Errors throw DbfError with a readable message; damaged headers and files
// shorter than the header says are errors, never a crash.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class DbfError : public std::runtime_error {
public:
    explicit DbfError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct DbfField {
    QString name;      // at most 10 ASCII characters
    char type = 'C';   // C N F D L M (I B Y T when read from FoxPro files)
    int length = 10;   // bytes in the record
    int decimals = 0;  // N, F
    bool nullable = false;  // Visual FoxPro: the field has a bit in _NullFlags
    bool operator==(const DbfField&) const = default;
};

// Where a table's files come from when they are not opened by path: a descriptor for the
// table, and one for a file beside it by name (its memo file), -1 when there is none. The
// table owns what it gets.
struct DbfFiles {
    std::function<int(bool readOnly)> table;
    std::function<int(const QString& name, bool readOnly)> beside;
};

class DbfTable {
public:
    enum class Version { DBase3, DBase4 };
    enum class State { Closed, Browse, Edit, Append };

    DbfTable();
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Creates (replaces) an empty table; with a memo field also its .dbt file. Field types
    // C (1-254), N and F (1-20, decimals below the width), D, L, M; widths of D, L and M
    // are fixed (8, 1, 10) whatever is given.
    static void create(const QString& path, const QList<DbfField>& fields, Version version = Version::DBase3);

    void open(const QString& path, bool readOnly = false);
    // The same through `files`; `path` names the table in messages and gives the memo's name.
    void open(const QString& path, const DbfFiles& files, bool readOnly = false);
    void close();
    bool isOpen() const { return m_state != State::Closed; }
    bool readOnly() const { return m_readOnly; }
    State state() const { return m_state; }
    QString path() const { return m_path; }
    quint8 versionByte() const { return m_version; }
    QDate lastUpdate() const { return m_lastUpdate; }

    const QList<DbfField>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when missing

    // ---- cursor. Records marked deleted are skipped unless shown (as dBase programs hide
    // them); go() reaches any record.
    bool showDeleted() const { return m_showDeleted; }
    void setShowDeleted(bool show) { m_showDeleted = show; }
    int recordCount() const { return m_count; }                 // records in the file, deleted ones included
    int recNo() const { return m_count == 0 ? 0 : m_rec + 1; }  // 1-based
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void go(int recNo);

    // ---- values of the current record (the edit buffer while editing)
    QVariant value(int field) const;
    QVariant value(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }

    // ---- editing
    void edit();
    void append();  // a blank record after the last one, written at post()
    void setValue(int field, const QVariant& v);
    void setValue(const QString& field, const QVariant& v);
    void post();
    void cancel();
    // The delete flag ("*") of the current record, written at once (outside edit) or at post.
    bool isDeleted() const;
    void setDeleted(bool deleted);

private:
    int requireField(const QString& name) const;
    void readRecord();
    QByteArray readAt(int rec);
    int seekShown(int from, int step);
    void writeRecord(int recIndex, const QByteArray& rec);
    void writeHeaderCount();
    QByteArray blankRecord() const;
    QVariant decode(int field, const QByteArray& rec) const;
    void encode(int field, const QVariant& v, QByteArray& rec);
    bool isFoxPro() const;
    int nullBit(int field) const { return m_nullBits.value(field, -1); }
    void setNullBit(int bit, bool on, QByteArray& rec) const;
    QString readMemo(quint32 block) const;
    quint32 writeMemo(const QString& text);
    void openMemo();
    void moveTo(int rec);
    void checkBrowse(const char* op) const;

    QString m_path;
    DbfFiles m_files;
    QFile m_file;
    std::unique_ptr<QFile> m_memo;
    bool m_readOnly = false;
    bool m_showDeleted = false;
    State m_state = State::Closed;
    quint8 m_version = 0;
    QDate m_lastUpdate;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_count = 0;
    QList<DbfField> m_fields;
    QList<int> m_offsets;  // byte offset of each field in the record (after the flag)
    int m_memoBlockSize = 512;
    bool m_memoDb4 = false;
    bool m_memoFpt = false;  // FoxPro memo file: big-endian header and block headers
    QList<int> m_nullBits;   // per field: its bit in _NullFlags, -1 when none
    int m_nullFlagsField = -1;
    int m_rec = 0;  // 0-based
    bool m_bof = true, m_eof = true;
    QByteArray m_record;  // current record as read (or the edit buffer)
};
