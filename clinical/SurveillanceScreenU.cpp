/*
 * Shows the chronic-clinic members and their visits. The combo picks a clinic, the member grid
 * lists its members, and a click or activation on a member fills the visit grid. Both grids are
 * bound to the logic's datasets, so loading into them is all each handler does. Every load runs
 * inside Guarded.
 */
#include "clinical/SurveillanceScreenU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

TSurveillanceScreenForm::TSurveillanceScreenForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("SurveillanceScreenForm"));
    setCaption(QStringLiteral(":: บันทึกข้อมูล Surveillance ข้อมูลผู้ป่วยโรคเรื้อรัง :: "));
    PreferSize(this, QSize(700, 540));
    RowBuilder rows(new QGridLayout(this));
    ClinicCombo = rows.add(new QComboBox, "ClinicCombo", "คลินิก");
    MemberGrid = rows.addWide(new DataGrid, "MemberGrid");
    MemberGrid->dataModel()->setRowNumberColumn(true);
    MemberGrid->setColumns({{"hn", "HN", 9}, {"patient_name", "ชื่อผู้ป่วย", 28}, {"pttype_name", "สิทธิ์การรักษา", 20}});
    MemberGrid->setDataSet(&m_logic.members());
    VisitGrid = rows.addWide(new DataGrid, "VisitGrid");
    VisitGrid->setColumns({{"clinic", "คลินิก", 5},
                           {"hn", "HN", 9},
                           {"vn", "VN", 13},
                           {"vstdate", "วันที่รับบริการ", 11},
                           {"vsttime", "เวลามา", 9},
                           {"pttype_name", "สิทธิ์การรักษา", 20},
                           {"main_dep", "ห้องตรวจ", 6}});
    VisitGrid->setDataSet(&m_logic.visits());
    // The eye and foot examinations have no screen yet: their buttons stay off.
    const auto b = rows.addButtons({{"EyeButton", "ตรวจตา"}, {"FootButton", "ตรวจเท้า"}, {"CloseButton", "ปิด"}});
    b[0]->setEnabled(false);
    b[1]->setEnabled(false);
    connect(b[2], &QPushButton::clicked, this, &QWidget::close);

    // The first fill selects index 0 ("---") and loads the members of every clinic. The clinic
    // code is read back later through currentData().
    Guarded([this] {
        BusyCursor busy;
        FillCodeCombo(ClinicCombo, m_logic.clinics());
        ClinicCombo->setCurrentIndex(0);
        m_logic.loadMembers(QString());
    });
    // This is connected after the first fill, so selecting index 0 above does not trigger a second
    // member load.
    connect(ClinicCombo, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { m_logic.loadMembers(ClinicCombo->currentData().toString()); }); });
    const auto showVisits = [this] {
        Guarded([this] {
            // With no member row there is no hn to read. The visit grid then keeps what it had,
            // which loadMembers has already emptied.
            if (m_logic.members().isEmpty()) return;
            // The hn comes from the member dataset's current row, which the grid is bound to.
            m_logic.loadVisits(m_logic.members().value("hn").toString(), ClinicCombo->currentData().toString());
        });
    };
    connect(MemberGrid, &DataGrid::clicked, this, showVisits);
    connect(MemberGrid, &DataGrid::rowActivated, this, showVisits);
}
