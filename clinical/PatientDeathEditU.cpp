/*
 * Edit window for one patient's death record, filled in by HN. The constructor builds labelled
 * rows and binds most of the editable boxes to the logic's one death data set. It also wires the
 * HN box, death date box, AN button and delete button to private slots. Each show and each
 * finished HN edit runs loadPatient, which reloads the logic and copies the patient's details and
 * the choice texts into labels and combo boxes. validate copies the combo texts and the typed
 * weeks back into the logic, so the logic's checks and save work from what the window shows.
 */
#include "clinical/PatientDeathEditU.h"

#include "core/FindWrappers.h"
#include "core/KevraDMUHelpers.h"
#include "platform/data/DataError.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "reporting/ReportPrint.h"
#include "clinical/ANSelectU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

TPatientDeathEditForm::TPatientDeathEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("PatientDeathEditForm"));
    setWindowTitle(QStringLiteral("ข้อมูลการเสียชีวิต"));
    FormCreateHook(this);
    // Every binding made below points at this one data set, which load later refills for each HN;
    // the bindings are made only once, here.
    ClientDataSet* ds = &m_logic.death();
    const auto label = [this](const char* name, const char* caption) {
        return rows().add(new QLabel, QLatin1String(name), QString::fromUtf8(caption));
    };
    // Adds a line edit and binds it straight to a column of the death row, for plain text fields
    // with no lookup.
    const auto edit = [&](const char* name, const char* caption, const char* field) {
        auto* e = rows().add(new QLineEdit, QLatin1String(name), QString::fromUtf8(caption));
        new FieldBinding(e, ds, QLatin1String(field));
        return e;
    };
    // Dates and times in the era date and time boxes (empty while the row has none).
    const auto dateBox = [&](QDateTimeEdit* box, const QString& name, const char* caption, const QString& field) {
        rows().add(box, name, QString::fromUtf8(caption));
        new FieldBinding(box, ds, field);
        return box;
    };
    HNEdit = rows().add(new QLineEdit, QStringLiteral("HNEdit"), QStringLiteral("HN"));
    m_name = label("NameLabel", "ชื่อ");
    m_cid = label("CIDLabel", "เลขประจำตัวประชาชน");
    m_sex = label("SexLabel", "เพศ");
    m_age = label("AgeLabel", "อายุ");
    m_occupation = label("OccupationLabel", "อาชีพ");
    m_nationality = label("NationalityLabel", "สัญชาติ");
    m_marry = label("MarryLabel", "สถานภาพสมรส");
    m_father = label("FatherLabel", "บิดา");
    m_mother = label("MotherLabel", "มารดา");
    QDateTimeEdit* deathDate =
        dateBox(new EraDateEdit, QStringLiteral("DeathDateEdit"), "วันที่เสียชีวิต", QStringLiteral("death_date"));
    dateBox(new EraTimeEdit, QStringLiteral("DeathTimeEdit"), "เวลา", QStringLiteral("death_time"));
    // Five code rows. For i = 1 to 4 the field is death_diag_i with caption letter 'a' + i - 1 (i
    // = 3 gives c). i = 5 is odisease, which gets no onset-date box.
    for (int i = 1; i <= 5; ++i) {
        const QString field = i <= 4 ? QStringLiteral("death_diag_%1").arg(i) : QStringLiteral("odisease");
        const QString caption =
            i <= 4 ? QStringLiteral("สาเหตุ (%1)").arg(QChar(u'a' + i - 1)) : QStringLiteral("โรคอื่นที่เป็นเหตุหนุน");
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* code = new QLineEdit;
        code->setObjectName(field);
        code->setMaximumWidth(90);
        auto* find = new QPushButton(QStringLiteral("..."));
        find->setObjectName(field + QStringLiteral("Button"));
        find->setAutoDefault(false);
        auto* name = new QLabel;
        name->setObjectName(field + QStringLiteral("Name"));
        h->addWidget(code);
        h->addWidget(find);
        h->addWidget(name, 1);
        rows().add(row, field + QStringLiteral("Row"), caption);
        new FieldBinding(code, ds, field);
        // Each code box is kept with its name label, so showNames can refresh all five names at
        // once.
        m_codes.append({code, name});
        // Runs on every keystroke, so a failed lookup only clears the name instead of raising a
        // dialog.
        connect(code, &QLineEdit::textChanged, this, [this, name, code] {
            try {
                name->setText(m_logic.icd10Name(code->text()));
            } catch (const std::exception&) {
                name->clear();
            }
        });
        connect(find, &QPushButton::clicked, this, [code] { FindICD10Code(code); });
        if (i <= 4)
            dateBox(new EraDateEdit, QStringLiteral("DiagDate%1Edit").arg(i), "วันที่เริ่มเป็น",
                    QStringLiteral("death_diag_date_%1").arg(i));
    }
    dxPickEdit1 = rows().add(new QComboBox, QStringLiteral("dxPickEdit1"), QStringLiteral("กลุ่มสาเหตุการตาย"));
    PlaceCombo = rows().add(new QComboBox, QStringLiteral("PlaceCombo"), QStringLiteral("สถานที่เสียชีวิต"));
    SourceCombo = rows().add(new QComboBox, QStringLiteral("SourceCombo"), QStringLiteral("แหล่งข้อมูล"));
    // All three choice boxes start editable so a typed cause group or place is accepted. Source is
    // then made list-only, so it can only hold one of the listed sources.
    for (QComboBox* c : {dxPickEdit1, PlaceCombo, SourceCombo}) c->setEditable(true);
    PlaceCombo->addItems(PatientDeathEditLogic::places());
    SourceCombo->addItems(PatientDeathEditLogic::sources());
    SourceCombo->setEditable(false);
    // The check box writes "Y" or "N" into nopreg. loadPatient enables it only when the logic
    // allows pregnancy.
    PregnantCheck = rows().add(new QCheckBox(QStringLiteral("ผู้ป่วยตั้งครรภ์")), QStringLiteral("PregnantCheck"));
    (new FieldBinding(PregnantCheck, ds, QStringLiteral("nopreg")))
        ->setCheckValues(QStringLiteral("Y"), QStringLiteral("N"));
    // Typed as a number of weeks, stored rounded: not bound to the integer column.
    m_weeks = rows().add(new QLineEdit, QStringLiteral("WeeksEdit"), QStringLiteral("อายุครรภ์ (สัปดาห์)"));
    auto* anRow = new QWidget;
    auto* anLayout = new QHBoxLayout(anRow);
    anLayout->setContentsMargins(0, 0, 0, 0);
    ANEdit = new QLineEdit;
    ANEdit->setObjectName(QStringLiteral("ANEdit"));
    auto* anButton = new QPushButton(QStringLiteral("AN"));
    anButton->setObjectName(QStringLiteral("ANButton"));
    anButton->setAutoDefault(false);
    anLayout->addWidget(ANEdit, 1);
    anLayout->addWidget(anButton);
    rows().add(anRow, QStringLiteral("ANRow"), QStringLiteral("เป็นผู้ป่วยใน"));
    // The AN box is bound to the row's an column. pickAdmission also writes that column directly,
    // together with the death date.
    new FieldBinding(ANEdit, ds, QStringLiteral("an"));
    NewbornCombo = rows().add(new QComboBox, QStringLiteral("NewbornCombo"), QStringLiteral("สาเหตุการตายทารก"));
    NewbornCombo->setEditable(true);
    edit("DeathNumberEdit", "เลขทะเบียน", "death_number");
    PrintAfterSaveCheck =
        rows().add(new QCheckBox(QStringLiteral("พิมพ์หลังจากบันทึก")), QStringLiteral("PrintAfterSaveCheck"));
    // addButtons returns the created buttons; the single delete button is the first. With
    // auto-default off it does not become the default button when it has focus.
    QPushButton* del = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบข้อมูลการเสียชีวิต")}}).first();
    del->setAutoDefault(false);
    connect(del, &QPushButton::clicked, this, &TPatientDeathEditForm::removeDeath);
    connect(anButton, &QPushButton::clicked, this, &TPatientDeathEditForm::pickAdmission);
    // Typing a new HN and leaving the box reloads the whole record for that patient.
    connect(HNEdit, &QLineEdit::editingFinished, this, &TPatientDeathEditForm::loadPatient);
    // The age shown depends on the date of death, so a changed date refreshes it.
    connect(deathDate, &QDateTimeEdit::editingFinished, this, &TPatientDeathEditForm::showNames);
    // When these lists fail to load, the window is still built, with empty choice lists.
    try {
        dxPickEdit1->addItems(m_logic.causeGroups());
        NewbornCombo->addItems(m_logic.newbornCauses());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // The rows are taller than a 768-px screen: they scroll, Save and Cancel stay in view.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout()); outer && outer->indexOf(rows().layout()) >= 0) {
        QGridLayout* grid = rows().layout();
        outer->removeItem(grid);
        // The grid keeps its old parent after removeItem. It must be detached before the page can
        // take it as its layout.
        grid->setParent(nullptr);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("RowsPage"));
        page->setLayout(grid);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("RowsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(page);
        // Inserted first with stretch 1, so the scroll area sits above the remaining items and
        // takes the spare height.
        outer->insertWidget(0, scroll, 1);
        // The scrolled rows take the height a stretch below them would have taken.
        for (int i = 1; i < outer->count(); ++i)
            if (outer->itemAt(i)->spacerItem()) outer->setStretch(i, 0);
    }
    // 900 px high, capped to the screen's available height less 60. An available height of 728 px
    // gives 668.
    int height = 900;
    if (const QScreen* s = screen()) height = std::min(height, s->availableGeometry().height() - 60);
    resize(760, height);
}

// Loading on each show picks up the HN the caller put into HNEdit before exec.
void TPatientDeathEditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    loadPatient();
}

// On a failed load the error is shown and the labels keep their earlier text.
void TPatientDeathEditForm::loadPatient()
{
    try {
        m_logic.load(HNEdit->text().trimmed(), Clock::instance().today());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    const auto& p = m_logic.patient;
    m_name->setText(p.name);
    m_cid->setText(p.cid);
    m_sex->setText(p.sexName);
    m_occupation->setText(p.occupation);
    m_nationality->setText(p.nationality);
    m_marry->setText(p.marry);
    m_father->setText(p.father + QLatin1Char(' ') + p.fatherLast);
    m_mother->setText(p.mother + QLatin1Char(' ') + p.motherLast);
    // Pregnancy can be ticked only when the patient's sex code is not "1"; load has already forced
    // nopreg to "N" otherwise.
    PregnantCheck->setEnabled(m_logic.pregnancyAllowed());
    ShowChoice(dxPickEdit1, m_logic.causeGroup);
    ShowChoice(PlaceCombo, m_logic.placeText);
    // Source is list-only. A text that is not in the list gives index -1, which leaves no entry
    // selected.
    SourceCombo->setCurrentIndex(SourceCombo->findText(m_logic.sourceText));
    ShowChoice(NewbornCombo, m_logic.newbornCause);
    m_weeks->setText(m_logic.weeksText());
    showNames();
}

// The age is taken at the death_date stored in the data set, not the box text. Any failure in the
// block clears the age label.
void TPatientDeathEditForm::showNames()
{
    try {
        m_age->setText(m_logic.ageTextAt(m_logic.death().value(QStringLiteral("death_date")).toDate()));
        for (const auto& [code, name] : m_codes) name->setText(m_logic.icd10Name(code->text()));
    } catch (const std::exception&) {
        m_age->clear();
    }
}

// When the typed AN is not a known admission, the admission picker opens for this HN and its
// choice replaces the box text. The discharge date of that admission then becomes the date of
// death, when it has one.
void TPatientDeathEditForm::pickAdmission()
{
    try {
        if (!m_logic.anExists(ANEdit->text())) {
            TANSelectForm picker(this);
            picker.HN = HNEdit->text().trimmed();
            picker.exec();
            ANEdit->setText(picker.SelectedAN.trimmed());
        }
        const QDate discharge = m_logic.admissionDischarge(ANEdit->text().trimmed());
        ClientDataSet& ds = m_logic.death();
        // setValue needs the row in edit state. After a post the data set can be back in browse.
        if (ds.state() == ClientDataSet::State::Browse) ds.edit();
        ds.setValue(QStringLiteral("an"), ANEdit->text().trimmed());
        if (discharge.isValid()) ds.setValue(QStringLiteral("death_date"), discharge);
        showNames();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// The combo texts and the weeks are pushed into the logic first, because the logic's validate and
// save read those fields, not the widgets. Confirmation is asked last. Answering No returns a
// problem with no field name, so nothing is saved.
std::optional<ValidationProblem> TPatientDeathEditForm::validate()
{
    m_logic.causeGroup = dxPickEdit1->currentText();
    m_logic.placeText = PlaceCombo->currentText();
    m_logic.sourceText = SourceCombo->currentText();
    m_logic.newbornCause = NewbornCombo->currentText();
    // An unreadable weeks text stops here, before the logic's checks run.
    if (const auto problem = m_logic.setWeeks(m_weeks->text())) return problem;
    if (const auto problem = m_logic.validate()) return problem;
    if (!DialogService::instance().askYesNo(QStringLiteral("Please confirm save ?")))
        return ValidationProblem{{}, QStringLiteral("ยังไม่ได้บันทึก")};
    return std::nullopt;
}

// m_logic.save throws DataError on the first validation problem. Otherwise it returns the new or
// existing death_id, which the printed form takes as its parameter.
void TPatientDeathEditForm::save()
{
    QStringList warnings;
    const int deathId = m_logic.save(&warnings);
    // Warnings, such as a citizen number held by several person rows, are shown one dialog each.
    for (const QString& w : warnings) DialogService::instance().showWarning(w);
    // The patient and death rows are stored; without a valid citizen number there is no
    // person copy and no print, and the window stays open.
    if (!m_logic.cidValid()) throw DataError(QStringLiteral("Invalid CID"));
    // Printing happens only after a save with a valid citizen number, since the throw above comes
    // first.
    if (PrintAfterSaveCheck->isChecked())
        PrintReportWithParam(QStringLiteral("FORM-PATIENT-DEATH-1"), QString::number(deathId));
}

// After confirmation the logic deletes the death rows, the person copies and the patient's death
// flags. Only a successful delete closes the window; on failure the error is shown and it stays
// open.
void TPatientDeathEditForm::removeDeath()
{
    if (!DialogService::instance().askYesNo(QStringLiteral("Please confirm delete death data ?"))) return;
    try {
        m_logic.remove();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    accept();
}
