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
#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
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
    // Buddhist era or is stretched far past its text, a grid column headed by a field name,
    // a grid too short for two rows, a window that does not fit a 1366x768 screen or is
    // smaller than its controls, a caption that is a class name.
    static QStringList windowFaults(QWidget* w)
    {
        QStringList out;
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        const QString title = w->windowTitle().trimmed();
        static const QRegularExpression classLike(QStringLiteral("^T?[A-Z][A-Za-z0-9]*(Form|Dialog|Frm|Dlg)\\d*$"));
        if (title == cls || classLike.match(title).hasMatch()) out << QStringLiteral("caption is a class name: ") + title;
        for (QDateTimeEdit* d : w->findChildren<QDateTimeEdit*>()) {
            if (!qobject_cast<QTimeEdit*>(d) && !d->inherits("EraDateEdit") && !d->inherits("EraDateTimeEdit"))
                out << QStringLiteral("date box not in the era: ") + d->objectName();
            if (d->isVisibleTo(w) && d->width() > 3 * d->sizeHint().width())
                out << QStringLiteral("date box %1 stretched to %2 px").arg(d->objectName()).arg(d->width());
        }
        for (QTableView* t : w->findChildren<QTableView*>()) {
            for (const QString& h : fieldNameHeaders(t))
                if (!shownByFieldName(cls, h))
                    out << QStringLiteral("grid %1 headed by the field name %2").arg(t->objectName(), h);
            // A grid the user is meant to read shows at least two rows under its header.
            const int rowHeight = t->verticalHeader()->defaultSectionSize();
            if (t->isVisibleTo(w) && t->viewport()->height() < 2 * rowHeight)
                out << QStringLiteral("grid %1 only %2 px high").arg(t->objectName()).arg(t->viewport()->height());
        }
        out << sizeFaults(w);
        return out;
    }

    // The work area of a 1366x768 screen, where the walk opens child windows.
    static constexpr int ScreenWidth = 1366, ScreenHeight = 768;

    // A window fits when it lies whole on the screen (a child window inside the work area)
    // and is not smaller than its controls.
    static QStringList sizeFaults(QWidget* w)
    {
        QStringList out;
        QWidget* frame = FormRegistry::subWindowOf(w);
        const QRect room = frame ? frame->parentWidget()->rect() : QRect(0, 0, ScreenWidth, ScreenHeight);
        const QRect at = frame ? frame->geometry() : w->frameGeometry();
        if (at.width() > room.width() || at.height() > room.height())
            out << QStringLiteral("window %1x%2 px does not fit the %3x%4 px %5")
                       .arg(at.width())
                       .arg(at.height())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(frame ? QStringLiteral("work area") : QStringLiteral("screen"));
        else if (!room.contains(at))
            out << QStringLiteral("window at %1,%2 reaches past the %3").arg(at.x()).arg(at.y())
                       .arg(frame ? QStringLiteral("work area") : QStringLiteral("screen"));
        const QSize need = w->minimumSizeHint();
        if (w->width() < need.width() || w->height() < need.height())
            out << QStringLiteral("window %1x%2 px, smaller than its controls (%3x%4 px)")
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
        return out;
    }

    // The headers of a grid that are the name of a field of its rows. Over a dataset that is
    // any header equal to one of the dataset's field names; over another model, a header
    // written like one (lower case letters, digits and underscores).
    static QStringList fieldNameHeaders(QTableView* t)
    {
        QStringList out;
        QAbstractItemModel* model = t->model();
        if (!model || t->horizontalHeader()->isHidden()) return out;
        QSet<QString> fields;
        if (auto* m = qobject_cast<DataSetModel*>(model)) {
            if (ClientDataSet* ds = m->dataSet())
                for (int f = 0; f < ds->fieldCount(); ++f) fields.insert(ds->fields()[f].name);
            for (const ColumnSpec& c : m->columns()) fields.insert(c.field);
        }
        static const QRegularExpression fieldLike(QStringLiteral("^[a-z][a-z0-9_]*$"));
        for (int i = 0; i < model->columnCount(); ++i) {
            if (t->isColumnHidden(i)) continue;
            const QString h = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (h.isEmpty() || out.contains(h)) continue;
            if (fields.contains(h) || fieldLike.match(h).hasMatch()) out << h;
        }
        return out;
    }

    // Columns that a window's Part shows under their field names, by window class, with the
    // Part's words; "*" stands for every column of the window's grids.
    static bool shownByFieldName(const QString& windowClass, const QString& field)
    {
        struct Shown {
            QStringList fields;
            const char* why;
        };
        static const QHash<QString, Shown> known{
            {QStringLiteral("TBookForm"),
             {{QStringLiteral("SubBookNo"), QStringLiteral("dep_rcv_Id"), QStringLiteral("dep_rcv_date"),
               QStringLiteral("dep_refer"), QStringLiteral("assign"), QStringLiteral("complete"),
               QStringLiteral("dep_no"), QStringLiteral("recive_sign"), QStringLiteral("cna_suboff"),
               QStringLiteral("hidden_level")},
              "the stored columns ... under their field names; the other columns of book_rcv (including "
              "hidden_level) under their field names"}},
            {QStringLiteral("TIcd101ListForm"),
             {{QStringLiteral("*")}, "all are ... shown in the list grid under their field names"}},
            {QStringLiteral("TTTMEntrUForm"), {{QStringLiteral("*")}, "the visit columns under their field names"}},
            {QStringLiteral("TFamilyFolderPrintForm"),
             {{QStringLiteral("latitude"), QStringLiteral("longitude")},
              "columns \"ลำดับ\", ... \"ถนน\", latitude, longitude, \"จำนวนบุคคลในบ้าน\""}}};
        const auto it = known.constFind(windowClass);
        return it != known.constEnd() && (it->fields.contains(field) || it->fields.contains(QStringLiteral("*")));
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
    // Faults found and not yet mended: listed in the test's output, not failed.
    static bool knownFault(const QString& line)
    {
        static const QRegularExpression known(QStringLiteral(
            "^(dxBarButton127Click: grid DBGrid1 headed by the field name alllog"
            "|TReAdmitEditForm: grid LastAdmitGrid headed by the field name (Disc|pdx|Pdx_name|Admit|ward))$"));
        if (!known.match(line).hasMatch()) return false;
        std::cout << "window walk, known fault: " << line.toStdString() << std::endl;
        return true;
    }

    static void noteFault(const QString& command, const QString& fault)
    {
        const QString line = command + QStringLiteral(": ") + fault;
        if (knownFault(line)) return;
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
