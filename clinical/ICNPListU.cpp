/*
 * Finds the ICNP register rows of one AN and shows them in a grid, along with the patient's HN,
 * name and sex. Add and edit both take the AN typed in the box rather than a grid row. They check
 * that the AN exists, open the ICNPEdit window for it, and search again when the window closes.
 */
#include "clinical/ICNPListU.h"

#include "clinical/ICNPEditU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TICNPListForm::TICNPListForm(QWidget* parent) : ListFormBase(parent, {AddButton | EditButton | CloseButton})
{
    setObjectName(QStringLiteral("ICNPListForm"));
    setCaption(QStringLiteral("บันทึกข้อมูล ICNP"));
    ANEdit = rows().add(new QLineEdit, QStringLiteral("ANEdit"), QStringLiteral("AN"));
    // Caps the box at nine characters.
    ANEdit->setMaxLength(9);
    HNLabel = rows().add(new QLabel, QStringLiteral("HNLabel"), QStringLiteral("HN"));
    NameLabel = rows().add(new QLabel, QStringLiteral("NameLabel"), QStringLiteral("ชื่อ"));
    SexLabel = rows().add(new QLabel, QStringLiteral("SexLabel"), QStringLiteral("เพศ"));
    QPushButton* find = rows().addButtons({{QStringLiteral("SearchButton"), QStringLiteral("ค้นหา")}}).first();
    connect(find, &QPushButton::clicked, this, &TICNPListForm::search);
    // Pressing Enter in the AN box searches, just like the button.
    connect(ANEdit, &QLineEdit::returnPressed, this, &TICNPListForm::search);
    button(AddButton)->setText(QStringLiteral("เพิ่มรายการ"));
    button(CloseButton)->setText(QStringLiteral("ออก"));
    grid()->setColumns({{QStringLiteral("an"), QStringLiteral("AN"), 10},
                        {QStringLiteral("found_date"), QStringLiteral("วันที่พบปัญหา"), 12},
                        {QStringLiteral("end_date"), QStringLiteral("วันที่สิ้นสุด"), 12},
                        {QStringLiteral("loginname"), QStringLiteral("ผู้บันทึก"), 15}});
    grid()->setDataSet(&m_logic.rows());
    // Runs once at construction, with whatever the AN box holds then.
    search();
}

void TICNPListForm::search()
{
    try {
        BusyCursor busy;
        m_logic.search(ANEdit->text().trimmed());
        HNLabel->setText(m_logic.hn);
        NameLabel->setText(m_logic.name);
        SexLabel->setText(m_logic.sex);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// Edit is routed here too, so the grid selection never picks the record; the typed AN does.
void TICNPListForm::addRecord()
{
    const QString an = ANEdit->text().trimmed();
    if (!ANExists(an)) {
        DialogService::instance().showError(QStringLiteral("Invalid AN"));
        return;
    }
    TICNPEditForm form(this);
    form.AnEdit->setText(an);
    form.exec();
    // Searches again after the edit window closes, so the grid and labels show what was saved or
    // deleted.
    search();
}
