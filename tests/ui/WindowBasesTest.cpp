// The shared window bases through the example ward windows (controller without widgets,
// thin windows) on a real table: bindings, the edit window's save, the list's keys and
// mouse, the finder's keys.
#include "platform/data/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/LookupColumns.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/ui/ExampleWardEdit.h"
#include "tests/ui/ExampleWardFinder.h"
#include "tests/ui/ExampleWardList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Types text the way a user does: key presses the control handles itself.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

void press(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

void doubleClick(DataGrid* grid, int row)
{
    const QPoint p = grid->visualRect(grid->model()->index(row, 0)).center();
    const QPoint g = grid->viewport()->mapToGlobal(p);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, p, g, Qt::LeftButton, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &e);
    }
}

// Runs `action`, which should open a modal window; `answer` gets that window (none when
// nothing opened) and must close it.
void withModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer)
{
    bool answered = false;
    QTimer::singleShot(0, qApp, [&] {
        answered = true;
        answer(QApplication::activeModalWidget());
    });
    action();
    if (!answered) QCoreApplication::processEvents();  // nothing opened: the answer still runs, with none
}

QString utf8(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

class WindowBases : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>("ui_bases", QStringList{}, TestSchema::None);
        db->exec("create table ward (ward char(2) not null primary key, name varchar(30) not null, opened date) "
                 "default charset=tis620");
        db->exec("insert into ward values ('01', 'อายุรกรรมชาย', '2024-01-15'), ('02', 'ศัลยกรรม', null), "
                 "('03', 'อายุรกรรมหญิง', '2023-06-01')");
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
    }
    QString stored(const QString& ward)
    {
        return utf8(db->scalar(
            QStringLiteral("select coalesce((select name from ward where ward = '%1'), '(none)')").arg(ward)));
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
};

}  // namespace

TEST_F(WindowBases, BindingShowsTheRecordAndWritesOnFocusOutOrPost)
{
    ScriptedDialogService dialogs;
    ExampleWardLogic logic(*conn);
    logic.load();
    ClientDataSet& ds = logic.rows();
    QWidget form;
    auto* name = new QLineEdit(&form);
    auto* opened = new QLineEdit(&form);
    new FieldBinding(name, &ds, "name");
    new FieldBinding(opened, &ds, "opened");

    // The current record in Buddhist-era dates, then the next one when the cursor moves.
    EXPECT_EQ(name->text(), "อายุรกรรมชาย");
    EXPECT_EQ(opened->text(), "15/01/2567");
    ds.next();
    EXPECT_EQ(name->text(), "ศัลยกรรม");
    EXPECT_EQ(opened->text(), "");

    // Typing edits the record only when the control is left, or when the record is posted.
    name->selectAll();
    type(name, "ศัลยกรรมชาย");
    EXPECT_EQ(ds.state(), ClientDataSet::State::Edit);
    EXPECT_EQ(ds.value("name").toString(), "ศัลยกรรม");
    leave(name);
    EXPECT_EQ(ds.value("name").toString(), "ศัลยกรรมชาย");
    type(opened, "01/02/2567");
    ds.post();
    EXPECT_EQ(ds.value("opened").toDate(), QDate(2024, 2, 1));
    EXPECT_EQ(opened->text(), "01/02/2567");

    // A value the field refuses is reported once, stays typed, and refuses the post.
    name->selectAll();
    type(name, QString(40, QLatin1Char('x')));
    leave(name);
    leave(name);
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
    EXPECT_EQ(name->text(), QString(40, QLatin1Char('x')));
    EXPECT_THROW(ds.post(), DataError);
    EXPECT_EQ(ds.state(), ClientDataSet::State::Edit);
    ds.cancel();
    EXPECT_EQ(name->text(), "ศัลยกรรมชาย");
    ds.first();
    EXPECT_EQ(name->text(), "อายุรกรรมชาย");
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
}

TEST_F(WindowBases, EditWindowFocusesTheProblemAndStaysOpenWhenTheSaveFails)
{
    ScriptedDialogService dialogs;
    ExampleWardLogic logic(*conn);
    logic.load();
    logic.append();
    ExampleWardEdit edit(logic);
    edit.show();

    // The first problem of validate(), at its control; nothing stored.
    type(edit.WardEdit, "02");
    edit.saveButton()->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), QStringList{"กรุณาระบุชื่อตึก"});
    EXPECT_EQ(edit.focusWidget(), edit.NameEdit);
    EXPECT_TRUE(edit.isVisible());

    // A code that exists: the apply fails, the window stays with what was typed.
    type(edit.NameEdit, "กุมารเวช");
    edit.saveButton()->click();
    ASSERT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error)[0].startsWith("บันทึกข้อมูลไม่สำเร็จ"));
    EXPECT_TRUE(edit.isVisible());
    EXPECT_EQ(edit.WardEdit->text(), "02");
    EXPECT_EQ(edit.NameEdit->text(), "กุมารเวช");
    EXPECT_EQ(stored("02"), "ศัลยกรรม");

    edit.WardEdit->setText("04");
    edit.saveButton()->click();
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(stored("04"), "กุมารเวช");
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);

    // Cancel drops what was typed into the record.
    ExampleWardEdit again(logic);
    type(again.NameEdit, "x");
    again.cancelButton()->click();
    EXPECT_EQ(logic.rows().state(), ClientDataSet::State::Browse);
    EXPECT_EQ(logic.rows().value("name").toString(), "กุมารเวช");
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join('\n').toStdString();
}

TEST_F(WindowBases, ListEditsOnEnterAndDoubleClickAndAsksBeforeDeleting)
{
    ScriptedDialogService dialogs;
    QPointer<ExampleWardList> list = new ExampleWardList(*conn);
    list->resize(600, 400);
    list->show();
    DataGrid* grid = list->grid();
    ClientDataSet& ds = list->logic().rows();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "ชื่อตึก");

    // The grid's row and the dataset's cursor move together.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(ds.recNo(), 2);
    ds.last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // A pending edit the dataset cannot post keeps the cursor, and the row comes back.
    ds.edit();
    ds.setValue("name", QVariant());
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    ds.cancel();

    // Enter and a double-click open the editor on that row; Cancel drops what was typed.
    QString shown;
    const auto lookAndCancel = [&](QWidget* w) {
        auto* e = qobject_cast<ExampleWardEdit*>(w);
        shown = e ? e->NameEdit->text() : QString();
        if (!e) return;
        type(e->NameEdit, "ใหม่");
        e->cancelButton()->click();
    };
    withModal([&] { press(grid, Qt::Key_Return); }, lookAndCancel);
    EXPECT_EQ(shown, "อายุรกรรมหญิง");
    withModal([&] { doubleClick(grid, 0); }, lookAndCancel);
    EXPECT_EQ(shown, "อายุรกรรมชาย");
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.value("name").toString(), "อายุรกรรมชาย");

    // Add, fill in and save.
    withModal([&] { list->button(ListFormBase::AddButton)->click(); },
              [&](QWidget* w) {
                  auto* e = qobject_cast<ExampleWardEdit*>(w);
                  if (!e) {
                      ADD_FAILURE() << "Add opened no edit window";
                      if (w) w->close();
                      return;
                  }
                  type(e->WardEdit, "05");
                  type(e->NameEdit, "จักษุ");
                  e->saveButton()->click();
              });
    EXPECT_EQ(stored("05"), "จักษุ");
    EXPECT_EQ(ds.value("ward").toString(), "05");
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);

    // Delete asks first: No keeps the row, Yes deletes it.
    dialogs.answerNo();
    list->button(ListFormBase::DeleteButton)->click();
    EXPECT_EQ(stored("05"), "จักษุ");
    dialogs.answerYes();
    list->button(ListFormBase::DeleteButton)->click();
    EXPECT_EQ(stored("05"), "(none)");
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo), (QStringList{"คุณแน่ใจที่ทำการลบ ", "คุณแน่ใจที่ทำการลบ "}));
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join('\n').toStdString();

    list->close();  // frees itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
}

TEST_F(WindowBases, FinderUpAndDownInTheSearchEditMoveTheGridRow)
{
    ExampleWardLogic logic(*conn);
    ExampleWardFinder finder(logic);
    finder.show();
    ClientDataSet& ds = logic.rows();
    DataGrid* grid = finder.grid();
    // The look-up column list: the date column is hidden.
    ASSERT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "ชื่อ ตึกผู้ป่วย");

    type(finder.searchEdit(), "อายุ");
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    press(finder.searchEdit(), Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(ds.value("ward").toString(), "03");
    press(finder.searchEdit(), Qt::Key_Down);  // already on the last row
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(finder.searchEdit()->text(), "อายุ");
    EXPECT_EQ(finder.focusWidget(), finder.searchEdit());
    press(finder.searchEdit(), Qt::Key_Up);
    EXPECT_EQ(ds.value("ward").toString(), "01");
    press(finder.searchEdit(), Qt::Key_Down);

    // Enter in the edit takes the row.
    press(finder.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(finder.result(), QDialog::Accepted);
    EXPECT_EQ(ds.value("ward").toString(), "03");
}

TEST(LookupColumns, EntriesApplyByPositionToTheResultFields)
{
    const auto field = [](const char* name) {
        FieldDef f;
        f.name = name;
        return f;
    };
    FieldList fields;
    for (const char* n : {"code", "name", "price", "note"}) fields << field(n);
    const QList<ColumnSpec> c =
        LookupColumns(QStringList{"รหัส:5:L:Y", "ชื่อ สินค้า:65:R:N", "ราคา:x:C", "หมายเหตุ::"}, fields);
    ASSERT_EQ(c.size(), 4);
    struct Want {
        const char* field;
        const char* caption;
        int width;
        Qt::Alignment align;
        bool visible;
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Want want[] = {
        {"code", "รหัส", 5, left, true},
        {"name", "ชื่อ สินค้า", 65, Qt::AlignRight | Qt::AlignVCenter, false},
        {"price", "ราคา", 0, Qt::AlignHCenter | Qt::AlignVCenter, true},  // width not a number; no visible part
        {"note", "หมายเหตุ", 0, left, true},                               // empty parts keep the defaults
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].field, want[i].field);
        EXPECT_EQ(c[i].caption, QString::fromUtf8(want[i].caption));
        EXPECT_EQ(c[i].widthChars, want[i].width);
        EXPECT_EQ(c[i].alignment, want[i].align);
        EXPECT_EQ(c[i].visible, want[i].visible);
    }
    // Fields past the list keep their own name; no list: no columns (every field shows).
    fields << field("extra");
    EXPECT_EQ(LookupColumns({"รหัส:5:L:Y"}, fields).last().caption, "");
    EXPECT_TRUE(LookupColumns({}, fields).isEmpty());
}

TEST(FieldBindingDateTimes, ShowAndReadEraDatesWithTheirTime)
{
    ClientDataSet ds;
    FieldDef f;
    f.name = "seen";
    f.type = FieldType::DateTime;
    ds.createDataSet({f});
    ds.appendRecord({QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7))});
    QWidget form;
    auto* edit = new QLineEdit(&form);
    new FieldBinding(edit, &ds, "seen");
    EXPECT_EQ(edit->text(), "02/03/2569 09:05:07");

    const struct {
        QString typed;
        QDateTime stored;
    } cases[] = {{"01/04/2569 14:30", QDateTime(QDate(2026, 4, 1), QTime(14, 30))},
                 {"01/04/2569 14:30:15", QDateTime(QDate(2026, 4, 1), QTime(14, 30, 15))},
                 {"01/04/2569", QDateTime(QDate(2026, 4, 1), QTime(0, 0))}};
    for (const auto& c : cases) {
        edit->setText(c.typed);
        ds.post();
        EXPECT_EQ(ds.value("seen").toDateTime(), c.stored) << c.typed.toStdString();
    }
}
