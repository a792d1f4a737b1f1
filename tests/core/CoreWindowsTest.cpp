/*
 * Drives the core module's windows through the registry and the ribbon commands. It checks that
 * every registered window opens and closes and that each finder command raises its dialog. The
 * user manager is checked for layout in a 1366x768 work area, for keeping rights the tick list
 * does not show, and for its pages, sorting, an edit save and its help link. Modal dialogs are
 * closed by a polling timer, confirmations are answered ahead of time through the fixture's
 * scripted dialogs, and the rows each test seeds are read back with scalar queries.
 */
#include "core/CoreModule.h"
#include "core/CustomFindDialogU.h"
#include "core/FindAllItemDialogU.h"
#include "core/UserManagerPages.h"
#include "core/UserManagerU.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/MdiArea.h"
#include "platform/text/SiteSettings.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include "tests/support/WindowTest.h"

class CoreWindows : public WindowTest {};

TEST_F(CoreWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    // Registers the core module and expects no entries back.
    EXPECT_EQ(openEveryWindow(RegisterCoreModule), QStringList{});
}

TEST_F(CoreWindows, EveryFinderOpensFromTheRibbonAndCancels)
{
    RegisterCoreModule();
    QStringList seen, said;
    QTimer closer;
    // Each finder runs modally, so this timer fires inside the modal loop every 10 ms. It records
    // the modal's class name and closes it, letting the command finish.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (auto* f = qobject_cast<TFindAllItemDialog*>(modal)) {
                // With no edit to drop from: a captioned window that says what to type.
                EXPECT_EQ(f->windowTitle(), QStringLiteral("รายชื่อแพทย์"));
                EXPECT_FALSE(f->windowFlags() & Qt::FramelessWindowHint);
                EXPECT_FALSE(f->SearchEdit->placeholderText().isEmpty());
                EXPECT_GE(f->width(), 300);
                saveScreenshot(f, QStringLiteral("FindDoctorName"));
            }
            // The four look-ups say what they look up before any row shows.
            if (auto* f = qobject_cast<TCustomFindDialog*>(modal)) {
                said << f->windowTitle() + QLatin1Char('|') + f->searchLabel()->text();
                EXPECT_FALSE(f->SearChEdit->placeholderText().isEmpty()) << f->windowTitle().toStdString();
                // said has just grown, so the screenshots are numbered 1 to 4 in command order.
                saveScreenshot(f, QStringLiteral("Finder-") + QString::number(said.size()));
            }
            modal->close();
        }
    });
    closer.start(10);
    for (const char* command : {"FindOPDPatientClick", "FindICD10CodeClick", "FindDoctorClick", "FindWardClick",
                                "FindHospCodeClick", "FindProductClick", "FindDoctorNameClick"})
        EXPECT_EQ(RunCommand(QLatin1String(command)), CommandResult::Ran) << command;
    // One modal appears per command, in command order; the doctor, ward, hospital and product
    // finders share TCustomFindDialog.
    EXPECT_EQ(seen, (QStringList{"TPatientSearchForm", "TICD10FindDialog", "TCustomFindDialog", "TCustomFindDialog",
                                 "TCustomFindDialog", "TCustomFindDialog", "TFindAllItemDialog"}));
    EXPECT_EQ(said, (QStringList{"ค้นหาแพทย์|ชื่อแพทย์", "ค้นหาหอผู้ป่วย|ชื่อหอผู้ป่วย",
                                 "ค้นหาสถานพยาบาล|สถานพยาบาล", "ค้นหาสินค้า|ชื่อสินค้า"}));
}

// In the work area under the open ribbon of a 1366x768 screen every page of the user manager
// keeps its buttons in view: a page taller than the room scrolls under the toolbar.
TEST_F(CoreWindows, UserManagerPagesKeepSaveInTheWorkArea)
{
    // One user is enough for the list and edit pages to have a row.
    db->exec(QStringLiteral("INSERT INTO opduser (loginname, name, accessright) VALUES ('admin1', 'ผู้ดูแล', '[][ICNP]')"));
    MdiArea area;
    area.resize(WorkAreaWidth, WorkAreaHeight);
    area.show();
    // Forms shown from here open inside this area, so their room is bounded by the work area.
    FormRegistry::setMdiArea(&area);
    auto* form = ShowForm<TUserManagerForm>();
    for (auto page : {TUserManagerForm::ListPage, TUserManagerForm::EditPage, TUserManagerForm::AddPage,
                      TUserManagerForm::GroupPage}) {
        // The edit page shows the current record, so the list is moved to its first row
        // beforehand.
        if (page == TUserManagerForm::EditPage) form->logic().list().first();
        form->showPage(page);
        // Lets pending layout and paint work run before sizes are measured.
        settle();
        ASSERT_EQ(form->currentPage(), page);
        const QStringList faults = buttonFaults(form) + sizeFaults(form);
        EXPECT_TRUE(faults.isEmpty()) << int(page) << ": " << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(form->SaveButton->isVisible());
        if (page == TUserManagerForm::EditPage) saveScreenshot(&area, QStringLiteral("UserManagerEditInWorkArea"));
    }
    form->close();
    settle();
    // The area lives on the stack, so the registry is cleared before the area is destroyed.
    FormRegistry::setMdiArea(nullptr);
}

// Rights granted outside the tick list (not in `accessoperation`) survive a save of the user
// and of the group, exactly as stored, beside what the administrator ticked.
TEST_F(CoreWindows, UserManagerSaveKeepsRightsTheListDoesNotShow)
{
    SiteSettings::setValue(QStringLiteral("CIPHER_PASSPHRASE"), QStringLiteral("core-windows-test-phrase"));
    // Only ADMIN and BOOK appear in the tick list, so nurse1's ICNP, ICNP_DEL, Death_Form and
    // DELETE_MICNP and the group's IPT9 are unlisted.
    db->exec(QStringLiteral("INSERT INTO accessoperation (rightname, accessname) VALUES ('ADMIN', 'Access_ADMIN'), "
                            "('BOOK', 'Access_BOOK')"));
    db->exec(QStringLiteral("INSERT INTO opduser (loginname, name, groupname, accessright) VALUES "
                            "('admin1', 'ผู้ดูแล', 'it', '[][ADMIN]'), "
                            "('nurse1', 'พยาบาล', 'ward', '[][ICNP][ICNP_DEL][Death_Form][DELETE_MICNP]')"));
    db->exec(QStringLiteral("INSERT INTO opdgroup (groupname, accessright) VALUES ('ward', '[][ICNP][IPT9]'), "
                            "('it', '[][ADMIN]')"));
    auto* form = ShowForm<TUserManagerForm>();
    // An ASSERT inside a void lambda ends only the lambda, so a missing item fails the test while
    // the caller carries on.
    auto tick = [](QListWidget* list, const QString& accessName) {
        const auto items = list->findItems(accessName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << accessName.toStdString();
        items.first()->setCheckState(Qt::Checked);
    };
    auto stored = [&](const char* sql) { return QString::fromUtf8(db->scalar(QLatin1String(sql))); };

    form->logic().list().locate(QStringLiteral("loginname"), QStringLiteral("nurse1"));
    form->showPage(TUserManagerForm::EditPage);
    ASSERT_EQ(form->EditPageWidget->LoginEdit->text(), QStringLiteral("nurse1"));
    tick(form->EditPageWidget->AccessOperation, QStringLiteral("Access_BOOK"));
    // A Yes is queued before the click so the question raised during the save gets an answer.
    dialogs.answerYes();
    form->SaveButton->click();
    // Returning to the list page marks a successful save; otherwise the last dialog text is
    // printed to explain why.
    EXPECT_EQ(form->currentPage(), TUserManagerForm::ListPage) << dialogs.lastText().toStdString();
    // The ticked BOOK comes first, then the unlisted rights in their stored order.
    EXPECT_EQ(stored("select accessright from opduser where loginname='nurse1'"),
              QStringLiteral("[][BOOK][ICNP][ICNP_DEL][Death_Form][DELETE_MICNP]"));

    // The group keeps its own unlisted right and hands it on; each member keeps its own too.
    form->showPage(TUserManagerForm::GroupPage);
    const auto ward = form->GroupPageWidget->GroupList->findItems(QStringLiteral("ward"), Qt::MatchExactly);
    ASSERT_EQ(ward.size(), 1);
    form->GroupPageWidget->GroupList->setCurrentItem(ward.first());
    tick(form->GroupPageWidget->GAccessOperation, QStringLiteral("Access_BOOK"));
    dialogs.answerYes();
    form->SaveButton->click();
    EXPECT_EQ(form->currentPage(), TUserManagerForm::ListPage) << dialogs.lastText().toStdString();
    EXPECT_EQ(stored("select accessright from opdgroup where groupname='ward'"), QStringLiteral("[][BOOK][ICNP][IPT9]"));
    // The member now holds the group's BOOK, ICNP and IPT9, followed by its own extra rights.
    // ICNP, held by both, appears once, and admin1 in group it is untouched.
    EXPECT_EQ(stored("select accessright from opduser where loginname='nurse1'"),
              QStringLiteral("[][BOOK][ICNP][IPT9][ICNP_DEL][Death_Form][DELETE_MICNP]"));
    EXPECT_EQ(stored("select accessright from opduser where loginname='admin1'"), QStringLiteral("[][ADMIN]"));
    form->close();
}

// The user manager is opened from the settings panel, not by a command of its own: walk its
// pages as a user would and save an edit.
TEST_F(CoreWindows, UserManagerPagesAndAnEditSave)
{
    SiteSettings::setValue(QStringLiteral("CIPHER_PASSPHRASE"), QStringLiteral("core-windows-test-phrase"));
    db->exec(QStringLiteral("INSERT INTO accessoperation (rightname, accessname) VALUES ('ADMIN', 'Access_ADMIN')"));
    db->exec(QStringLiteral("INSERT INTO opduser (loginname, name, accessright) VALUES "
                            "('admin1', 'ผู้ดูแล', '[][ADMIN]'), ('nurse1', 'พยาบาล', '[][ICNP]')"));
    db->exec(QStringLiteral("INSERT INTO opdgroup (groupname, accessright) VALUES ('ward', '[][ICNP]')"));
    auto* form = ShowForm<TUserManagerForm>();
    // Screenshots are taken only when RAVELLE_SCREENSHOT_DIR is set.
    const QString shots = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
    auto shot = [&](const char* name) {
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        form->resize(1100, 650);
        form->grab().save(QDir(shots).filePath(QLatin1String(name) + QStringLiteral(".png")));
    };
    EXPECT_EQ(form->logic().list().recordCount(), 2);
    // The record number first, then the columns; a header click sorts by its own column.
    QAbstractItemModel* model = form->UserGrid->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ลำดับ"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Login"));
    // Row 1 shows "2", so the number column counts from 1.
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("2"));
    emit form->UserGrid->horizontalHeader()->sectionClicked(2);
    // Clicking column 2 sorts by name, and clicking the number column afterwards keeps that sort.
    EXPECT_EQ(form->logic().list().indexFieldNames(), QStringLiteral("name"));
    emit form->UserGrid->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(form->logic().list().indexFieldNames(), QStringLiteral("name")) << "the numbers sort nothing";
    shot("UserManagerList");
    form->logic().list().locate(QStringLiteral("loginname"), QStringLiteral("nurse1"));
    form->showPage(TUserManagerForm::EditPage);
    ASSERT_EQ(form->currentPage(), TUserManagerForm::EditPage);
    EXPECT_EQ(form->EditPageWidget->LoginEdit->text(), QStringLiteral("nurse1"));
    // The password box starts empty when an existing user is edited.
    EXPECT_TRUE(form->EditPageWidget->PasswordEdit->text().isEmpty());
    form->EditPageWidget->NameEdit->setText(QStringLiteral("พยาบาล ใหม่"));
    shot("UserManagerEdit");
    dialogs.answerYes();
    // SaveClick is called directly rather than through the button.
    form->SaveClick();
    EXPECT_EQ(form->currentPage(), TUserManagerForm::ListPage);
    EXPECT_EQ(QString::fromUtf8(db->scalar(QStringLiteral("select name from opduser where loginname='nurse1'"))),
              QStringLiteral("พยาบาล ใหม่"));
    form->showPage(TUserManagerForm::AddPage);
    shot("UserManagerAdd");
    form->showPage(TUserManagerForm::GroupPage);
    form->GroupPageWidget->GroupList->setCurrentRow(0);
    shot("UserManagerGroup");

    // "ช่วยเหลือ" opens the help page at the window's context and leaves the page shown.
    RecordingDesktopOpener opener;
    const auto help = form->NavBar->findItems(QStringLiteral("ช่วยเหลือ"), Qt::MatchExactly);
    ASSERT_EQ(help.size(), 1);
    emit form->NavBar->itemClicked(help.first());
    ASSERT_EQ(opener.opened.size(), 1);
    // The opener records the address instead of launching it. The address must end at the help
    // file with the window's context anchor.
    EXPECT_TRUE(opener.opened.first().endsWith(QStringLiteral("/help/ravelle-help.html#context-45")))
        << opener.opened.first().toStdString();
    EXPECT_EQ(form->currentPage(), TUserManagerForm::GroupPage);
    // The nav bar is put back on the group row, so the help item does not stay selected.
    EXPECT_EQ(form->NavBar->currentRow(), int(TUserManagerForm::GroupPage));
    // Without the page the user is told where it was looked for.
    qputenv("RAVELLE_SHARE_DIR", QDir::tempPath().toUtf8() + "/no-such-share");
    emit form->NavBar->itemClicked(help.first());
    qunsetenv("RAVELLE_SHARE_DIR");
    // Nothing new was opened.
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("ไม่พบไฟล์ช่วยเหลือ "))) << dialogs.lastText().toStdString();
    form->close();
}
