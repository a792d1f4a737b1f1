// The appointment queue window's commands: prints, export, printer choice, sends, and the
// doctor box's finder.
#include "clinical/AppointmentQueueViewU.h"

#include "core/FindWrappers.h"
#include "core/KevraDMU.h"
#include "core/MainU.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PrinterList.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

using namespace AppointmentQueue;

namespace {

// Every command runs through here, so any std::exception becomes an error dialog and the window
// stays open. Exceptions of other types are not caught.
void run(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

}  // namespace

void TAppointmentViewForm::SeSkinButton2Click()
{
    run([this] {
        PrintJob job;
        {
            // The busy cursor lives only in the inner block, so it is gone before RunPrintJob
            // opens the preview. If PrintList throws, nothing is printed.
            BusyCursor busy;
            job = m_logic.PrintList(filter());
        }
        RunPrintJob(job);
    });
}

void TAppointmentViewForm::cxButton2Click()
{
    run([this] {
        // Prints queue cards from the current row to the end, using the queue-card printer's text
        // as it stands. N8Click below prints the current row only.
        for (const PrintJob& job : m_logic.QueueCards(false, PrinterText3->text())) RunPrintJob(job);
    });
}

void TAppointmentViewForm::N8Click()
{
    run([this] {
        for (const PrintJob& job : m_logic.QueueCards(true, PrinterText3->text())) RunPrintJob(job);
    });
}

void TAppointmentViewForm::PrintCard(const QString& report)
{
    run([&] {
        // Card returns no job while the list is empty, so then no print starts. The capture by
        // reference holds because run calls the lambda at once.
        if (const auto job = m_logic.Card(report, dxEdit3->text())) RunPrintJob(*job);
    });
}

void TAppointmentViewForm::ExcelExport1Click()
{
    run([this] {
        // "excel.xls" of the temporary folder: an .xlsx of that name in the data folder.
        const QString path = AppPaths::dataDir() + QStringLiteral("/excel.xlsx");
        {
            BusyCursor busy;
            m_logic.ExportExcel(path);
        }
        // When the desktop cannot open the file, the saved path is shown instead.
        if (!DesktopOpener::instance().open(path))
            DialogService::instance().showInfo(QStringLiteral("บันทึกข้อมูล ที่ ") + path);
    });
}

void TAppointmentViewForm::choosePrinter(QComboBox* box, QLineEdit* printer)
{
    box->clear();
    // MainForm's printer names are used when it exists, otherwise the platform's list. findText
    // gives -1 for a name not in the list, such as "Default", leaving nothing selected.
    box->addItems(MainForm ? MainForm->PrinterNames : PrinterList::instance().choices());
    box->setCurrentIndex(box->findText(printer->text()));
    printer->hide();
    box->show();
    box->showPopup();
}

void TAppointmentViewForm::printerChosen(QComboBox* box, QLineEdit* index, QLineEdit* printer, int row)
{
    // A row of -1 leaves the index and the name unchanged, but the chooser is hidden and the text
    // box shown again in either case.
    if (row >= 0) {
        index->setText(QString::number(row));
        printer->setText(box->itemText(row));
    }
    box->hide();
    printer->show();
}

void TAppointmentViewForm::cxButton3Click() { choosePrinter(dxPickEdit4, dxEdit3); }

void TAppointmentViewForm::cxButton5Click() { choosePrinter(PrinterBox3, PrinterText3); }

void TAppointmentViewForm::reportSend(const SendResult& result)
{
    // If, for example, 3 of 40 rows fail, the dialog shows 3 and 40 together with the first error.
    // Otherwise it shows the number of rows sent.
    if (result.failed > 0)
        DialogService::instance().showError(QStringLiteral("ส่งข้อมูลไม่สำเร็จ %1 จาก %2 รายการ\r\n%3")
                                                .arg(result.failed)
                                                .arg(result.rows)
                                                .arg(result.firstError));
    else
        DialogService::instance().showInfo(QStringLiteral("ส่งข้อมูลแล้ว %1 รายการ").arg(result.rows));
}

void TAppointmentViewForm::cxButton4Click()
{
    run([this] {
        QString hospcode;
        // Refused shows a message, while NoCode returns without one. Only Open goes on to send,
        // with hospcode as NoShowGate filled it.
        switch (AppointmentQueueViewLogic::NoShowGate(&hospcode)) {
        case Gate::Refused:
            DialogService::instance().showMessage(QStringLiteral("สำหรับ โรงพยาบาลเท่านั้น"));
            return;
        case Gate::NoCode:
            return;
        case Gate::Open:
            break;
        }
        SendResult result;
        {
            BusyCursor busy;
            result = m_logic.SendNoShows(filter(), hospcode);
        }
        reportSend(result);
    });
}

void TAppointmentViewForm::cxButton6Click()
{
    run([this] {
        // Without a hospital code the command returns with no message.
        if (HospitalCode.isEmpty()) return;
        SendResult result;
        {
            BusyCursor busy;
            result = m_logic.SendAppointments(filter());
        }
        reportSend(result);
    });
}

bool TAppointmentViewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DxPickEdit2 && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape, Tab and the modifier keys take the normal route. Every other key is handled
        // here, and false lets the box process it as well.
        if (key != Qt::Key_Escape && key != Qt::Key_Tab && key != Qt::Key_Shift && key != Qt::Key_Control &&
            key != Qt::Key_Alt) {
            DxPickEdit2KeyUp(key);
            return false;
        }
    }
    return FormBase::eventFilter(watched, event);
}

void TAppointmentViewForm::DxPickEdit2KeyUp(int key)
{
    // Return or Enter moves the focus on to the room box instead of opening the finder.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        dxPickEdit3->setFocus();
        return;
    }
    bool open = false;
    // If NeedsDoctorFinder throws, run shows the error and open stays false, so no finder opens.
    run([&] { open = NeedsDoctorFinder(DxPickEdit2->text()); });
    if (!open) return;
    // The box is read-only while the finder is open, and an empty choice keeps the typed text.
    DxPickEdit2->setReadOnly(true);
    const QString chosen = FindDoctorName(DxPickEdit2, DxPickEdit2->text());
    if (!chosen.isEmpty()) DxPickEdit2->setText(chosen);
    DxPickEdit2->setFocus();
    DxPickEdit2->setReadOnly(false);
}
