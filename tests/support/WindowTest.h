#pragma once
// The window tests' fixture: a private data folder, scripted dialogs, and a data module over a
// fresh hospital database (and a DW stand-in) in which every right is granted. At the end of
// each test every window must have been closed and every question answered: a window left
// open, a question nobody scripted or an answer never used fails the test.
//
//   class ClinicalWindows : public WindowTest {};
//   TEST_F(ClinicalWindows, EveryWindowOpensAndCloses)
//   {
//       EXPECT_EQ(openEveryWindow(RegisterClinicalModule), QStringList{});
//   }
#include "core/CommandTable.h"
#include "core/KevraDMU.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <functional>
#include <memory>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("win"), QStringList{QStringLiteral("shell_rights.sql")});
        dw = std::make_unique<TestDatabase>(QStringLiteral("windw"), QStringList{QStringLiteral("shell_dw.sql")},
                                            TestSchema::Dw);
        // No users: every right is granted, here and on the DW server.
        db->exec(QStringLiteral("DELETE FROM opduser"));
        dw->exec(QStringLiteral("DELETE FROM opduser"));
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        dm->DWConnection().setParams(testConnectionParams(dw->name()));
        previous = KevraDM;
        KevraDM = dm.get();
        OnlineStateHook = [] { return true; };
    }

    void TearDown() override
    {
        settle();
        for (QWidget* w : FormRegistry::openForms()) {
            ADD_FAILURE() << "window left open: " << w->metaObject()->className();
            w->close();
        }
        settle();
        for (const QString& p : dialogs.problems()) ADD_FAILURE() << "unanswered: " << p.toStdString();
        if (dialogs.pendingAnswers() > 0) ADD_FAILURE() << dialogs.pendingAnswers() << " scripted answers never used";
        OnlineStateHook = nullptr;
        if (KevraDM == dm.get()) KevraDM = previous;
        dm.reset();
        CommandRegistry::instance().unregisterAll();
    }

    // Lets closed windows go (deferred deletes) and queued events run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Registers a folder's windows, then opens each through every command of the command
    // table that opens it, and closes it again (a modal one is closed as soon as it runs).
    // Returns what went wrong: "command: reason" lines, empty when every window opened.
    QStringList openEveryWindow(const std::function<void()>& registerModule)
    {
        CommandRegistry::instance().unregisterAll();
        registerModule();
        QStringList failures;
        for (const CommandInfo& c : CommandTable()) {
            if (c.formClass.isEmpty() || !CommandRegistry::instance().formClass(c.formClass)) continue;
            if (c.how != CommandOpen::Show && c.how != CommandOpen::ShowHourglass && c.how != CommandOpen::Modal &&
                c.how != CommandOpen::Embedded)
                continue;
            bool modalSeen = false;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modalSeen = true;
                    modal->close();
                }
            });
            closer.start(10);
            QWidget* opened = nullptr;
            CommandResult result = CommandResult::Unknown;
            try {
                result = RunCommand(c.name, &opened, [](QWidget* w) { w->show(); });
            } catch (const std::exception& e) {
                failures << c.name + QStringLiteral(": ") + QString::fromUtf8(e.what());
                continue;
            }
            closer.stop();
            if (result == CommandResult::Opened) {
                if (!opened || !opened->isVisible())
                    failures << c.name + QStringLiteral(": window not shown");
                else
                    opened->close();
                if (c.how == CommandOpen::Embedded && opened) opened->deleteLater();
            } else if (result == CommandResult::Ran && c.how == CommandOpen::Modal) {
                if (!modalSeen) failures << c.name + QStringLiteral(": modal window never ran");
            } else {
                failures << c.name + QStringLiteral(": result ") + QString::number(int(result));
            }
            settle();
        }
        return failures;
    }

    // With RAVELLE_SCREENSHOT_DIR set, the window as drawn goes there as <name>.png.
    static void saveScreenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    std::unique_ptr<TestDatabase> db, dw;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
};
