#pragma once
// The telephone call log: calls of a date range and extension, their annotations, the
// extension map, and reading the exchange's call-record capture file.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <functional>

// One line of the capture file, classified.
struct PabxCaptureLine {
    enum class Kind { Skip, PageHeader, Call };
    Kind kind = Kind::Skip;
    QDate date;  // page header: the date of the calls that follow (invalid when unreadable)
    QString numOfDay, telClass, telTime, line, duration, station, dialled;  // call
};

class PabxReaderListLogic {
public:
    static constexpr const char* AllNumbers = "---";

    // Fixed-column capture line; columns are sliced from the line as written (only its
    // line end removed) and each field is trimmed afterwards.
    static PabxCaptureLine parseCaptureLine(const QString& rawLine);
    // The page header's date: dd/mm/yy, dd/mm/yyyy (an era year above 2400 is Buddhist) or
    // an ISO date.
    static QDate parseCaptureDate(const QString& text);

    ClientDataSet& calls() { return m_calls; }
    ClientDataSet& map() { return m_map; }

    // The numbers the user may look at: every listed extension for PABX_ADMIN, else the
    // extensions mapped to the login; "---" first when there are any.
    QStringList numberItems(bool admin, const QString& login) const;
    // Every extension that has listed calls, ordered.
    QStringList stations() const;
    // The look-ups of the extension map: departments (id, name) and users (login, name),
    // by name.
    static DataPacket departmentItems();
    static DataPacket userItems();

    // Calls between the dates (both included): of `number`; of every allowed number for
    // "---"; none for "". Calls of class BRD and of no duration are never listed.
    void load(const QDate& from, const QDate& to, const QString& number, bool admin, const QString& login);
    // Stores the edited annotations and reloads; throws DataError when some were not stored.
    void saveAnnotations();

    void loadMap();
    // Stores the extension map; throws DataError when some rows were not stored.
    void saveMap();

    // Copies the capture file over the local copy and stores every call of it (a call is
    // one extension, time, date and class: read again, it updates its row). `progress`
    // gets each line's number and trimmed text. Throws DataError when the file cannot be
    // copied (the old copy is never read instead) or a call cannot be stored.
    // Returns the number of calls stored.
    int readCapture(const QString& sourcePath, const QString& localCopy,
                    const std::function<void(int, const QString&)>& progress = {});

private:
    void storeCall(const PabxCaptureLine& call, const QDate& date);

    ClientDataSet m_calls;
    ClientDataSet m_map;
    QString m_select;
    QVariantList m_params;
};
