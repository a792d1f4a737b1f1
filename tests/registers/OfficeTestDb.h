#pragma once
// The office register tests' fixture: a data module over a fresh hospital database with the
// register rows of office_registers.sql, a private data folder, scripted dialogs and a clock
// standing in March 2026.
#include "core/KevraDMU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

class OfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("office"),
                                            QStringList{QStringLiteral("office_registers.sql")});
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        previous = KevraDM;
        KevraDM = dm.get();
    }
    void TearDown() override
    {
        KevraDM = previous;
        second.reset();
        dm.reset();
    }
    // A second workstation on the same database.
    TKevraDM& secondWorkstation()
    {
        second = std::make_unique<TKevraDM>();
        second->GetMainConnection().setParams(testConnectionParams(db->name()));
        return *second;
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    FixedClock clock{QDateTime(QDate(2026, 3, 5), QTime(10, 15, 30))};
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm, second;
    TKevraDM* previous = nullptr;
};
