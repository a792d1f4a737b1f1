#pragma once
// The incoming-documents list: the register of a range of registration dates, the search
// over number, document number, topic and sender, the alert list (reminders and unfinished
// documents) and the settings file "book-config.ini" in the data folder.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QStringList>

class TBookLogic {
public:
    ClientDataSet& list() { return m_list; }
    ClientDataSet& alerts() { return m_alerts; }

    // Documents registered from `from` to `to`, both days included, newest number first.
    void load(const QDate& from, const QDate& to);
    // Documents whose number, document number, topic and sender contain the trimmed texts
    // (an empty text matches every row); the texts are matched as typed, "%" and "_" too.
    void search(const QString& number, const QString& bookNo, const QString& detail, const QString& sender);
    // Documents with a reminder date, or whose done flag is set and not "1".
    void loadAlerts();
    // The senders already used (distinct, non-empty, in order).
    static QStringList senders();

    struct Settings {
        QString folder;   // "FOLDER": where the scanned documents lie
        QString scanExe;  // "SCANEXE": the scanning program
    };
    static QString settingsPath();  // "book-config.ini" in the data folder
    static Settings readSettings();
    static void writeSettings(const Settings& settings);

private:
    ClientDataSet m_list, m_alerts;
};
