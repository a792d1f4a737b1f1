/*
 * Builds and runs the dialog for one discharge plan. Each box is bound to a field of the plan data
 * set held by TDcPlanEditLogic, so typing changes the plan directly. Finder buttons fill the
 * patient, ward, unit and diagnosis boxes and the two name labels. The plan is opened only on the
 * first show, after the caller has set HHC. Save, delete and cancel go to the logic object, which
 * stores, removes or discards the plan.
 */
#include "registers/DcPlanEditU.h"

#include "core/FindWrappers.h"
#include "core/KevraDMU.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "registers/RegisterWindowParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TDcPlanEditForm::TDcPlanEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("DcPlanEditForm"));
    setWindowTitle(QStringLiteral("Dischange Plan Information"));
    resize(640, 640);
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    cancelButton()->setText(QStringLiteral("ออก"));
    // The lambdas below capture p by reference; they are called only inside this constructor, so
    // the reference never outlives it.
    ClientDataSet* p = &m_logic.plan();
    p->beforePost = [](ClientDataSet&) {};
    auto edit = [&](const char* field, const char* label) {
        auto* e = new QLineEdit;
        new FieldBinding(e, p, QLatin1String(field));
        return rows().add(e, QLatin1String(field), QString::fromUtf8(label));
    };
    // Dates in the era date box (empty while the plan has none).
    auto dateBox = [&](const char* field, const char* label) {
        auto* e = new EraDateEdit;
        new FieldBinding(e, p, QLatin1String(field));
        return rows().add(e, QLatin1String(field), QString::fromUtf8(label));
    };
    rows().add(RegisterHeader(QStringLiteral("Dischange Plan Information")), QStringLiteral("HeaderLabel"));
    // Read-only because a new plan's number comes from the counter at save, not from typing.
    hhc = edit("hhc", "เลขทะเบียน HHC Code");
    hhc->setReadOnly(true);
    hhcrefer = edit("hhcrefer", "เลขที่ส่งต่อ");
    hn = edit("hn", "หมายเลข HN");
    PatientName = rows().add(new QLabel, QStringLiteral("PatientName"), QStringLiteral("ชื่อ-สกุล"));
    an = edit("an", "หมายเลข AN");
    ward = edit("ward", "หน่วยงาน");
    dx = edit("dx", "การวินิจฉัย");
    disc = dateBox("disc", "วันจำหน่าย");
    prob_continue = rows().add(new LookupCombo, QStringLiteral("prob_continue"), QStringLiteral("ปัญหาที่ต้องดูแลต่อเนื่อง"));
    // The choices are the code and name pairs of dcplan_problem, read once when the window is
    // built; later changes to the table show only in a new window.
    prob_continue->setItems(CodeNames(TDcPlanEditLogic::CodeTable(QStringLiteral("dcplan_problem"))));
    prob_continue->bind(p, QStringLiteral("prob_continue"));
    prob_other = edit("prob_other", "อื่น ๆ ระบุ");
    contact_phone = edit("contact_phone", "เบอร์โทรญาติผู้ดูแล");
    tohosp = edit("tohosp", "สถานีอนามัย/โรงพยาบาลที่ส่งต่อ");
    HospName = rows().add(new QLabel, QStringLiteral("HospName"), QString());
    telhosp = edit("telhosp", "เบอร์โทรสถานีอนามัย/โรงพยาบาล");
    result_after_dx = rows().add(new LookupCombo, QStringLiteral("result_after_dx"), QStringLiteral("ผลการรักษา"));
    result_after_dx->setItems(CodeNames(TDcPlanEditLogic::CodeTable(QStringLiteral("dcplan_result"))));
    result_after_dx->bind(p, QStringLiteral("result_after_dx"));
    result_other = edit("result_other", "อื่น ๆ ระบุ");
    teldate = dateBox("teldate", "วันที่โทรติดตามผล");
    const auto b = rows().addButtons({{QStringLiteral("HNButton"), QStringLiteral("ค้นหา HN")},
                                      {QStringLiteral("WardButton"), QStringLiteral("เลือกหน่วยงาน")},
                                      {QStringLiteral("HospButton"), QStringLiteral("เลือกสถานพยาบาล")},
                                      {QStringLiteral("DxButton"), QStringLiteral("เลือกการวินิจฉัย")},
                                      {QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}});
    HNButton = b[0];
    WardButton = b[1];
    HospButton = b[2];
    DxButton = b[3];
    DeleteButton = b[4];
    connect(HNButton, &QPushButton::clicked, this, [this] {
        // An empty result means the search ended without a pick, so the name label keeps its text.
        if (FindOPDPatient(hn).isEmpty()) return;
        PatientName->setText(TDcPlanEditLogic::PatientName(hn->text()));
    });
    connect(WardButton, &QPushButton::clicked, this, [this] {
        // The ward's name goes into the box in place of its code.
        const QString code = FindWard(nullptr);
        if (code.isEmpty()) return;
        const DataPacket wards = TDcPlanEditLogic::CodeTable(QStringLiteral("ward"));
        // A code missing from the ward table leaves the box as it was.
        for (const auto& [c, n] : CodeNames(wards))
            if (c == code) SetFinderTargetText(ward, n);
    });
    connect(HospButton, &QPushButton::clicked, this, [this] {
        // The unit's name label changes only when the finder returned a code.
        if (!FindHospCode(tohosp).isEmpty()) HospName->setText(TDcPlanEditLogic::HospitalName(tohosp->text()));
    });
    connect(DxButton, &QPushButton::clicked, this, [this] { FindICD10Name(dx); });
    connect(DeleteButton, &QPushButton::clicked, this, &TDcPlanEditForm::DeletePlan);
}

void TDcPlanEditForm::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // Qt sends a show event each time the window is shown again, so the guard opens the plan just
    // once. Waiting for the show, rather than opening in the constructor, lets the caller set HHC
    // first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TDcPlanEditForm::FormShow()
{
    try {
        // For an existing plan the name labels are filled from the stored hn and tohosp, since the
        // finders that fill them otherwise were not used.
        m_logic.open(HHC);
        if (!m_logic.isNew()) {
            PatientName->setText(TDcPlanEditLogic::PatientName(m_logic.plan().value(QStringLiteral("hn")).toString()));
            HospName->setText(
                TDcPlanEditLogic::HospitalName(m_logic.plan().value(QStringLiteral("tohosp")).toString()));
        }
    } catch (const std::exception& e) {
        // A failed open is reported here rather than thrown out of the show handler.
        DialogService::instance().showException(e);
    }
    // Runs after a failed open too, so the button follows whatever isNew reports then.
    DeleteButton->setEnabled(!m_logic.isNew());
}

void TDcPlanEditForm::save()
{
    const QString number = m_logic.save();
    // Only a new plan returns a number. It is shown because it can differ from the number
    // displayed when the window opened, and HHC then holds it for the caller.
    if (!number.isEmpty()) {
        HHC = number;
        DialogService::instance().showInfo(QStringLiteral("#HHC = ") + number);
    }
}

void TDcPlanEditForm::DeletePlan()
{
    // Nothing is removed unless the user answers yes.
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.remove();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On failure the dialog stays open, so the user can try again or cancel.
        return;
    }
    // The dialog closes only after the removal went through.
    accept();
}

void TDcPlanEditForm::reject()
{
    // Cancel, Escape and closing the window all come here; the plan's pending changes are
    // discarded before the dialog closes.
    m_logic.discard();
    EditFormBase::reject();
}
