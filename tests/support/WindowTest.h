#pragma once
#include <iostream>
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
#include "platform/data/DataSetModel.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QHash>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTableView>
#include <QTimeEdit>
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

    // What a hospital user would see wrong in an open window: a date box that is not in the
    // Buddhist era, a declared grid column headed by its raw field name, a window narrower
    // than its controls need, a caption that is a class name.
    static QStringList windowFaults(QWidget* w)
    {
        QStringList out;
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        const QString title = w->windowTitle().trimmed();
        static const QRegularExpression classLike(QStringLiteral("^T?[A-Z][A-Za-z0-9]*(Form|Dialog|Frm|Dlg)\\d*$"));
        if ((title == cls || classLike.match(title).hasMatch()) && !captionKeptAsNamed(cls, title))
            out << QStringLiteral("caption is a class name: ") + title;
        for (QDateTimeEdit* d : w->findChildren<QDateTimeEdit*>())
            if (!qobject_cast<QTimeEdit*>(d) && !d->inherits("EraDateEdit") && !d->inherits("EraDateTimeEdit"))
                out << QStringLiteral("date box not in the era: ") + d->objectName();
        static const QRegularExpression fieldLike(QStringLiteral("^[a-z][a-z0-9]*_[a-z0-9_]*$"));
        for (QTableView* t : w->findChildren<QTableView*>()) {
            auto* m = qobject_cast<DataSetModel*>(t->model());
            if (!m) continue;
            QStringList named;
            for (const ColumnSpec& c : m->columns())
                if (c.visible && (c.caption.isEmpty() || fieldLike.match(c.caption).hasMatch())) named << c.field;
            // A grid without declared columns shows every field under its own name.
            for (int i = 0; i < m->columnCount(); ++i) {
                const QString h = m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (fieldLike.match(h).hasMatch() && !named.contains(h)) named << h;
            }
            for (const QString& f : named)
                if (!shownByFieldName(cls, f))
                    out << QStringLiteral("grid %1 headed by the field name %2").arg(t->objectName(), f);
        }
        // A child window in the work area (a top-level one is held at its controls' size by
        // the window system).
        if (FormRegistry::subWindowOf(w) && w->width() < w->minimumSizeHint().width())
            out << QStringLiteral("window %1 px wide, narrower than its controls (%2 px)")
                       .arg(w->width())
                       .arg(w->minimumSizeHint().width());
        return out;
    }

    // Windows whose caption the hospital's staff know as it has always read, though it looks
    // like a class name.
    static bool captionKeptAsNamed(const QString& windowClass, const QString& title)
    {
        static const QHash<QString, QString> known{
            {QStringLiteral("TIPtDiag2Form"), QStringLiteral("IPtDiag2Form")},
            {QStringLiteral("TDWLoginForm"), QStringLiteral("DWLoginForm")},
            {QStringLiteral("TSerialCheckForm"), QStringLiteral("SerialCheckForm")},
            {QStringLiteral("TFormPlaySound"), QStringLiteral("FormPlaySound")},
            {QStringLiteral("TImportMOIForm"), QStringLiteral("ImportMOIForm")},
            {QStringLiteral("TProductOrderListForm"), QStringLiteral("ProductOrderListForm")},
            {QStringLiteral("TProductStockInForm"), QStringLiteral("ProductStockInForm")},
            {QStringLiteral("TProductStockInListForm"), QStringLiteral("ProductStockInListForm")},
            {QStringLiteral("TProductStockOutForm"), QStringLiteral("ProductStockOutForm")},
            {QStringLiteral("TProductStockOutListForm"), QStringLiteral("TProductStockOutListForm")}};
        return known.value(windowClass) == title;
    }

    // Columns that the hospital's own screens show under their field names: no caption was
    // ever given to them, and the staff know them by those names.
    static bool shownByFieldName(const QString& windowClass, const QString& field)
    {
        static const QHash<QString, QStringList> known{
            {QStringLiteral("TBookForm"),
             {QStringLiteral("dep_rcv_date"), QStringLiteral("dep_refer"), QStringLiteral("dep_no"),
              QStringLiteral("recive_sign"), QStringLiteral("cna_suboff"), QStringLiteral("hidden_level")}},
            {QStringLiteral("THealthCheckPersonListForm"), {QStringLiteral("healthcheck_id")}},
            {QStringLiteral("TSurveillanceScreenForm"), {QStringLiteral("main_dep")}},
            {QStringLiteral("TIcd101ListForm"), {QStringLiteral("ipd_valid")}},
            {QStringLiteral("TLetterPrintForm"), {QStringLiteral("full_name")}}};
        return known.value(windowClass).contains(field);
    }

    // Registers a folder's windows, then opens each through every command of the command
    // table that opens it, and closes it again (a modal one is closed as soon as it runs).
    // Child windows open in a work area of a 1366 px screen, as in the main window.
    // Returns what went wrong: "command: reason" lines, empty when every window opened and
    // windowFaults found nothing.
    QStringList openEveryWindow(const std::function<void()>& registerModule)
    {
        CommandRegistry::instance().unregisterAll();
        registerModule();
        QStringList failures;
        MdiArea area;
        area.resize(1270, 620);
        area.show();
        FormRegistry::setMdiArea(&area);
        struct AreaReset {
            ~AreaReset() { FormRegistry::setMdiArea(nullptr); }
        } areaReset;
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
                    for (const QString& f : windowFaults(modal)) noteFault(c.name, f);
                    saveScreenshot(modal, c.name + QLatin1Char('-') + QString::fromLatin1(modal->metaObject()->className()));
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
                if (!opened || !opened->isVisible()) {
                    failures << c.name + QStringLiteral(": window not shown");
                } else {
                    settle();
                    for (const QString& f : windowFaults(opened)) noteFault(c.name, f);
                    saveScreenshot(FormRegistry::subWindowOf(opened) ? static_cast<QWidget*>(&area) : opened,
                                   c.name + QLatin1Char('-') + QString::fromLatin1(opened->metaObject()->className()));
                    opened->close();
                }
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

    // What windowFaults finds (era date boxes, field-name headers, sizes, class-name captions)
    // fails the test. RAVELLE_WINDOW_FAULTS_FAIL=0 only lists the findings in the test's
    // output, to see every finding of a walk at once while mending windows.
    static void noteFault(const QString& command, const QString& fault)
    {
        const QString line = command + QStringLiteral(": ") + fault;
        if (qEnvironmentVariable("RAVELLE_WINDOW_FAULTS_FAIL") == QLatin1String("0"))
            std::cout << "window walk: " << line.toStdString() << std::endl;
        else
            ADD_FAILURE() << line.toStdString();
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
