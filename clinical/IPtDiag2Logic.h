#pragma once
// The ward's inpatient list in its five views, with the 28-day revisit and Mini ICNP marks,
// and the Mini ICNP registration of an admission.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QString>
#include <QStringList>

class IPtDiag2Logic {
public:
    enum class View { AdmitNow, DischargeOnDay, AdmitInMonth, DischargeInMonth, AdmitOnDay };
    static QString caption(View view);

    // The filter boxes' entries ("---------" first for right and doctor).
    QStringList rightNames() const;
    QStringList doctorNames() const;
    QStringList wardNames() const;
    QString wardCode(const QString& wardName) const;

    struct Query {
        QString wardCode;       // the ward code box
        bool allWards = false;  // "แสดงทั้งหมด"
        View view = View::AdmitNow;
        QDate day;  // the day or month of the day and month views
        QString rightName, doctorName;
    };
    // Loads the list. A refusal (a restricted user) leaves the list as it was and returns
    // its message; "" when the list was loaded or closed. "Invalid Date" is thrown for an
    // admission day after today.
    QString load(const Query& query, const QDate& today);
    bool isOpen() const { return m_open; }
    ClientDataSet& rows() { return m_rows; }
    // "Total : n Patient Display", or "Please Select Ward" when no list is open.
    QString statusText() const;

    // Registers the admission for Mini ICNP; an admission already registered stays as it is.
    void registerMiniICNP(const QString& an);

private:
    void markRevisits();

    ClientDataSet m_rows;
    bool m_open = false;
};
