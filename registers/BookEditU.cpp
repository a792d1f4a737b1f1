/*
 * Builds the received-document window on top of TBookEditLogic: a column of labelled controls
 * bound to the document's fields, a grid of receiving units, and buttons to view, scan and delete.
 * The document is opened on the first show from the number and registration time given to
 * setEntry(), and afterOpen() refreshes the buttons and the scan path after each open or switch.
 * Enter moves through a fixed chain of controls, a document number is demanded before its box is
 * left, and finishing either date checks for a stored duplicate and switches to it. Cancelling
 * drops unsaved changes before the window closes.
 */
#include "registers/BookEditU.h"

#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/ProcessLauncher.h"
#include "registers/BookLogic.h"
#include "registers/RegisterWindowParts.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {
QComboBox* pickEdit(const QStringList& items)
{
    // Editable with no item selected, so the box starts empty and accepts typed text besides the
    // listed values.
    auto* c = new QComboBox;
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    return c;
}
}  // namespace

TBookEditForm::TBookEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("BookEditForm"));
    setWindowTitle(QStringLiteral("ข้อมูลการรับหนังสือ"));
    resize(760, 720);
    // Loaded before the lookups below are built from bookFiles() and subOffices().
    m_logic.loadCodeTables();
    ClientDataSet* book = &m_logic.book();
    // An empty handler is set on the document dataset; the unit dataset keeps the handler from the
    // logic that copies the document's keys.
    book->beforePost = [](ClientDataSet&) {};
    idreceiveEdit = rows().add(new QLineEdit, QStringLiteral("idreceiveEdit"), QStringLiteral("เลขที่รับ"));
    idreceiveEdit->setReadOnly(true);
    mediatype_PickEdit = rows().add(pickEdit(TBookEditLogic::pickList(QStringLiteral("mediatype"))),
                                    QStringLiteral("mediatype_PickEdit"), QStringLiteral("ประเภท"));
    // The dates in the era date boxes (the registration's and the document's with their time).
    savedatetime = rows().add(new EraDateTimeEdit, QStringLiteral("savedatetime"), QStringLiteral("วันที่รับ"));
    BookNo_PickEdit = rows().add(pickEdit(TBookEditLogic::codeOffices()), QStringLiteral("BookNo_PickEdit"),
                                 QStringLiteral("เลขที่หนังสือ"));
    rcvdatetime = rows().add(new EraDateTimeEdit, QStringLiteral("rcvdatetime"), QStringLiteral("ลงวันที่"));
    piority_pickedit = rows().add(pickEdit(TBookEditLogic::pickList(QStringLiteral("piority"))),
                                  QStringLiteral("piority_pickedit"), QStringLiteral("ความเร่งด่วน"));
    from_PickEdit = rows().add(pickEdit(TBookEditLogic::pickList(QStringLiteral("bookfrom"))),
                               QStringLiteral("from_PickEdit"), QStringLiteral("จาก"));
    subject = rows().add(new QLineEdit, QStringLiteral("subject"), QStringLiteral("ถึง"));
    detail = rows().add(new QPlainTextEdit, QStringLiteral("detail"), QStringLiteral("เรื่อง"));
    detail->setMaximumHeight(70);
    action_PickEdit = rows().add(pickEdit(TBookEditLogic::pickList(QStringLiteral("action"))),
                                 QStringLiteral("action_PickEdit"), QStringLiteral("การปฏิบัติ"));
    rcvname_PickEdit = rows().add(pickEdit(TBookEditLogic::pickList(QStringLiteral("rcvname"))),
                                  QStringLiteral("rcvname_PickEdit"), QStringLiteral("ผู้มารับ"));
    hidden_level_PickEdit = rows().add(pickEdit({QStringLiteral("ปกติ"), QStringLiteral("ความลับ")}),
                                       QStringLiteral("hidden_level_PickEdit"), QStringLiteral("ชั้นความลับ"));
    file_position = rows().add(new LookupCombo, QStringLiteral("file_position"), QStringLiteral("ตำแหน่งที่จัดเก็บ"));
    file_position->setItems(
        CodeNames(m_logic.bookFiles().data(), QStringLiteral("file_position_id"), QStringLiteral("file_name")));
    ToOfficeGrid = rows().addWide(new DataGrid, QStringLiteral("ToOfficeGrid"));
    ToOfficeGrid->setMinimumHeight(110);
    duedate = rows().add(new EraDateEdit, QStringLiteral("duedate"), QStringLiteral("วันแจ้งเตือน"));
    duedate_message = rows().add(new QLineEdit, QStringLiteral("duedate_message"), QStringLiteral("ข้อความเตือน"));
    complete = rows().add(new QCheckBox(QStringLiteral("ทำเสร็จแล้ว")), QStringLiteral("complete"));
    folder = rows().add(new QLineEdit, QStringLiteral("folder"), QStringLiteral("ไฟล์ภาพหนังสือ"));
    folder->setReadOnly(true);
    const auto b = rows().addButtons({{QStringLiteral("ViewButton"), QStringLiteral("ดูภาพหนังสือ")},
                                      {QStringLiteral("ScanButton"), QStringLiteral("สแกนภาพ")},
                                      {QStringLiteral("DeleteButton"), QStringLiteral("ลบข้อมูล")}});
    ViewButton = b[0];
    ScanButton = b[1];
    DeleteButton = b[2];

    new FieldBinding(idreceiveEdit, book, QStringLiteral("idreceive"));
    new FieldBinding(mediatype_PickEdit, book, QStringLiteral("mediatype"));
    new FieldBinding(savedatetime, book, QStringLiteral("savedatetime"));
    new FieldBinding(BookNo_PickEdit, book, QStringLiteral("bookno"));
    new FieldBinding(rcvdatetime, book, QStringLiteral("rcvdatetime"));
    new FieldBinding(piority_pickedit, book, QStringLiteral("piority"));
    new FieldBinding(from_PickEdit, book, QStringLiteral("bookfrom"));
    new FieldBinding(subject, book, QStringLiteral("subject"));
    new FieldBinding(detail, book, QStringLiteral("detail"));
    new FieldBinding(action_PickEdit, book, QStringLiteral("action"));
    new FieldBinding(rcvname_PickEdit, book, QStringLiteral("rcvname"));
    new FieldBinding(hidden_level_PickEdit, book, QStringLiteral("hidden_level"));
    new FieldBinding(duedate, book, QStringLiteral("duedate"));
    new FieldBinding(duedate_message, book, QStringLiteral("duedate_message"));
    (new FieldBinding(complete, book, QStringLiteral("complete")))
        ->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));
    file_position->bind(book, QStringLiteral("file_position"));

    ToOfficeGrid->setDataSet(&m_logic.toOffice());
    ToOfficeGrid->setColumns(
        {{QStringLiteral("office_no"), QStringLiteral("หน่วยงาน"), 30},
         {QStringLiteral("idreceive"), QStringLiteral("idreceive"), 8, Qt::AlignRight, true, true},
         {QStringLiteral("savedatetime"), QStringLiteral("savedatetime"), 16, Qt::AlignLeft, true, true},
         {QStringLiteral("rcvdatetime"), QStringLiteral("rcvdatetime"), 16}});
    // New unit rows are appended to the logic's unit dataset.
    MakeLineGrid(ToOfficeGrid, [this] { m_logic.toOffice().append(); });
    SetLookupColumn(ToOfficeGrid, QStringLiteral("office_no"),
                    CodeNames(m_logic.subOffices().data(), QStringLiteral("officeno"), QStringLiteral("name")));

    // number -> medium -> registration date -> document number -> date borne -> urgency ->
    // sender -> addressee -> topic -> action -> collector -> filing place -> units; the
    // reminder date -> its text -> save.
    m_enterChain = {idreceiveEdit, mediatype_PickEdit, savedatetime,   BookNo_PickEdit, rcvdatetime,
                    piority_pickedit, from_PickEdit,    subject,        detail,          action_PickEdit,
                    rcvname_PickEdit, file_position,    ToOfficeGrid,   duedate,         duedate_message,
                    saveButton()};
    // The grid and the save button get no filter, so their own Enter handling stands.
    for (QWidget* w : m_enterChain)
        if (w != ToOfficeGrid && w != saveButton()) w->installEventFilter(this);

    // Finishing an edit of either date runs the duplicate check.
    connect(rcvdatetime, &QDateTimeEdit::editingFinished, this, &TBookEditForm::CheckDuplicate);
    connect(savedatetime, &QDateTimeEdit::editingFinished, this, &TBookEditForm::CheckDuplicate);
    connect(ViewButton, &QPushButton::clicked, this, &TBookEditForm::ViewScan);
    connect(ScanButton, &QPushButton::clicked, this, &TBookEditForm::StartScanner);
    connect(DeleteButton, &QPushButton::clicked, this, &TBookEditForm::DeleteDocument);
}

// Only stored here; the document is opened when the window is first shown.
void TBookEditForm::setEntry(int number, const QDateTime& saved)
{
    m_number = number;
    m_saved = saved;
}

void TBookEditForm::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // Opened on the first show only, so showing the window again neither reloads nor drops edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TBookEditForm::FormShow()
{
    const TBookLogic::Settings s = TBookLogic::readSettings();
    m_scanExe = s.scanExe;
    // The scan folder is kept as a property of the path box for afterOpen() to read.
    folder->setProperty("scanFolder", s.folder);
    try {
        m_logic.open(m_number, m_saved.isValid() ? m_saved : Clock::instance().now());
    } catch (const std::exception& e) {
        // A failed open is shown, and afterOpen() still runs so the buttons match whatever was
        // loaded.
        DialogService::instance().showException(e);
    }
    afterOpen();
    mediatype_PickEdit->setFocus();
}

bool TBookEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const int at = int(m_enterChain.indexOf(static_cast<QWidget*>(watched)));
        // Only a plain Enter on a chain member is handled here; with a modifier, or on another
        // widget, the key goes on to the base filter.
        if (enter && at >= 0 && key->modifiers() == Qt::NoModifier) {
            // Enter on the medium of a new document sets the registration time to now.
            if (watched == mediatype_PickEdit && m_logic.isNew()) setNow(QStringLiteral("savedatetime"));
            // An empty document number keeps the focus in its box, and the Enter is consumed.
            if (watched == BookNo_PickEdit && BookNo_PickEdit->currentText().trimmed().isEmpty()) {
                checkDocumentNumber();
                return true;
            }
            // The chain ends where the grid of units takes Enter for itself.
            if (at + 1 < m_enterChain.size() && m_enterChain[at] != duedate_message) {
                m_enterChain[at + 1]->setFocus(Qt::TabFocusReason);
            } else if (m_enterChain[at] == duedate_message) {
                saveButton()->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && watched == BookNo_PickEdit) {
        // Each key release in the document number box of a new document sets the date borne to the
        // current time, so it follows the last keystroke.
        if (m_logic.isNew()) setNow(QStringLiteral("rcvdatetime"));
    } else if (event->type() == QEvent::FocusOut && watched == BookNo_PickEdit) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only Tab, Backtab and mouse moves out of an empty document number box start the check;
        // other focus changes, such as to another window, are ignored.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) &&
            BookNo_PickEdit->currentText().trimmed().isEmpty())
            // Once the focus has arrived: leaving for "ยกเลิก" or another window is no entry.
            QTimer::singleShot(0, this, [this] {
                // Run from the event loop, so focusWidget() is the control that took the focus.
                // The check is skipped when that control is the cancel button or lies outside this
                // window, or when the box has been filled in since.
                QWidget* now = QApplication::focusWidget();
                if (now && now != cancelButton() && isAncestorOf(now) &&
                    BookNo_PickEdit->currentText().trimmed().isEmpty())
                    checkDocumentNumber();
            });
    }
    return EditFormBase::eventFilter(watched, event);
}

void TBookEditForm::checkDocumentNumber()
{
    DialogService::instance().showMessage(QStringLiteral("ต้องระบุเลขหนังสือ"));
    BookNo_PickEdit->setFocus(Qt::OtherFocusReason);
}

void TBookEditForm::setNow(const QString& field)
{
    ClientDataSet& book = m_logic.book();
    // Nothing is set when no document row is loaded, and a browsing row is put into edit first.
    if (book.isEmpty()) return;
    if (book.state() == ClientDataSet::State::Browse) book.edit();
    book.setValue(field, Clock::instance().now());
}

void TBookEditForm::afterOpen()
{
    // Delete is offered only for a stored document.
    DeleteButton->setEnabled(!m_logic.isNew());
    const QString file = m_logic.scannedFile(folder->property("scanFolder").toString());
    folder->setText(file);
    // View is enabled only when a path was built and the file exists at this moment.
    ViewButton->setEnabled(!file.isEmpty() && QFileInfo::exists(file));
}

void TBookEditForm::CheckDuplicate()
{
    // Every control bound to the document is written back first, so the check sees what is on
    // screen; if any write fails, no check is made.
    for (FieldBinding* b : findChildren<FieldBinding*>())
        if (b->dataSet() == &m_logic.book() && !b->write()) return;
    try {
        if (const auto dup = m_logic.findDuplicate()) {
            DialogService::instance().showMessage(QStringLiteral("ข้อมูลซ้ำ ") + QString::number(dup->number));
            // Switching drops what was typed and loads the stored entry, so the window then edits
            // that entry.
            m_logic.switchTo(*dup);
            afterOpen();
        }
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TBookEditForm::ViewScan()
{
    // The path shown was built when the document was opened or switched; a file scanned after that
    // is still found because existence is checked here.
    const QString file = folder->text();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        DialogService::instance().showMessage(QStringLiteral("File Not Found ! pdf file "));
        return;
    }
    DesktopOpener::instance().open(file);
}

void TBookEditForm::StartScanner()
{
    // The program is started directly with no arguments, never through a shell.
    if (m_scanExe.isEmpty() || !QFileInfo(m_scanExe).isFile()) {
        DialogService::instance().showMessage(QStringLiteral("File Not Found ! Scan Program exe file "));
        return;
    }
    // A program that fails to start is reported as an error naming its path.
    if (!ProcessLauncher::instance().startDetached(m_scanExe))
        DialogService::instance().showError(QStringLiteral("เริ่มโปรแกรมสแกนภาพไม่ได้: ") + m_scanExe);
}

void TBookEditForm::DeleteDocument()
{
    // A new document is never deleted and no question is asked; a No answer leaves everything as
    // it is.
    if (m_logic.isNew() || !DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.remove();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On failure the window stays open, with the stored document back in its dataset by
        // remove().
        return;
    }
    // The window closes as accepted only after the delete was applied.
    accept();
}

void TBookEditForm::reject()
{
    // Unsaved edits of the document and its units are dropped before the window closes.
    m_logic.discard();
    EditFormBase::reject();
}
