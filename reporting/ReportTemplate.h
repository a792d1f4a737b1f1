#pragma once
// The parts of a stored report template that need no window and no engine: the parameter
// items of `sqlparam`, putting values into the SQL text, and splitting the SQL text into the
// ";" statement lines and the query.
#include <QString>
#include <QStringList>

// One parameter item: "description^start-length^default".
struct TReportParamItem {
    QString description;
    int start = 0;   // offset in the SQL text with every line break counted as CR LF
    int length = 0;  // characters of the marked place
    QString defaultValue;
    // The item as ReportParamItems keeps it ("^" turned into ":").
    QString text;
    // False for an item whose position is not two integers (start and length are then 0);
    // only the lenient reading returns such items.
    bool valid = true;
};

// Items 1 to 10 of `sqlparam`; missing items are skipped. A position that is not two
// integers throws DataError naming the item (a malformed template must stop the print).
QList<TReportParamItem> ParseReportParamItems(const QString& sqlparam);
// The same, but a malformed item is returned with valid == false instead of stopping the
// reading: the designer lists it so that it can be removed.
QList<TReportParamItem> ParseReportParamItemsLenient(const QString& sqlparam);

// The SQL text as the marked offsets count it: every line break (CR LF, LF or CR) as CR LF.
QString NormalizeReportSql(const QString& sqlText);

// A value made into data at a marked place: backslash, both quotes and line breaks are
// escaped (MySQL rules, the literal going through TranslateSQL), so a value can neither
// leave its quotes nor start a line of its own that would run as a statement.
QString ReportParamValueText(const QString& value);

// Puts values[k] at item k's place, walking from the last item to the first. A place wholly
// inside one quoted literal of the stored text ('...' or "..."; backslash escapes and doubled
// quotes stay inside; comments and `names` are no literals) gets the value through
// ReportParamValueText, so it stays data. A place outside quotes is the template author's
// SQL (a quoted value with its quotes, a list for "in (...)"): the value goes in as it stands,
// except that a value the user typed (`typed[k]`) gets a backslash before each quote and
// backslash; line breaks become blanks there, which SQL reads alike and which keeps the
// stored lines. Places beyond the text are clamped to its end.
QString ApplyReportParams(const QString& sqlText, const QList<TReportParamItem>& items, const QStringList& values,
                          const QList<bool>& typed = {});

// The SQL text split as printing runs it: every line whose trimmed form ends with ";" is a
// statement run before the query (without the ";"), and stands as three blanks in the query.
// With `stored` (the text before values were put in, same line count), the stored lines
// decide which lines are statements, so a value ending in ";" never makes one.
struct ReportSqlParts {
    QStringList statements;
    QString query;
};
ReportSqlParts SplitReportSql(const QString& sqlText, const QString& stored = {});

// True when the text has exactly 10 characters with "-" as the 5th and 8th.
bool LooksLikeIsoDate(const QString& s);
