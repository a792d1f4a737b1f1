/*
 * Builds the window for one resuscitation call on top of TCPRCodeEditLogic: each control is bound
 * to a field of the logic's row, and the HN and ICD-10 rows each get a finder button and a label
 * with the looked-up name. The row loads only when the window shows, and the same step enables the
 * call controls and the delete button from what load found. The outcome combo is not bound; save
 * copies its item data into cpr_result_id before the logic saves.
 */
#include "clinical/CPRCodeEditU.h"

#include "clinical/ClinicGuard.h"
#include "core/FindWrappers.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/FieldBinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A line edit with a finder button and a name label beside it.
QWidget* pickRow(QLineEdit* edit, QPushButton* button, QLabel* label)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit);
    h->addWidget(button);
    h->addWidget(label, 1);
    return row;
}
}  // namespace

TCPRCodeEditForm::TCPRCodeEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("CPRCodeEditForm"));
    setWindowTitle(QStringLiteral(":: บันทึกการช่วยฟื้นคืนชีพ  :: "));
    ClientDataSet* r = &m_logic.row();
    // Adds a labelled row, binds the widget to a field and lists it among the call controls that
    // showEvent locks; HN, DX and the outcome are added outside it, so they stay editable on a
    // stored call.
    auto bind = [&](QWidget* w, const char* name, const char* label, const char* field) {
        rows().add(w, QString::fromUtf8(name), QString::fromUtf8(label));
        new FieldBinding(w, r, QString::fromUtf8(field));
        m_callControls << w;
    };
    bind(new QLineEdit, "CodeIDEdit", "CODE", "code_id");
    auto* way = new QComboBox;
    way->addItems({QStringLiteral("COMPUTER"), QStringLiteral("TELEPHONE"), QStringLiteral("PHONE")});
    bind(way, "CodeByCombo", "วิธีการ CODE", "code_by");
    bind(new QLineEdit, "CompNameEdit", "เครื่องที่ส่งสัญญาณ", "compname");
    bind(new QLineEdit, "SoundNameEdit", "เสียงที่ใช้", "soundname");
    bind(new QLineEdit, "SoundDateEdit", "วันที่ส่งเสียง", "sounddate");
    bind(new QLineEdit, "SoundTimeEdit", "เวลาที่ส่งเสียง", "soundtime");

    HNEdit = new QLineEdit;
    HNEdit->setObjectName(QStringLiteral("HNEdit"));
    new FieldBinding(HNEdit, r, QStringLiteral("hn"));
    auto* hnButton = new QPushButton(QStringLiteral("..."));
    hnButton->setObjectName(QStringLiteral("HNButton"));
    PatientNameLabel = new QLabel;
    rows().add(pickRow(HNEdit, hnButton, PatientNameLabel), QStringLiteral("HNRow"), QStringLiteral("HN"));
    DXEdit = new QLineEdit;
    DXEdit->setObjectName(QStringLiteral("DXEdit"));
    new FieldBinding(DXEdit, r, QStringLiteral("dx"));
    auto* dxButton = new QPushButton(QStringLiteral("..."));
    dxButton->setObjectName(QStringLiteral("DXButton"));
    DXNameLabel = new QLabel;
    rows().add(pickRow(DXEdit, dxButton, DXNameLabel), QStringLiteral("DXRow"), QStringLiteral("ICD-10"));
    ResultCombo = rows().add(new QComboBox, QStringLiteral("ResultCombo"), QStringLiteral("ผลการช่วยเหลือ"));
    // Item data holds the outcome id, so findData in showEvent and currentData in save both work
    // on the stored number.
    for (const auto& [id, name] : TCPRCodeEditLogic::results()) ResultCombo->addItem(name, id);
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบข้อมูล")}}).first();

    connect(hnButton, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            FindOPDPatient(HNEdit);
            // The finder writes into the edit; the text is set on the row before refreshNames
            // because the name lookups read the row, not the edit.
            m_logic.row().setValue("hn", HNEdit->text());
            refreshNames();
        });
    });
    connect(dxButton, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            FindICD10Code(DXEdit);
            m_logic.row().setValue("dx", DXEdit->text());
            refreshNames();
        });
    });
    connect(HNEdit, &QLineEdit::editingFinished, this, [this] { Guarded([this] { refreshNames(); }); });
    connect(DXEdit, &QLineEdit::editingFinished, this, [this] { Guarded([this] { refreshNames(); }); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { deleteCall(); }); });
}

void TCPRCodeEditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    Guarded([this] {
        m_logic.load();
        // callReadOnly is true whenever CodeNo is nonzero, so code, way, computer, sound name,
        // date and time are locked for a stored call and open for a new one.
        for (QWidget* w : m_callControls) w->setEnabled(!m_logic.callReadOnly());
        DeleteButton->setEnabled(m_logic.exists());
        // An id outside the outcome list gives -1 and leaves the combo empty; a new row's value
        // converts to 0, which no outcome uses.
        ResultCombo->setCurrentIndex(ResultCombo->findData(m_logic.row().value("cpr_result_id").toInt()));
        refreshNames();
    });
}

void TCPRCodeEditForm::refreshNames()
{
    PatientNameLabel->setText(m_logic.patientName());
    DXNameLabel->setText(m_logic.dxName());
}

void TCPRCodeEditForm::save()
{
    // With no outcome chosen, cpr_result_id keeps what it held.
    if (ResultCombo->currentIndex() >= 0) m_logic.row().setValue("cpr_result_id", ResultCombo->currentData());
    m_logic.save();
}

void TCPRCodeEditForm::deleteCall()
{
    // Deleting needs the CPR_DELETE right and a yes answer; accept runs only after remove returns,
    // since a failed apply throws and Guarded shows the error instead.
    if (!CheckAccessRight(QStringLiteral("CPR_DELETE"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    m_logic.remove();
    accept();
}
