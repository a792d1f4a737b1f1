#pragma once
// The script centre's list without windows: the shared scripts of the DW server, one
// script fetched for running, and the user's consent to run it.
//
// Code from the script centre may come from any hospital. It runs only after the user has
// seen its source and agreed; the agreement is kept by the script's content (a hash of both
// texts), so the same script runs again without asking and a changed one asks again.
#include "platform/data/ClientDataSet.h"

#include <QString>

class TScriptCenterListLogic {
public:
    // The list: this hospital's rows only when `onlyThisHospital`, else every row.
    void show(bool onlyThisHospital);
    ClientDataSet WWWScriptCDS;

    // The row of that id: its texts, also written to "script.txt"/"script.dfm" and
    // "kevra.pas"/"kevra.dfm" in the temporary folder. DataError when there is no such row.
    void load(int id);
    int loadedId() const { return m_id; }
    QString pas() const { return m_pas; }
    QString dfm() const { return m_dfm; }
    QString hcode() const { return m_hcode; }
    QString name() const { return m_name; }

    // Whether the user has agreed to run exactly these texts before.
    bool approved() const;
    void approve();
    // Runs the loaded script on the host's script-centre interpreter (modally). Refused with
    // DataError unless approved.
    void run();

    // The hash under which consent is kept.
    static QString contentKey(const QString& pas, const QString& dfm);

private:
    int m_id = 0;
    QString m_pas, m_dfm, m_hcode, m_name;
};
