#pragma once
// The Thai traditional medicine service queue: the day's visits of a specialty (and an
// examination room) together with the visits that already have a service record, and the
// visit lock taken when one is opened.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <optional>

class TTMEntryLogic {
public:
    static constexpr const char* AllSpecialties = "00: ALL";
    static constexpr const char* NoRoom = "---";

    ClientDataSet& queue() { return m_queue; }

    // "00: ALL", then "code: name" of every specialty by code.
    QStringList specialtyItems() const;
    // "---", then the examination rooms' names in order.
    QStringList roomItems() const;

    struct Filter {
        QDate date;
        QString specialty;  // the specialty box text ("11: ...", "00: ALL")
        QString room;       // the room box text ("" or "---": every room)
        bool onlyUnexamined = false;
    };
    // Loads the queue (each visit once). False without loading while a load or an opened
    // visit is in progress (in this queue or any other). A failing query throws and leaves
    // the queue as it was.
    bool load(const Filter& filter);

    // Frees this workstation's visit locks and takes the visit. The name of the workstation
    // holding it when it is locked elsewhere; nullopt when it may be opened (a visit no
    // longer in ovst opens without a lock).
    std::optional<QString> takeVisit(const QString& vn);

    // While an entry window is open no queue reloads.
    static void setEntryOpen(bool open) { s_busy = open; }

private:
    ClientDataSet m_queue;
    bool m_loading = false;
    static inline bool s_busy = false;
};
