/*
 * Controller for the ward windows: load and search replace the dataset's contents with a query's
 * result, and append and validate work on the current row. Both save and removeCurrent end in
 * apply. apply resolves the dataset's delta inside one transaction; on any failure it rolls back
 * and throws a DataError.
 */
#include "tests/ui/ExampleWardLogic.h"

#include "platform/data/Connection.h"
#include "platform/data/Resolver.h"

namespace {
const char* kSelect = "select ward, name, opened from ward";
}

void ExampleWardLogic::load() { m_rows.setData(m_conn.query(QString::fromLatin1(kSelect) + " order by ward")); }

void ExampleWardLogic::search(const QString& text)
{
    // The typed text becomes a prefix pattern bound as a parameter: "A" is sent as "A%", so only
    // names starting with A match.
    m_rows.setData(m_conn.query(QString::fromLatin1(kSelect) + " where name like ? order by name limit 50",
                                {text + QLatin1Char('%')}));
}

void ExampleWardLogic::append() { m_rows.append(); }

std::optional<ValidationProblem> ExampleWardLogic::validate() const
{
    if (m_rows.value("ward").toString().trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("ward"), QStringLiteral("กรุณาระบุรหัสตึก")};
    if (m_rows.value("name").toString().trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("name"), QStringLiteral("กรุณาระบุชื่อตึก")};
    return std::nullopt;
}

void ExampleWardLogic::save()
{
    if (m_rows.state() == ClientDataSet::State::Edit || m_rows.state() == ClientDataSet::State::Insert) m_rows.post();
    apply();
}

void ExampleWardLogic::discardChanges()
{
    if (m_rows.state() == ClientDataSet::State::Edit || m_rows.state() == ClientDataSet::State::Insert) m_rows.cancel();
    m_rows.cancelUpdates();
}

void ExampleWardLogic::removeCurrent()
{
    m_rows.remove();
    try {
        apply();
    } catch (...) {
        m_rows.cancelUpdates();  // the row comes back: it is still stored
        throw;
    }
}

void ExampleWardLogic::apply()
{
    Resolver resolver(m_conn);
    resolver.setApplySql(QString::fromLatin1(kSelect));
    QString failure;
    resolver.onFailure = [&](const Delta&, const DeltaRow&, UpdateKind, const DataError& e) {
        if (failure.isEmpty()) failure = e.message();
    };
    m_conn.begin();
    // A result above zero means some rows failed, so the whole delta is rolled back; the error
    // carries the first failure's message.
    if (resolver.apply(m_rows.delta()) > 0) {
        m_conn.rollback();
        throw DataError(QStringLiteral("บันทึกข้อมูลไม่สำเร็จ: ") + failure);
    }
    m_conn.commit();
    // The change log is merged only after the commit, so after a failed store the rows still hold
    // the user's changes.
    m_rows.mergeChangeLog();
}
