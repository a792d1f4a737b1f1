#pragma once
// The controller of the small code and record dialogs: one row of one table, loaded by the
// key the dialog was opened with, edited when found and appended otherwise; saved with a
// new key from the counter when its key is empty; deleted together with its child rows in
// one transaction.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class RowDialogLogic {
public:
    struct KeyPart {
        QString column;
        QVariant value;
    };
    // `keyColumn` is the column a new row takes from `counter` ("" = typed by the user).
    RowDialogLogic(QString table, QString keyColumn, QString counter = {});

    // The key the dialog was opened with (all parts must match).
    void setKey(const QList<KeyPart>& key) { m_key = key; }
    const QList<KeyPart>& key() const { return m_key; }
    // Values a new row takes besides its key.
    void setNewRowValues(const QList<KeyPart>& values) { m_newValues = values; }
    // Statements run before the row's delete, in the same transaction, each with these
    // values for its "?" placeholders.
    void setChildDeletes(const QStringList& statements, const QVariantList& params)
    {
        m_childDeletes = statements;
        m_childParams = params;
    }
    // Runs at the start of every save, before the new key and the post.
    std::function<void(RowDialogLogic&)> beforeSave;
    // Checks of the dialog, run before every save.
    std::function<std::optional<ValidationProblem>(const RowDialogLogic&)> check;

    void load();
    bool found() const { return m_found; }
    ClientDataSet& row() { return m_row; }
    const ClientDataSet& row() const { return m_row; }
    QVariant value(const QString& field) const { return m_row.value(field); }
    void setValue(const QString& field, const QVariant& value);

    std::optional<ValidationProblem> validate() const { return check ? check(*this) : std::nullopt; }
    // Posts, takes a new key when it is empty, applies; throws DataError when a row fails.
    void save();
    // Deletes the child rows and the row in one transaction; throws when the row is not
    // deleted (nothing is deleted then).
    void remove();
    void discard();

    // The SELECT of the row by the key it was opened with (the apply SELECT).
    QString selectSql() const;

private:
    QString m_table, m_keyColumn, m_counter;
    QList<KeyPart> m_key, m_newValues;
    QStringList m_childDeletes;
    QVariantList m_childParams;
    ClientDataSet m_row;
    bool m_found = false;
};
