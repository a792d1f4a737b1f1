/*
 * Implements a client dataset: loaded rows shared from a DataPacket, with a per-record overlay for
 * edits, inserts and deletes laid over them. m_order keeps every live record in natural order.
 * m_view is that order after delete, filter and master-link checks and the index sort, and the
 * cursor is a position in m_view. Edits go through m_buffer while in Edit or Insert state. post()
 * writes the buffer into an overlay and, when logging, appends the record to m_log, which delta(),
 * the merge calls and the cancel calls then work from. A process-wide list records which datasets
 * are editing and on which thread. While disableControls() is in force, signals are held back and
 * replayed as one reset.
 */
#include "platform/data/ClientDataSet.h"
#include "platform/data/OpenEdits.h"

#include <QMutex>
#include <QPointer>
#include <QThread>

#include "platform/text/Cp874.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>

// ---------------------------------------------------------------- FieldRef

const FieldDef& FieldRef::def() const { return m_ds->m_fields[m_index]; }
// Goes through the dataset's value(), so in Edit or Insert state this reads the edit buffer, and
// otherwise the record under the cursor.
QVariant FieldRef::value() const { return m_ds->value(m_index); }

// Null gives an empty string. Byte arrays are read as CP874 text, dates use ISO form and times
// HH:mm:ss. Doubles use the shortest round-trip form, so 0.1 gives "0.1". Booleans give "True" or
// "False".
QString FieldRef::asString() const
{
    const QVariant v = value();
    if (v.isNull()) return {};
    switch (v.metaType().id()) {
    case QMetaType::QByteArray:
        return Cp874::decode(v.toByteArray());
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

// Texts are trimmed and parsed, and an unparsable text gives 0. Doubles round half away from zero,
// so 2.5 gives 3 and -2.5 gives -3.
int FieldRef::asInteger() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) return v.toString().trimmed().toInt();
    if (v.metaType().id() == QMetaType::Double) return int(qRound64(v.toDouble()));
    return v.toInt();
}
// Same conversions as asInteger, without narrowing to int.
qlonglong FieldRef::asLargeInt() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) return v.toString().trimmed().toLongLong();
    if (v.metaType().id() == QMetaType::Double) return qRound64(v.toDouble());
    return v.toLongLong();
}
// Texts are trimmed before parsing; anything unparsable gives 0.0.
double FieldRef::asFloat() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) return v.toString().trimmed().toDouble();
    return v.toDouble();
}
// Only "true", "1" or "y" (any case, spaces trimmed) count as true for texts, so "yes" gives
// false. Other types use QVariant's own conversion.
bool FieldRef::asBoolean() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("y");
    }
    return v.toBool();
}
// A date-time gives its date part. A text is cut to its first ten characters and parsed as ISO, so
// "YYYY-MM-DD hh:mm" keeps just the date. Failure gives an invalid QDate.
QDate FieldRef::asDate() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QString) return QDate::fromString(v.toString().left(10), Qt::ISODate);
    return v.toDate();
}
// A date gets midnight, and a lone time is placed on 1899-12-30. A text goes through coerceValue,
// and its DataError becomes a null QDateTime instead of propagating.
QDateTime FieldRef::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.metaType().id() == QMetaType::QString) {
        try {
            return coerceValue(v, FieldType::DateTime).toDateTime();
        } catch (const DataError&) {
            return {};
        }
    }
    return v.toDateTime();
}
// A text is encoded to CP874 bytes, the reverse of asString's decoding.
QByteArray FieldRef::asBytes() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) return Cp874::encode(v.toString());
    return v.toByteArray();
}
// Goes through the dataset, so the edit-state check, type coercion and size limits all apply.
void FieldRef::setValue(const QVariant& v) { m_ds->setValue(m_index, v); }
// A null QVariant is coerced to the field's type like any other value.
void FieldRef::clear() { m_ds->setValue(m_index, QVariant()); }

// ---------------------------------------------------------------- ClientDataSet

namespace {
// The datasets in edit or insert state, with the moment (a running count) and the thread
// their edit began in.
struct OpenEditList {
    // Guards begun and epoch; the list is touched from any thread that changes a dataset's state.
    QMutex mutex;
    // Per dataset: the epoch stamp given when its edit began, and the thread it began on.
    QHash<const ClientDataSet*, QPair<quint64, QThread*>> begun;
    // Counts edit begins; each new entry takes the next value.
    quint64 epoch = 0;
};
// Never destroyed: datasets that live to the program's end (the last print's data, the
// script host's globals) leave this list from their destructors while the statics are torn
// down, which may be after a static list would already be gone.
OpenEditList& openEdits()
{
    // The local static is initialised once in a thread-safe way; the object it points to is never
    // deleted.
    static OpenEditList* e = new OpenEditList;
    return *e;
}

// Leaving edit state drops the entry. Entering adds one only when absent, so a dataset that stays
// in edit keeps its first stamp and thread. For example, with epoch at 4 the next new entry is
// stamped 5.
void noteEditState(const ClientDataSet* ds, bool editing)
{
    OpenEditList& e = openEdits();
    QMutexLocker lock(&e.mutex);
    if (!editing) {
        e.begun.remove(ds);
        return;
    }
    if (!e.begun.contains(ds)) e.begun.insert(ds, {++e.epoch, QThread::currentThread()});
}
}  // namespace

// The last stamp handed out. A caller saves it and later passes it to cancelBegunAfter to undo
// only edits begun after that point.
quint64 OpenEdits::epoch()
{
    OpenEditList& e = openEdits();
    QMutexLocker lock(&e.mutex);
    return e.epoch;
}

// Cancels edits stamped after `mark` that began on the calling thread; for example, mark 5 cancels
// entries stamped 6 and 7 but not 5. Targets are gathered under the lock and cancelled after it is
// released, because cancel() calls setState and so noteEditState, which takes the same
// non-recursive mutex. Returns how many were cancelled.
int OpenEdits::cancelBegunAfter(quint64 mark)
{
    QList<QPointer<ClientDataSet>> toCancel;
    {
        OpenEditList& e = openEdits();
        QMutexLocker lock(&e.mutex);
        for (auto it = e.begun.cbegin(); it != e.begun.cend(); ++it)
            if (it.value().first > mark && it.value().second == QThread::currentThread())
                toCancel.append(const_cast<ClientDataSet*>(it.key()));
    }
    int n = 0;
    for (const QPointer<ClientDataSet>& ds : toCancel) {
        // QPointer turns null if a dataset was destroyed by handlers run during an earlier cancel
        // in this loop.
        if (!ds) continue;
        ds->cancel();
        ++n;
    }
    return n;
}

ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent) {}
// Removes the entry so the open-edit list never keeps a pointer to a destroyed dataset.
ClientDataSet::~ClientDataSet() { noteEditState(this, false); }

// While controls are disabled, only a pending reset is noted; endReset then stays silent too, and
// enableControls replays both signals later.
void ClientDataSet::beginReset()
{
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    emit aboutToReset();
}

void ClientDataSet::endReset()
{
    if (m_disableCount > 0) return;
    emit reset();
}

// Emits a row-level signal through a member pointer. While disabled, a row change becomes a
// pending full reset, since views cannot be told afterwards which rows changed.
void ClientDataSet::emitRow(void (ClientDataSet::*signal)(int), int viewRow)
{
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    emit(this->*signal)(viewRow);
}

// Nested calls stack: two disables need two enables.
void ClientDataSet::disableControls() { ++m_disableCount; }

void ClientDataSet::enableControls()
{
    // An enable without a matching disable is ignored, so the count never goes below zero.
    if (m_disableCount == 0) return;
    // On the last enable with anything pending, views get a full reset and the cursor (-1 for an
    // empty view). stateChanged signals held back while disabled are not replayed.
    if (--m_disableCount == 0 && m_pendingReset) {
        m_pendingReset = false;
        emit aboutToReset();
        emit reset();
        emit currentChanged(m_view.isEmpty() ? -1 : m_cursor);
    }
}

void ClientDataSet::setState(State s)
{
    // Re-setting the same state emits nothing. Every real change updates the open-edit list, even
    // while signals are suppressed.
    if (m_state == s) return;
    m_state = s;
    noteEditState(this, m_state == State::Edit || m_state == State::Insert);
    if (m_disableCount == 0) emit stateChanged(s);
}

// ---- records: loaded rows with overlays

const ClientDataSet::Overlay* ClientDataSet::overlay(int record) const
{
    // m_slot maps a record to its overlay index, with -1 for none. It may be shorter than the
    // record count, because untouched loaded records need no slot.
    if (size_t(record) >= m_slot.size()) return nullptr;
    const int slot = m_slot[size_t(record)];
    return slot < 0 ? nullptr : &m_overlays[size_t(slot)];
}

ClientDataSet::Overlay& ClientDataSet::makeOverlay(int record)
{
    // m_slot grows lazily to the record count, filling with -1. Overlays are only ever appended,
    // so slot indices already handed out stay valid.
    if (m_slot.size() < size_t(m_recordCount)) m_slot.resize(size_t(m_recordCount), -1);
    int& slot = m_slot[size_t(record)];
    if (slot < 0) {
        slot = int(m_overlays.size());
        m_overlays.emplace_back();
    }
    return m_overlays[size_t(slot)];
}

int ClientDataSet::addRecord(Overlay overlay)
{
    // A new record's index is the old count. Its values live only in its overlay, since m_rows
    // holds loaded rows alone.
    const int index = m_recordCount++;
    m_slot.resize(size_t(m_recordCount), -1);
    m_slot[size_t(index)] = int(m_overlays.size());
    m_overlays.push_back(std::move(overlay));
    return index;
}

QVariant ClientDataSet::cell(int record, int field) const
{
    const Overlay* o = overlay(record);
    // Only an overlay with values overrides the loaded row; one holding just a delete flag or an
    // original falls through. A field missing from short overlay values reads as the field's null.
    if (o && !o->values.isEmpty()) return o->values.value(field, m_fields[field].nullValue());
    return loadedCell(record, field);
}

QVariant ClientDataSet::loadedCell(int record, int field) const
{
    // Inserted records lie past the loaded rows, and fields can lie past the packet's columns;
    // both read as the field type's null.
    if (record >= m_rows.size() || field >= m_rows.columnCount()) return m_fields[field].nullValue();
    return m_rows.cell(record, field);
}

int ClientDataSet::compareCell(int record, int field, const QVariant& v, bool caseInsensitive) const
{
    const Overlay* o = overlay(record);
    // Fast path: an unchanged loaded cell is compared inside its packet column without building a
    // QVariant.
    if ((o && !o->values.isEmpty()) || field >= m_rows.columnCount() || record >= m_rows.size())
        return compareValues(cell(record, field), v, caseInsensitive);
    return m_rows.column(field).compare(record, v, caseInsensitive);
}

Row ClientDataSet::rowOf(int record) const
{
    const Overlay* o = overlay(record);
    // Current values: the overlay's when it has any, otherwise the loaded row built field by
    // field.
    if (o && !o->values.isEmpty()) return o->values;
    Row r;
    r.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) r.append(loadedCell(record, i));
    return r;
}

Row ClientDataSet::originalOf(int record) const
{
    const Overlay* o = overlay(record);
    // An empty original means the loaded row is the original, which is how post() and remove()
    // store it.
    if (o && !o->original.isEmpty()) return o->original;
    Row r;
    r.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) r.append(loadedCell(record, i));
    return r;
}

bool ClientDataSet::isDeleted(int record) const
{
    const Overlay* o = overlay(record);
    return o && o->deleted;
}

ClientDataSet::RecordStatus ClientDataSet::statusOf(int record) const
{
    const Overlay* o = overlay(record);
    // Records without an overlay were never touched, so they are Unmodified.
    return o ? o->status : RecordStatus::Unmodified;
}

// ---- loading

void ClientDataSet::resetTo(const FieldList& fields)
{
    // Clears every record, view, log and edit structure. The index and master-link names survive
    // and are re-resolved against the new fields below.
    m_fields = fields;
    m_rows = PacketRows();
    m_recordCount = 0;
    m_slot.clear();
    m_overlays.clear();
    m_order.clear();
    m_view.clear();
    m_log.clear();
    m_buffer.clear();
    m_editRecord = -1;
    m_bufferModified = false;
    m_cursor = -1;
    // Index and master links name fields; keep them when the new fields still have them.
    m_indexCols.clear();
    // Index names not found in the new fields are dropped silently; the rest still sort.
    for (const QString& f : m_indexFields) {
        const int c = fieldIndex(f);
        if (c >= 0) m_indexCols.append(c);
    }
    if (m_master) {
        m_detailCols.clear();
        for (const QString& f : m_detailFieldNames) {
            const int c = fieldIndex(f);
            // The master link is all or nothing: one missing detail field removes every detail
            // column, and visible() then ignores the master.
            if (c < 0) {
                m_detailCols.clear();
                break;
            }
            m_detailCols.append(c);
        }
        // A different number of resolved fields than master columns also removes the link.
        if (m_detailCols.size() != m_masterCols.size()) m_detailCols.clear();
    }
}

void ClientDataSet::setData(const DataPacket& packet)
{
    beginReset();
    resetTo(packet.fields);
    m_params = packet.params;
    // The rows stay as the packet holds them (shared, not copied); changes lie over them.
    m_rows = packet.rows;
    // Records 0..n-1 are the loaded rows, and the natural order starts as exactly that sequence.
    m_recordCount = int(m_rows.size());
    m_order.resize(m_recordCount);
    std::iota(m_order.begin(), m_order.end(), 0);
    // The state is set directly, without setState, so stateChanged comes only after endReset
    // below.
    m_state = State::Browse;
    // Keeps the open-edit list right when a load replaces a dataset that was editing.
    noteEditState(this, m_state == State::Edit || m_state == State::Insert);
    rebuildView();
    m_cursor = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    endReset();
    if (m_disableCount == 0) {
        emit stateChanged(m_state);
        emit currentChanged(m_view.isEmpty() ? -1 : 0);
    }
    // The open and scroll hooks run even while controls are disabled.
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

DataPacket ClientDataSet::data() const
{
    DataPacket p;
    p.fields = m_fields;
    p.params = m_params;
    // With no overlays and every row in order, the loaded rows are shared as they are.
    if (m_overlays.empty() && m_order.size() == m_rows.size()) {
        p.rows = m_rows;  // nothing changed since the load
        return p;
    }
    // Walks the natural order, not the view, so filters, master links and index order do not
    // apply. For example, loaded rows 0..2 with row 1 deleted and one record appended give rows 0,
    // 2, then the new one.
    for (int i : m_order) {
        const Overlay* o = overlay(i);
        if (o && o->deleted) continue;
        if (o && !o->values.isEmpty())
            p.rows.append(o->values);
        else
            p.rows.appendRowFrom(m_rows, i);
    }
    return p;
}

void ClientDataSet::createDataSet(const FieldList& fields)
{
    DataPacket p;
    p.fields = fields;
    // Goes through setData, so an empty dataset gets the same resets, signals and hooks as a load.
    setData(p);
}

void ClientDataSet::close()
{
    beginReset();
    resetTo({});
    m_params.clear();
    // Set directly; only stateChanged follows, with no currentChanged.
    m_state = State::Inactive;
    noteEditState(this, m_state == State::Edit || m_state == State::Insert);
    m_bof = m_eof = true;
    endReset();
    if (m_disableCount == 0) emit stateChanged(m_state);
}

int ClientDataSet::fieldIndex(const QString& name) const
{
    // An exact match wins over a case-insensitive one. With fields "Code" and "CODE", "CODE" finds
    // the second, while "code" finds the first.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name) return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

FieldRef ClientDataSet::fieldByName(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    return FieldRef(this, i);
}

void ClientDataSet::checkActive() const
{
    if (m_state == State::Inactive)
        throw DataError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Leaving an edit before any cursor move: a modified buffer is posted, otherwise the edit is
// cancelled. If post throws, for example on a required field, the caller's move never happens and
// the dataset stays in edit.
void ClientDataSet::checkBrowseMode()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_bufferModified)
            post();
        else
            cancel();
    }
}

// ---- view

bool ClientDataSet::visible(int record, const QVariantList& masterValues) const
{
    // Checks in order: deletion, the filter (run on current values), then the master link.
    if (isDeleted(record)) return false;
    if (m_filter && !m_filter(rowOf(record))) return false;
    if (!m_detailCols.isEmpty()) {
        // With a link but no master record, the detail shows nothing.
        if (masterValues.isEmpty()) return false;
        for (int k = 0; k < m_detailCols.size(); ++k)
            if (compareCell(record, m_detailCols[k], masterValues[k]) != 0) return false;
    }
    return true;
}

void ClientDataSet::sortView()
{
    // Each key is read once; the sort then compares the read values.
    const qsizetype n = m_view.size(), k = m_indexCols.size();
    // Keys are stored flat, n × k. For example, with k = 2, the second key of view position 1 is
    // keys[3].
    std::vector<QVariant> keys(size_t(n * k));
    for (qsizetype pos = 0; pos < n; ++pos)
        for (qsizetype j = 0; j < k; ++j) keys[size_t(pos * k + j)] = cell(m_view[pos], m_indexCols[j]);
    std::vector<int> perm(static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    // Stable, so records with equal keys keep their natural order.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        for (qsizetype j = 0; j < k; ++j) {
            const int r = compareValues(keys[size_t(a * k + j)], keys[size_t(b * k + j)]);
            if (r != 0) return r < 0;
        }
        return false;
    });
    QList<int> sorted;
    sorted.reserve(n);
    for (int p : perm) sorted.append(m_view[p]);
    m_view = std::move(sorted);
}

void ClientDataSet::rebuildView(int keepRecord)
{
    m_view.clear();
    m_view.reserve(m_order.size());
    // Without filter or link, only deletion can hide a record.
    const bool plain = !m_filter && m_detailCols.isEmpty();
    QVariantList masterValues;  // read once: empty when the master shows no record
    // Master values are read once for all records; they stay empty when the master is closed or
    // empty, and visible() then shows nothing.
    if (!m_detailCols.isEmpty() && m_master && m_master->state() != State::Inactive && !m_master->isEmpty())
        for (int c : m_masterCols) masterValues.append(m_master->value(c));
    // With no overlays, nothing can be deleted, so the view is just the natural order.
    if (plain && m_overlays.empty()) {
        m_view = m_order;
    } else {
        // The record being edited always stays in the view, even when the filter or link would
        // hide it, so it does not vanish mid-edit.
        for (int i : m_order)
            if (i == m_editRecord || (plain ? !isDeleted(i) : visible(i, masterValues))) m_view.append(i);
    }
    if (!m_indexCols.isEmpty()) sortView();
    // The cursor follows keepRecord when it is still shown. Otherwise the old position is clamped:
    // a cursor at 7 over 5 rows becomes 4.
    if (keepRecord >= 0) {
        const int pos = int(m_view.indexOf(keepRecord));
        if (pos >= 0) {
            m_cursor = pos;
            return;
        }
    }
    if (m_view.isEmpty())
        m_cursor = -1;
    else
        m_cursor = std::clamp(m_cursor, 0, int(m_view.size()) - 1);
}

void ClientDataSet::moveTo(int viewPos, bool bofFlag, bool eofFlag)
{
    const int old = m_cursor;
    // The cursor is clamped to the view, or -1 when the view is empty. Both flags are forced true
    // on an empty view.
    m_cursor = m_view.isEmpty() ? -1 : std::clamp(viewPos, 0, int(m_view.size()) - 1);
    m_bof = bofFlag || m_view.isEmpty();
    m_eof = eofFlag || m_view.isEmpty();
    // Signal and hook fire only when the position actually changed. afterScroll runs even while
    // controls are disabled.
    if (old != m_cursor) {
        if (m_disableCount == 0) emit currentChanged(m_cursor);
        if (afterScroll) afterScroll(*this);
    }
}

void ClientDataSet::setRecNo(int recNo)
{
    checkBrowseMode();
    // recNo is 1-based; 0 or any out-of-range value is clamped.
    moveTo(recNo - 1);
}

void ClientDataSet::first()
{
    checkBrowseMode();
    moveTo(0, true, false);
}

void ClientDataSet::last()
{
    checkBrowseMode();
    moveTo(int(m_view.size()) - 1, false, true);
}

void ClientDataSet::next()
{
    checkBrowseMode();
    // At the last row the cursor stays put and only eof is set, which is what ends a `while
    // (!eof)` loop.
    if (m_cursor + 1 < m_view.size())
        moveTo(m_cursor + 1);
    else
        m_eof = true;
}

void ClientDataSet::prior()
{
    checkBrowseMode();
    // Mirror of next: at the first row only bof is set.
    if (m_cursor > 0)
        moveTo(m_cursor - 1);
    else
        m_bof = true;
}

void ClientDataSet::moveBy(int distance)
{
    checkBrowseMode();
    if (m_view.isEmpty()) return;
    const int target = m_cursor + distance;
    // The target is clamped by moveTo, and the flags show which end was passed. For example, with
    // 5 rows, cursor 3 and a distance of 4, the target is 7, the cursor lands on 4 and eof is set.
    moveTo(target, target < 0, target >= m_view.size());
}

// ---- values

QVariant ClientDataSet::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        throw DataError(QStringLiteral("Field index %1 out of range").arg(field));
    // While editing, reads come from the buffer, so unposted changes are visible.
    if ((m_state == State::Edit || m_state == State::Insert) && m_editRecord >= 0) return m_buffer[field];
    // No current record gives the field type's null, not an invalid QVariant.
    if (m_cursor < 0 || m_view.isEmpty()) return m_fields[field].nullValue();
    return cell(m_view[m_cursor], field);
}

QVariant ClientDataSet::value(const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(field));
    return value(i);
}

QVariant ClientDataSet::valueAt(int viewRow, int field) const
{
    // Out-of-range positions give an invalid QVariant, unlike value(), which throws.
    if (viewRow < 0 || viewRow >= m_view.size() || field < 0 || field >= m_fields.size()) return {};
    const int rec = m_view[viewRow];
    if (rec == m_editRecord && (m_state == State::Edit || m_state == State::Insert)) return m_buffer[field];
    return cell(rec, field);
}

QString ClientDataSet::textAt(int viewRow, int field) const
{
    if (viewRow < 0 || viewRow >= m_view.size() || field < 0 || field >= m_fields.size()) return {};
    const int rec = m_view[viewRow];
    const Overlay* o = overlay(rec);
    // Untouched loaded cells take their text straight from the packet column. Everything else uses
    // QVariant::toString, which differs from FieldRef::asString; for example, a bool becomes
    // "true".
    if ((rec == m_editRecord && (m_state == State::Edit || m_state == State::Insert)) || (o && !o->values.isEmpty()) ||
        rec >= m_rows.size() || field >= m_rows.columnCount()) {
        const QVariant v = valueAt(viewRow, field);
        return v.isNull() ? QString() : v.toString();
    }
    return m_rows.column(field).text(rec);
}

void ClientDataSet::setValue(int field, const QVariant& v)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DataError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field < 0 || field >= m_fields.size())
        throw DataError(QStringLiteral("Field index %1 out of range").arg(field));
    const FieldDef& f = m_fields[field];
    // coerceValue may throw DataError before anything is stored.
    QVariant value = coerceValue(v, f.type);
    // Length limits count characters for strings and bytes for byte arrays; size 0 means no limit.
    // For example, size 10 rejects an 11-character text and leaves the buffer unchanged.
    if (f.type == FieldType::String && f.size > 0 && !value.isNull() && value.toString().size() > f.size)
        throw DataError(QStringLiteral("Value too long for field '%1' (%2 characters, at most %3)")
                            .arg(f.name)
                            .arg(value.toString().size())
                            .arg(f.size));
    if (f.type == FieldType::Bytes && f.size > 0 && !value.isNull() && value.toByteArray().size() > f.size)
        throw DataError(QStringLiteral("Value too long for field '%1' (%2 bytes, at most %3)")
                            .arg(f.name)
                            .arg(value.toByteArray().size())
                            .arg(f.size));
    m_buffer[field] = value;
    m_bufferModified = true;
    // Views repaint the cursor row at once, although nothing is stored until post.
    emitRow(&ClientDataSet::rowChanged, m_cursor);
}

void ClientDataSet::setValue(const QString& field, const QVariant& v)
{
    const int i = fieldIndex(field);
    if (i < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(field));
    setValue(i, v);
}

ClientDataSet::RecordStatus ClientDataSet::recordStatus() const
{
    // An inserted record reports Inserted even before it is posted.
    if (m_state == State::Insert) return RecordStatus::Inserted;
    if (m_cursor < 0 || m_view.isEmpty()) return RecordStatus::Unmodified;
    return statusOf(m_view[m_cursor]);
}

// ---- editing

void ClientDataSet::edit()
{
    checkActive();
    // Calling edit while already editing keeps the current buffer.
    if (m_state == State::Edit || m_state == State::Insert) return;
    if (m_view.isEmpty()) throw DataError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    m_editRecord = m_view[m_cursor];
    // The buffer is a full copy of the current values, so cancel only has to drop it.
    m_buffer = rowOf(m_editRecord);
    m_bufferModified = false;
    setState(State::Edit);
}

void ClientDataSet::newRecord(bool atEnd)
{
    // Any pending edit is posted or cancelled first.
    checkBrowseMode();
    Overlay rec;
    rec.status = RecordStatus::Inserted;
    rec.values.reserve(m_fields.size());
    for (const FieldDef& f : m_fields) rec.values.append(f.nullValue());
    // The record exists immediately, with an Inserted overlay, in both order and view; cancel()
    // takes it out again.
    const int index = addRecord(std::move(rec));
    int viewPos;
    if (atEnd || m_view.isEmpty()) {
        m_order.append(index);
        viewPos = int(m_view.size());
    } else {
        // Insert places the record before the current one, in the natural order and at the cursor
        // in the view. The index sort is not reapplied until post.
        const int before = m_view[m_cursor];
        m_order.insert(m_order.indexOf(before), index);
        viewPos = m_cursor;
    }
    m_view.insert(viewPos, index);
    m_editRecord = index;
    m_buffer = rowOf(index);
    // A detail record takes the link values of its master.
    if (m_master && !m_detailCols.isEmpty() && !m_master->isEmpty())
        for (int k = 0; k < m_detailCols.size(); ++k) m_buffer[m_detailCols[k]] = m_master->value(m_masterCols[k]);
    m_bufferModified = false;
    // Emitted before the cursor moves, with the new record's view position.
    emitRow(&ClientDataSet::rowInserted, viewPos);
    m_cursor = viewPos;
    m_bof = m_eof = false;
    setState(State::Insert);
    if (m_disableCount == 0) emit currentChanged(m_cursor);
    if (onNewRecord) onNewRecord(*this);
}

void ClientDataSet::append() { newRecord(true); }
void ClientDataSet::insert() { newRecord(false); }

void ClientDataSet::post()
{
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert) return;
    // The hook runs first: data-aware controls write their pending text there, before the
    // required fields are checked.
    if (beforePost) beforePost(*this);
    // A required field still null throws here, leaving the dataset in its edit state with the
    // buffer intact.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].required && m_buffer[i].isNull())
            throw DataError(QStringLiteral("Field '%1' must have a value").arg(m_fields[i].name));
    const int rec = m_editRecord;
    // A new record is logged once. Without logging it is stored as Unmodified, so delta() never
    // reports it.
    if (m_state == State::Insert) {
        Overlay& r = makeOverlay(rec);
        r.values = m_buffer;
        if (m_logChanges) {
            r.status = RecordStatus::Inserted;
            if (!r.logged) {
                r.logged = true;
                m_log.append(rec);
            }
        } else {
            r.status = RecordStatus::Unmodified;
        }
    } else {
        bool changed = false;
        // An edit that changed nothing writes no overlay and adds no log entry.
        for (int i = 0; i < m_fields.size() && !changed; ++i) changed = !sameValue(cell(rec, i), m_buffer[i]);
        if (changed) {
            Overlay& r = makeOverlay(rec);
            if (m_logChanges) {
                // The original is saved only on the first modification, so repeated posts keep the
                // earliest values. A record still marked Inserted keeps that status and gets no
                // original.
                if (r.status == RecordStatus::Unmodified) {
                    r.original = r.values;  // empty when the loaded row is the original
                    r.status = RecordStatus::Modified;
                }
                if (!r.logged) {
                    r.logged = true;
                    m_log.append(rec);
                }
            }
            r.values = m_buffer;
        }
    }
    m_editRecord = -1;
    m_buffer.clear();
    m_bufferModified = false;
    setState(State::Browse);
    // Sorting, filtering or a link may move or hide the posted record, so the view is rebuilt with
    // the cursor kept on it where it is still shown.
    if (!m_indexCols.isEmpty() || m_filter || !m_detailCols.isEmpty()) {
        beginReset();
        rebuildView(rec);
        endReset();
        if (m_disableCount == 0) emit currentChanged(m_cursor);
    } else {
        emitRow(&ClientDataSet::rowChanged, m_cursor);
    }
    if (afterPost) afterPost(*this);
}

void ClientDataSet::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert) return;
    const int rec = m_editRecord;
    const bool inserting = m_state == State::Insert;
    m_editRecord = -1;
    m_buffer.clear();
    m_bufferModified = false;
    // A cancelled insert is marked deleted and leaves order and view. Its overlay stays, so record
    // numbers are never reused.
    if (inserting) {
        Overlay& r = makeOverlay(rec);
        r.deleted = true;
        r.values.clear();
        const int pos = int(m_view.indexOf(rec));
        m_order.removeOne(rec);
        if (pos >= 0) {
            m_view.removeAt(pos);
            emitRow(&ClientDataSet::rowRemoved, pos);
        }
        setState(State::Browse);
        // The cursor takes the row that replaced it, or the new last row. For example, cancelling
        // at position 3 of 4 moves the cursor to 2.
        moveTo(std::min(pos, int(m_view.size()) - 1));
        if (m_disableCount == 0) emit currentChanged(m_cursor);
    } else {
        // For an edit, nothing stored was touched, so dropping the buffer is enough.
        setState(State::Browse);
        emitRow(&ClientDataSet::rowChanged, m_cursor);
    }
}

void ClientDataSet::remove()
{
    checkActive();
    // Removing an unposted insert is just a cancel.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) cancel();
    if (m_view.isEmpty()) throw DataError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete) beforeDelete(*this);
    const int pos = m_cursor;
    const int rec = m_view[pos];
    Overlay& r = makeOverlay(rec);
    r.deleted = true;
    // A record still marked Inserted leaves the log, order and values entirely. A delete with
    // logging keeps it in the natural order, so storedRecords() and the cancel calls can still
    // reach it.
    if (r.status == RecordStatus::Inserted) {
        // Never reached the database: it leaves the log altogether.
        if (r.logged) m_log.removeOne(rec);
        r.logged = false;
        r.values.clear();
        m_order.removeOne(rec);
    } else if (m_logChanges) {
        // For a loaded, unchanged record the overlay values are empty, so the original is empty
        // too, meaning the loaded row. A record already Modified keeps its earliest original.
        if (r.status == RecordStatus::Unmodified) r.original = r.values;
        if (!r.logged) {
            r.logged = true;
            m_log.append(rec);
        }
    } else {
        m_order.removeOne(rec);
    }
    m_view.removeAt(pos);
    emitRow(&ClientDataSet::rowRemoved, pos);
    m_cursor = -2;  // force the notification
    // For example, removing position 2 of 3 leaves 2 rows, moves the cursor to 1 and sets eof,
    // because 2 ≥ 2.
    moveTo(std::min(pos, int(m_view.size()) - 1), false, pos >= m_view.size());
    if (afterDelete) afterDelete(*this);
}

void ClientDataSet::appendRecord(const QVariantList& values)
{
    // Values beyond the field count are ignored, and missing ones stay null. If setValue or post
    // throws, the record stays in Insert.
    append();
    for (int i = 0; i < values.size() && i < m_fields.size(); ++i) setValue(i, values[i]);
    post();
}

// ---- change log

int ClientDataSet::changeCount() const { return int(m_log.size()); }

Delta ClientDataSet::delta() const
{
    Delta d;
    d.fields = m_fields;
    d.rows.reserve(m_log.size());
    // Entries come in log order, and every logged record has an overlay. A record modified and
    // then deleted is reported as a Delete carrying its earliest original.
    for (int rec : m_log) {
        const Overlay& r = *overlay(rec);
        DeltaRow row;
        if (r.deleted) {
            row.kind = UpdateKind::Delete;
            row.oldValues = originalOf(rec);
        } else if (r.status == RecordStatus::Inserted) {
            row.kind = UpdateKind::Insert;
            row.newValues = rowOf(rec);
        } else {
            row.kind = UpdateKind::Modify;
            row.oldValues = originalOf(rec);
            row.newValues = rowOf(rec);
            row.changed.reserve(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                row.changed.append(!sameValue(row.oldValues.value(i), row.newValues.value(i)));
        }
        d.rows.append(std::move(row));
    }
    return d;
}

void ClientDataSet::mergeChangeLog()
{
    // A pending edit is posted or cancelled first, so it is part of what gets merged.
    if (m_state == State::Edit || m_state == State::Insert) checkBrowseMode();
    bool dropped = false;
    // Each logged change is accepted: the record becomes Unmodified with no original, while its
    // overlay values stay as the current values.
    for (int rec : m_log) {
        Overlay& r = makeOverlay(rec);
        r.logged = false;
        r.inDoubt = false;
        r.original.clear();
        r.status = RecordStatus::Unmodified;
        if (r.deleted) {
            r.values.clear();
            dropped = true;
        }
    }
    // Only logged deletes are still in the natural order: they leave it now.
    if (dropped) m_order.removeIf([this](int rec) { return isDeleted(rec); });
    m_log.clear();
}

void ClientDataSet::mergeChangeLogRows(const QList<int>& deltaRows)
{
    // deltaRows are positions in the log, the same positions as delta().rows, not record numbers.
    // For example, with log [7, 3, 9] and deltaRows {1}, record 3 is merged and the log becomes
    // [7, 9]. Positions outside the log match nothing.
    if (deltaRows.isEmpty() || m_log.isEmpty()) return;
    const QSet<int> merged(deltaRows.begin(), deltaRows.end());
    QList<int> kept;
    kept.reserve(m_log.size());
    bool dropped = false;
    for (int pos = 0; pos < m_log.size(); ++pos) {
        const int rec = m_log[pos];
        if (!merged.contains(pos)) {
            kept.append(rec);
            continue;
        }
        Overlay& r = makeOverlay(rec);
        r.logged = false;
        r.inDoubt = false;
        r.original.clear();
        r.status = RecordStatus::Unmodified;
        if (r.deleted) {
            r.values.clear();
            dropped = true;
        }
    }
    // Deletes still in the log stay in the natural order; the merged ones leave it.
    if (dropped)
        m_order.removeIf([this](int rec) {
            const Overlay* o = overlay(rec);
            return o && o->deleted && !o->logged;
        });
    m_log = kept;
}

void ClientDataSet::cancelUpdates()
{
    checkActive();
    // Any pending edit is dropped, not posted, before every logged change is undone.
    cancel();
    cancelLogged([](const Overlay&) { return true; });
}

void ClientDataSet::cancelLogged(const std::function<bool(const Overlay&)>& which)
{
    if (m_log.isEmpty()) return;
    // The record under the cursor is remembered so the cursor can stay on it after the rebuild.
    const int keep = m_view.isEmpty() ? -1 : m_view[m_cursor];
    bool dropped = false;
    QList<int> kept;
    for (int rec : std::as_const(m_log)) {
        Overlay& r = makeOverlay(rec);
        if (!which(r)) {
            kept.append(rec);
            continue;
        }
        r.logged = false;
        r.inDoubt = false;
        // A logged insert is undone by deleting it. Other changes return to their original, where
        // an empty original means the overlay values are cleared and the loaded row shows through
        // again.
        if (r.status == RecordStatus::Inserted) {
            r.deleted = true;
            r.values.clear();
            dropped = true;
        } else {
            r.values = r.original;  // empty: back to the loaded row
            r.original.clear();
            r.status = RecordStatus::Unmodified;
            r.deleted = false;
        }
    }
    // The dropped inserts leave the natural order; logged deletes still in the log stay.
    if (dropped)
        m_order.removeIf([this](int rec) {
            const Overlay* o = overlay(rec);
            return o && o->deleted && !o->logged;
        });
    m_log = kept;
    beginReset();
    rebuildView(keep);
    endReset();
    // Both flags track only emptiness here, not the cursor's position.
    m_bof = m_view.isEmpty();
    m_eof = m_view.isEmpty();
    if (m_disableCount == 0) emit currentChanged(m_view.isEmpty() ? -1 : m_cursor);
}

void ClientDataSet::markInDoubt(const QList<int>& deltaRows)
{
    // Positions index the log, as in delta(); out-of-range positions are skipped.
    for (int pos : deltaRows)
        if (pos >= 0 && pos < m_log.size()) makeOverlay(m_log[pos]).inDoubt = true;
}

int ClientDataSet::inDoubtCount() const
{
    int n = 0;
    // Logged records always have overlays, so the dereference holds.
    for (int rec : m_log)
        if (overlay(rec)->inDoubt) ++n;
    return n;
}

void ClientDataSet::clearInDoubt()
{
    for (int rec : std::as_const(m_log)) makeOverlay(rec).inDoubt = false;
}

void ClientDataSet::cancelInDoubt()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert) checkBrowseMode();
    // Only in-doubt changes are undone; the rest stay logged.
    cancelLogged([](const Overlay& r) { return r.inDoubt; });
}

QList<ClientDataSet::StoredRecord> ClientDataSet::storedRecords() const
{
    QList<StoredRecord> out;
    out.reserve(m_order.size());
    QHash<int, int> logPosition;
    logPosition.reserve(m_log.size());
    // Maps a record to its log position so the order can be rebuilt on restore.
    for (int pos = 0; pos < m_log.size(); ++pos) logPosition.insert(m_log[pos], pos);
    for (int rec : m_order) {
        const Overlay* o = overlay(rec);
        const bool deleted = o && o->deleted;
        const bool logged = o && o->logged;
        // Deletes no longer logged (cancelled or merged inserts, merged deletes) are left out.
        // Logged deletes are kept with their original values.
        if (deleted && !logged) continue;
        const RecordStatus status = o ? o->status : RecordStatus::Unmodified;
        StoredRecord s;
        s.values = deleted ? originalOf(rec) : rowOf(rec);
        // An original is kept only where it differs in meaning from the values: for modified and
        // deleted records.
        s.original = status == RecordStatus::Modified || deleted ? originalOf(rec) : Row();
        // A record with an overlay but no log entry, such as one posted while logging was off, is
        // saved as Unmodified.
        s.status = logged ? status : RecordStatus::Unmodified;
        s.deleted = deleted;
        s.logPosition = logged ? logPosition.value(rec, -1) : -1;
        out.append(s);
    }
    return out;
}

void ClientDataSet::restoreRecords(const FieldList& fields, const QList<StoredRecord>& records,
                                   const QMap<QString, QVariant>& params)
{
    beginReset();
    resetTo(fields);
    m_params = params;
    // Every record's values become a loaded row; the change log lies over them, in the
    // order the records give (their own order where they give none).
    PacketRows rows;
    QList<QPair<int, Overlay>> logged;
    QList<QPair<int, int>> logOrder;  // (log position, record)
    for (const StoredRecord& s : records) {
        // An insert that was deleted again never reached the database, so it is not restored.
        if (s.deleted && s.status == RecordStatus::Inserted) continue;  // nothing to remember
        const int index = int(rows.size());
        rows.append(s.values);
        m_order.append(index);
        if (s.deleted || s.status != RecordStatus::Unmodified) {
            Overlay o;
            o.status = s.status;
            o.deleted = s.deleted;
            o.logged = true;
            if (s.deleted || s.status == RecordStatus::Modified) o.original = s.original;  // empty: the values
            logged.append({index, std::move(o)});
            // Records with no log position sort after all positioned ones, in record order. For
            // example, with 3 records, record index 1 without a position gets key 4.
            logOrder.append({s.logPosition >= 0 ? s.logPosition : int(records.size()) + index, index});
        }
    }
    std::stable_sort(logOrder.begin(), logOrder.end(),
                     [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.first < b.first; });
    for (const auto& entry : logOrder) m_log.append(entry.second);
    // Trims spare capacity before the rows are stored.
    rows.squeeze();
    m_rows = rows;
    m_recordCount = int(m_rows.size());
    // Overlays are attached only after m_recordCount is set, because makeOverlay sizes m_slot from
    // it.
    for (auto& [index, o] : logged) makeOverlay(index) = std::move(o);
    m_state = State::Browse;
    noteEditState(this, m_state == State::Edit || m_state == State::Insert);
    rebuildView();
    m_cursor = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    endReset();
    if (m_disableCount == 0) {
        emit stateChanged(m_state);
        emit currentChanged(m_cursor);
    }
    if (afterOpen) afterOpen(*this);
}

// ---- search and order

static QList<int> resolveFields(const ClientDataSet& ds, const QString& names)
{
    // A semicolon list, with each name trimmed and empty parts skipped, so "Code; Name;" gives two
    // columns. An unknown name throws.
    QList<int> cols;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int c = ds.fieldIndex(n.trimmed());
        if (c < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(n.trimmed()));
        cols.append(c);
    }
    return cols;
}

bool ClientDataSet::matches(int record, const QList<int>& cols, const QVariantList& wanted, LocateOptions o) const
{
    for (int k = 0; k < cols.size(); ++k) {
        // Fewer values than fields gives null for the rest, which matches only null cells.
        const QVariant want = wanted.value(k);
        // A partial key is a prefix match only for non-null wanted values against text cells;
        // other types still need equal values.
        if (o.partialKey && !want.isNull()) {
            const QVariant have = cell(record, cols[k]);
            if (have.isNull()) return false;
            if (have.metaType().id() == QMetaType::QString) {
                if (!have.toString().startsWith(want.toString(),
                                                o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
                continue;
            }
        }
        // NULL matches NULL only; everything else by value.
        if (compareCell(record, cols[k], want, o.caseInsensitive) != 0) return false;
    }
    return true;
}

bool ClientDataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    // Pending edits are posted or cancelled first. The search covers the view (filtered and
    // sorted) from its top, not from the cursor, and leaves the cursor alone when nothing matches.
    checkBrowseMode();
    const QList<int> cols = resolveFields(*this, fields);
    for (int pos = 0; pos < m_view.size(); ++pos) {
        if (matches(m_view[pos], cols, values, options)) {
            moveTo(pos);
            return true;
        }
    }
    return false;
}

QVariant ClientDataSet::lookup(const QString& fields, const QVariantList& values, const QString& resultField) const
{
    // Reads without moving the cursor, using default locate options. No match gives an invalid
    // QVariant.
    const QList<int> cols = resolveFields(*this, fields);
    const int result = fieldIndex(resultField);
    if (result < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(resultField));
    for (int rec : m_view)
        if (matches(rec, cols, values, {})) return cell(rec, result);
    return {};
}

void ClientDataSet::setIndexFieldNames(const QString& fields)
{
    // Names are resolved before anything changes, so an unknown name throws with the old index
    // intact. An empty text clears the index and returns the view to natural order.
    const QList<int> cols = fields.trimmed().isEmpty() ? QList<int>() : resolveFields(*this, fields);
    m_indexFields.clear();
    for (const QString& n : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) m_indexFields.append(n.trimmed());
    m_indexCols = cols;
    // A closed dataset only stores the names; resetTo re-resolves them on the next load.
    if (m_state == State::Inactive) return;
    checkBrowseMode();
    const int keep = m_view.isEmpty() ? -1 : m_view[m_cursor];
    beginReset();
    rebuildView(keep);
    endReset();
    if (m_disableCount == 0) emit currentChanged(m_view.isEmpty() ? -1 : m_cursor);
}

int ClientDataSet::compareIndexTo(int record, const QVariantList& values) const
{
    // Only as many fields are compared as values given, so fewer values act as a key prefix. For
    // example, an index on (Code, Date) with one value compares Code alone.
    for (int k = 0; k < values.size() && k < m_indexCols.size(); ++k) {
        const int c = compareCell(record, m_indexCols[k], values[k]);
        if (c != 0) return c;
    }
    return 0;
}

bool ClientDataSet::findKey(const QVariantList& values)
{
    checkBrowseMode();
    if (m_indexCols.isEmpty()) throw DataError(QStringLiteral("No index fields set for FindKey"));
    // A binary search that relies on the view being sorted by the index fields. lower_bound finds
    // the first record not below the key, and it counts as found only if it compares equal.
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), 0,
                                     [&](int rec, int) { return compareIndexTo(rec, values) < 0; });
    if (it == m_view.end() || compareIndexTo(*it, values) != 0) return false;
    moveTo(int(it - m_view.begin()));
    return true;
}

void ClientDataSet::findNearest(const QVariantList& values)
{
    checkBrowseMode();
    if (m_indexCols.isEmpty()) throw DataError(QStringLiteral("No index fields set for FindNearest"));
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), 0,
                                     [&](int rec, int) { return compareIndexTo(rec, values) < 0; });
    // The cursor lands on the first record at or above the key. Past the end, moveTo clamps to the
    // last record and eof is set.
    moveTo(int(it - m_view.begin()), false, it == m_view.end());
}

// ---- filters

void ClientDataSet::setFilter(RowFilter filter)
{
    // The filter is stored even while closed, and applies on the next load.
    m_filter = std::move(filter);
    if (m_state == State::Inactive) return;
    checkBrowseMode();
    beginReset();
    rebuildView();
    // A new filter always puts the cursor back on the first shown record.
    m_cursor = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    endReset();
    if (m_disableCount == 0) emit currentChanged(m_cursor);
    if (afterScroll) afterScroll(*this);
}

void ClientDataSet::setMaster(ClientDataSet* master, const QString& masterFields, const QString& detailFields)
{
    // Connections to any previous master are dropped before the new link is resolved.
    for (const auto& c : m_masterConns) disconnect(c);
    m_masterConns.clear();
    m_master = master;
    m_masterCols.clear();
    m_detailCols.clear();
    if (master) {
        m_masterCols = resolveFields(*master, masterFields);
        m_detailCols = resolveFields(*this, detailFields);
        m_detailFieldNames.clear();
        for (const QString& n : detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_detailFieldNames.append(n.trimmed());
        if (m_masterCols.size() != m_detailCols.size() || m_masterCols.isEmpty())
            throw DataError(QStringLiteral("Master and detail fields do not match"));
        m_masterConns.append(connect(master, &ClientDataSet::currentChanged, this, &ClientDataSet::onMasterMoved));
        m_masterConns.append(connect(master, &ClientDataSet::reset, this, &ClientDataSet::onMasterMoved));
        // Only a change to the master's current row refreshes the detail, and only once the master
        // is back in Browse. Typing in the master's buffer does not refilter; the rowChanged that
        // post emits after returning to Browse does.
        m_masterConns.append(connect(master, &ClientDataSet::rowChanged, this, [this](int row) {
            if (m_master && row == m_master->recNo() - 1 && m_master->state() == State::Browse) onMasterMoved();
        }));
        m_masterConns.append(connect(master, &ClientDataSet::rowRemoved, this, &ClientDataSet::onMasterMoved));
    }
    // Runs even with a null master, so removing the link shows all records again.
    onMasterMoved();
}

void ClientDataSet::onMasterMoved()
{
    // A closed detail ignores its master until it is loaded.
    if (m_state == State::Inactive) return;
    // A pending detail edit is posted or cancelled before its records change under it.
    if (m_state == State::Edit || m_state == State::Insert) checkBrowseMode();
    beginReset();
    rebuildView();
    // Each master move puts the detail cursor on its first shown record.
    m_cursor = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    endReset();
    if (m_disableCount == 0) emit currentChanged(m_cursor);
    if (afterScroll) afterScroll(*this);
}
