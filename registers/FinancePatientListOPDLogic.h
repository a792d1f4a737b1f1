#pragma once
// The outpatient charge list for the outside accounting program: the visits of a date
// range with their charges, appended as rows of its dBase list-card table
// "listcardwqvtm.dbf" in <folder>/data/. The table belongs to that program: it is opened,
// never created, and only fields are assigned by name.
//
// An append holds an exclusive lock on the file, skips a visit the table already holds (by
// `vn`), and reports a failed charge look-up as an error rather than writing 0.
#include "platform/data/DataPacket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class Connection;

class FinancePatientListOPDLogic {
public:
    // Income groups of dr1 ... dr12 ("" = always 0).
    static const std::array<QString, 12>& amountGroups();
    static QString tableFileName() { return QStringLiteral("listcardwqvtm.dbf"); }
    // The settings of the site: the accounting program's folder and its re-index tool.
    static QString folderSetting() { return QStringLiteral("QUILLMARK_FOLDER"); }
    static QString reindexSetting() { return QStringLiteral("QUILLMARK_REINDEX"); }
    // <folder>/data/listcardwqvtm.dbf
    static QString tablePath(const QString& folder);

    struct Charges {
        std::array<double, 12> dr{};  // dr1 ... dr12
        double total = 0;             // dr and bala
    };
    enum class Variant {
        Full,       // every field, `date` as given, the amounts
        NoAmounts,  // hn ... age only, `date` = today
    };

    explicit FinancePatientListOPDLogic(Connection& connection);

    // "--" and one "code:name" item per patient type.
    QStringList pttypeItems();
    // The visits of the range; `pttypeItem` "--" (or empty) = every type, else the first
    // two characters are the type code.
    void load(const QDate& first, const QDate& last, const QString& pttypeItem);
    const DataPacket& visits() const { return m_visits; }

    // The charges of a visit; DataError when the look-up fails.
    Charges charges(const QString& vn);

    // The rows of the list-card table at `path`, for viewing ("connect"); DataError when
    // the table is missing or cannot be read.
    static DataPacket listCard(const QString& path);

    // Appends the visit of row `row` of the list to the table at `path`. Returns false when
    // the table already holds the visit. DataError / DbfError when the table cannot be
    // opened or written (nothing is then appended).
    bool append(const QString& path, int row, const QDate& date, Variant variant = Variant::Full,
                Charges* written = nullptr);

private:
    Connection& m_db;
    DataPacket m_visits;
};
