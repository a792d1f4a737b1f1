#pragma once
// Bridges that give scripts the data objects: client datasets and their fields, queries on
// a connection (SQL text, parameters, open, execute), data sources, dBase tables, and the
// opaque data packets and deltas that the host's script functions pass around
// ("fcds.Data := Kevra_GetDataSet(...)", "Kevra_UpdateDelta(fcds.Delta, ...)").
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"
#include "platform/script/ScriptStringList.h"
#include "platform/script/ScriptValue.h"

#include <QPointer>
#include <functional>
#include <vector>
#include <memory>

class Connection;
class DbfTable;

namespace script {

// One field of the current record of a dataset or table.
class FieldObject : public ScriptObject {
public:
    FieldObject(QString name, std::function<QVariant()> read, std::function<void(const QVariant&)> write)
        : m_name(std::move(name))
        , m_read(std::move(read))
        , m_write(std::move(write))
    {}
    QString className() const override { return QStringLiteral("TField"); }
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    const MemberNames* members() const override;
    bool getMember(int member, Args& args, Value& out) override;
    const QString& fieldName() const { return m_name; }

protected:
    // Fields that read and write their source directly (a dataset's column) need no callbacks.
    explicit FieldObject(QString name) : m_name(std::move(name)) {}
    virtual QVariant read() { return m_read(); }
    virtual void write(const QVariant& v) { m_write(v); }

private:
    QString m_name;
    std::function<QVariant()> m_read;
    std::function<void(const QVariant&)> m_write;
};

// A data packet held by a script value.
class DataPacketObject : public ScriptObject {
public:
    explicit DataPacketObject(DataPacket p) : packet(std::move(p)) {}
    QString className() const override { return QStringLiteral("TDataPacket"); }
    bool get(const QString& name, Args& args, Value& out) override;
    DataPacket packet;
};

// A delta held by a script value.
class DeltaObject : public ScriptObject {
public:
    explicit DeltaObject(Delta d) : delta(std::move(d)) {}
    QString className() const override { return QStringLiteral("TDelta"); }
    bool get(const QString& name, Args& args, Value& out) override;
    Delta delta;
};

// The packet or delta a value holds; throws a script error naming `what` otherwise.
const DataPacket& packetOf(const Value& v, const QString& what = QStringLiteral("data packet"));
const Delta& deltaOf(const Value& v, const QString& what = QStringLiteral("delta"));

// A client dataset. Either shares one the host owns (it must outlive the script) or owns
// its own (queries, datasets a script creates).
class DataSetObject : public ScriptObject {
public:
    explicit DataSetObject(ClientDataSet* ds);
    explicit DataSetObject(std::shared_ptr<ClientDataSet> owned);
    QString className() const override { return m_className; }
    bool inheritsFrom(const QString& lowerClass) const override;
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    const MemberNames* members() const override;
    bool getMember(int member, Args& args, Value& out) override;
    bool getMemberWithConstants(int member, const Value* args, size_t count, ConstantsHint& hint, Value& out) override;
    ScriptObject* lendMember(int member, const Value* args, size_t count, ConstantsHint& hint) override;
    ClientDataSet* dataSet() const { return m_ds; }

    // Hooks the host sets: what Open (Active := True) does when the dataset has a provider,
    // and what ApplyUpdates does (returns the number of errors).
    std::function<void(ClientDataSet&)> onOpen;
    std::function<int(ClientDataSet&, int maxErrors)> onApplyUpdates;
    void setClassName(const QString& name) { m_className = name; }

protected:
    virtual void open();
    // The field object of column k (FieldByName, Fields).
    std::shared_ptr<ScriptObject> fieldObject(int k);
    ClientDataSet* m_ds = nullptr;
    std::shared_ptr<ClientDataSet> m_owned;
    QString m_className = QStringLiteral("TClientDataSet");

private:
    // Drops what was known of the columns once the dataset has other fields.
    void followFields();
    // The object of column k of the fields followed last.
    const std::shared_ptr<FieldObject>& knownField(int k);
    // The column of FieldByName('name') with a constant name, -1 when it is not that or the
    // dataset has no such field.
    int constantColumn(int member, const Value* args, size_t count, ConstantsHint& hint);
    std::vector<std::shared_ptr<FieldObject>> m_fieldObjects;
    // The fields the objects and names below were found in: a shared copy, so the list a
    // dataset still has is recognised by its data (a new list never takes its place).
    FieldList m_knownFields;
};

// A query on a connection: SQL text, ":name" parameters bound as escaped literals, Open
// (rows into its own dataset), ExecSQL (a statement), RowsAffected.
class QueryObject : public DataSetObject {
public:
    explicit QueryObject(Connection* connection);
    bool inheritsFrom(const QString& lowerClass) const override;
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    // Answers more names than a dataset: asked by name.
    const MemberNames* members() const override { return nullptr; }
    void setConnection(Connection* c) { m_connection = c; }
    QString sqlText() const;
    void setSqlText(const QString& sql);
    // Called before the SQL runs (Open or ExecSQL); may rewrite the text.
    std::function<void(QueryObject&)> beforeRun;
    // The statement with its parameters replaced, and the values in order.
    std::pair<QString, QVariantList> boundStatement() const;

protected:
    void open() override;

private:
    class Params;
    Connection* m_connection;
    std::shared_ptr<StringListObject> m_sql;
    std::shared_ptr<Params> m_params;
    qint64 m_rowsAffected = 0;
};

// TDataSource: names the dataset that data-aware controls show.
class DataSourceObject : public ScriptObject {
public:
    QString className() const override { return QStringLiteral("TDataSource"); }
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    std::shared_ptr<DataSetObject> dataSet;
    // Told when a script points the source at another dataset (grids, data-aware edits).
    std::vector<std::function<void()>> onDataSetChanged;
};

// A dBase table (TDbf): FilePath/TableName, Open, navigation, fields, Edit/Append/Post.
class DbfObject : public ScriptObject {
public:
    explicit DbfObject(DbfTable* table = nullptr);
    ~DbfObject() override;
    QString className() const override { return QStringLiteral("TDbf"); }
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    DbfTable* table() const { return m_table; }

private:
    QString path() const;
    void open();
    DbfTable* m_table;
    std::unique_ptr<DbfTable> m_owned;
    QString m_filePath, m_tableName;
};

Value variantToValue(const QVariant& v);

}  // namespace script
