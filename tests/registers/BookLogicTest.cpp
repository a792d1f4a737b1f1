/*
 * Tests the incoming-document register through its list logic, its edit logic and its two windows,
 * against a seeded database and a settable clock. TBookLogic loads a date range, narrows it with
 * four search boxes and loads reminders. TBookEditLogic opens a document by number and
 * registration time, with 0 starting a new one, and then validates, saves, finds duplicates,
 * switches to them and removes them. It also reserves receipt numbers per calendar year. The
 * window tests drive TBookForm and TBookEditForm with key events and focus changes, then read back
 * the stored rows and the messages the scripted dialogs recorded.
 */
#include "registers/BookEditLogic.h"
#include "registers/BookEditU.h"
#include "registers/BookLogic.h"
#include "registers/BookU.h"
#include "platform/ui/DataGrid.h"
#include "tests/registers/OfficeTestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>

// It adds nothing to OfficeTest; it only gives the tests below their suite name.
class BookLogic : public OfficeTest {};

TEST_F(BookLogic, ListTakesBothDaysWholeAndSearchMatchesTypedTextLiterally)
{
    TBookLogic logic;
    // Both ends are whole days: with rows at 16:00 on the first day and 09:00 on the last, the
    // count of 2 shows that the end date is not cut off at midnight.
    logic.load(QDate(2026, 2, 28), QDate(2026, 3, 1));
    ASSERT_EQ(logic.list().recordCount(), 2);                // 28 Feb 16:00 and 1 Mar 09:00
    EXPECT_EQ(logic.list().value("idreceive").toInt(), 11);  // newest number first
    EXPECT_TRUE(logic.list().value("file_name").isNull());

    // Each case fills the number, book number, detail and sender boxes, then lists the receipt
    // numbers expected in list order. The quote case and the backslash case find nothing, so typed
    // text is matched literally rather than read as query syntax or an escape.
    const struct {
        QString number, bookNo, detail, sender;
        QList<int> expected;
    } cases[] = {
        {"", "", "100%", "", {12}},  // "%" is a character, not "anything"
        {"", "", "งบ 100", "", {12, 11}}, {"", "ขก 0027", "", "อำเภอ", {11, 10, 9}},
        {"1", "", "", "", {12, 11, 10}},  {"", "' or 1=1 -- ", "", "", {}},
        {"", "", "", "\\", {}},
    };
    for (const auto& c : cases) {
        // Each search starts over from the whole register instead of narrowing the previous one.
        // It is also not bound to the range that load used: number 12 is found, though it was not
        // among the two loaded rows.
        logic.search(c.number, c.bookNo, c.detail, c.sender);
        QList<int> got;
        // The loop walks the cursor from first to eof, so got holds every matching row in the
        // order of the list.
        for (logic.list().first(); !logic.list().eof(); logic.list().next())
            got << logic.list().value("idreceive").toInt();
        // Streaming the detail and book number tells apart which case failed.
        EXPECT_EQ(got, c.expected) << c.detail.toStdString() << c.bookNo.toStdString();
    }
}

TEST_F(BookLogic, AlertsListRemindersAndUnfinishedButNotNullDoneFlags)
{
    TBookLogic logic;
    // loadAlerts takes no range. It selects by reminder and done flag alone.
    logic.loadAlerts();
    QList<int> got;
    for (logic.alerts().first(); !logic.alerts().eof(); logic.alerts().next())
        got << logic.alerts().value("idreceive").toInt();
    EXPECT_EQ(got, (QList<int>{10, 9}));  // 11 has done flag NULL and no reminder
}

TEST_F(BookLogic, DoneColumnShowsATickRatherThanTheStoredFlag)
{
    TBookForm form;
    // The reminders load when their tab is clicked (or the window first shows).
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    ASSERT_NE(tabs, nullptr);
    // Emitting the click loads the reminder grid, so AlertGrid has a model before its columns are
    // looked up.
    emit tabs->tabBarClicked(1);
    for (DataGrid* grid : {form.cxGrid1, form.AlertGrid}) {
        // columnOfField gives a negative value for a missing field, which is what the ASSERT_GE
        // guards against.
        const int column = grid->dataModel()->columnOfField(QStringLiteral("complete"));
        ASSERT_GE(column, 0);
        auto* shown = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(column));
        ASSERT_NE(shown, nullptr) << grid->objectName().toStdString();
        // Only "1" shows the tick. Each other stored value, null included, shows an empty text.
        EXPECT_EQ(shown->displayText(QStringLiteral("1"), QLocale()), QStringLiteral("✓"));
        for (const QVariant& notDone : {QVariant(QStringLiteral("0")), QVariant(), QVariant(QStringLiteral("N"))})
            EXPECT_EQ(shown->displayText(notDone, QLocale()), QString());
    }
}

TEST_F(BookLogic, ReceiptNumbersRunPerCalendarYearPastStoredNumbers)
{
    // 2026 holds numbers up to 12 stored without a counter; 2025 ends at 57.
    EXPECT_EQ(TBookEditLogic::ReserveReceiptNumber(2026), 13);
    EXPECT_EQ(TBookEditLogic::ReserveReceiptNumber(2026), 14);
    // A year with no stored numbers starts at 1.
    EXPECT_EQ(TBookEditLogic::ReserveReceiptNumber(2027), 1);

    // Around New Year: the first document of the new year gets 1.
    TBookEditLogic logic;
    // Two seconds before the new year, open(0) takes the old year's next number, 58, one past its
    // last stored 57.
    clock.set(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    logic.open(0, clock.now());
    EXPECT_EQ(logic.number(), 58);
    // The new document is dropped unsaved before the clock moves on.
    logic.discard();
    // The number's year follows the time passed to open, so one second into the new year the count
    // runs from that year's counter instead.
    clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    logic.open(0, clock.now());
    EXPECT_EQ(logic.number(), 2);  // 1 was taken above
}

TEST_F(BookLogic, TwoWorkstationsNeverGetTheSameReceiptNumber)
{
    TKevraDM& other = secondWorkstation();
    QList<int> numbers;
    for (int i = 0; i < 6; ++i) {
        // KevraDM is the global data module the logic uses. Odd turns point it at the second
        // workstation, even turns at the test's own.
        KevraDM = (i % 2) ? &other : dm.get();
        numbers << TBookEditLogic::ReserveReceiptNumber(2026);
    }
    // The global is restored so that the rest of the test and its teardown use the original
    // module.
    KevraDM = dm.get();
    // The numbers interleave without a gap or a repeat, so each workstation continues from the
    // number the other took last.
    EXPECT_EQ(numbers, (QList<int>{13, 14, 15, 16, 17, 18}));
}

TEST_F(BookLogic, NewDocumentIsSavedUnderItsShownNumberWithItsUnits)
{
    TBookEditLogic logic;
    logic.loadCodeTables();
    logic.open(0, clock.now());
    ASSERT_TRUE(logic.isNew());
    const int shown = logic.number();
    // A new document arrives with a subject and media type already filled in.
    EXPECT_EQ(logic.book().value("subject").toString(), "ผอ.รพ.Norvane");
    EXPECT_EQ(logic.book().value("mediatype").toString(), "หนังสือ");

    logic.book().setValue("bookfrom", "ศาลากลาง");
    // validate returns an empty optional when the book may be saved. Otherwise it carries the
    // message to show, here the missing book number.
    ASSERT_TRUE(logic.validate().has_value());
    EXPECT_EQ(logic.validate()->message, "ไม่ได้ระบุเลขหนังสือ");
    logic.book().setValue("bookno", "ขก 0027/9");
    EXPECT_FALSE(logic.validate().has_value());

    logic.toOffice().append();
    logic.toOffice().setValue("office_no", "02");
    logic.toOffice().post();
    logic.toOffice().append();  // never filled in: not saved
    logic.save();

    // The row is stored under the number shown when the document opened, and nothing else takes
    // it.
    EXPECT_EQ(count(QString("select count(*) from book_rcv where idreceive=%1 and bookno='ขก 0027/9'").arg(shown)), 1);
    // The unit's savedatetime is the clock's current time, since the clock was not set before
    // open.
    EXPECT_EQ(count(QString("select count(*) from book_tooffice where idreceive=%1 and office_no='02' and "
                            "savedatetime='2026-03-05 10:15:30'")
                        .arg(shown)),
              1);
    // Two unit rows in all: the new one and the one number 12 already had. The blank appended row
    // added none.
    EXPECT_EQ(count("select count(*) from book_tooffice"), 2);
}

TEST_F(BookLogic, FailedSaveStoresNothingAndKeepsWhatWasTyped)
{
    TBookEditLogic logic;
    // An existing document is opened by its number together with its registration day.
    logic.open(12, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    ASSERT_FALSE(logic.isNew());
    logic.book().edit();
    logic.book().setValue("detail", "แก้แล้ว");
    logic.toOffice().append();
    logic.toOffice().setValue("office_no", "01");  // the unit it already has: duplicate key
    logic.toOffice().post();
    // The unit the document already has makes the save throw DataError.
    EXPECT_THROW(logic.save(), DataError);
    // None of the save is stored: the book row keeps its old detail even though only the unit
    // insert was at fault.
    EXPECT_EQ(scalar("select detail from book_rcv where idreceive=12"), "งบ 100% แล้ว");
    // The dataset keeps the typed value and its pending changes, so the user can correct the entry
    // and save again.
    EXPECT_EQ(logic.book().value("detail").toString(), "แก้แล้ว");
    EXPECT_GT(logic.book().changeCount(), 0);
}

TEST_F(BookLogic, DuplicateSwitchesToTheStoredEntryWhateverItsRegistrationDate)
{
    TBookEditLogic logic;
    logic.open(0, clock.now());
    logic.book().setValue("bookfrom", "สสจ.ขอนแก่น");
    logic.book().setValue("bookno", "สธ 0032/55");
    // The registration day differs from the stored entry's, yet the same sender and book number
    // still find it.
    logic.book().setValue("rcvdatetime", QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    const auto dup = logic.findDuplicate();
    ASSERT_TRUE(dup.has_value());
    EXPECT_EQ(dup->number, 12);

    // switchTo drops the new document and loads the stored one with its units, so a later save
    // updates it.
    logic.switchTo(*dup);
    EXPECT_FALSE(logic.isNew());
    EXPECT_EQ(logic.number(), 12);
    EXPECT_EQ(logic.toOffice().recordCount(), 1);
    logic.book().edit();
    logic.book().setValue("action", "แจ้งเวียน");
    logic.save();
    // Still one row: the save updated number 12 instead of inserting a second one.
    EXPECT_EQ(count("select count(*) from book_rcv where idreceive=12"), 1);
    EXPECT_EQ(scalar("select action from book_rcv where idreceive=12"), "แจ้งเวียน");
    // The stored entry itself is no duplicate of itself.
    EXPECT_FALSE(logic.findDuplicate().has_value());
}

TEST_F(BookLogic, DeleteTakesTheUnitsAlongAndSettingsLiveInTheDataFolder)
{
    // Units of the same day at another time are shown with the document and go with it; a
    // unit under the same number on another day is another document's.
    db->exec("INSERT INTO book_tooffice (idreceive, savedatetime, office_no) VALUES "
             "(12, '2026-03-02 14:30:00', '02'), (12, '2027-03-02 09:00:00', '01')");
    TBookEditLogic logic;
    // The units shown are matched by number and registration day: the seeded unit and the 14:30
    // one, but not the row a year later.
    logic.open(12, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    EXPECT_EQ(logic.toOffice().recordCount(), 2);
    // The scanned file path is folder/era year/number.pdf, where 2026 plus 543 gives 2569. An
    // empty folder gives an empty path.
    EXPECT_EQ(logic.scannedFile("/scan"), "/scan/2569/12.pdf");
    EXPECT_EQ(logic.scannedFile(""), "");
    logic.remove();
    EXPECT_EQ(count("select count(*) from book_rcv where idreceive=12"), 0);
    // Only the row of the later year survives the delete.
    EXPECT_EQ(count("select count(*) from book_tooffice where idreceive=12"), 1);
    EXPECT_EQ(count("select count(*) from book_tooffice where idreceive=12 and savedatetime >= '2027-01-01'"), 1);

    // The settings hold the scan folder and the scan program. They are written to a file under the
    // test's data folder and read back field by field.
    TBookLogic::writeSettings({"/data/scan", "/opt/scan/scan"});
    EXPECT_TRUE(TBookLogic::settingsPath().startsWith(dataFolder.dir.path()));
    EXPECT_EQ(TBookLogic::readSettings().folder, "/data/scan");
    EXPECT_EQ(TBookLogic::readSettings().scanExe, "/opt/scan/scan");
}

namespace {
// The key is sent synchronously, then pending events run, so focus moves and queued slots have
// finished before the caller checks anything.
void key(QWidget* w, int k, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent e(type, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}
}  // namespace

// The window: Enter walks the boxes in the paper form's order, an empty document number is
// called for when the box is left (not when the window is cancelled), and the dates Enter and
// typing set reach the stored row.
TEST_F(BookLogic, EnterWalksTheBoxesAndAnEmptyDocumentNumberIsCalledFor)
{
    TBookEditForm form;
    // Number 0 with no time opens a new document.
    form.setEntry(0, {});
    form.show();
    // The form is made the active window so that QApplication::focusWidget reports its boxes.
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.logic().isNew());
    ASSERT_EQ(QApplication::focusWidget(), form.mediatype_PickEdit);
    // The clock is set before Enter, because Enter on the media type box stamps savedatetime with
    // the current time.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(11, 0, 0)));
    key(form.mediatype_PickEdit, Qt::Key_Return);
    EXPECT_EQ(form.logic().book().value("savedatetime").toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(11, 0, 0)));
    EXPECT_EQ(QApplication::focusWidget(), form.savedatetime);
    key(form.savedatetime, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form.BookNo_PickEdit);

    // Enter or Tab on the empty box: told, and the focus stays.
    key(form.BookNo_PickEdit, Qt::Key_Return);
    form.piority_pickedit->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), (QStringList{"ต้องระบุเลขหนังสือ", "ต้องระบุเลขหนังสือ"}));
    EXPECT_EQ(QApplication::focusWidget(), form.BookNo_PickEdit);
    form.cancelButton()->setFocus(Qt::MouseFocusReason);  // on the way to "ยกเลิก": no question
    QCoreApplication::processEvents();
    // Moving toward the cancel button asked nothing, so the count stays at two.
    EXPECT_EQ(dialogs.calls().size(), 2);
    form.BookNo_PickEdit->setFocus(Qt::OtherFocusReason);

    // Typing the document number sets the date borne to now.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(11, 5, 0)));
    form.BookNo_PickEdit->setEditText("ขก 0099/1");
    // The date is taken on key release, after the text is already in the box.
    key(form.BookNo_PickEdit, Qt::Key_1, QEvent::KeyRelease);
    EXPECT_EQ(form.logic().book().value("rcvdatetime").toDateTime().time(), QTime(11, 5, 0));

    QStringList walked;
    // Nine Enters from the book number box record the box that each one lands on.
    for (int i = 0; i < 9; ++i) {
        QWidget* at = QApplication::focusWidget();
        key(at, Qt::Key_Return);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, (QStringList{"rcvdatetime", "piority_pickedit", "from_PickEdit", "subject", "detail",
                                   "action_PickEdit", "rcvname_PickEdit", "file_position", "ToOfficeGrid"}));
    // The due date box is not on that walk, so focus is put there by hand.
    form.duedate->setFocus(Qt::OtherFocusReason);
    key(form.duedate, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.duedate_message);
    key(form.duedate_message, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.saveButton());

    form.from_PickEdit->setEditText("ศาลากลาง");
    form.saveButton()->click();
    QCoreApplication::processEvents();
    // No new dialog, so the save went through without a complaint.
    EXPECT_EQ(dialogs.calls().size(), 2) << dialogs.lastText().toStdString();
    // The stored row holds the Enter-stamped savedatetime (11:00), the rcvdatetime stamped when
    // the number was typed (11:05), and the typed sender.
    EXPECT_EQ(scalar("select concat(savedatetime,'|',rcvdatetime,'|',bookfrom) from book_rcv where bookno='ขก 0099/1'"),
              "2026-03-05 11:00:00|2026-03-05 11:05:00|ศาลากลาง");
}
