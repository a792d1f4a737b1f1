#pragma once
// The generic code look-up without its window: the caller's SQL holds the placeholder
// "%name" and names its result columns `code` and `name`; every search puts a quoted LIKE
// pattern of the typed text in place of the placeholder and keeps at most 50 rows.
//
//   CustomFindLogic find("select m.ward as code,m.name from ward m where m.name like %name");
//   find.search("อายุร");            // contains search while `contains` is on
//   find.rows().value("code");
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"

#include <QStringList>
#include <optional>

class CustomFindLogic {
public:
    static constexpr int RowLimit = 50;

    explicit CustomFindLogic(QString searchSql = {}) : m_sql(std::move(searchSql)) {}

    void setSearchSql(const QString& sql) { m_sql = sql; }
    const QString& searchSql() const { return m_sql; }
    // "Special Search": the typed text may stand anywhere in the name (else at its start).
    bool contains = true;

    // Takes a leading "PRETEXT=" entry out of a column list and returns its text; the entry
    // counts only in the first position. nullopt when there is none.
    static std::optional<QString> TakePreText(QStringList& columns);

    // The pattern literal for the typed text: "" for an empty text; a starts-with pattern
    // when `sql` holds two carriage returns in a row or `contains` is off; else contains.
    // A "%" the user typed stays a wildcard (the finder's own key for "anywhere").
    static QString Pattern(const QString& text, const QString& sql, bool contains);
    // The statement one search runs: the placeholder replaced and the row limit applied. A
    // caller's own trailing ";" is dropped; a caller's own trailing LIMIT is kept when it is
    // not above 50 and lowered to 50 otherwise.
    static QString SearchStatement(const QString& sql, const QString& pattern);
    QString statementFor(const QString& text) const { return SearchStatement(m_sql, Pattern(text, m_sql, contains)); }

    // Runs the search for the text. On failure the rows are emptied and the error kept.
    bool search(const QString& text);
    ClientDataSet& rows() { return m_rows; }
    const QString& lastError() const { return m_error; }

    // The grid columns for the result fields: no list (nullopt): the CODE/NAME defaults;
    // otherwise entry i ("caption:width:align:visible") applies to field i.
    static QList<ColumnSpec> Columns(const std::optional<QStringList>& columnList, const FieldList& fields);

private:
    QString m_sql;
    ClientDataSet m_rows;
    QString m_error;
};
