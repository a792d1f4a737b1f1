/*
 * Builds the student register window: one grid over the logic's rows, edited in place, with
 * buttons to add a row, save, export, print and close. The rows and the sex-name delegate are
 * loaded only at the first show. Save closes the window only when the logic's save does not throw.
 * The first load, save, export and print catch what the logic throws and show it in a dialog, so
 * the window stays open with the typed rows.
 */
#include "registers/StudentU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/CodeNameDelegate.h"
#include "registers/ListReportLayout.h"

#include <QGridLayout>
#include <QPushButton>

TStudentForm::TStudentForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("StudentForm"));
    setCaption(QStringLiteral("นักศึกษา"));
    setWindowState(Qt::WindowMaximized);
    RowBuilder rows(new QGridLayout(this));
    StudentGrid = rows.addWide(new DataGrid, QStringLiteral("StudentGrid"));
    const auto b = rows.addButtons({{QStringLiteral("AddButton"), QStringLiteral("เพิ่มรายการ")},
                                    {QStringLiteral("EditButton"), QStringLiteral("แก้ไขรายการ")},
                                    {QStringLiteral("SaveButton"), QStringLiteral("Save")},
                                    {QStringLiteral("ExcelButton"), QStringLiteral("Excel")},
                                    {QStringLiteral("PrintButton"), QStringLiteral("พิมพ์")},
                                    {QStringLiteral("CloseButton"), QStringLiteral("Close")}});
    // Students have no editor of their own; the list is edited in place.
    EditButton = b[1];
    // There is no separate editor to open, so the edit button stays disabled.
    EditButton->setEnabled(false);
    StudentGrid->setColumns({{"student_id", "รหัสนักเรียน", 8, Qt::AlignLeft | Qt::AlignVCenter, true, true},
                             {"pid", "เลขบัตรประชาชน", 13},
                             {"sex", "เพศ", 6},
                             {"birthday", "วันเกิด", 10},
                             {"school_id", "รหัสโรงเรียน", 8},
                             {"school_class_id", "รหัสชั้น", 8},
                             {"school_type_id", "รหัสประเภทโรงเรียน", 8},
                             {"fname", "ชื่อ", 16},
                             {"lname", "นามสกุล", 16},
                             {"weigth", "น้ำหนัก", 6},
                             {"heigth", "ส่วนสูง", 6}});
    StudentGrid->setDataSet(&m_logic.rows());
    StudentGrid->dataModel()->setEditable(true);
    // Any key typed on a cell starts editing, as do a double click and the edit key.
    StudentGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // Add only appends a row; the row gets its key when saved.
    connect(b[0], &QPushButton::clicked, this, [this] { m_logic.appendRow(); });
    connect(b[2], &QPushButton::clicked, this, &TStudentForm::save);
    connect(b[3], &QPushButton::clicked, this, &TStudentForm::exportExcel);
    connect(b[4], &QPushButton::clicked, this, &TStudentForm::print);
    connect(b[5], &QPushButton::clicked, this, &QWidget::close);
}

void TStudentForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    try {
        // The sex column keeps its code and shows, and is chosen by, the name of the sex.
        auto* sexes = new CodeNameDelegate(StudentGrid);
        sexes->load(StudentLogic::sexNames());
        // Column 2 is "sex" in the column list given to setColumns; moving that column means
        // changing this index too.
        StudentGrid->setItemDelegateForColumn(2, sexes);
        // The delegate is in place before the rows arrive; if the sexNames query throws, the load
        // is skipped as well.
        m_logic.load();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TStudentForm::save()
{
    try {
        m_logic.save();
        // Closes only after a save that did not throw; on a DataError the form stays open with
        // what was typed.
        close();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TStudentForm::exportExcel()
{
    try {
        const QString path = m_logic.exportExcel();
        // Tells the user the path of the written workbook.
        DialogService::instance().showInfo(QStringLiteral("บันทึกข้อมูล ที่ ") + path);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TStudentForm::print()
{
    try {
        // Prints what the grid's data set holds now, using the layout text from StudentLogic.
        PreviewListReport(StudentLogic::layoutText(), m_logic.rows());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
