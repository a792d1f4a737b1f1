#pragma once
// Column types as the structure definition names them, checked before they reach DDL:
// a type must be a known MySQL type name with a numeric size (or, for enum and set, a list
// of quoted values), so a definition file can never carry other SQL. A change of type is
// allowed only when every stored value fits the new type.
#include <QString>
#include <optional>

namespace ColumnTypes {

// A live column, as information_schema.columns describes it.
struct LiveColumn {
    QString name;
    QString dataType;    // "varchar"
    QString columnType;  // "varchar(50)", "int(11) unsigned", "enum('Y','N')"
    bool nullable = true;
    bool hasDefault = false;
    QString defaultSql;  // the server's own default expression ("'abc'", "0", "NULL", "current_timestamp()")
    QString extra;       // "auto_increment", "on update current_timestamp()"
    QString charset, collation;
    qint64 charLength = -1;  // -1 when none
    int numPrecision = -1, numScale = -1;
    QString comment;
};

// The SQL type of a definition row ("varchar(50)", "double(15,3)", "enum('a','b')"), or
// nullopt when the row's type is not a plain, known type. `native` (the full column type,
// when the definition carries it) wins when it is valid.
std::optional<QString> DefinitionType(const QString& typeName, int width, const QString& precisionText,
                                      const QString& native);

// Why changing `live` to `newType` could lose or change data ("" when it cannot).
QString NarrowingReason(const LiveColumn& live, const QString& newType);

// The rest of a column definition after its type, kept from the live column: character
// set and collation (for text types), NULL/NOT NULL, DEFAULT, AUTO_INCREMENT / ON UPDATE,
// COMMENT. `forceNotNull` makes it NOT NULL (a key column).
QString KeptAttributes(const LiveColumn& live, const QString& newType, bool forceNotNull = false);

bool IsTextType(const QString& type);
}  // namespace ColumnTypes
