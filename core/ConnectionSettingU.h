#pragma once
// The connection settings of the hospital database (section "SECURITY" of the settings
// file), typed by hand or fetched with "Auto set" from the settings server.
#include <QByteArray>
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

struct ConnectionSettings {
    QString host, database, user, password, port;
};
// The five values as the dialog shows them (the password decrypted; defaults for missing keys).
ConnectionSettings ReadConnectionSettings(const QString& iniFileName);
// Writes them (the password encrypted).
void WriteConnectionSettings(const QString& iniFileName, const ConnectionSettings& settings);
// "Auto set": fetches "/config/Kevmini-WIN32.ini" from the host. The settings file is
// replaced only when the reply is a 200 whose text is longer than 10 characters and holds a
// "SECURITY" section; otherwise it stays as it was. Returns whether it was replaced; a failed
// request throws with the reason.
bool AutoSetConnectionSettings(const QString& host, const QString& iniFileName);

class TConnectionSettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionSettingForm(QWidget* parent = nullptr);

    QLineEdit* Edit1;           // database
    QLineEdit* Edit2;           // host
    QLineEdit* Edit3;           // user
    QLineEdit* Edit4;           // password
    QLineEdit* Edit5;           // port
    QPushButton* Button1;       // OK: save and connect
    QPushButton* CancelButton;  // leave the settings as they were
    QPushButton* cxButton1;     // Auto set

public Q_SLOTS:
    void FormCreate();
    void Button1Click();
    void cxButton1Click();
};
