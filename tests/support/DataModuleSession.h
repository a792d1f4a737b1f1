#pragma once
// The data-module session of the tests: a data module connected to a fresh test database
// through its own settings file in a private data folder, with what it tells the main
// window recorded and the dialogs scripted.
#include "core/KevraDMU.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <memory>

struct DmEnvironment {
    DataFolderScope dataDir;

    QString iniPath() const { return dataDir.iniPath(); }


    // The connection settings of the test server for `database`.
    void writeSettings(const QString& database, const QString& protocol = {}, bool withPort = true)
    {
        IniFile ini(dataDir.iniPath());
        ini.writeString("SECURITY", "DB_SERVER", TestServer::host());
        ini.writeString("SECURITY", "DB_NAME", database);
        ini.writeString("SECURITY", "USERNAME", TestServer::user());
        ini.writeString("SECURITY", "PASSWORD", "");
        if (withPort) ini.writeInteger("SECURITY", "DB_PORT", TestServer::port());
        if (!protocol.isEmpty()) ini.writeString("SECURITY", "PROTOCOL", protocol);
    }

    // The DW account pointing at the test server.
    void pointDwAt(const QString& database)
    {
        SiteSettings::setValue("DW_HOST", TestServer::host());
        SiteSettings::setValue("DW_PORT", QString::number(TestServer::port()));
        SiteSettings::setValue("DW_DATABASE", database);
        SiteSettings::setValue("DW_USER", TestServer::user());
        SiteSettings::setValue("DW_PASSWORD", TestServer::password());
    }
};

// Records what the data module tells the main window.
struct SinkRecorder {
    QStringList memo, debug, online;
    QMap<int, QString> panels;
    SinkRecorder()
    {
        KevraDMSink.appendMessageLine = [this](const QString& l) { memo << l; };
        KevraDMSink.showDebugText = [this](const QString& t) { debug << t; };
        KevraDMSink.setOnline = [this](bool on, const QString& caption) {
            online << (QString(on ? "1:" : "0:") + caption);
        };
        KevraDMSink.setStatusPanelText = [this](int panel, const QString& t) { panels[panel] = t; };
    }
    ~SinkRecorder() { KevraDMSink = KevraDMSinkT{}; }
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;
};

// The global module over a fresh copy of the hospital fixture.
struct DmSession {
    DmEnvironment env;
    TestDatabase db;
    ScriptedDialogService dialogs;
    SinkRecorder sink;
    std::unique_ptr<TKevraDM> dm;

    explicit DmSession(const QStringList& fixtures = {"dm_hospital.sql"}, const QString& protocol = {})
        : db("dm", fixtures)
    {
        env.writeSettings(db.name(), protocol);
        dm = std::make_unique<TKevraDM>();
        KevraDM = dm.get();
        dm->ConnectDatabase();
    }
    ~DmSession()
    {
        dm.reset();
        KevraDM = nullptr;
        HasSerialFunction = false;
        OfflineMode = false;
        DBType.clear();
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db.scalar(sql)); }
};

// A data module over fresh test databases (hospital and, when asked, a DW stand-in),
// connected directly, without a settings file.
inline ConnectionParams shellParams(const QString& database)
{
    return testConnectionParams(database, QStringLiteral("mysql"));
}

struct ShellModule {
    TestDatabase db;
    std::unique_ptr<TestDatabase> dw;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = KevraDM;

    explicit ShellModule(bool withDw = false) : db(QStringLiteral("shell"), {QStringLiteral("shell_rights.sql")})
    {
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(shellParams(db.name()));
        if (withDw) {
            dw = std::make_unique<TestDatabase>(QStringLiteral("shelldw"), QStringList{QStringLiteral("shell_dw.sql")},
                                                TestSchema::Dw);
            dm->DWConnection().setParams(shellParams(dw->name()));
        }
        KevraDM = dm.get();
    }
    ~ShellModule()
    {
        dm.reset();
        KevraDM = previous;
    }
    // A second workstation on the same hospital database.
    std::unique_ptr<TKevraDM> secondWorkstation()
    {
        auto other = std::make_unique<TKevraDM>();
        other->GetMainConnection().setParams(shellParams(db.name()));
        return other;
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db.scalar(sql)); }
};
