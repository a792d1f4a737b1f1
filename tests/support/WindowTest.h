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
#include "core/Hooks.h"
#include "core/KevraDMU.h"
#include "core/LoginU.h"
#include "core/MainU.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/CaptionWrap.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <QPushButton>
#include <QAbstractScrollArea>
#include "platform/ui/FormRegistry.h"
#include <QTabBar>
#include <QSpinBox>
#include <QMenu>
#include <QLineEdit>
#include <QLabel>
#include <QComboBox>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QHash>
#include <QScreen>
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
        // In a desktop session (tests/tools/desktop_session.sh) the windows must be on it.
        if (const QString desk = qEnvironmentVariable("RAVELLE_DESKTOP"); !desk.isEmpty()) {
            ASSERT_TRUE(onDesktop()) << "not on the desktop " << desk.toStdString();
            const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
            ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), desk.section(QLatin1Char('/'), 0, 0));
        }
        // On a desktop the windows wear the skin the program starts in, as the user sees them.
        if (onDesktop()) ApplyTheme(StartThemeName(), false);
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
        if (onDesktop()) ApplyTheme(QStringLiteral("NoSkin"), true);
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
        if ((title == cls || classLike.match(title).hasMatch()) && !captionKeptAsNamed(cls, title))
            out << QStringLiteral("caption is a class name: ") + title;
        for (QDateTimeEdit* d : w->findChildren<QDateTimeEdit*>()) {
            if (!qobject_cast<QTimeEdit*>(d) && !d->inherits("EraDateEdit") && !d->inherits("EraDateTimeEdit") &&
                !d->inherits("EraTimeEdit"))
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
        out << eraFaults(w);
        out << dateBindingFaults(w);
        out << calendarFaults(w);
        out << sizeFaults(w);
        out << buttonFaults(w);
        out << listRowFaults(w);
        out << dateTextFaults(w);
        out << placementFaults(w);
        return out;
    }

public:
    // A one-line text box bound to a date, time or date-time column: the user would type a
    // date into it past the era date box's reading and checks.
    static QStringList dateTextFaults(QWidget* w)
    {
        QStringList out;
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
            if (qobject_cast<QAbstractSpinBox*>(e->parentWidget())) continue;  // a date box's own text
            for (FieldBinding* b : e->findChildren<FieldBinding*>(Qt::FindDirectChildrenOnly)) {
                ClientDataSet* ds = b->dataSet();
                if (!ds) continue;
                for (const FieldDef& f : ds->fields())
                    if (f.name.compare(b->field(), Qt::CaseInsensitive) == 0 &&
                        (f.type == FieldType::Date || f.type == FieldType::Time || f.type == FieldType::DateTime))
                        out << QStringLiteral("plain text box %1 bound to the date or time column %2").arg(e->objectName(), f.name);
            }
        }
        return out;
    }

    // A dialog (or a form shown as a window of its own) opens centred on the main window (on
    // the screen when there is none), moved only as far as it must to lie whole on the
    // screen. Read where a window manager places windows; offscreen nothing places them.
    static QStringList placementFaults(QWidget* w)
    {
        if (!onDesktop() || !w->isWindow() || !(qobject_cast<QDialog*>(w) || w->inherits("FormBase"))) return {};
        QWidget* main = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QMainWindow") && top->isVisible() && top != w) main = top;
        const QRect room = screenRoom();
        const QRect at = framed(w);
        const QPoint centre = main ? main->frameGeometry().center() : room.center();
        QRect want(QPoint(0, 0), at.size());
        want.moveCenter(centre);
        want.moveLeft(std::max(room.left(), std::min(want.left(), room.right() - want.width() + 1)));
        want.moveTop(std::max(room.top(), std::min(want.top(), room.bottom() - want.height() + 1)));
        // The window manager's frame and rounding move it a little.
        if ((at.center() - want.center()).manhattanLength() <= 24) return {};
        return {QStringLiteral("dialog at %1,%2 (%3x%4), not centred on the %5 (%6,%7)")
                    .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                    .arg(main ? QStringLiteral("main window") : QStringLiteral("screen"))
                    .arg(want.x()).arg(want.y())};
    }

    // On a desktop, waits until the window manager has placed and framed a window shown at
    // the top level and it has stayed where it is for a moment (a window fitted again once
    // its frame came moves once more), so that where it stands can be read.
    static void shownByWindowManager(QWidget* top)
    {
        if (!onDesktop() || !top->isWindow()) return;
        QRect last;
        QElapsedTimer still;
        still.start();
        waitUntil([&] {
            const QRect frame = framed(top);
            const bool placed = top->windowHandle() && top->windowHandle()->isExposed() && frame != top->geometry() &&
                                frame.contains(top->geometry());
            if (!placed || frame != last) {
                last = frame;
                still.restart();
                return false;
            }
            return still.elapsed() >= 250;
        }, 3000);
        settle();
    }

    // Where a top-level window stands on the screen with the window manager's frame. Qt may
    // keep frame margins it read while the window manager was still building the frame (a
    // frame of 1x1): then the frame is read from the window manager's own report.
    static QRect framed(QWidget* top)
    {
        const QRect frame = top->frameGeometry(), inner = top->geometry();
        if (!onDesktop() || frame.contains(inner) || !top->windowHandle()) return frame;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(top->winId()),
                                              QStringLiteral("_NET_FRAME_EXTENTS")});
        if (!xprop.waitForFinished(3000)) return frame;
        // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5": left, right, top, bottom.
        static const QRegularExpression extents(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        const auto m = extents.match(QString::fromLatin1(xprop.readAllStandardOutput()));
        if (!m.hasMatch()) return frame;
        return inner.marginsAdded(QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                                           m.captured(4).toInt()));
    }

protected:

    // A window that holds a working list (FormBase::fillsWorkArea) shows at least eight rows
    // of its list in the work area under the open ribbon of a 1366x768 screen, six where a
    // task bar takes its strip of the screen.
    static QStringList listRowFaults(QWidget* w)
    {
        if (!w->property("fillsWorkArea").toBool()) return {};
        if (QMdiSubWindow* frame = FormRegistry::subWindowOf(w); frame && frame->mdiArea() && !frame->isMaximized() &&
                                                                 frame->geometry() != frame->mdiArea()->viewport()->rect())
            return {QStringLiteral("window %1x%2 px does not fill the %3x%4 px work area")
                        .arg(frame->width()).arg(frame->height())
                        .arg(frame->mdiArea()->viewport()->width()).arg(frame->mdiArea()->viewport()->height())};
        QTableView* tallest = nullptr;
        for (QTableView* t : w->findChildren<QTableView*>())
            if (t->isVisibleTo(w) && (!tallest || t->viewport()->height() > tallest->viewport()->height())) tallest = t;
        if (!tallest) return {};
        // A window of several lists shares its height: each of them shows three rows.
        QStringList out;
        int lists = 0;
        for (QTableView* t : w->findChildren<QTableView*>())
            if (t->isVisibleTo(w)) ++lists;
        if (lists > 1) {
            for (QTableView* t : w->findChildren<QTableView*>())
                if (t->isVisibleTo(w) && rowsShown(t) < 3)
                    out << QStringLiteral("list %1 shows %2 rows").arg(t->objectName()).arg(rowsShown(t));
            return out;
        }
        if (rowsShown(tallest) >= listRowsWanted()) return {};
        return {QStringLiteral("list %1 shows %2 rows").arg(tallest->objectName()).arg(rowsShown(tallest))};
    }

    // The rows a grid has room for under its header.
    static int rowsShown(QTableView* tallest)
    {
        // An empty list may not show its header yet: it takes its room once rows come.
        QHeaderView* header = tallest->horizontalHeader();
        const int headerRoom = header->isVisible() ? 0 : header->fontMetrics().height() + 10;
        return (tallest->viewport()->height() - headerRoom) / tallest->verticalHeader()->defaultSectionSize();
    }

    // Every push button of the window lies whole inside the window and inside the work area
    // (the screen for a top-level window), unless it is part of what a scroll area scrolls:
    // a window taller than the room scrolls its body and keeps its buttons in view.
    static QStringList buttonFaults(QWidget* w)
    {
        QStringList out;
        QWidget* frame = FormRegistry::subWindowOf(w);
        QWidget* room = frame ? frame->parentWidget() : nullptr;
        const QRect roomRect = room ? room->rect() : screenRoom();
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(w)) continue;
            bool scrolled = false;
            for (QWidget* p = b->parentWidget(); p && p != w && !scrolled; p = p->parentWidget())
                if (auto* sa = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); sa && sa->viewport() == p)
                    scrolled = true;
            if (scrolled) continue;
            const QRect inWindow(b->mapTo(w, QPoint(0, 0)), b->size());
            const QRect inRoom = room ? QRect(b->mapTo(room, QPoint(0, 0)), b->size())
                                      : QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (!w->rect().contains(inWindow) || !roomRect.contains(inRoom))
                out << QStringLiteral("button %1 \"%2\" outside the %3")
                           .arg(b->objectName(), b->text().simplified(),
                                room ? QStringLiteral("work area") : QStringLiteral("screen"));
        }
        return out;
    }


    // A window fits when it lies whole on the screen (a child window inside the work area)
    // and is not smaller than its controls.
    static QStringList sizeFaults(QWidget* w)
    {
        QStringList out;
        QWidget* frame = FormRegistry::subWindowOf(w);
        const QRect room = frame ? frame->parentWidget()->rect() : screenRoom();
        // A top-level window with the window manager's frame round it; a window inside
        // another (an embedded page) where it lies on the screen.
        const QRect at = frame ? frame->geometry()
                         : w->isWindow() ? framed(w)
                                         : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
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

public:
    // A 1366x768 screen, and the work area under the open ribbon of the main window
    // maximised on it under a window manager (its title bar takes the top of the screen),
    // where the walk opens child windows offscreen. On a real desktop (tests/tools/
    // desktop_session.sh) the screen is the real one and the work area is measured in the
    // real main window (MainRibbonWalk measures it too).
    static constexpr int ScreenWidth = 1366, ScreenHeight = 768;
    static constexpr int WorkAreaWidth = 1366, WorkAreaHeight = 550;

    // Shown on a real window system with a window manager, not offscreen.
    static bool onDesktop() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    // Where top-level windows must lie whole: the screen less what the window manager keeps
    // for itself (a task bar).
    static QRect screenRoom()
    {
        if (onDesktop()) return QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(0, 0, ScreenWidth, ScreenHeight);
    }

    // The whole rows a working list shows at least: eight on a 1366x768 screen, six where a
    // task bar leaves 728 px of it.
    static int listRowsWanted() { return screenRoom().height() >= 760 ? 8 : 6; }

    // Runs the event loop until `done` holds or `ms` have passed; a window manager answers
    // a show or a maximise in its own time.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    // The main window, maximised by the window manager with its ribbon open. Its login is
    // left out: the data module the test set up is the session.
    static std::unique_ptr<TMainForm> openMainWindow()
    {
        LoginSequenceHook = [](TMainForm&) {};
        auto main = std::make_unique<TMainForm>();
        OnlineStateHook = [] { return true; };
        main->show();
        main->dxRibbon1->setGroupsHidden(false);
        const QRect room = screenRoom();
        // Maximised and laid out: the frame fills the room and the work area has its size.
        waitUntil([&] {
            return main->isMaximized() && main->frameGeometry().size() == room.size() &&
                   main->MdiClient->viewport()->height() > 0 && !main->LoginTimer->isActive();
        });
        settle();
        return main;
    }

    // That work area, shown: the windows opened while it lives go into it as child windows.
    struct WorkArea {
        std::unique_ptr<TMainForm> main;
        std::unique_ptr<MdiArea> own;
        MdiArea& area;
        WorkArea() : area(make(main, own)) { FormRegistry::setMdiArea(&area); }
        ~WorkArea()
        {
            FormRegistry::setMdiArea(nullptr);
            if (main) {
                for (QMdiSubWindow* sub : area.subWindowList()) sub->close();
                settle();
                main.reset();
                LoginSequenceHook = nullptr;
                OnlineStateHook = [] { return true; };
            }
        }

    private:
        static MdiArea& make(std::unique_ptr<TMainForm>& main, std::unique_ptr<MdiArea>& own)
        {
            if (onDesktop()) {
                main = openMainWindow();
                return *main->MdiClient;
            }
            own = std::make_unique<MdiArea>();
            own->resize(WorkAreaWidth, WorkAreaHeight);
            own->show();
            return *own;
        }
    };

    // Dates a user reads in the Christian era (ISO "2026-12-15" or "15/12/2026") in the
    // window's labels, one-line boxes, choice boxes and the first rows of its grids and lists.
    // Multi-line editors (SQL, code, logs) are not read.
    static QStringList eraFaults(QWidget* w)
    {
        static const QRegularExpression christian(
            QStringLiteral("(?<![0-9])((19|20)[0-9]{2}-[01][0-9]-[0-3][0-9]|[0-3]?[0-9]/[01]?[0-9]/(19|20)[0-9]{2})(?![0-9])"));
        QStringList out;
        const auto check = [&](const QString& text, const QString& where) {
            const auto m = christian.match(text);
            if (m.hasMatch()) out << QStringLiteral("Christian-era date %1 shown in %2").arg(m.captured(0), where);
        };
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w)) check(l->text(), l->objectName());
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->isVisibleTo(w)) check(e->text(), e->objectName().isEmpty() ? e->parent()->objectName() : e->objectName());
        for (QComboBox* c : w->findChildren<QComboBox*>())
            if (c->isVisibleTo(w)) check(c->currentText(), c->objectName());
        for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* m = v->model();
            if (!m || !v->isVisibleTo(w) || v->inherits("QCalendarView")) continue;
            for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    check(m->index(r, c).data(Qt::DisplayRole).toString(), v->objectName());
        }
        return out;
    }

    // A plain text box (one-line, multi-line or an editable choice) bound to a date, time or
    // date-time field: the user would type a date where the era date box does not read it.
    static QStringList dateBindingFaults(QWidget* w)
    {
        QStringList out;
        for (FieldBinding* b : w->findChildren<FieldBinding*>()) {
            QWidget* c = b->control();
            ClientDataSet* ds = b->dataSet();
            if (!c || !ds || qobject_cast<QDateTimeEdit*>(c) || qobject_cast<QLabel*>(c)) continue;
            if (auto* line = qobject_cast<QLineEdit*>(c); line && line->isReadOnly()) continue;
            const int f = ds->fieldIndex(b->field());
            if (f < 0) continue;
            const FieldType type = ds->fields()[f].type;
            if (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time)
                out << QStringLiteral("plain text box %1 bound to the %2 field %3")
                           .arg(c->objectName(),
                                type == FieldType::Time ? QStringLiteral("time")
                                                        : type == FieldType::Date ? QStringLiteral("date")
                                                                                  : QStringLiteral("date-time"),
                                b->field());
        }
        return out;
    }

    // The pop-up calendar of every date box, opened at the size the date box gives it: the
    // month and era year whole in its bar, all six week rows on it.
    static QStringList calendarFaults(QWidget* w)
    {
        QStringList out;
        for (QDateTimeEdit* d : w->findChildren<QDateTimeEdit*>()) {
            auto* cal = qobject_cast<EraCalendarWidget*>(d->calendarWidget());
            if (!cal) continue;
            QWidget* popup = cal->window();
            popup->resize(popup->sizeHint());
            popup->show();
            QCoreApplication::processEvents();
            const QString where = d->objectName();
            for (QWidget* part : {static_cast<QWidget*>(cal->findChild<QComboBox*>(QStringLiteral("MonthCombo"))),
                                  static_cast<QWidget*>(cal->findChild<QSpinBox*>(QStringLiteral("YearSpin")))})
                if (part && part->width() < part->sizeHint().width())
                    out << QStringLiteral("calendar of %1: %2 cut (%3 of %4 px)")
                               .arg(where, part->objectName())
                               .arg(part->width())
                               .arg(part->sizeHint().width());
            if (auto* days = cal->findChild<QAbstractItemView*>()) {
                auto* table = qobject_cast<QTableView*>(days);
                const int rows = table ? table->model()->rowCount() : 0;
                const int need = QFontMetrics(table ? table->font() : cal->font()).height();
                for (int r = 0; table && r < rows; ++r)
                    if (table->rowViewportPosition(r) + table->rowHeight(r) > table->viewport()->height() ||
                        table->rowHeight(r) < need) {
                        out << QStringLiteral("calendar of %1: week row %2 of %3 not whole").arg(where).arg(r).arg(rows - 1);
                        break;
                    }
            }
            popup->hide();
            break;  // one calendar per window: they are all made alike
        }
        return out;
    }

    // The ribbon at its present width, tab by tab: every group and button inside the ribbon,
    // no button narrower than its name, a two-line name broken only between words, every
    // button's tool tip its full name, and every command reachable from a button shown.
    static QStringList ribbonFaults(Ribbon* ribbon)
    {
        QStringList out;
        const QRect room = ribbon->rect();
        const auto inside = [&](QWidget* x) { return room.contains(QRect(x->mapTo(ribbon, QPoint(0, 0)), x->size())); };
        if (auto* bar = ribbon->findChild<QTabBar*>(QStringLiteral("RibbonTabs")))
            for (int i = 0; i < bar->count(); ++i)
                if (!bar->rect().contains(bar->tabRect(i)) || !room.contains(bar->tabRect(i).translated(bar->mapTo(ribbon, QPoint()))))
                    out << QStringLiteral("tab %1 out of reach").arg(bar->tabText(i));
        const QString previous = ribbon->currentTab();
        for (const QString& caption : ribbon->tabCaptions()) {
            ribbon->setCurrentTab(caption);
            QCoreApplication::processEvents();
            for (RibbonGroup* g : ribbon->tab(caption)->groups()) {
                const QString where = caption + QLatin1Char('/') + g->caption().trimmed();
                if (!g->isVisible() || !inside(g)) {
                    out << QStringLiteral("group %1 out of reach").arg(where);
                    continue;
                }
                QSet<QAction*> reached;
                const auto reach = [&](auto&& self, QMenu* m) -> void {
                    for (QAction* a : m->actions()) {
                        reached << a;
                        if (a->menu()) self(self, a->menu());
                    }
                };
                for (QToolButton* b : g->buttons()) {
                    if (!b->isVisible()) continue;
                    const QString name = b->toolTip();
                    if (!inside(b)) out << QStringLiteral("button %1 of %2 out of reach").arg(name, where);
                    if (b->width() < b->sizeHint().width())
                        out << QStringLiteral("label %1 of %2 cut (%3 of %4 px)")
                                   .arg(name, where)
                                   .arg(b->width())
                                   .arg(b->sizeHint().width());
                    const QStringList lines = b->text().split(QLatin1Char('\n'));
                    QString joined = lines.join(QString()), whole = name;
                    joined.remove(QLatin1Char(' '));
                    whole.remove(QLatin1Char(' ')).remove(QLatin1Char('&'));
                    if (joined.remove(QLatin1Char('&')) != whole)
                        out << QStringLiteral("button %1 of %2: tool tip is not its name").arg(b->text(), where);
                    else if (lines.size() == 2) {
                        const int at = name.indexOf(lines[1], lines[0].size());
                        if (at <= 0 || !CaptionWrap::isLineBreak(name, at))
                            out << QStringLiteral("label %1 of %2 broken inside a word").arg(name, where);
                    }
                    if (b->defaultAction()) reached << b->defaultAction();
                    if (auto* a = qobject_cast<QAction*>(b->property("ribbonCommand").value<QObject*>())) reached << a;
                    if (b->menu()) reach(reach, b->menu());
                }
                for (QAction* a : g->actions())
                    if (a->isVisible() && !reached.contains(a))
                        out << QStringLiteral("command %1 of %2 cannot be reached").arg(a->text(), where);
                const QList<QToolButton*> shown = g->buttons();
                for (QMenu* m : g->menus())
                    if (!reached.contains(m->menuAction()) &&
                        std::none_of(shown.cbegin(), shown.cend(), [m](QToolButton* b) { return b->menu() == m; }))
                        out << QStringLiteral("menu %1 of %2 cannot be reached").arg(m->title(), where);
            }
        }
        ribbon->setCurrentTab(previous);
        return out;
    }

protected:

    // Columns that the hospital's own screens show under their field names, by window class,
    // with the reason; "*" stands for every column of the window's grids.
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
            {QStringLiteral("TTTMEntrUForm"), {{QStringLiteral("*")}, "the visit columns under their field names"}}};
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
        WorkArea workArea;
        MdiArea& area = workArea.area;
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
                    closer.stop();
                    shownByWindowManager(modal);
                    for (const QString& f : windowFaults(modal)) noteFault(c.name, f);
                    saveScreenshot(modal, c.name + QLatin1Char('-') + QString::fromLatin1(modal->metaObject()->className()));
                    modal->close();
                    closer.start(10);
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
                    shownByWindowManager(opened->window());
                    for (const QString& f : windowFaults(opened)) noteFault(c.name, f);
                    // With the ribbon folded and open again, a working list still fills
                    // the work area.
                    if (workArea.main && opened->property("fillsWorkArea").toBool())
                        for (bool hidden : {true, false}) {
                            workArea.main->dxRibbon1->setGroupsHidden(hidden);
                            settle();
                            for (const QString& f : listRowFaults(opened))
                                noteFault(c.name, (hidden ? QStringLiteral("ribbon folded: ") : QStringLiteral("ribbon open again: ")) + f);
                        }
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
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        // On a desktop the whole screen, as the user sees it: the window manager's frames,
        // where the window stands.
        if (onDesktop()) {
            QCoreApplication::processEvents();
            QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        } else {
            w->grab().save(file);
        }
    }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    std::unique_ptr<TestDatabase> db, dw;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
};
