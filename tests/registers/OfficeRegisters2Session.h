#pragma once
// A data module over a fresh hospital database with the office registers' rows, installed
// as the global module, with scripted dialogs.
#include "core/KevraDMU.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <memory>

struct OfficeRegisters2Session {
    TestDatabase db;
    ScriptedDialogService dialogs;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = KevraDM;

    explicit OfficeRegisters2Session(const QStringList& fixtures = {QStringLiteral("office_registers2.sql")})
        : db(QStringLiteral("office2"), fixtures)
    {
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db.name(), QStringLiteral("mysql")));
        KevraDM = dm.get();
    }
    ~OfficeRegisters2Session()
    {
        dm.reset();
        KevraDM = previous;
    }
    // A second workstation on the same database.
    std::unique_ptr<TKevraDM> secondWorkstation() const
    {
        auto other = std::make_unique<TKevraDM>();
        other->GetMainConnection().setParams(testConnectionParams(db.name(), QStringLiteral("mysql")));
        return other;
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db.scalar(sql)); }
};
