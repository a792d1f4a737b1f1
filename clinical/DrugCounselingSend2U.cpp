/*
 * The edit dialog for one counselling referral. The HN, department and note are bound to the
 * record through FieldBinding. The doctor, problem and right combos are filled from code lists,
 * set from the record when the dialog is shown, and written back to the record in validate. The
 * finder button writes the chosen HN into the record, and each change of the HN text looks up the
 * patient's name; Delete needs an access right and a confirmation.
 */
#include "clinical/DrugCounselingSend2U.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "core/FindWrappers.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/FieldBinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TDrugCounselingSend2Form::TDrugCounselingSend2Form(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("DrugCounselingSend2Form"));
    setWindowTitle(QStringLiteral(" ส่งผู้ป่วย Counseling"));
    ClientDataSet* r = &m_logic.record();
    auto* hnRow = new QWidget;
    auto* h = new QHBoxLayout(hnRow);
    h->setContentsMargins(0, 0, 0, 0);
    HNEdit = new QLineEdit;
    HNEdit->setObjectName(QStringLiteral("HNEdit"));
    auto* hnButton = new QPushButton(QStringLiteral("..."));
    hnButton->setObjectName(QStringLiteral("HNButton"));
    PatientNameLabel = new QLabel;
    h->addWidget(HNEdit);
    h->addWidget(hnButton);
    h->addWidget(PatientNameLabel, 1);
    rows().add(hnRow, QStringLiteral("HNRow"), QStringLiteral("HN"));
    new FieldBinding(HNEdit, r, QStringLiteral("hn"));
    DoctorCombo = rows().add(new QComboBox, QStringLiteral("DoctorCombo"), QStringLiteral("แพทย์ผู้ส่ง"));
    ProblemCombo = rows().add(new QComboBox, QStringLiteral("ProblemCombo"), QStringLiteral("ปัญหา"));
    PttypeCombo = rows().add(new QComboBox, QStringLiteral("PttypeCombo"), QStringLiteral("สิทธิ์"));
    auto* dep = rows().add(new QComboBox, QStringLiteral("DepartmentCombo"), QStringLiteral("ประเภทผู้ป่วย"));
    // The department combo offers only OPD and IPD, and its binding carries the choice to the
    // record.
    dep->addItems({QStringLiteral("OPD"), QStringLiteral("IPD")});
    new FieldBinding(dep, r, QStringLiteral("department"));
    new FieldBinding(rows().add(new QLineEdit, QStringLiteral("NoteEdit"), QStringLiteral("หมายเหตุ")), r,
                     QStringLiteral("note"));
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}}).first();

    Guarded([this] {
        FillCodeCombo(DoctorCombo, m_logic.doctors());
        FillCodeCombo(ProblemCombo, m_logic.problems());
        FillCodeCombo(PttypeCombo, m_logic.pttypes());
    });
    connect(hnButton, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            const QString hn = FindOPDPatient(HNEdit);
            // The found HN goes into the record, not straight into the box.
            if (!hn.isEmpty()) m_logic.record().setValue("hn", hn);
        });
    });
    connect(HNEdit, &QLineEdit::textChanged, this, [this](const QString& hn) {
        // This runs on each change of the text, so typing makes one name lookup per character; a
        // blank HN clears the label without a query.
        Guarded([&] { PatientNameLabel->setText(TDrugCounselingSend2Logic::patientName(hn)); });
    });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { deleteReferral(); }); });
}

void TDrugCounselingSend2Form::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    Guarded([this] {
        // The row is loaded when the dialog is shown, after the caller has set DrugCounselingID,
        // rather than in the constructor.
        m_logic.load();
        ShowCode(DoctorCombo, m_logic.record().value("from_doctor"));
        ShowCode(ProblemCombo, m_logic.record().value("problem_id"));
        ShowCode(PttypeCombo, m_logic.record().value("counseling_pttype"));
        // Delete is enabled only for a referral already stored.
        DeleteButton->setEnabled(m_logic.exists());
    });
}

std::optional<ValidationProblem> TDrugCounselingSend2Form::validate()
{
    ClientDataSet& r = m_logic.record();
    // The combo choices are copied into the record before the logic checks it, so the record holds
    // the chosen codes.
    WriteCode(DoctorCombo, r, QStringLiteral("from_doctor"));
    WriteCode(ProblemCombo, r, QStringLiteral("problem_id"));
    WriteCode(PttypeCombo, r, QStringLiteral("counseling_pttype"));
    return m_logic.validate();
}

void TDrugCounselingSend2Form::deleteReferral()
{
    if (!CheckAccessRight(QStringLiteral("DELETE_DRUG_COUNSELING"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    // An error from remove goes to the Guarded wrapper around the button, and the dialog is
    // accepted only when remove succeeds.
    m_logic.remove();
    accept();
}
