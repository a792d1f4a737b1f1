// A register window filled through its widgets and saved with its own button: the date
// typed with its Buddhist-era year, one choice made and one left empty.
#include "core/KevraDMU.h"
#include "registers/ComServiceEditU.h"
#include "registers/DcPlanU.h"
#include "registers/ProductOrderEditU.h"
#include "platform/data/ConnectionRecovery.h"
#include "tests/support/CuttingProxy.h"
#include "platform/ui/DataGrid.h"
#include "registers/ExportTTMU.h"
#include "registers/RegisterWindowParts.h"
#include "registers/StudentU.h"
#include "tests/registers/OfficeTestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class RegisterWindowSave : public OfficeTest {
protected:
    // The main connection goes through `proxy`, which can cut the reply to a statement.
    void connectThrough(const CuttingProxy& proxy)
    {
        ConnectionParams p = testConnectionParams(db->name());
        p.host = QStringLiteral("127.0.0.1");
        p.port = proxy.port();
        p.socket.clear();
        dm->GetMainConnection().setParams(p);
    }
    // Lines of product 7 at `price`, one for each quantity, added to the order's lines.
    static void addLines(TProductOrderEdit& d, std::initializer_list<int> quantities, int price)
    {
        for (int qty : quantities) {
            d.logic().lines().append();
            d.logic().lines().setValue("pcode", 7);
            d.logic().lines().setValue("pvalue", qty);
            d.logic().lines().setValue("pprice", price);
            d.logic().lines().post();
        }
    }
};

TEST_F(RegisterWindowSave, AnITRequestStoresTheEraDateAndLeavesTheUnchosenPriorityEmpty)
{
    TComServiceEditForm d;
    d.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.logic().isNew());
    EXPECT_EQ(d.maintenance_piority_id->currentText(), "") << "nothing chosen yet";
    // The date and the time as a clerk types them, with real keys.
    const auto type = [&d](const char* name, const char* keys) {
        auto* box = d.findChild<QDateTimeEdit*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        QApplication::setActiveWindow(&d);
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(keys));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    type("inform_date", "01032569");
    type("inform_time", "0915");
    d.findChild<QLineEdit*>("inform_by")->setText("ห้องยา");
    d.findChild<QPlainTextEdit*>("maintenance_promblem")->setPlainText("เครื่องพิมพ์ไม่ทำงาน");
    d.maintenance_piority_id->setCurrentIndex(1);
    d.maintenance_piority_id->setCurrentIndex(0);  // changed the mind: no priority
    d.saveButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("SELECT concat(inform_date,'|',inform_time,'|',inform_by,'|',ifnull(maintenance_piority_id,'-')) "
                     "FROM it_maintenance WHERE maintenance_promblem='เครื่องพิมพ์ไม่ทำงาน'"),
              "2026-03-01|09:15:00|ห้องยา|-");
}

TEST_F(RegisterWindowSave, TheTTMExportRunsOnceWhateverIsClickedOrClosedWhileItPumpsEvents)
{
    QTemporaryDir out;
    QPointer<TExportTTMForm> form = new TExportTTMForm;
    form->show();
    form->FolderEdit->setText(out.path() + "/");
    // Both arrive while the export pumps events for its log and progress.
    QMetaObject::invokeMethod(form, "cxButton1Click", Qt::QueuedConnection);
    QMetaObject::invokeMethod(form, "close", Qt::QueuedConnection);
    form->cxButton1->click();
    ASSERT_TRUE(form) << "closed under the running export";
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message),
              QStringList{"Export success ! Save to Folder " + form->exportFolder()});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->cxButton1->isEnabled());
    // Afterwards the window closes normally.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

namespace {
bool setCell(DataGrid* grid, const QString& field, const QVariant& value)
{
    const int column = grid->dataModel()->columnOfField(field);
    return grid->model()->setData(grid->model()->index(grid->currentIndex().isValid() ? grid->currentIndex().row() : 0,
                                                       column),
                                  value, Qt::EditRole);
}
}  // namespace

// The list window: the plans listed are read-only (they change in the edit window); a row
// started in the empty list is typed in place and "Save" stores it under the number from
// the counter, but only for a user who may add plans ("DCPLAN_ADD", as the edit window asks).
TEST_F(RegisterWindowSave, TheDischargePlanListTakesOnlyANewRowAndOnlyFromWhoMayAddPlans)
{
    db->exec("INSERT INTO opduser (loginname, name, accessright) VALUES "
             "('viewer', 'ผู้ดู', '[][DCPLAN]'), ('adder', 'ผู้เพิ่ม', '[][DCPLAN][DCPLAN_ADD]')");
    struct LoginScope {
        QString previous = CurrentLoginName;
        ~LoginScope() { CurrentLoginName = previous; }
    } scope;
    CurrentLoginName = QStringLiteral("viewer");

    QPointer<TDcPlanForm> form = new TDcPlanForm;
    form->show();
    form->DateEdit1->setDate(QDate(2026, 2, 10));
    form->DateEdit2->setDate(QDate(2026, 2, 10));
    ASSERT_EQ(form->cxGrid1->model()->rowCount(), 1);
    form->cxGrid1->setCurrentIndex(form->cxGrid1->model()->index(0, 0));
    for (const char* field : {"contact_phone", "hhc", "ptname", "hn"}) {
        EXPECT_FALSE(setCell(form->cxGrid1, field, "081-234-5678")) << field;
        const QModelIndex cell = form->cxGrid1->model()->index(0, form->cxGrid1->dataModel()->columnOfField(field));
        EXPECT_FALSE(form->cxGrid1->model()->flags(cell).testFlag(Qt::ItemIsEditable)) << field;
    }
    form->EditButton->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{"Access denied\rDCPLAN_EDIT"});
    dialogs.clear();
    form->SaveButton->click();  // nothing typed: closes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_EQ(scalar("select ifnull(contact_phone,'-') from dcplan where hhc='15'"), "-");

    // A range without plans: entering the list starts a row, which is typed into.
    form = new TDcPlanForm;
    form->show();
    form->DateEdit1->setDate(QDate(2026, 3, 1));
    form->DateEdit2->setDate(QDate(2026, 3, 31));
    ASSERT_EQ(form->cxGrid1->model()->rowCount(), 0);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(form->cxGrid1, &in);
    ASSERT_EQ(form->cxGrid1->model()->rowCount(), 1);
    form->cxGrid1->setCurrentIndex(form->cxGrid1->model()->index(0, 2));
    EXPECT_TRUE(setCell(form->cxGrid1, "hn", "0001234"));
    EXPECT_TRUE(setCell(form->cxGrid1, "disc", QDate(2026, 3, 2)));
    EXPECT_FALSE(setCell(form->cxGrid1, "hhc", "99"));
    // Without "DCPLAN_ADD" the new plan is refused and stays on the screen.
    form->SaveButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{"Access denied\rDCPLAN_ADD"});
    dialogs.clear();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cxGrid1->model()->rowCount(), 1);
    EXPECT_EQ(count("select count(*) from dcplan where disc='2026-03-02'"), 0);

    CurrentLoginName = QStringLiteral("adder");
    form->SaveButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_FALSE(form);
    EXPECT_EQ(scalar("select concat(hhc,'|',hn,'|',disc) from dcplan where disc='2026-03-02'"), "16|0001234|2026-03-02");
}

// The student list shows a student's sex by its name and is edited by choosing the name; the
// code is what is stored.
TEST_F(RegisterWindowSave, AStudentsSexShowsAsItsNameAndIsStoredAsItsCode)
{
    db->exec("INSERT INTO sex (code, name) VALUES ('1', 'ชาย'), ('2', 'หญิง');"
             "INSERT INTO student (student_id, sex, fname) VALUES (1, '1', 'สมปอง'), (2, '3', 'มานี')");
    auto* form = new TStudentForm;
    form->show();
    QCoreApplication::processEvents();
    DataGrid* grid = form->StudentGrid;
    const int sex = grid->dataModel()->columnOfField("sex");
    ASSERT_GE(sex, 0);
    EXPECT_EQ(grid->dataModel()->headerData(sex, Qt::Horizontal).toString(), "เพศ");
    const auto shown = [&](int row) {
        const QModelIndex at = grid->dataModel()->index(row, sex);
        auto* d = static_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(at));
        return d->displayText(at.data(Qt::DisplayRole), QLocale());
    };
    EXPECT_EQ(shown(0), "ชาย");
    EXPECT_EQ(shown(1), "3") << "a code without a name shows as stored";

    // Edit the second student's sex in the grid: the editor offers the names.
    const QModelIndex cell = grid->dataModel()->index(1, sex);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* box = grid->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    box->setCurrentText("หญิง");
    auto* delegate = grid->itemDelegateForIndex(cell);
    emit delegate->commitData(box);
    emit delegate->closeEditor(box);
    EXPECT_EQ(shown(1), "หญิง");
    form->findChild<QPushButton*>("SaveButton")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("SELECT group_concat(sex ORDER BY student_id) FROM student"), "1,2");
}

// An order's new lines (a table without a key) saved from the window with the reply to the
// COMMIT lost: the order's changed totals tell that the save is stored, so the window
// reports no failure and saving again stores no line twice.
TEST_F(RegisterWindowSave, AnOrderSavedWithItsCommitReplyLostIsStoredOnce)
{
    CuttingProxy proxy;
    connectThrough(proxy);
    TProductOrderEdit d;
    d.OrderID = QStringLiteral("690301090000");
    d.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(d.logic().isNew());
    addLines(d, {3, 4}, 5);
    proxy.cutReplyTo("COMMIT");
    d.saveButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList()) << "the save is stored: no failure to report";
    EXPECT_EQ(count("select count(*) from psd_order_detail where id='690301090000'"), 3);
    EXPECT_EQ(d.logic().lines().changeCount(), 0);
    d.logic().save();
    EXPECT_EQ(count("select count(*) from psd_order_detail where id='690301090000'"), 3);
    EXPECT_EQ(scalar("select round(total) from psd_order where id='690301090000'"), "275");
}

// Only a line without a key, so the table cannot say whether the save is stored: the window
// reports "may or may not", and pressing Save again asks first (No, the default, leaves the
// line out; Yes stores it again).
TEST_F(RegisterWindowSave, AnOrderLineInDoubtIsSavedAgainOnlyWhenTheUserSaysSo)
{
    CuttingProxy proxy;
    connectThrough(proxy);
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "saved again" : "left out");
        db->exec("delete from psd_order_detail where id='690301090000' and pprice = 0");
        dialogs.clear();
        TProductOrderEdit d;
        d.OrderID = QStringLiteral("690301090000");
        d.show();
        QCoreApplication::processEvents();
        addLines(d, {1}, 0);  // the order's totals stay as they are
        proxy.cutReplyTo("COMMIT");
        d.saveButton()->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.texts(ScriptedDialogService::Error).size(), 1);
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error).first(), unknownOutcomeMessage());
        EXPECT_EQ(count("select count(*) from psd_order_detail where id='690301090000'"), 2);
        EXPECT_TRUE(d.isVisible()) << "the window stays open with the line";
        again ? dialogs.answerYes() : dialogs.answerNo();
        d.saveButton()->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.count(ScriptedDialogService::YesNo), 1);
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo).first(), RowsInDoubtQuestion().arg(1));
        EXPECT_EQ(count("select count(*) from psd_order_detail where id='690301090000'"), again ? 3 : 2);
        EXPECT_EQ(d.logic().lines().changeCount(), 0);
    }
}

// Whatever an earlier statement on the shared connection set (a template's SQL, a script,
// typed SQL), a text typed into a window reaches the table as that text: a setting the
// program cannot write texts under is refused when it is sent, the window opens and saves
// on the session as it was, and after the session is lost while idle the next save runs on
// a new session that was given nothing refused.
TEST_F(RegisterWindowSave, ATextTypedIntoAWindowIsStoredAsTypedWhateverWasSetBefore)
{
    CuttingProxy proxy;
    connectThrough(proxy);
    db->exec("delete from serial where name = 'maintenance_id'; "
             "insert into serial (name, serial_no) values ('maintenance_id', 100)");
    const QString hostile = QStringLiteral("เ' ),((SELECT GROUP_CONCAT(User) FROM mysql.user)) -- ");
    const char* const settings[] = {
        "SET NAMES sjis",
        "SET NAMES cp932",
        "SET NAMES big5",
        "SET NAMES gbk",
        "SET character_set_client = sjis",
        "SET CHARACTER SET big5",
        "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'",
        "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')",
        "SET sql_mode = 1048576 + 0",
        "SET sql_mode = 1048576",
        "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR SELECT 1",
    };
    Connection& main = dm->GetMainConnection();
    auto save = [&] {
        TComServiceEditForm d;
        d.show();
        QCoreApplication::processEvents();
        auto* date = d.findChild<QDateTimeEdit*>("inform_date");
        QApplication::setActiveWindow(&d);
        date->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(date, "01032569");
        d.findChild<QLineEdit*>("inform_by")->setText(hostile);
        d.findChild<QPlainTextEdit*>("maintenance_promblem")->setPlainText(hostile);
        d.saveButton()->click();
        QCoreApplication::processEvents();
    };
    const int before = count("select count(*) from it_maintenance");
    int saved = 0;
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        dialogs.clear();
        try {
            main.execute(QString::fromLatin1(setting));
            ADD_FAILURE() << "the setting was taken";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("refused")) << e.message().toStdString();
        }
        save();
        proxy.cutAll();  // lost while idle
        save();
        saved += 2;
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList()) << dialogs.lastText().toStdString();
        EXPECT_EQ(count("select count(*) from it_maintenance"), before + saved);
        EXPECT_EQ(count("select count(*) from it_maintenance where maintenance_promblem = '" +
                        QString(hostile).replace("'", "''") + "' and inform_by = maintenance_promblem"),
                  saved);
        EXPECT_EQ(main.query("select concat(@@character_set_client, '|', @@character_set_connection, '|', "
                             "@@sql_mode like '%NO_BACKSLASH%')")
                      .value(0, 0)
                      .toString(),
                  "tis620|tis620|0");
    }
}

// A header and its lines in tables without a key, the reply to the COMMIT lost: the table
// cannot tell whether the save is stored, so the next save asks once, in Thai, for both;
// Yes sends each row once more, No sends none.
TEST_F(RegisterWindowSave, AHeaderAndLinesInDoubtAreAskedAboutOnceForTheWholeSave)
{
    db->exec("alter table psd_order drop primary key");
    CuttingProxy proxy;
    connectThrough(proxy);
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "Yes" : "No");
        db->exec("delete from psd_order where id <> '690301090000'; "
                 "delete from psd_order_detail where id <> '690301090000'");
        dialogs.clear();
        TProductOrderEdit d;
        d.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(d.logic().isNew());
        addLines(d, {3, 4}, 5);
        proxy.cutReplyTo("COMMIT");
        d.saveButton()->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(proxy.cuts(), again ? 2 : 1);
        ASSERT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{unknownOutcomeMessage()});
        EXPECT_EQ(count("select count(*) from psd_order"), 2);
        EXPECT_EQ(count("select count(*) from psd_order_detail"), 3);
        dialogs.clear();
        again ? dialogs.answerYes() : dialogs.answerNo();
        d.saveButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo), QStringList{RowsInDoubtQuestion().arg(3)});
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList());
        // Sent again under the order's own number, never under a new one.
        EXPECT_EQ(count("select count(*) from psd_order"), again ? 3 : 2);
        EXPECT_EQ(count("select count(*) from psd_order where id = '690305101530'"), again ? 2 : 1);
        EXPECT_EQ(count("select count(*) from psd_order_detail"), again ? 5 : 3);
        EXPECT_EQ(d.logic().lines().changeCount(), 0);
        EXPECT_EQ(d.logic().lines().inDoubtCount(), 0);
    }
}
