#pragma once
// One incoming document with the units it is passed to. A new document's receipt number is
// taken when the document is opened, from a key counter of its calendar year that never
// falls behind the numbers stored for that year, so the number shown is the one saved and
// no two workstations get the same one (a cancelled document leaves a gap).
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

class TBookEditLogic {
public:
    TBookEditLogic();

    ClientDataSet& book() { return m_book; }
    ClientDataSet& toOffice() { return m_toOffice; }
    ClientDataSet& bookFiles() { return m_files; }
    ClientDataSet& subOffices() { return m_subOffices; }

    // book_file and book_suboffice.
    void loadCodeTables();
    // The stored values of a text column of book_rcv (distinct, non-empty, in order), for the
    // pick lists; the document-number prefixes of book_codeoffice.
    static QStringList pickList(const QString& column);
    static QStringList codeOffices();

    // Opens the document of this number registered on the date of `saved`; a number of 0 or
    // one not stored there starts a new document registered now.
    void open(int number, const QDateTime& saved);
    bool isNew() const { return m_new; }
    int number() const;

    // The next receipt number of a calendar year (1 for the first document of the year).
    static int ReserveReceiptNumber(int year);

    struct Entry {
        int number = 0;
        QDateTime saved;
    };
    // Another stored document with the same date borne and document number; none when the
    // document number is empty.
    std::optional<Entry> findDuplicate() const;
    // Drops what was typed for this document and opens the stored entry instead.
    void switchTo(const Entry& entry);

    // Medium, sender, document number: the first missing one.
    std::optional<ValidationProblem> validate() const;
    // The document and its receiving units in one transaction; throws DataError.
    void save();
    // Deletes the stored document with its receiving units in one transaction.
    void remove();
    // Drops unsaved changes.
    void discard();

    // FOLDER/<era year of registration>/<number>.pdf; "" when no folder is set.
    QString scannedFile(const QString& folder) const;

private:
    void loadLines(int number, const QDate& saved);

    ClientDataSet m_book, m_toOffice, m_files, m_subOffices;
    bool m_new = false;
    int m_reservedYear = 0;
};
