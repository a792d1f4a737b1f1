/*
 * Shows the question list with a search box, a grid and Add, Edit and Close buttons. The search
 * runs on the button or on Enter. Add opens the editor with id 0, so its load appends a blank row.
 * Edit and row activation open the selected question. After the editor closes, the list is
 * searched again with the current text.
 */
#include "clinical/DrugInformationListU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "clinical/DrugInformationEditU.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TDrugInformationListForm::TDrugInformationListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("DrugInformationListForm"));
    setCaption(QStringLiteral(":: แบบบันทึกข้อมูลการให้บริการข้อมูลทางยา :: "));
    PreferSize(this, QSize(760, 480));
    RowBuilder rows(new QGridLayout(this));
    SearchEdit = rows.add(new QLineEdit, QStringLiteral("SearchEdit"), QStringLiteral("คำถาม"));
    auto* find = rows.addButtons({{"SearchButton", "ค้นหา"}}).first();
    DBGrid1 = rows.addWide(new DataGrid, QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{"drug_information_id", "ID", 6},
                         {"question_date", "วันที่ถาม", 11},
                         {"querist_name", "ชื่อผู้ถาม", 18},
                         {"querist_type", "ประเภทผู้ถาม", 16},
                         {"question_type", "ประเภทคำถาม", 16},
                         {"question", "คำถาม", 40},
                         {"answer_by", "ผู้ตอบคำถาม", 14},
                         {"save_date", "วันที่เก็บข้อมูล", 11}});
    DBGrid1->setDataSet(&m_logic.rows());
    const auto b = rows.addButtons({{"AddButton", "เพิ่มรายการ"}, {"EditButton", "แก้ไขรายการ"}, {"CloseButton", "ปิด"}});
    // One search action is shared by the button and by Enter in the box.
    const auto search = [this] { Guarded([this] { m_logic.search(SearchEdit->text()); }); };
    connect(find, &QPushButton::clicked, this, search);
    connect(SearchEdit, &QLineEdit::returnPressed, this, search);
    connect(b[0], &QPushButton::clicked, this, [this] { openEditor(0); });
    const auto edit = [this] {
        // Nothing opens when the dataset is inactive or empty.
        if (m_logic.rows().active() && !m_logic.rows().isEmpty())
            openEditor(m_logic.rows().value("drug_information_id").toInt());
    };
    connect(b[1], &QPushButton::clicked, this, edit);
    connect(DBGrid1, &DataGrid::rowActivated, this, edit);
    connect(b[2], &QPushButton::clicked, this, &QWidget::close);
}

// The editor runs modally on the stack, and the list is refreshed whether it was saved, deleted or
// cancelled.
void TDrugInformationListForm::openEditor(int id)
{
    Guarded([&] {
        TDrugInformationEditForm editor(this);
        editor.logic().DrugInformationID = id;
        editor.exec();
        m_logic.search(SearchEdit->text());
    });
}
