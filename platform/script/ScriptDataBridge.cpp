/*
 * Exposes the data layer's datasets, queries, data sources and dBase tables to scripts as objects
 * whose members are found by lowercase name. guard turns the data layer's DataError and DbfError
 * into script errors of class EDatabaseError. A dataset hands out one field object per column,
 * reuses it until its field list changes, and keeps per-call-site hints so a constant FieldByName
 * argument is looked up only once. A query rescans its SQL on each change to keep its parameters
 * in statement order, and binds their values by name each time it opens or executes. A dBase table
 * is opened through the script's file gate and builds a new field object on every access.
 */
#include "platform/script/ScriptDataBridge.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"

#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptFileRoutines.h"

#include <fcntl.h>

namespace script {

namespace {

// Runs data-layer code, turning its exceptions into script errors.
template <class F>
auto guard(F&& f) -> decltype(f())
{
    // The return type is whatever f returns, so one wrapper serves lambdas that return values and
    // lambdas that return nothing. Only DataError and DbfError are translated; any other
    // exception, including a script Error raised inside f, passes through unchanged.
    try {
        return f();
    } catch (const DataError& e) {
        // The data layer's message is kept and the class name is fixed, so a script sees both
        // kinds of failure as one class.
        Error err;
        err.message = e.message();
        err.className = QStringLiteral("EDatabaseError");
        throw err;
    } catch (const DbfError& e) {
        Error err;
        err.message = e.message();
        err.className = QStringLiteral("EDatabaseError");
        throw err;
    }
}

// A default-constructed Value, used as the result of members that return nothing.
Value none() { return Value(); }

// Builds the key values for Locate, Lookup and FindKey. An array gives one variant per item and
// any other value gives a one-item list, so 5 and [5] produce the same list.
QVariantList variantList(const Value& v)
{
    QVariantList out;
    if (v.type == VType::Array)
        for (auto& x : static_cast<ArrayData*>(v.h.get())->items) out << x.toVariant();
    else
        out << v.toVariant();
    return out;
}

// A column of a dataset's current record.
class DataSetFieldObject : public FieldObject {
public:
    // The column's name is read once here from ds->fields()[index], so ds must be valid and index
    // in range at construction; followFields later compares this name with the current list to
    // decide whether the object still fits its column.
    DataSetFieldObject(ClientDataSet* ds, int index) : FieldObject(ds->fields()[index].name), m_ds(ds), m_index(index) {}
    // Reading a column runs nothing of the script's; only Clear writes.
    bool readsOnly(int member) const override;

protected:
    QVariant read() override
    {
        // m_ds is a QPointer, which becomes null once the ClientDataSet is destroyed, so a field
        // object a script kept after its dataset is gone raises instead of touching freed memory.
        if (!m_ds) raise(QStringLiteral("The dataset is gone"));
        return guard([&] { return m_ds->value(m_index); });
    }
    void write(const QVariant& v) override
    {
        if (!m_ds) raise(QStringLiteral("The dataset is gone"));
        // Writes, Clear included, are refused unless the dataset is in Edit or Insert state; the
        // check runs before the data layer is called.
        if (m_ds->state() != ClientDataSet::State::Edit && m_ds->state() != ClientDataSet::State::Insert)
            raise(QStringLiteral("Dataset not in edit or insert mode"));
        guard([&] { m_ds->setValue(m_index, v); });
    }

private:
    QPointer<ClientDataSet> m_ds;
    int m_index;
};

// Each call makes a new object; DataSetObject::knownField caches the result per column.
std::shared_ptr<FieldObject> dataSetField(ClientDataSet* ds, int index)
{
    return std::make_shared<DataSetFieldObject>(ds, index);
}

}  // namespace

Value variantToValue(const QVariant& v)
{
    // A non-null byte array is read as Latin-1, one character per byte, so byte column data
    // reaches the script as text; a null byte array goes through Value::fromVariant like every
    // other type.
    if (v.typeId() == QMetaType::QByteArray && !v.isNull()) return Value(QString::fromLatin1(v.toByteArray()));
    return Value::fromVariant(v);
}

// ---------------------------------------------------------------- fields

namespace {
// Member ordinals for FieldObject; members() maps each accepted lowercase name, aliases such as
// text and displaytext included, to one of these.
enum FieldMember { FieldName, FieldValue, FieldAsString, FieldAsInteger, FieldAsFloat, FieldAsBoolean, FieldAsDate,
                   FieldIsNull, FieldClear };
// The ordinal is the one getMember switches on, so a new member that writes must be listed here as
// well.
bool DataSetFieldObject::readsOnly(int member) const { return member != FieldClear; }
}  // namespace

const MemberNames* FieldObject::members() const
{
    // A function-local static, built once on first use and shared by every field object. Several
    // names share one ordinal, so aslargeint behaves exactly like asinteger and ascurrency like
    // asfloat.
    static const MemberNames names{
        {"fieldname", FieldName},      {"displayname", FieldName},   {"value", FieldValue},
        {"asvariant", FieldValue},     {"asstring", FieldAsString},  {"text", FieldAsString},
        {"displaytext", FieldAsString}, {"asinteger", FieldAsInteger}, {"aslargeint", FieldAsInteger},
        {"asfloat", FieldAsFloat},     {"ascurrency", FieldAsFloat}, {"asboolean", FieldAsBoolean},
        {"asdatetime", FieldAsDate},   {"asdate", FieldAsDate},      {"isnull", FieldIsNull},
        {"clear", FieldClear}};
    return &names;
}

bool FieldObject::get(const QString& name, Args& args, Value& out)
{
    // An unknown name gives -1 and a false result, which tells the caller the member does not
    // exist.
    const int member = members()->find(name);
    return member >= 0 && getMember(member, args, out);
}

// Name, Value and Clear are handled first because they need no conversion. Every other member
// reads the column once into v, then either returns its stored type directly or converts it.
bool FieldObject::getMember(int member, Args&, Value& out)
{
    switch (member) {
    case FieldName:
        out = Value(m_name);
        return true;
    case FieldValue:
        out = variantToValue(read());
        return true;
    case FieldClear:
        write(QVariant());
        out = none();
        return true;
    default:
        break;
    }
    // A null variant is switched as UnknownType, so it never takes the direct path and gets the
    // typed defaults further down.
    const QVariant v = read();
    // The column's own type asked for: taken as it is, without a script value in between.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::QString:
        if (member == FieldAsString) {
            out.set(*static_cast<const QString*>(v.constData()));
            return true;
        }
        break;
    case QMetaType::Double:
        if (member == FieldAsFloat) {
            out.set(*static_cast<const double*>(v.constData()));
            return true;
        }
        break;
    case QMetaType::LongLong:
        if (member == FieldAsInteger) {
            // Both 64-bit and plain int columns widen to long long, the script's integer type.
            out.set((long long)*static_cast<const qlonglong*>(v.constData()));
            return true;
        }
        break;
    case QMetaType::Int:
        if (member == FieldAsInteger) {
            out.set((long long)*static_cast<const int*>(v.constData()));
            return true;
        }
        break;
    default:
        break;
    }
    // The conversion path. A null column gives the type's empty value: empty text, 0, 0.0, false
    // or date 0. Otherwise the variant goes through variantToValue and then the script value's own
    // conversion. For example, a QString column asked for AsInteger skips the direct path, because
    // QString matches only AsString, and ends up here.
    switch (member) {
    case FieldAsString:
        out = v.isNull() ? Value(QString()) : Value(variantToValue(v).toString());
        return true;
    case FieldAsInteger:
        out = v.isNull() ? Value(0LL) : Value(variantToValue(v).toInt());
        return true;
    case FieldAsFloat:
        out = v.isNull() ? Value(0.0) : Value(variantToValue(v).toFloat());
        return true;
    case FieldAsBoolean:
        out = v.isNull() ? Value(false) : Value(variantToValue(v).toBool());
        return true;
    case FieldAsDate:
        out = v.isNull() ? Value::date(0) : Value::date(variantToValue(v).toDate());
        return true;
    case FieldIsNull:
        out = Value(v.isNull());
        return true;
    // Name, Value and Clear have already returned above, so only ordinals outside the table reach
    // this.
    default:
        return false;
    }
}

// Names are matched directly here rather than through members(), so only the names listed are
// writable. Value, AsString and Text store the script value's variant unconverted, while the typed
// names convert first. Name, IsNull and Clear cannot be set and give false.
bool FieldObject::set(const QString& name, Args&, const Value& v)
{
    if (name == QLatin1String("value") || name == QLatin1String("asvariant") || name == QLatin1String("asstring") ||
        name == QLatin1String("text")) {
        write(v.toVariant());
        return true;
    }
    if (name == QLatin1String("asinteger") || name == QLatin1String("aslargeint")) {
        write(QVariant(v.toInt()));
        return true;
    }
    if (name == QLatin1String("asfloat") || name == QLatin1String("ascurrency")) {
        write(QVariant(v.toFloat()));
        return true;
    }
    if (name == QLatin1String("asboolean")) {
        write(QVariant(v.toBool()));
        return true;
    }
    if (name == QLatin1String("asdatetime") || name == QLatin1String("asdate")) {
        // The script's date is turned into a date-time variant by doubleToDateTime before it is
        // stored.
        write(QVariant(doubleToDateTime(v.toDate())));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- packets and deltas

bool DataPacketObject::get(const QString& name, Args&, Value& out)
{
    if (name == QLatin1String("recordcount")) {
        // The packet's row count, cast to the script's integer type; it is the only member a
        // packet exposes.
        out = Value((long long)packet.rowCount());
        return true;
    }
    return false;
}

bool DeltaObject::get(const QString& name, Args&, Value& out)
{
    // recordcount and count both give the number of entries in the delta.
    if (name == QLatin1String("recordcount") || name == QLatin1String("count")) {
        out = Value((long long)delta.count());
        return true;
    }
    return false;
}

const DataPacket& packetOf(const Value& v, const QString& what)
{
    auto o = v.toObject();
    // Only a DataPacketObject is accepted. Any other object, or a value that holds none, raises
    // with the caller's description put into the message.
    if (auto p = std::dynamic_pointer_cast<DataPacketObject>(o)) return p->packet;
    raise(QStringLiteral("A %1 is required").arg(what));
}

const Delta& deltaOf(const Value& v, const QString& what)
{
    auto o = v.toObject();
    if (auto d = std::dynamic_pointer_cast<DeltaObject>(o)) return d->delta;
    raise(QStringLiteral("A %1 is required").arg(what));
}

// ---------------------------------------------------------------- datasets

DataSetObject::DataSetObject(ClientDataSet* ds) : m_ds(ds) {}
// The owning form keeps the shared_ptr in m_owned, so m_ds, the plain pointer every member uses,
// stays valid as long as this object does; the other form leaves the dataset's lifetime to its
// caller.
DataSetObject::DataSetObject(std::shared_ptr<ClientDataSet> owned) : m_ds(owned.get()), m_owned(std::move(owned)) {}

bool DataSetObject::inheritsFrom(const QString& c) const
{
    // c is compared with lowercase literals and the lowercased class name, so callers pass it
    // already in lowercase. A subclass that sets m_className still answers to the base names.
    return c == m_className.toLower() || c == QLatin1String("tdataset") || c == QLatin1String("tclientdataset") ||
           c == QLatin1String("tobject") || c == QLatin1String("tcomponent");
}

void DataSetObject::open()
{
    // A host-supplied onOpen replaces the default entirely. Without one, opening only checks that
    // the dataset is already loaded: an inactive dataset raises and an active one is left
    // untouched, so Open and Refresh do not reload it.
    if (onOpen) {
        onOpen(*m_ds);
        return;
    }
    if (!m_ds->active()) raise(QStringLiteral("Missing data provider or data packet"));
}

namespace {
// Ordinals for DataSetObject members. refresh shares DsOpen, and constantColumn accepts only
// DsFieldByName and DsFindField.
enum DataSetMember {
    DsFieldValues, DsFieldByName, DsFindField, DsFields, DsFieldCount, DsActive, DsOpen, DsClose, DsFirst, DsLast,
    DsNext, DsPrior, DsMoveBy, DsEof, DsBof, DsRecordCount, DsRecNo, DsIsEmpty, DsEdit, DsAppend, DsInsert, DsPost,
    DsCancel, DsDelete, DsModified, DsState, DsChangeCount, DsMergeChangeLog, DsCancelUpdates, DsDelta, DsData,
    DsLogChanges, DsIndexFieldNames, DsDisableControls, DsEnableControls, DsApplyUpdates, DsLocate, DsLookup,
    DsFindKey, DsEmptyDataSet
};
}  // namespace

const MemberNames* DataSetObject::members() const
{
    static const MemberNames names{{"fieldvalues", DsFieldValues},
                                   {"fieldbyname", DsFieldByName},
                                   {"findfield", DsFindField},
                                   {"fields", DsFields},
                                   {"fieldcount", DsFieldCount},
                                   {"active", DsActive},
                                   {"open", DsOpen},
                                   {"close", DsClose},
                                   {"refresh", DsOpen},
                                   {"first", DsFirst},
                                   {"last", DsLast},
                                   {"next", DsNext},
                                   {"prior", DsPrior},
                                   {"moveby", DsMoveBy},
                                   {"eof", DsEof},
                                   {"bof", DsBof},
                                   {"recordcount", DsRecordCount},
                                   {"recno", DsRecNo},
                                   {"isempty", DsIsEmpty},
                                   {"edit", DsEdit},
                                   {"append", DsAppend},
                                   {"insert", DsInsert},
                                   {"post", DsPost},
                                   {"cancel", DsCancel},
                                   {"delete", DsDelete},
                                   {"modified", DsModified},
                                   {"state", DsState},
                                   {"changecount", DsChangeCount},
                                   {"mergechangelog", DsMergeChangeLog},
                                   {"cancelupdates", DsCancelUpdates},
                                   {"delta", DsDelta},
                                   {"data", DsData},
                                   {"logchanges", DsLogChanges},
                                   {"indexfieldnames", DsIndexFieldNames},
                                   {"disablecontrols", DsDisableControls},
                                   {"enablecontrols", DsEnableControls},
                                   {"applyupdates", DsApplyUpdates},
                                   {"locate", DsLocate},
                                   {"lookup", DsLookup},
                                   {"findkey", DsFindKey},
                                   {"emptydataset", DsEmptyDataSet}};
    return &names;
}

bool DataSetObject::get(const QString& name, Args& args, Value& out)
{
    // The default indexed property (fcds['name']) is FieldValues.
    const int member = name.isEmpty() ? int(DsFieldValues) : DataSetObject::members()->find(name);
    // The qualified calls skip any subclass override, so this looks only in the dataset table;
    // QueryObject handles its own names before it falls back here.
    return member >= 0 && DataSetObject::getMember(member, args, out);
}

void DataSetObject::followFields()
{
    const FieldList& now = m_ds->fields();
    // Comparing the data pointer and size of the list just read with the copy kept in
    // m_knownFields means the usual case, an unchanged list, costs two comparisons.
    if (now.constData() == m_knownFields.constData() && now.size() == m_knownFields.size()) return;
    // A field object stays while its column keeps its name.
    for (size_t k = 0; k < m_fieldObjects.size(); ++k)
        if (m_fieldObjects[k] && (qsizetype(k) >= now.size() || m_fieldObjects[k]->fieldName() != now[qsizetype(k)].name))
            m_fieldObjects[k].reset();
    // Example: fields [id, name] becoming [id, qty, name] keep the object at 0 and drop the one at
    // 1, since name no longer matches qty; index 2 is made on demand later. Keeping the copy holds
    // the list's storage, so its address cannot pass to a different list.
    m_knownFields = now;
}

std::shared_ptr<ScriptObject> DataSetObject::fieldObject(int k)
{
    followFields();
    // followFields runs first, so an object whose column was renamed or removed is dropped before
    // a new one is handed out.
    return knownField(k);
}

const std::shared_ptr<FieldObject>& DataSetObject::knownField(int k)
{
    // One object per column, handed out again while the column keeps its name: a walk that
    // reads its fields by name on every row makes no objects.
    if (size_t(k) >= m_fieldObjects.size()) m_fieldObjects.resize(size_t(k) + 1);
    // A reference into the vector: the object is created lazily and stored in place, and the
    // returned reference stays valid until m_fieldObjects is next resized.
    std::shared_ptr<FieldObject>& field = m_fieldObjects[size_t(k)];
    if (!field) field = dataSetField(m_ds, k);
    return field;
}

int DataSetObject::constantColumn(int member, const Value* args, size_t count, ConstantsHint& hint)
{
    // Only FieldByName and FindField with exactly one text argument qualify; any other call
    // returns -1 and takes the general path through getMember.
    if ((member != DsFieldByName && member != DsFindField) || count != 1 || args[0].type != VType::Str) return -1;
    followFields();
    // The call site's name has the same column in the same list of fields (held by the hint,
    // so a new list never takes the old one's address).
    if (hint.held && hint.key == m_knownFields.constData()) return hint.index;
    // A missing field gives -1, which is cached like any index. Later calls from the same site
    // then go straight to the general path, where FieldByName raises and FindField returns nil,
    // without this name being looked up again.
    const int k = m_ds->fieldIndex(args[0].s);
    hint.held = std::make_shared<const FieldList>(m_knownFields);
    hint.key = m_knownFields.constData();
    hint.index = k;
    return k;
}

bool DataSetObject::getMemberWithConstants(int member, const Value* args, size_t count, ConstantsHint& hint, Value& out)
{
    // FieldByName('name') of a field the dataset has; anything else (a missing field's error
    // included) the general way.
    const int k = constantColumn(member, args, count, hint);
    if (k < 0) return false;
    // constantColumn has already run followFields, so the cached object is handed out without
    // another check.
    out.set(knownField(k));
    return true;
}

ScriptObject* DataSetObject::lendMember(int member, const Value* args, size_t count, ConstantsHint& hint)
{
    // The field object stays in m_fieldObjects until the dataset has other fields, which a
    // member that only reads never brings about.
    const int k = constantColumn(member, args, count, hint);
    // Null means constantColumn rejected the call and the caller must go through getMember.
    return k < 0 ? nullptr : knownField(k).get();
}

bool DataSetObject::getMember(int member, Args& args, Value& out)
{
    ClientDataSet& ds = *m_ds;
    return guard([&]() -> bool {
        // out is cleared first, so actions such as Next or Post leave the script an empty value.
        out.clear();
        // Field access returns true inside its own case, while the other members break out to the
        // shared return true. The default case returns false to report an unknown ordinal.
        switch (member) {
        case DsFieldValues:
            requireArgs(args, 1, QStringLiteral("FieldValues"));
            // FieldValues returns the value itself rather than a field object; a missing name is
            // left to the data layer's fieldByName.
            out = variantToValue(ds.fieldByName(args[0].toString()).value());
            return true;
        case DsFieldByName:
        case DsFindField: {
            requireArgs(args, 1, QStringLiteral("FieldByName"));
            // The name read in place when it is text (no copy of it per row of a walk).
            const int k = args[0].type == VType::Str ? ds.fieldIndex(args[0].s) : ds.fieldIndex(args[0].toString());
            // FindField reports a missing name with nil, while FieldByName raises with the name in
            // its message.
            if (k < 0) {
                if (member == DsFindField) {
                    out = Value::nil();
                    return true;
                }
                raise(QStringLiteral("Field '%1' not found").arg(args[0].toString()));
            }
            out = Value(fieldObject(k));
            return true;
        }
        case DsFields: {
            requireArgs(args, 1, QStringLiteral("Fields"));
            const long long k = args[0].toInt();
            // Fields is indexed by position and checked against fieldCount: with 3 fields, an
            // index of 3 raises 'List index out of bounds (3)'.
            if (k < 0 || k >= ds.fieldCount()) raise(QStringLiteral("List index out of bounds (%1)").arg(k));
            out = Value(fieldObject(int(k)));
            return true;
        }
        case DsFieldCount:
            out = Value((long long)ds.fieldCount());
            break;
        case DsActive:
            out = Value(ds.active());
            break;
        case DsOpen:
            open();
            break;
        case DsClose:
            ds.close();
            break;
        case DsFirst:
            ds.first();
            break;
        case DsLast:
            ds.last();
            break;
        case DsNext:
            ds.next();
            break;
        case DsPrior:
            ds.prior();
            break;
        case DsMoveBy:
            requireArgs(args, 1, QStringLiteral("MoveBy"));
            ds.moveBy(int(args[0].toInt()));
            break;
        case DsEof:
            out.setBool(ds.eof());
            break;
        case DsBof:
            out.setBool(ds.bof());
            break;
        case DsRecordCount:
            out.set((long long)ds.recordCount());
            break;
        case DsRecNo:
            out = Value((long long)ds.recNo());
            break;
        case DsIsEmpty:
            out = Value(ds.isEmpty());
            break;
        case DsEdit:
            ds.edit();
            break;
        case DsAppend:
            ds.append();
            break;
        case DsInsert:
            ds.insert();
            break;
        case DsPost:
            ds.post();
            break;
        case DsCancel:
            ds.cancel();
            break;
        case DsDelete:
            ds.remove();
            break;
        case DsModified:
            out = Value(ds.modified());
            break;
        case DsState:
            // State is the enum's underlying integer, so scripts compare it against numbers.
            out = Value((long long)ds.state());
            break;
        case DsChangeCount:
            out = Value((long long)ds.changeCount());
            break;
        case DsMergeChangeLog:
            ds.mergeChangeLog();
            break;
        case DsCancelUpdates:
            ds.cancelUpdates();
            break;
        case DsDelta:
            // Delta and Data each wrap a new object on every call, holding what ds.delta() or
            // ds.data() returns.
            out = Value(std::static_pointer_cast<ScriptObject>(std::make_shared<DeltaObject>(ds.delta())));
            break;
        case DsData:
            out = Value(std::static_pointer_cast<ScriptObject>(std::make_shared<DataPacketObject>(ds.data())));
            break;
        case DsLogChanges:
            out = Value(ds.logChanges());
            break;
        case DsIndexFieldNames:
            out = Value(ds.indexFieldNames());
            break;
        case DsDisableControls:
            ds.disableControls();
            break;
        case DsEnableControls:
            ds.enableControls();
            break;
        case DsApplyUpdates: {
            // With no argument, maxErrors is -1. Whatever count onApplyUpdates hands back is
            // returned to the script. Without a host callback there is nowhere to send the
            // updates, so the call raises.
            const int maxErrors = args.empty() ? -1 : int(args[0].toInt());
            if (!onApplyUpdates) raise(QStringLiteral("No provider to apply the updates"));
            out = Value((long long)onApplyUpdates(ds, maxErrors));
            break;
        }
        case DsLocate: {
            requireArgs(args, 2, QStringLiteral("Locate"));
            LocateOptions o;
            if (args.size() > 2) {
                // [loCaseInsensitive, loPartialKey] arrive as ordinals 0 and 1.
                const Value& opt = args[2];
                // has accepts either a set value, testing bit k, or an array of ordinals, matching
                // any item whose integer is k. Any other third argument leaves both options off.
                // For example, the array [1] sets partialKey only.
                auto has = [&](long long k) {
                    if (opt.type == VType::Set) return static_cast<SetData*>(opt.h.get())->bits.test(size_t(k));
                    if (opt.type == VType::Array)
                        for (auto& x : static_cast<ArrayData*>(opt.h.get())->items)
                            if (x.toInt() == k) return true;
                    return false;
                };
                o.caseInsensitive = has(0);
                o.partialKey = has(1);
            }
            // Locate gets the field names as one string and the key values as a list built by
            // variantList.
            out = Value(ds.locate(args[0].toString(), variantList(args[1]), o));
            break;
        }
        case DsLookup:
            requireArgs(args, 3, QStringLiteral("Lookup"));
            // Lookup returns the result field's value, converted like any column value.
            out = variantToValue(ds.lookup(args[0].toString(), variantList(args[1]), args[2].toString()));
            break;
        case DsFindKey:
            requireArgs(args, 1, QStringLiteral("FindKey"));
            out = Value(ds.findKey(variantList(args[0])));
            break;
        case DsEmptyDataSet:
            // Starts at the first record and removes the current one until the dataset reports
            // empty; like the other actions it returns an empty value.
            ds.first();
            while (!ds.isEmpty()) ds.remove();
            break;
        default:
            return false;
        }
        return true;
    });
}

bool DataSetObject::set(const QString& name, Args& args, const Value& v)
{
    ClientDataSet& ds = *m_ds;
    return guard([&]() -> bool {
        // An empty name is the default indexed property, so assigning to fcds['name'] lands here.
        // The assignment needs Edit or Insert state, the same rule as writing through a field
        // object.
        if (name.isEmpty() || name == QLatin1String("fieldvalues")) {
            requireArgs(args, 1, QStringLiteral("FieldValues"));
            if (ds.state() != ClientDataSet::State::Edit && ds.state() != ClientDataSet::State::Insert)
                raise(QStringLiteral("Dataset not in edit or insert mode"));
            ds.setValue(args[0].toString(), v.toVariant());
        } else if (name == QLatin1String("active")) {
            // Setting Active to true goes through open(), which honours onOpen; setting it to
            // false closes the dataset.
            if (v.toBool())
                open();
            else
                ds.close();
        } else if (name == QLatin1String("data")) {
            // packetOf raises unless the value is a data packet object.
            ds.setData(packetOf(v));
        } else if (name == QLatin1String("logchanges")) {
            ds.setLogChanges(v.toBool());
        } else if (name == QLatin1String("indexfieldnames")) {
            ds.setIndexFieldNames(v.toString());
        } else if (name == QLatin1String("recno")) {
            ds.setRecNo(int(v.toInt()));
        } else
            return false;
        return true;
    });
}

// ---------------------------------------------------------------- queries

// Params / ParamByName: values by name, in the order the SQL names them.
class QueryObject::Params : public ScriptObject {
public:
    QString className() const override { return QStringLiteral("TParams"); }
    // Pairs of name and value in statement order; names are compared case-insensitively everywhere
    // in this class.
    QList<QPair<QString, QVariant>> values;
    void sync(const QStringList& names)
    {
        // Rebuilds the list in the order of names. A name keeps the value of a case-insensitive
        // match among the old pairs, a repeated name is listed once at its first place, and names
        // gone from the SQL are dropped. Example: old [(id,5),(x,1)] with names [ID, name, id]
        // becomes [(ID,5),(name,null)].
        QList<QPair<QString, QVariant>> next;
        for (const QString& n : names) {
            QVariant v;
            // The loop has no break, so when the old list holds duplicates the last match supplies
            // the value.
            for (auto& [k, old] : values)
                if (k.compare(n, Qt::CaseInsensitive) == 0) v = old;
            bool seen = false;
            for (auto& [k, x] : next)
                if (k.compare(n, Qt::CaseInsensitive) == 0) seen = true;
            if (!seen) next.append({n, v});
        }
        values = next;
    }
    int indexOf(const QString& n) const
    {
        for (int i = 0; i < values.size(); ++i)
            if (values[i].first.compare(n, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    std::shared_ptr<FieldObject> param(int i)
    {
        // The field object reaches its pair by position through lambdas that hold a shared pointer
        // to this list, so it keeps the list alive. Reads past the end give a null variant and
        // writes past the end are ignored. After a sync reorders names, an older object uses
        // whatever pair now sits at its index.
        auto self = std::static_pointer_cast<Params>(shared_from_this());
        return std::make_shared<FieldObject>(
            values[i].first, [self, i] { return self->values.value(i).second; },
            [self, i](const QVariant& v) {
                if (i < self->values.size()) self->values[i].second = v;
            });
    }
    bool get(const QString& name, Args& args, Value& out) override
    {
        // ParamByName raises for an unknown name, while FindParam returns nil instead.
        if (name == QLatin1String("parambyname") || name == QLatin1String("findparam")) {
            requireArgs(args, 1, QStringLiteral("ParamByName"));
            const int k = indexOf(args[0].toString());
            if (k < 0) {
                if (name == QLatin1String("findparam")) {
                    out = Value::nil();
                    return true;
                }
                raise(QStringLiteral("Parameter '%1' not found").arg(args[0].toString()));
            }
            out = Value(std::static_pointer_cast<ScriptObject>(param(k)));
            return true;
        }
        // An empty name is the indexed default, Params[i], checked against the list's size.
        if (name.isEmpty() || name == QLatin1String("items")) {
            requireArgs(args, 1, QStringLiteral("Params"));
            const long long k = args[0].toInt();
            if (k < 0 || k >= values.size()) raise(QStringLiteral("List index out of bounds (%1)").arg(k));
            out = Value(std::static_pointer_cast<ScriptObject>(param(int(k))));
            return true;
        }
        if (name == QLatin1String("count")) {
            out = Value((long long)values.size());
            return true;
        }
        // Clear empties each value but keeps the names, so the list still matches the SQL.
        if (name == QLatin1String("clear")) {
            for (auto& p : values) p.second = QVariant();
            out = Value();
            return true;
        }
        return false;
    }
};

namespace {
// Names of ":name" parameters outside quotes and comments, and the text with each
// replaced by "?".
std::pair<QString, QStringList> scanParams(const QString& sql)
{
    // Walks the text once, copying every character to out except named parameters. Example: "WHERE
    // a = :id AND b = ':x' -- :y" gives the names [id] and the text "WHERE a = ? AND b = ':x' --
    // :y".
    QString out;
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A quoted run is copied unchanged up to its matching quote, with a backslash skipping the
        // character after it; an unclosed quote runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c) {
                if (sql[j] == QLatin1Char('\\')) ++j;
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // A -- comment is copied up to, but not including, its newline. Setting i to j-1 lets the
        // loop's increment land on the newline, which is then copied normally.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j - 1;
            continue;
        }
        // A colon starts a parameter only when a letter or underscore follows it and no other
        // colon comes before it, so a doubled colon such as x::int stays text.
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
            (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        // A literal ? is recorded as an empty name, so the names list stays matched one to one
        // with the ? marks in the output.
        if (c == QLatin1Char('?')) {
            names << QString();  // a placeholder already: keeps its place, no value
        }
        out += c;
    }
    return {out, names};
}
}  // namespace

QueryObject::QueryObject(Connection* connection)
    : DataSetObject(std::make_shared<ClientDataSet>())
    , m_connection(connection)
    , m_sql(std::make_shared<StringListObject>())
    , m_params(std::make_shared<Params>())
{
    // m_ds is the ClientDataSet this query owns through the base class's owning constructor; open
    // loads its results there.
    m_className = QStringLiteral("TQuery");
    auto params = m_params;
    auto sql = m_sql.get();
    // Every change to the SQL rescans it and resyncs the parameter list, skipping literal ? marks
    // so Params never holds an empty name. The callback holds Params through a shared pointer but
    // the list through a raw pointer: the callback is stored in that list, so a shared pointer
    // would make the list keep itself alive.
    m_sql->onChange = [params, sql] {
        QStringList names;
        for (const QString& n : scanParams(sql->text()).second)
            if (!n.isEmpty()) names << n;
        params->sync(names);
    };
}

bool QueryObject::inheritsFrom(const QString& c) const
{
    // Answers to its own lowercase class names first, then to every name a dataset answers to.
    return c == QLatin1String("tquery") || c == QLatin1String("tzquery") || c == QLatin1String("tzmysqlquery") ||
           DataSetObject::inheritsFrom(c);
}

QString QueryObject::sqlText() const { return m_sql->text(); }
void QueryObject::setSqlText(const QString& sql) { m_sql->setText(sql); }

std::pair<QString, QVariantList> QueryObject::boundStatement() const
{
    // Binding scans the current text again, so the parameters follow the SQL as it stands at this
    // moment.
    auto [text, names] = scanParams(m_sql->text());
    QVariantList values;
    for (const QString& n : names) {
        // A ? written literally cannot be filled by name, so it raises before any statement runs.
        if (n.isEmpty()) raise(QStringLiteral("The statement holds a \"?\" that no parameter fills"));
        const int k = m_params->indexOf(n);
        // A named parameter that Params does not hold binds a null value.
        values << (k < 0 ? QVariant() : m_params->values[k].second);
    }
    // The text is trimmed, and the values come in the order of the ? marks.
    return {text.trimmed(), values};
}

void QueryObject::open()
{
    if (!m_connection) raise(QStringLiteral("The query has no connection"));
    // beforeRun runs before binding, so it can still change the SQL or the parameter values this
    // run uses.
    if (beforeRun) beforeRun(*this);
    // A pair, not a structured binding: clang 14 does not let lambdas capture bindings.
    const auto statement = boundStatement();
    DataPacket p = guard([&] { return m_connection->query(statement.first, statement.second); });
    // The packet from the connection is loaded into the owned dataset.
    m_ds->setData(p);
}

bool QueryObject::get(const QString& name, Args& args, Value& out)
{
    if (name == QLatin1String("sql")) {
        out = Value(std::static_pointer_cast<ScriptObject>(m_sql));
        return true;
    }
    if (name == QLatin1String("params")) {
        // With an argument, Params(i) is the indexed item; without one it is the list object
        // itself.
        if (!args.empty()) return m_params->get(QString(), args, out);
        out = Value(std::static_pointer_cast<ScriptObject>(m_params));
        return true;
    }
    // ParamByName can also be called on the query itself, which forwards it to the list.
    if (name == QLatin1String("parambyname")) return m_params->get(name, args, out);
    if (name == QLatin1String("execsql") || name == QLatin1String("execute")) {
        if (!m_connection) raise(QStringLiteral("The query has no connection"));
        if (beforeRun) beforeRun(*this);
        const auto statement = boundStatement();
        // The affected-row count is stored for RowsAffected, and the call itself returns an empty
        // value.
        m_rowsAffected = guard([&] { return m_connection->execute(statement.first, statement.second); });
        out = Value();
        return true;
    }
    if (name == QLatin1String("rowsaffected")) {
        out = Value(m_rowsAffected);
        return true;
    }
    return DataSetObject::get(name, args, out);
}

bool QueryObject::set(const QString& name, Args& args, const Value& v)
{
    if (name == QLatin1String("sql")) {
        // Assigning another string list copies its items into this query's own list rather than
        // sharing that object; any other value is taken as text.
        if (auto other = std::dynamic_pointer_cast<StringListObject>(v.toObject()))
            m_sql->setItems(other->items());
        else
            m_sql->setText(v.toString());
        return true;
    }
    return DataSetObject::set(name, args, v);
}

// ---------------------------------------------------------------- data sources

bool DataSourceObject::get(const QString& name, Args&, Value& out)
{
    if (name == QLatin1String("dataset")) {
        // Nil when no dataset is attached.
        out = dataSet ? Value(std::static_pointer_cast<ScriptObject>(dataSet)) : Value::nil();
        return true;
    }
    return false;
}

bool DataSourceObject::set(const QString& name, Args&, const Value& v)
{
    if (name == QLatin1String("dataset")) {
        auto o = v.toObject();
        auto ds = std::dynamic_pointer_cast<DataSetObject>(o);
        // Nil clears the link; any other object that is not a dataset raises.
        if (o && !ds) raise(QStringLiteral("A dataset is required"));
        dataSet = ds;
        // Listeners are called from a copy, so a listener that adds or removes listeners does not
        // disturb this loop.
        const auto listeners = onDataSetChanged;
        for (const auto& fn : listeners)
            if (fn) fn();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- dBase tables

DbfObject::DbfObject(DbfTable* table) : m_table(table)
{
    // When the caller passes no table, this object owns one; m_table is used in both cases.
    if (!m_table) {
        m_owned = std::make_unique<DbfTable>();
        m_table = m_owned.get();
    }
}

DbfObject::~DbfObject() = default;

QString DbfObject::path() const
{
    // Example: FilePath 'data' and TableName 't.dbf' give 'data/t.dbf', 'data/' gives the same
    // without a doubled separator, and an empty FilePath gives 't.dbf'.
    if (m_filePath.isEmpty()) return m_tableName;
    const bool separated = m_filePath.endsWith(QLatin1Char('/')) || m_filePath.endsWith(QLatin1Char('\\'));
    return separated ? m_filePath + m_tableName : m_filePath + QLatin1Char('/') + m_tableName;
}

void DbfObject::open()
{
    // Through the script's file gate: its folder, or a table the user picked (read only).
    const QString name = path();
    FileGate& gate = fileGateFor(name);
    // A table the user picked through the gate opens read-only, otherwise read-write. The table
    // file and any file opened beside it by name go through the same gate, and each open chooses
    // O_RDONLY or O_RDWR from the ro flag it is given.
    const bool readOnly = gate.picked(name);
    const auto mode = [](bool ro) { return ro ? O_RDONLY : O_RDWR; };
    DbfFiles files;
    files.table = [&gate, name, mode](bool ro) { return gate.open(name, mode(ro)); };
    files.beside = [&gate, name, mode](const QString& sibling, bool ro) {
        return gate.openBeside(name, sibling, mode(ro));
    };
    m_table->open(name, files, readOnly);
}

bool DbfObject::get(const QString& name, Args& args, Value& out)
{
    DbfTable& t = *m_table;
    return guard([&]() -> bool {
        // out is cleared first, so actions leave the script an empty value.
        out = Value();
        if (name == QLatin1String("fieldbyname") || name.isEmpty() || name == QLatin1String("fieldvalues") ||
            name == QLatin1String("fields")) {
            requireArgs(args, 1, QStringLiteral("FieldByName"));
            int k;
            if (name == QLatin1String("fields")) {
                k = int(args[0].toInt());
                if (k < 0 || k >= t.fieldCount()) raise(QStringLiteral("List index out of bounds (%1)").arg(k));
            } else {
                k = t.fieldIndex(args[0].toString());
                if (k < 0) raise(QStringLiteral("Field '%1' not found").arg(args[0].toString()));
            }
            // Nothing is cached here: each access builds a new field object bound to the table
            // pointer and the column index, and its reads and writes are wrapped in guard because
            // they run later, outside this call.
            DbfTable* tp = m_table;
            auto f = std::make_shared<FieldObject>(
                t.fields()[k].name, [tp, k] { return guard([&] { return tp->value(k); }); },
                [tp, k](const QVariant& v) {
                    // Writes need Edit or Append, the table's two writing states.
                    if (tp->state() != DbfTable::State::Edit && tp->state() != DbfTable::State::Append)
                        raise(QStringLiteral("Dataset not in edit or insert mode"));
                    guard([&] { tp->setValue(k, v); });
                });
            // FieldValues and the indexed default return the column value itself, read through the
            // new field object's value member.
            if (name.isEmpty() || name == QLatin1String("fieldvalues")) {
                Args none;
                return f->get(QStringLiteral("value"), none, out);
            }
            out = Value(std::static_pointer_cast<ScriptObject>(f));
            return true;
        }
        // Append and Insert both append, Delete only marks the current record through
        // setDeleted(true), and IsEmpty means a record count of zero.
        if (name == QLatin1String("open"))
            open();
        else if (name == QLatin1String("close"))
            t.close();
        else if (name == QLatin1String("active"))
            out = Value(t.isOpen());
        else if (name == QLatin1String("first"))
            t.first();
        else if (name == QLatin1String("last"))
            t.last();
        else if (name == QLatin1String("next"))
            t.next();
        else if (name == QLatin1String("prior"))
            t.prior();
        else if (name == QLatin1String("eof"))
            out = Value(t.eof());
        else if (name == QLatin1String("bof"))
            out = Value(t.bof());
        else if (name == QLatin1String("recordcount"))
            out = Value((long long)t.recordCount());
        else if (name == QLatin1String("recno"))
            out = Value((long long)t.recNo());
        else if (name == QLatin1String("fieldcount"))
            out = Value((long long)t.fieldCount());
        else if (name == QLatin1String("edit"))
            t.edit();
        else if (name == QLatin1String("append") || name == QLatin1String("insert"))
            t.append();
        else if (name == QLatin1String("post"))
            t.post();
        else if (name == QLatin1String("cancel"))
            t.cancel();
        else if (name == QLatin1String("delete"))
            t.setDeleted(true);
        else if (name == QLatin1String("filepath"))
            out = Value(m_filePath);
        else if (name == QLatin1String("tablename"))
            out = Value(m_tableName);
        else if (name == QLatin1String("isempty"))
            out = Value(t.recordCount() == 0);
        else
            return false;
        return true;
    });
}

bool DbfObject::set(const QString& name, Args& args, const Value& v)
{
    DbfTable& t = *m_table;
    return guard([&]() -> bool {
        // FilePath and TableName only store text; path() builds the file name from them when the
        // table is next opened.
        if (name == QLatin1String("filepath"))
            m_filePath = v.toString();
        else if (name == QLatin1String("tablename"))
            m_tableName = v.toString();
        else if (name == QLatin1String("active")) {
            if (v.toBool())
                open();
            else
                t.close();
        } else if (name.isEmpty() || name == QLatin1String("fieldvalues")) {
            requireArgs(args, 1, QStringLiteral("FieldValues"));
            // The same write rule the field objects apply: Edit or Append state only.
            if (t.state() != DbfTable::State::Edit && t.state() != DbfTable::State::Append)
                raise(QStringLiteral("Dataset not in edit or insert mode"));
            t.setValue(args[0].toString(), v.toVariant());
        } else
            return false;
        return true;
    });
}

}  // namespace script
