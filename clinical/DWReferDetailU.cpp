/*
 * The dialog for entering a referral. On construction it fills the five combos from the logic's
 * choice lists. An HN entered with Enter, or picked through the finder button, starts the referral
 * and shows the patient's name and right. Save copies the note and the chosen ids into the
 * referral row and stores it through the logic; the dialog closes with accept only on success, and
 * Cancel and Close both reject without saving.
 */
#include "clinical/DWReferDetailU.h"

#include "core/FindWrappers.h"
#include "core/KevraDMU.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Each combo starts with a blank entry carrying an empty id, so index 0 means nothing chosen.
// Every other entry shows the name and carries the id as its data.
void fill(QComboBox* box, const DWReferDetailLogic::Choices& choices)
{
    box->clear();
    box->addItem(QString(), QString());
    for (const auto& [id, name] : choices) box->addItem(name, id);
}
}  // namespace

TDWReferDetailForm::TDWReferDetailForm(QWidget* parent)
    : QDialog(parent)
    , m_logic(std::make_unique<DWReferDetailLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("DWReferDetailForm"));
    setWindowTitle(QStringLiteral("บันทึกส่งตัวผู้ป่วย"));
    auto* grid = new QGridLayout(this);
    RowBuilder rows(grid);
    auto* hnBox = new QWidget;
    auto* h = new QHBoxLayout(hnBox);
    h->setContentsMargins(0, 0, 0, 0);
    HNEdit = new QLineEdit;
    HNEdit->setObjectName(QStringLiteral("HNEdit"));
    auto* find = new QPushButton(QStringLiteral("..."));
    find->setObjectName(QStringLiteral("FindHNButton"));
    h->addWidget(HNEdit, 1);
    h->addWidget(find);
    rows.add(hnBox, QStringLiteral("HNBox"), QStringLiteral("HN"));
    PatientLabel = rows.add(new QLabel, QStringLiteral("PatientLabel"), QStringLiteral("ผู้ป่วย"));
    NoteEdit = rows.add(new QPlainTextEdit, QStringLiteral("NoteEdit"), QStringLiteral("เหตุผลการส่งต่อ"));
    CauseCombo = rows.add(new QComboBox, QStringLiteral("CauseCombo"), QStringLiteral("สาเหตุ"));
    PointCombo = rows.add(new QComboBox, QStringLiteral("PointCombo"), QStringLiteral("จุดส่งต่อ"));
    TypeCombo = rows.add(new QComboBox, QStringLiteral("TypeCombo"), QStringLiteral("ประเภท"));
    PttypeCombo = rows.add(new QComboBox, QStringLiteral("PttypeCombo"), QStringLiteral("สิทธิการรักษา"));
    HospCombo = rows.add(new QComboBox, QStringLiteral("HospCombo"), QStringLiteral("ส่งต่อไปที่"));
    const auto buttons = rows.addButtons({{QStringLiteral("SaveButton"), QStringLiteral("บันทึกการส่งตัว")},
                                          {QStringLiteral("CancelReferButton"), QStringLiteral("ยกเลิกการส่งตัว")},
                                          {QStringLiteral("CloseButton"), QStringLiteral("ปิด")}});
    connect(find, &QPushButton::clicked, this, &TDWReferDetailForm::FindHNClick);
    connect(HNEdit, &QLineEdit::returnPressed, this, &TDWReferDetailForm::useHN);
    connect(buttons[0], &QPushButton::clicked, this, &TDWReferDetailForm::SaveClick);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons[2], &QPushButton::clicked, this, &QDialog::reject);
    // A failing lookup shows its error once. Combos filled before the failure keep their items,
    // and the later ones stay empty.
    try {
        fill(CauseCombo, m_logic->causes());
        fill(PointCombo, m_logic->points());
        fill(TypeCombo, m_logic->types());
        fill(PttypeCombo, m_logic->pttypes());
        fill(HospCombo, m_logic->facilities());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    resize(560, 420);
}

TDWReferDetailForm::~TDWReferDetailForm() = default;

void TDWReferDetailForm::FindHNClick()
{
    // A non-empty result goes on to useHN, which reads the HN from the box rather than from the
    // returned value.
    if (FindOPDPatient(HNEdit).isEmpty()) return;
    useHN();
}

void TDWReferDetailForm::useHN()
{
    try {
        m_logic->startFromHN(HNEdit->text());
    } catch (const std::exception& e) {
        // startFromHN throws before it replaces the data sets, so a referral started earlier stays
        // in the logic even though the name is cleared.
        PatientLabel->clear();
        DialogService::instance().showException(e);
        return;
    }
    ClientDataSet& p = m_logic->person();
    PatientLabel->setText(p.value(QStringLiteral("pname")).toString() + p.value(QStringLiteral("fname")).toString() +
                          QLatin1Char(' ') + p.value(QStringLiteral("lname")).toString());
    // findData gives -1 when the person's right has no entry in the combo, and qMax turns that
    // into the blank item.
    PttypeCombo->setCurrentIndex(qMax(0, PttypeCombo->findData(p.value(QStringLiteral("pttype")).toString())));
}

void TDWReferDetailForm::SaveClick()
{
    if (!m_logic->started()) {
        DialogService::instance().showMessage(QStringLiteral("Invalid cid person"));
        return;
    }
    ClientDataSet& r = m_logic->referral();
    // The blank entry gives a null variant, so the column is stored as NULL rather than an empty
    // string.
    auto id = [](QComboBox* box) { return box->currentData().toString().isEmpty() ? QVariant() : box->currentData(); };
    r.setValue(QStringLiteral("refer_note"), NoteEdit->toPlainText());
    r.setValue(QStringLiteral("person_refer_cause_id"), id(CauseCombo));
    r.setValue(QStringLiteral("person_refer_point_id"), id(PointCombo));
    r.setValue(QStringLiteral("person_refer_type_id"), id(TypeCombo));
    r.setValue(QStringLiteral("pttype"), id(PttypeCombo));
    r.setValue(QStringLiteral("refer_to_hospcode"), id(HospCombo));
    try {
        m_logic->save();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    // This is reached only when save did not throw.
    accept();
}
