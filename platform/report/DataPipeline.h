#pragma once
// A data pipeline: the named link between a report and a client dataset. The
// report print module keeps one main pipeline ("ppDBPipeline", user name
// "DBPipeline") and ten linked ones ("DBPipeLineLink1" ... "DBPipeLineLink10");
// templates refer to them by name.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/data/ClientDataSet.h"

namespace report {

class DataPipeline {
public:
    DataPipeline(const QString& name, const QString& userName = {});

    QString name;
    QString userName;

    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_ds; }
    bool matches(const QString& pipelineName) const;

    // Cursor over the dataset (a pipeline without a dataset is empty).
    void first();
    void next();
    bool eof() const;
    bool isEmpty() const;
    int recNo() const;
    void setRecNo(int recNo);
    int recordCount() const;

    QVariant value(const QString& field) const;  // null when the field is missing
    bool hasField(const QString& field) const;
    FieldType fieldType(const QString& field) const;

private:
    int index(const QString& field) const;
    ClientDataSet* m_ds = nullptr;
    mutable QHash<QString, int> m_indexCache;
};

class PipelineSet {
public:
    // The main pipeline and the ten linked ones, unbound.
    static PipelineSet standard();

    DataPipeline& add(const QString& name, const QString& userName = {});
    // By name or user name, case-insensitive; nullptr when none.
    DataPipeline* find(const QString& name) const;
    DataPipeline* main() const { return m_pipelines.isEmpty() ? nullptr : m_pipelines.first().get(); }
    // Binds a dataset to the pipeline of that name (added when missing).
    DataPipeline& bind(const QString& name, ClientDataSet* dataSet);
    const QList<std::shared_ptr<DataPipeline>>& all() const { return m_pipelines; }

private:
    QList<std::shared_ptr<DataPipeline>> m_pipelines;
};

}  // namespace report
