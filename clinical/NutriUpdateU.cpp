/*
 * Builds the weight-and-height correction window around a TNutriUpdateLogic. The citizen-number
 * field, its Return key and the show button all run Search, which shows the HN and name and
 * reports why nothing was loaded. Edits are made in the grid, which is bound straight to the
 * logic's visits dataset. Save writes them, then clears the fields and the logic for the next
 * patient.
 */
#include "clinical/NutriUpdateU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TNutriUpdateForm::TNutriUpdateForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("NutriUpdateForm"));
    setCaption(QStringLiteral(":: Nutri Edit ::"));
    PreferSize(this, QSize(600, 480));
    RowBuilder rows(new QGridLayout(this));
    CIDEdit = rows.add(new QLineEdit, "CIDEdit", "เลขบัตรประชาชน");
    HNEdit = rows.add(new QLineEdit, "HNEdit", "HN");
    NameEdit = rows.add(new QLineEdit, "NameEdit", "ชื่อ");
    // HN and name are only filled in by Search, so the user cannot type into them.
    HNEdit->setReadOnly(true);
    NameEdit->setReadOnly(true);
    const auto top = rows.addButtons({{"ShowButton", "แสดงข้อมูล"}});
    DBGrid1 = rows.addWide(new DataGrid, "DBGrid1");
    DBGrid1->setColumns({{"vn", "VN", 13, Qt::AlignLeft, true, true},
                         {"vstdate", "วันที่", 11, Qt::AlignLeft, true, true},
                         {"bw", "น้ำหนัก Kg", 10, Qt::AlignRight},
                         {"height", "ส่วนสูง Cm", 10, Qt::AlignRight}});
    // Editing the grid changes the visits dataset directly. apply later counts those changes and
    // checks them.
    DBGrid1->dataModel()->setEditable(true);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Binds the grid to the dataset the logic owns, so any search or clear is shown in the grid
    // without further calls.
    DBGrid1->setDataSet(&m_logic.visits());
    const auto b = rows.addButtons({{"SaveButton", "บันทึกข้อมูล"}, {"CloseButton", "Close"}});
    // Every action goes through Guarded, which receives the call as a lambda.
    connect(CIDEdit, &QLineEdit::returnPressed, this, [this] { Guarded([this] { Search(); }); });
    connect(top[0], &QPushButton::clicked, this, [this] { Guarded([this] { Search(); }); });
    connect(b[0], &QPushButton::clicked, this, [this] { Guarded([this] { Save(); }); });
    connect(b[1], &QPushButton::clicked, this, &QWidget::close);
}

void TNutriUpdateForm::Search()
{
    const auto found = m_logic.search(CIDEdit->text());
    // The HN comes from the person dataset only when it is open and has a row; otherwise the field
    // is blanked, for example after CidError.
    HNEdit->setText(m_logic.person().active() && !m_logic.person().isEmpty() ? m_logic.person().value("hn").toString()
                                                                             : QString());
    // An empty HN also blanks the name, so a failed search leaves no stale name from the previous
    // patient.
    NameEdit->setText(HNEdit->text().isEmpty() ? QString() : m_logic.person().value("patient_name").toString());
    switch (found) {
    case TNutriUpdateLogic::Found::CidError:
        DialogService::instance().showMessage(QStringLiteral("CID Error"));
        // Focus goes back to the number field so the user can correct the citizen number and press
        // Return again.
        CIDEdit->setFocus();
        break;
    case TNutriUpdateLogic::Found::NoPerson:
        DialogService::instance().showMessage(QStringLiteral("No Person"));
        break;
    case TNutriUpdateLogic::Found::NoVisit:
        DialogService::instance().showMessage(QStringLiteral("No Visit"));
        break;
    case TNutriUpdateLogic::Found::Loaded:
        break;
    }
}

void TNutriUpdateForm::Save()
{
    // When apply throws, the lines below do not run, so the patient and the edits stay on screen
    // for correction. When it writes nothing it returns 0, no message is shown, and the form is
    // still cleared.
    if (m_logic.apply() > 0) DialogService::instance().showMessage(QStringLiteral("Update OK"));
    CIDEdit->clear();
    CIDEdit->setFocus();
    HNEdit->clear();
    NameEdit->clear();
    // Clearing the logic also empties the grid, since the grid is bound to the visits dataset.
    m_logic.clear();
}
