#pragma once
// The visit resync: rebuilds from a visit's own rows (visit, diagnoses, item lines, receipts,
// debts, arrears) every derived row the hospital keeps for it — vn_stat, inc_opd_stat,
// incoth, opitemrece_summary, ovst_seq, fbshistory, opd_monitor and the patient's last
// visit — and corrects the item lines on the way.
//
// Each visit is rebuilt in one transaction on the resync's own connection while the visit is
// locked for this workstation, so a failure leaves the visit as it was and other
// workstations never see it half rebuilt. The price list, column sets, income groups and
// monitoring criteria are read once per TVNResync (one run), never kept across runs.
#include "dbtools/ToolProgress.h"
#include "platform/data/Connection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TVNResync {
public:
    struct Settings {
        QString hospitalCode, visitHospCode, dmClinicCode;
        QStringList drugIncomeCodes, nonDrugIncomeCodes;  // unquoted codes
        QString drugIncomeList, nonDrugAccountIncome, group14Income;
        bool useDrugAccountIncome = false;
        // The globals loaded at login.
        static Settings FromGlobals();
    };
    struct Services {
        // Takes the visit for this workstation; false when another workstation holds it.
        std::function<bool(const QString& vn)> lockVisit;
        std::function<void(const QString& vn)> unlockVisit;
        // The next value of a key counter. Must not run on the resync's connection (its
        // transaction would end).
        std::function<int(const QString& name)> serialNumber;
        // A message for the user: a box for one visit, the log during a range run.
        std::function<void(const QString& text)> message;
        // The visit was found and its rebuild begins (a visit that is not there starts
        // nothing).
        std::function<void(const QString& vn)> started;
    };

    // Works on `db` (a connection of its own: each visit runs in a transaction on it).
    TVNResync(Connection& db, Settings settings, Services services);
    ~TVNResync();

    // Rebuilds one visit; false when the VN is not in ovst (nothing is written). Throws on
    // a failure, after rolling the visit back.
    bool Execute(const QString& vn);

    struct RangeResult {
        int done = 0, failed = 0;
    };
    // Every visit of ovst with from <= vn <= to (an empty bound is open), in VN order. A
    // visit that fails is logged and skipped; messages go to the log.
    RangeResult ExecuteRange(const QString& from, const QString& to, const ToolProgress& progress = {});

    // The money rule: an amount in ten-thousandths rounded to a whole unit, halves away
    // from zero.
    static qint64 RoundMoney(qint64 amount);
    static double LineTotal(double qty, double unitprice);

private:
    struct Run;
    void loadRunData();
    void rebuild(const QString& vn, const class DataPacket& visit);

    Connection& m_db;
    Settings m_settings;
    Services m_services;
    std::unique_ptr<Run> m_run;
};

// The production resync over the data module: its own connection with the main connection's
// settings, the visit lock of this workstation, the key counters of the data module.
std::unique_ptr<TVNResync> MakeVNResync(std::unique_ptr<Connection>& connection,
                                        std::function<void(const QString&)> message,
                                        std::function<void(const QString&)> started = {});
