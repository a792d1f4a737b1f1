/*
 * Builds the pharmacist's counselling window: a patient line, then tabs for the service,
 * assessment, appointment, one per item list, and history, plus a delete button. Text, date and
 * check widgets are bound to the logic's record through FieldBinding. The four code combos are not
 * bound: showEvent selects their codes from the record after each load, and validate writes them
 * back before save. The combos' choices are filled once, in the constructor, while the record and
 * lists reload on every show.
 */
#include "clinical/DrugCounselingView2U.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "clinical/DrugCounselingSend2Logic.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/RowBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using List = TDrugCounselingView2Logic::List;

TDrugCounselingView2Form::TDrugCounselingView2Form(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("DrugCounselingView2Form"));
    setWindowTitle(QStringLiteral(" ข้อมูลการบริการ Counseling"));
    resize(900, 620);
    ClientDataSet* r = &m_logic.record();
    PatientLabel = rows().add(new QLabel, QStringLiteral("PatientLabel"), QStringLiteral("HN"));
    auto* tabs = rows().addWide(new QTabWidget, QStringLiteral("PageControl1"));
    tabs->addTab(buildMainTab(), QStringLiteral("การให้บริการ"));
    auto* rank = new QWidget;
    RowBuilder rankRows(new QGridLayout(rank));
    new FieldBinding(rankRows.add(new QLineEdit, "RankEdit", "ผลการประเมิน"), r, "patient_rank_scale");
    tabs->addTab(rank, QStringLiteral("ผลการประเมิน"));
    auto* app = new QWidget;
    RowBuilder appRows(new QGridLayout(app));
    new FieldBinding(appRows.add(new EraDateEdit, "AppDateEdit", "นัดมาอีกครั้งวันที่"), r, "appointment_date");
    new FieldBinding(appRows.add(new EraTimeEdit, "AppTimeEdit", "เวลา"), r, "appointment_time");
    tabs->addTab(app, QStringLiteral("การนัดหมาย"));
    // Tab captions are indexed by the same i as List(i), so their order must follow the enum.
    const char* captions[] = {"DRP", "การให้คำปรึกษา/แนะนำ", "ยาที่มีวิธีใช้พิศษ", "อุปกรณ์ที่แจก"};
    for (int i = 0; i < TDrugCounselingView2Logic::ListCount; ++i)
        tabs->addTab(buildListTab(List(i)), QString::fromUtf8(captions[i]));
    HistoryGrid = new DataGrid;
    HistoryGrid->setColumns({{"reg_date", "วันที่", 11},
                             {"counseling_no", "ครั้งที่", 6},
                             {"problem_name", "ปัญหา", 16},
                             {"from_doctor_name", "ผู้ส่ง", 16},
                             {"doctor_name", "ผู้ให้บริการ", 16},
                             {"counseling_visit_type_name", "ส่งมาจาก", 12},
                             {"counseling_dx_group_name", "กลุ่มโรค", 14},
                             {"counseling_drp_note", "DRP note", 20},
                             {"note", "หมายเหตุ", 16}});
    // The history grid shows the earlier services that load() fetches for the same hn.
    HistoryGrid->setDataSet(&m_logic.history());
    tabs->addTab(HistoryGrid, QStringLiteral("ประวัติการรับบริการ"));
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}}).first();
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { deleteService(); }); });
    // Runs after buildMainTab and the list tabs have created every combo; the code-table queries
    // run inside Guarded, like every database step here.
    Guarded([this] {
        FillCodeCombo(DoctorCombo, m_logic.doctors());
        FillCodeCombo(ProblemCombo, m_logic.problems());
        FillCodeCombo(VisitTypeCombo, m_logic.visitTypes());
        FillCodeCombo(DxGroupCombo, m_logic.dxGroups());
        // m_listCombos was appended in enum order by buildListTab, so m_listCombos[i] takes the
        // choices of List(i).
        for (int i = 0; i < TDrugCounselingView2Logic::ListCount; ++i)
            FillCodeCombo(m_listCombos[i], m_logic.choices(List(i)));
    });
}

// Assigns DoctorCombo, ProblemCombo, VisitTypeCombo and DxGroupCombo, which the constructor fills
// afterwards and showEvent and validate rely on.
QWidget* TDrugCounselingView2Form::buildMainTab()
{
    auto* tab = new QWidget;
    RowBuilder rows(new QGridLayout(tab));
    ClientDataSet* r = &m_logic.record();
    // Despite its caption slot, this combo is read from and written to the record's from_doctor
    // column.
    DoctorCombo = rows.add(new QComboBox, "DoctorCombo", "แพทย์ผู้ส่ง");
    ProblemCombo = rows.add(new QComboBox, "ProblemCombo", "ปัญหา");
    new FieldBinding(rows.add(new QLineEdit, "NoteEdit", "หมายเหตุ"), r, "note");
    new FieldBinding(rows.add(new QLineEdit, "CounselingNoEdit", "ครั้งที่"), r, "counseling_no");
    VisitTypeCombo = rows.add(new QComboBox, "VisitTypeCombo", "ส่งมาจาก");
    DxGroupCombo = rows.add(new QComboBox, "DxGroupCombo", "กลุ่มโรค");
    auto* other = rows.add(new QCheckBox(QStringLiteral("กลุ่มอื่น ๆ ระบุ")), "OtherCheck");
    // Ticked stores "Y"; cleared stores nothing (NULL), as the box was set up.
    (new FieldBinding(other, r, "counseling_dx_group_other_check"))->setCheckValues("Y", "");
    new FieldBinding(rows.add(new QLineEdit, "OtherEdit", "กลุ่มอื่น ๆ"), r, "counseling_dx_group_other");
    new FieldBinding(rows.add(new QPlainTextEdit, "DrpNoteMemo", "DRP note"), r, "counseling_drp_note");
    new FieldBinding(rows.add(new EraDateEdit, "CounselingDateEdit", "วันที่ให้บริการ"), r, "counseling_date");
    new FieldBinding(rows.add(new EraTimeEdit, "CounselingTimeEdit", "เวลาที่ให้บริการ"), r, "counseling_time");
    return tab;
}

// Creates one list tab: a combo of codes, Add and Remove buttons, and a grid on that list's
// dataset. The combo is appended to m_listCombos, so calls must come in enum order.
QWidget* TDrugCounselingView2Form::buildListTab(List list)
{
    auto* tab = new QWidget;
    RowBuilder rows(new QGridLayout(tab));
    const QString n = TDrugCounselingView2Logic::listName(list);
    auto* combo = rows.add(new QComboBox, n + "Combo", "รายการ");
    m_listCombos << combo;
    const auto b = rows.addButtons({{n + "AddButton", "เพิ่ม"}, {n + "RemoveButton", "ลบ"}});
    auto* grid = rows.addWide(new DataGrid, n + "Grid");
    grid->setColumns({{"drug_counseling_" + n + "_code", "รหัส", 8},
                      {"drug_counseling_" + n + "_name", "รายการ", 40},
                      {"drug_counseling_id", "", 0, Qt::AlignLeft, false}});
    grid->setDataSet(&m_logic.items(list));
    // Add stores the selected code with the combo's shown text as the item name.
    connect(b[0], &QPushButton::clicked, this, [this, list, combo] {
        Guarded([&] {
            // With no selection (index -1) nothing is added.
            if (combo->currentIndex() >= 0)
                m_logic.addItem(list, combo->currentData().toString(), combo->currentText());
        });
    });
    connect(b[1], &QPushButton::clicked, this, [this, list] { Guarded([&] { m_logic.removeItem(list); }); });
    return tab;
}

// Reloads on every show, so DrugCounselingID must be set before the window opens.
void TDrugCounselingView2Form::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    Guarded([this] {
        m_logic.load();
        const ClientDataSet& r = m_logic.record();
        PatientLabel->setText(r.value("hn").toString() + QStringLiteral("  ") +
                              TDrugCounselingSend2Logic::patientName(r.value("hn").toString()));
        ShowCode(DoctorCombo, r.value("from_doctor"));
        ShowCode(ProblemCombo, r.value("problem_id"));
        ShowCode(VisitTypeCombo, r.value("counseling_visit_type_code"));
        ShowCode(DxGroupCombo, r.value("counseling_dx_group_code"));
        // Delete and save are usable only when a record was found.
        DeleteButton->setEnabled(m_logic.exists());
        saveButton()->setEnabled(m_logic.exists());
    });
}

// Copies the four combo codes into the record before save and never reports a problem.
std::optional<ValidationProblem> TDrugCounselingView2Form::validate()
{
    ClientDataSet& r = m_logic.record();
    WriteCode(DoctorCombo, r, "from_doctor");
    WriteCode(ProblemCombo, r, "problem_id");
    WriteCode(VisitTypeCombo, r, "counseling_visit_type_code");
    WriteCode(DxGroupCombo, r, "counseling_dx_group_code");
    return std::nullopt;
}

void TDrugCounselingView2Form::deleteService()
{
    // The right is checked before asking, so a user without it never sees the question.
    if (!CheckAccessRight(QStringLiteral("DELETE_DRUG_COUNSELING"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    m_logic.remove();
    // accept() closes the window once the record and its lists have been removed.
    accept();
}
