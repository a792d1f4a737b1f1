/*
 * Shows every resuscitation call in a grid backed by TCPRCodeListLogic's rows and opens
 * TCPRCodeEditForm modally to edit or add one. The list reloads when the window shows, on the show
 * button and after each editor closes, so the grid shows what the editor stored. Every handler
 * except close runs inside Guarded, so a thrown error appears as a message box. Printing passes
 * the two dates to the call report; exporting writes the loaded rows to a workbook and shows its
 * path.
 */
#include "clinical/CPRCodeListU.h"

#include "clinical/CPRCodeEditU.h"
#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"
#include "reporting/ReportPrint.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {
// The outcome column shows the outcome's name from the list the edit window offers; a number
// outside that list shows as stored.
class ResultNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        bool number = false;
        // The value is read as trimmed text, so " 5" maps like 5 and shows the name paired with 5;
        // 12 or a non-number falls back to the stored text.
        const int id = value.toString().trimmed().toInt(&number);
        if (number)
            for (const auto& r : TCPRCodeEditLogic::results())
                if (r.first == id) return r.second;
        return QStyledItemDelegate::displayText(value, locale);
    }
};
}  // namespace

TCPRCodeListForm::TCPRCodeListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("CPRCodeListForm"));
    setCaption(QStringLiteral(":: รายการส่งเสียง Online  :: "));
    PreferSize(this, QSize(760, 480));
    RowBuilder rows(new QGridLayout(this));
    // The print range serves only the call report and starts at the window's stored default.
    const QDate start(2000, 2, 2);
    DateEdit1 = rows.add(MakeDateEdit(QStringLiteral("DateEdit1"), start), QStringLiteral("DateEdit1"),
                         QStringLiteral("ตั้งแต่วันที่"));
    DateEdit2 = rows.add(MakeDateEdit(QStringLiteral("DateEdit2"), start), QStringLiteral("DateEdit2"),
                         QStringLiteral("ถึงวันที่"));
    DBGrid1 = rows.addWide(new DataGrid, QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{"code_by", "วิธีการ CODE", 12},
                         {"compname", "เครื่องที่สั่งงาน", 14},
                         {"code_id", "CODE", 8},
                         {"sounddate", "วันที่ส่งเสียง", 11},
                         {"soundtime", "เวลาที่ส่งเสียง", 9},
                         {"hn", "HN", 9},
                         {"dx", "DX", 7},
                         {"fromip", "IP ", 14},
                         {"soundname", "เสียงที่ใช้", 14},
                         {"alllog", "บันทึกทั้งหมด", 20},
                         {"code_no", "CODE_NO", 7},
                         {"cpr_result_id", "ผลการช่วยเหลือ", 16}});
    DBGrid1->setDataSet(&m_logic.rows());
    // The delegate is parented to the grid, which owns and deletes it.
    DBGrid1->setDelegateForField(QStringLiteral("cpr_result_id"), new ResultNameDelegate(DBGrid1));
    const auto b = rows.addButtons({{"ShowButton", "แสดงข้อมูล"},
                                    {"EditButton", "แก้ไข"},
                                    {"AddButton", "เพิ่มรายการ"},
                                    {"PrintButton", "Print"},
                                    {"ExcelButton", "Excel"},
                                    {"CloseButton", "ปิด"}});
    // b follows the order given to addButtons: show, edit, add, print, Excel, close.
    connect(b[0], &QPushButton::clicked, this, [this] { Guarded([this] { m_logic.load(); }); });
    connect(b[1], &QPushButton::clicked, this, [this] { Guarded([this] { EditCall(); }); });
    connect(DBGrid1, &DataGrid::rowActivated, this, [this] { Guarded([this] { EditCall(); }); });
    connect(b[2], &QPushButton::clicked, this, [this] { Guarded([this] { AddCall(); }); });
    connect(b[3], &QPushButton::clicked, this, [this] { Guarded([this] { PrintCalls(); }); });
    connect(b[4], &QPushButton::clicked, this, [this] { Guarded([this] { ExportCalls(); }); });
    connect(b[5], &QPushButton::clicked, this, &QWidget::close);
}

void TCPRCodeListForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    Guarded([this] { m_logic.load(); });
}

void TCPRCodeListForm::openEditor(int codeNo)
{
    // The editor lives on the stack and exec blocks until it closes; codeNo 0 opens a new call,
    // which the editor numbers when it saves.
    TCPRCodeEditForm editor(this);
    editor.logic().CodeNo = codeNo;
    editor.exec();
    m_logic.load();
}

void TCPRCodeListForm::EditCall()
{
    if (m_logic.rows().isEmpty()) return;
    // Edits the grid's current row, found by its code_no.
    openEditor(m_logic.rows().value("code_no").toInt());
}

void TCPRCodeListForm::AddCall()
{
    // Adding needs the CPR_ADD right; the check comes before the empty-list test, so a user
    // without it is told so even on an empty list.
    if (!CheckAccessRight(QStringLiteral("CPR_ADD"))) {
        ShowAccessDenied();
        return;
    }
    if (m_logic.rows().isEmpty()) return;
    openEditor(0);
}

void TCPRCodeListForm::PrintCalls()
{
    if (m_logic.rows().isEmpty()) return;
    // The dates go to the report as ISO text, such as 2000-02-02 for the default start.
    PrintReportWithParam(QStringLiteral("REPORT-CPR-SERVICE"), DateEdit1->date().toString(Qt::ISODate),
                         DateEdit2->date().toString(Qt::ISODate));
}

void TCPRCodeListForm::ExportCalls()
{
    const QString path = m_logic.exportToExcel();
    DialogService::instance().showInfo(QStringLiteral("บันทึกข้อมูล ที่ ") + path);
}
