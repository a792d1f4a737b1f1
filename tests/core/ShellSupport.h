#pragma once
// A data module over fresh test databases (hospital and, when asked, a DW stand-in),
// connected directly, without a settings file.
#include "core/KevraDMU.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <memory>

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
            dw = std::make_unique<TestDatabase>(QStringLiteral("shelldw"), QStringList{QStringLiteral("shell_dw.sql")});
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
