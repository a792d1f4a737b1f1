#pragma once
// An in-memory dataset with a cursor and a change log, loaded from a data packet.
//
//   ds.setData(conn.query("select * from person"));
//   ds.first(); while (!ds.eof()) { qDebug() << ds.fieldByName("name").asString(); ds.next(); }
//   ds.edit(); ds.setValue("name", "สมชาย"); ds.post();
//   if (ds.changeCount() > 0) resolver.apply(ds.delta()); ds.mergeChangeLog();
//
// Rows the user sees are the dataset's "view": all live records, in index order when
// index fields are set, narrowed by the filter and the master-detail link. recNo() is the
// 1-based position in that view (0 when the view is empty).
//
// Signals let views follow: `aboutToReset`/`reset` around loads, sorts and filter changes;
// `rowInserted`, `rowRemoved`, `rowChanged` for single rows (view positions); `currentChanged`
// when the cursor moves; `stateChanged`. Hooks (std::function members) mirror the usual
// dataset events for code that must take part (defaults on a new record, checks before post).
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <deque>
#include <functional>
#include <vector>

class ClientDataSet;

// A field of the current record, as dataset code reads it (FieldByName(...).AsString).
class FieldRef {
public:
    FieldRef(ClientDataSet* ds, int index) : m_ds(ds), m_index(index) {}
    int index() const { return m_index; }
    const FieldDef& def() const;
    QString name() const { return def().name; }
    FieldType type() const { return def().type; }

    QVariant value() const;
    bool isNull() const { return value().isNull(); }
    // Conversions: a null reads as "", 0, 0.0, false, an invalid date.
    QString asString() const;  // dates ISO, numbers plain, bytes as code page 874 text
    int asInteger() const;
    qlonglong asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;  // bytes; text encoded in code page 874

    // Writing needs the dataset in Edit or Insert state.
    void setValue(const QVariant& v);
    void clear();  // sets NULL
    FieldRef& operator=(const QVariant& v)
    {
        setValue(v);
        return *this;
    }

private:
    ClientDataSet* m_ds;
    int m_index;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text fields match by prefix
};

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    // Record status in the change log.
    enum class RecordStatus { Unmodified, Inserted, Modified };

    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // ---- data
    // Loads the rows (clears the change log, the filter stays) and opens the dataset.
    void setData(const DataPacket& packet);
    // The current records (view order ignored; deleted ones left out) as a packet.
    DataPacket data() const;
    // Defines an empty dataset with these fields and opens it.
    void createDataSet(const FieldList& fields);
    void close();  // empties the dataset; State::Inactive
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    const FieldList& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when missing
    FieldRef fieldByName(const QString& name);  // throws DataError "Field 'x' not found"
    FieldRef field(int index) { return FieldRef(this, index); }
    QMap<QString, QVariant>& params() { return m_params; }
    const QMap<QString, QVariant>& params() const { return m_params; }

    // ---- cursor (over the view)
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.isEmpty(); }
    int recNo() const { return m_view.isEmpty() ? 0 : m_cursor + 1; }
    void setRecNo(int recNo);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);

    // ---- values of the current record (edit buffer in Edit/Insert state)
    QVariant value(int field) const;
    QVariant value(const QString& field) const;
    // Value of a view row without moving the cursor (used by views).
    QVariant valueAt(int viewRow, int field) const;
    // The same value as text, "" for NULL (valueAt(...).toString() otherwise), without the
    // QVariant of a loaded cell.
    QString textAt(int viewRow, int field) const;
    // Writes a value; the dataset must be in Edit or Insert state (else DataError).
    // The value is converted to the field's type; text longer than a String field's size
    // is an error, not silently cut.
    void setValue(int field, const QVariant& value);
    void setValue(const QString& field, const QVariant& value);
    RecordStatus recordStatus() const;

    // ---- editing
    void edit();    // on an empty dataset: DataError
    void append();  // new record at the end of the view
    void insert();  // new record before the current one
    void post();    // required fields must not be null ("Field 'x' must have a value")
    void cancel();
    void remove();  // Delete of the current record
    // Appends a whole record at once and posts it.
    void appendRecord(const QVariantList& values);
    bool modified() const { return m_bufferModified; }

    // ---- change log
    int changeCount() const;
    Delta delta() const;
    void mergeChangeLog();  // the changes become the loaded state
    // Only the change-log entries at these positions of delta().rows become the loaded state
    // (the rows an apply wrote); the others stay in the log, in their order. The edit buffer
    // is left alone.
    void mergeChangeLogRows(const QList<int>& deltaRows);
    void cancelUpdates();  // the change log is undone: records back as loaded
    // Change-log entries whose save is in doubt: the server's answer to it was lost and the
    // table could not say whether they are stored. They stay in the log, marked, until the
    // user decides: saved again (clearInDoubt) or dropped (cancelInDoubt: each such record
    // back as loaded, a new one gone). Positions are those of delta().rows.
    void markInDoubt(const QList<int>& deltaRows);
    int inDoubtCount() const;
    void clearInDoubt();
    void cancelInDoubt();
    // With logging off, posts and deletes change the data without entering the log.
    bool logChanges() const { return m_logChanges; }
    void setLogChanges(bool on) { m_logChanges = on; }

    // Records with their change status, for packet files that keep the change log.
    // Deleted records carry their loaded values in `original`.
    struct StoredRecord {
        Row values;
        Row original;
        RecordStatus status = RecordStatus::Unmodified;
        bool deleted = false;
        int logPosition = -1;  // place of a logged record in the change log (its order)
    };
    QList<StoredRecord> storedRecords() const;
    void restoreRecords(const FieldList& fields, const QList<StoredRecord>& records,
                        const QMap<QString, QVariant>& params = {});

    // ---- search and order
    // Fields separated by ";". Moves to the first matching record of the view.
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {})
    {
        return locate(field, QVariantList{value}, options);
    }
    // Value of `resultField` in the first record matching, without moving; null when none.
    QVariant lookup(const QString& fields, const QVariantList& values, const QString& resultField) const;
    // Sort the view by these fields (";" separated, ascending); "" = load order.
    void setIndexFieldNames(const QString& fields);
    QString indexFieldNames() const { return m_indexFields.join(';'); }
    // Moves to the record whose index fields equal `values` (binary search on the index);
    // false and no move when none. Needs index fields.
    bool findKey(const QVariantList& values);
    // Moves to the first record >= values on the index (nearest match).
    void findNearest(const QVariantList& values);

    // ---- filters
    // Row predicate over the record's values (field order of fields()); null = none.
    using RowFilter = std::function<bool(const Row&)>;
    void setFilter(RowFilter filter);
    // Master-detail: the view shows only records whose `detailFields` equal the master's
    // current `masterFields` (";" separated, same count), following the master's cursor.
    void setMaster(ClientDataSet* master, const QString& masterFields, const QString& detailFields);
    void clearMaster() { setMaster(nullptr, {}, {}); }
    ClientDataSet* master() const { return m_master; }

    // ---- bulk update of views
    void disableControls();  // nested; signals are held until enableControls
    void enableControls();   // emits a reset when anything changed meanwhile

    // ---- hooks (dataset events)
    std::function<void(ClientDataSet&)> onNewRecord;  // after append/insert: set defaults
    std::function<void(ClientDataSet&)> beforePost;   // may throw to refuse the post
    std::function<void(ClientDataSet&)> afterPost;
    std::function<void(ClientDataSet&)> beforeDelete;  // may throw to refuse
    std::function<void(ClientDataSet&)> afterDelete;
    std::function<void(ClientDataSet&)> afterScroll;
    std::function<void(ClientDataSet&)> afterOpen;

signals:
    void aboutToReset();
    void reset();
    void rowInserted(int viewRow);
    void rowRemoved(int viewRow);
    void rowChanged(int viewRow);
    void currentChanged(int viewRow);  // -1 when the view is empty
    void stateChanged(ClientDataSet::State state);

private:
    // What a record has beyond its loaded row. The loaded rows stay as the packet held
    // them; edits, inserts and deletes lie over them, one overlay per touched record.
    struct Overlay {
        Row values;    // current values; empty: those of the loaded row
        Row original;  // values before the logged change; empty: those of the loaded row
        RecordStatus status = RecordStatus::Unmodified;
        bool deleted = false;  // gone from the data (a logged delete, or a dropped insert)
        bool logged = false;   // has an entry in the change log
        bool inDoubt = false;  // its entry's save may or may not have been stored
    };
    friend class FieldRef;

    void checkActive() const;
    // Undoes the logged changes `which` picks: records back as loaded, new ones dropped.
    void cancelLogged(const std::function<bool(const Overlay&)>& which);
    void checkBrowseMode();  // posts a modified edit, cancels an unmodified one
    void rebuildView(int keepRecord = -1);
    void sortView();
    bool visible(int record, const QVariantList& masterValues) const;
    bool matches(int record, const QList<int>& cols, const QVariantList& wanted, LocateOptions o) const;
    void setState(State s);
    void moveTo(int viewPos, bool bofFlag = false, bool eofFlag = false);
    void beginReset();
    void endReset();
    void emitRow(void (ClientDataSet::*signal)(int), int viewRow);
    void onMasterMoved();
    void newRecord(bool atEnd);
    void resetTo(const FieldList& fields);
    int compareIndexTo(int record, const QVariantList& values) const;

    // Records: the loaded rows are records 0..n-1, added records follow.
    const Overlay* overlay(int record) const;
    Overlay& makeOverlay(int record);
    int addRecord(Overlay overlay);
    QVariant cell(int record, int field) const;
    QVariant loadedCell(int record, int field) const;
    int compareCell(int record, int field, const QVariant& v, bool caseInsensitive = false) const;
    Row rowOf(int record) const;
    Row originalOf(int record) const;
    bool isDeleted(int record) const;
    RecordStatus statusOf(int record) const;

    FieldList m_fields;
    QMap<QString, QVariant> m_params;
    PacketRows m_rows;               // loaded rows, shared with the packet they came from
    int m_recordCount = 0;           // loaded and added records
    std::vector<int> m_slot;         // per record: its overlay, or -1 (empty until the first change)
    std::deque<Overlay> m_overlays;  // stable addresses while more are added
    QList<int> m_order;              // live record indices in natural (load/append/insert) order
    QList<int> m_view;               // record indices in view order
    QList<int> m_log;                // logged record indices, in order of first change
    int m_cursor = -1;
    bool m_bof = true, m_eof = true;
    State m_state = State::Inactive;
    Row m_buffer;           // edit/insert buffer
    int m_editRecord = -1;  // record being edited/inserted
    bool m_bufferModified = false;
    bool m_logChanges = true;
    QStringList m_indexFields;
    QList<int> m_indexCols;
    RowFilter m_filter;
    QPointer<ClientDataSet> m_master;
    QList<int> m_masterCols, m_detailCols;
    QStringList m_detailFieldNames;
    QList<QMetaObject::Connection> m_masterConns;
    int m_disableCount = 0;
    bool m_pendingReset = false;
};
