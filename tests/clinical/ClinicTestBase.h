#pragma once
// The clinic controllers' fixture: a fresh hospital database behind the global data module,
// a fixed clock, scripted dialogs and a private data folder. `grant` makes a login with the
// rights given; with no login rows at all every right is granted.
#include "core/KevraDMU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

class ClinicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("clinic"));
        dm = openModule();
        previous = KevraDM;
        KevraDM = dm.get();
        CurrentLoginName = QStringLiteral("nurse");
    }
    void TearDown() override
    {
        if (dm && KevraDM == dm.get()) KevraDM = previous;
        dm.reset();
        CurrentLoginName.clear();
    }

    // A second workstation on the same database (switch with KevraDM = other.get()).
    std::unique_ptr<TKevraDM> openModule()
    {
        auto m = std::make_unique<TKevraDM>();
        m->GetMainConnection().setParams(testConnectionParams(db->name()));
        return m;
    }
    void grant(const QString& login, const QString& rights)
    {
        db->exec(QStringLiteral("INSERT INTO opduser (loginname, name, accessright) VALUES ('%1', '%1', '%2')")
                     .arg(login, rights));
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }

    DataFolderScope dataFolder;
    FixedClock clock{QDateTime(QDate(2024, 12, 25), QTime(9, 30))};
    ScriptedDialogService dialogs;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
};
