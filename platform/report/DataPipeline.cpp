/*
 * Binds named pipelines to client datasets and gives reports a record cursor and field access over
 * them; a pipeline without a dataset, or with an inactive one, reads as empty, at eof, with record
 * count 0. Field positions are looked up once per field name and cached; the cache is dropped by
 * setDataSet and by first(), so a pass that starts with first() sees a reloaded dataset's new
 * fields. PipelineSet keeps its pipelines in insertion order, finds one by either name and creates
 * a missing one on bind().
 */
#include "platform/report/DataPipeline.h"

namespace report {

// An empty user name falls back to the name, so matches() always compares against two non-empty
// names when the name itself is set.
DataPipeline::DataPipeline(const QString& n, const QString& u) : name(n), userName(u.isEmpty() ? n : u) {}

void DataPipeline::setDataSet(ClientDataSet* ds)
{
    m_ds = ds;
    m_indexCache.clear();
}

bool DataPipeline::matches(const QString& n) const
{
    return n.compare(name, Qt::CaseInsensitive) == 0 || n.compare(userName, Qt::CaseInsensitive) == 0;
}

void DataPipeline::first()
{
    m_indexCache.clear();  // the dataset may have been reloaded with other fields
    if (m_ds && m_ds->active()) m_ds->first();
}

void DataPipeline::next()
{
    if (m_ds && m_ds->active()) m_ds->next();
}

bool DataPipeline::eof() const { return !m_ds || !m_ds->active() || m_ds->isEmpty() || m_ds->eof(); }
bool DataPipeline::isEmpty() const { return !m_ds || !m_ds->active() || m_ds->isEmpty(); }
int DataPipeline::recNo() const { return m_ds ? m_ds->recNo() : 0; }
void DataPipeline::setRecNo(int r)
{
    if (m_ds && m_ds->active() && !m_ds->isEmpty()) m_ds->setRecNo(r);
}
int DataPipeline::recordCount() const { return m_ds && m_ds->active() ? m_ds->recordCount() : 0; }

// Misses are cached too: a missing field stores -1 and the dataset is not asked again until the
// cache is cleared.
int DataPipeline::index(const QString& field) const
{
    if (!m_ds) return -1;
    auto it = m_indexCache.constFind(field);
    if (it != m_indexCache.constEnd()) return *it;
    const int i = m_ds->fieldIndex(field);
    m_indexCache.insert(field, i);
    return i;
}

QVariant DataPipeline::value(const QString& field) const
{
    const int i = index(field);
    // Null not only for unknown fields but also when the dataset is empty, inactive or past its
    // last record.
    if (i < 0 || isEmpty() || m_ds->eof()) return {};
    return m_ds->value(i);
}

bool DataPipeline::hasField(const QString& field) const { return index(field) >= 0; }

FieldType DataPipeline::fieldType(const QString& field) const
{
    const int i = index(field);
    return i < 0 ? FieldType::Unknown : m_ds->fields().at(i).type;
}

PipelineSet PipelineSet::standard()
{
    PipelineSet set;
    set.add(QStringLiteral("ppDBPipeline"), QStringLiteral("DBPipeline"));
    // The main pipeline is added first, so main() returns it; the linked ones follow as
    // DBPipeLineLink1 through DBPipeLineLink10.
    for (int i = 1; i <= 10; ++i) set.add(QStringLiteral("DBPipeLineLink%1").arg(i));
    return set;
}

DataPipeline& PipelineSet::add(const QString& name, const QString& userName)
{
    m_pipelines.append(std::make_shared<DataPipeline>(name, userName));
    return *m_pipelines.last();
}

DataPipeline* PipelineSet::find(const QString& name) const
{
    for (const auto& p : m_pipelines)
        if (p->matches(name)) return p.get();
    return nullptr;
}

DataPipeline& PipelineSet::bind(const QString& name, ClientDataSet* dataSet)
{
    DataPipeline* p = find(name);
    // The pipeline is added without a user name, so it answers to the requested name only.
    if (!p) p = &add(name);
    p->setDataSet(dataSet);
    return *p;
}

}  // namespace report
