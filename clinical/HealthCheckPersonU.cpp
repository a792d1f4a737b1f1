/*
 * Shows the health-check questionnaire of one visit as a dialog with two tabs: the visit's general
 * data with a sibling grid, and answer controls built from the field list. On each show the
 * controller opens the visit named in VN, and its row is copied into the controls by showAnswers.
 * Each fill-in button first checks typed lengths, then collects the controls into the row, runs
 * the step and shows the row again. Saving collects the controls and calls the controller's save.
 * Deleting needs an access right and a confirmation.
 */
#include "clinical/HealthCheckPersonU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/VNSelectU.h"
#include "core/KevraDMUAccess.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

THealthCheckPersonForm::THealthCheckPersonForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("HealthCheckPersonForm"));
    setWindowTitle(QStringLiteral(":: แบบฟอร์มการตรวจสุขภาพประชาชนทั่วไป :: "));
    resize(1000, 700);
    HeaderLabel = rows().addWide(new QLabel, QStringLiteral("HeaderLabel"), 0);
    // The patient and visit boxes with the visit picker are kept hidden: the questionnaire
    // always works on the visit the list opened it for.
    HNEdit = new QLineEdit(this);
    HNEdit->setObjectName(QStringLiteral("HNEdit"));
    VNEdit = new QLineEdit(this);
    VNEdit->setObjectName(QStringLiteral("VNEdit"));
    VNButton = new QPushButton(QStringLiteral("..."), this);
    VNButton->setObjectName(QStringLiteral("VNButton"));
    for (QWidget* w : {static_cast<QWidget*>(HNEdit), static_cast<QWidget*>(VNEdit), static_cast<QWidget*>(VNButton)})
        w->hide();
    connect(VNButton, &QPushButton::clicked, this, &THealthCheckPersonForm::VNButtonClick);
    // The first wide row takes stretch 1, so the tabs grow with the window.
    auto* tabs = rows().addWide(new QTabWidget, QStringLiteral("PageControl1"), 1);
    auto* general = new QWidget;
    auto* g = new QVBoxLayout(general);
    GeneralLabel = new QLabel;
    GeneralLabel->setObjectName(QStringLiteral("GeneralLabel"));
    GeneralLabel->setWordWrap(true);
    g->addWidget(GeneralLabel);
    SiblingGrid = new DataGrid;
    SiblingGrid->setObjectName(QStringLiteral("SiblingGrid"));
    SiblingGrid->setColumns(
        {{"sister_name", "พี่น้อง", 28}, {"birthday", "วันเกิด", 11}, {"hn", "HN", 9}, {"cid", "CID", 14}});
    // The grid reads the controller's sibling set, which is replaced on each open and on each
    // general-data fill.
    SiblingGrid->setDataSet(&m_logic.siblings());
    g->addWidget(SiblingGrid, 1);
    tabs->addTab(general, QStringLiteral("ข้อมูลทั่วไป"));
    tabs->addTab(buildSections(), QStringLiteral("แบบฟอร์ม"));
    const auto b = rows().addButtons({{"GeneralButton", "แสดงข้อมูลทั่วไป"},
                                      {"ParentButton", "ประวัติพ่อแม่"},
                                      {"SiblingButton", "ประวัติพี่น้อง"},
                                      {"LabButton", "LAB Result"},
                                      {"DeleteButton", "ลบรายการ"}});
    // Every fill-in button goes through fill(), so typed answers are checked and collected before
    // the step runs.
    connect(b[0], &QPushButton::clicked, this, [this] { fill(&THealthCheckPersonLogic::loadGeneralData); });
    connect(b[1], &QPushButton::clicked, this, [this] { fill(&THealthCheckPersonLogic::fillParentsHistory); });
    connect(b[2], &QPushButton::clicked, this, [this] { fill(&THealthCheckPersonLogic::fillSiblingsHistory); });
    connect(b[3], &QPushButton::clicked, this, [this] { fill(&THealthCheckPersonLogic::fillLabResults); });
    DeleteButton = b[4];
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { deleteRecord(); }); });
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    // The questionnaire takes the window's height, not the stretch under it.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->setStretch(0, 1);
        outer->setStretch(1, 0);
    }
}

void THealthCheckPersonForm::VNButtonClick()
{
    TVNSelectForm picker(this);
    picker.HN = HNEdit->text().trimmed();
    // The VN box is changed only when a non-empty VN was picked and the dialog was accepted.
    if (picker.exec() == QDialog::Accepted && !picker.SelectedVN.isEmpty()) VNEdit->setText(picker.SelectedVN);
}

QWidget* THealthCheckPersonForm::buildSections()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    QGridLayout* grid = nullptr;
    QString section;
    int row = 0;
    // A new group box starts whenever the section differs from the previous field's, so a section
    // name that recurs after another section gets a second box.
    for (const HealthCheckField& f : HealthCheckFields()) {
        if (!grid || f.section != section) {
            section = f.section;
            auto* box = new QGroupBox(section);
            grid = new QGridLayout(box);
            column->addWidget(box);
            row = 0;
        }
        QWidget* control;
        // Check boxes use one cell each, three to a grid row: cell n goes to grid row n/3, column
        // n%3.
        if (f.kind == HealthCheckField::Check) {
            control = new QCheckBox(QString(f.caption).replace(QLatin1String("\r\n"), QLatin1String(" ")));
            grid->addWidget(control, row / 3, row % 3);
            ++row;
        } else {
            // Other fields start on a fresh grid row. For example, after two check boxes (cells 0
            // and 1), the cell count rounds up to 3, and the field takes grid row 1 with its label
            // in column 0.
            if (row % 3) row += 3 - row % 3;
            auto* label = new QLabel(f.caption);
            grid->addWidget(label, row / 3, 0);
            if (f.kind == HealthCheckField::Choice) {
                auto* box = new QComboBox;
                box->addItem(QString(), QVariant());  // not answered
                // Each option shows trimmed, but its data keeps the untrimmed text, and that data
                // is what is stored.
                for (const QString& o : f.options) box->addItem(o.trimmed(), o);
                control = box;
            } else {
                control = new QLineEdit;
            }
            grid->addWidget(control, row / 3, 1, 1, 2);
            row += 3;
        }
        control->setObjectName(f.field);
        // The field name keys each control, so showAnswers and collectAnswers can find it.
        m_controls.insert(f.field, control);
    }
    column->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

void THealthCheckPersonForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    Guarded([this] {
        // The controller reopens on every show, reloading the row and running all fill-ins again.
        m_logic.open(VN);
        // Delete is enabled only when the visit already had a stored row.
        DeleteButton->setEnabled(m_logic.hadRecord());
        HNEdit->setText(m_logic.record().value("hn").toString());
        VNEdit->setText(VN);
        HeaderLabel->setText(
            QStringLiteral("HN %1   VN %2   %3   สิทธิ์: %4")
                .arg(m_logic.record().value("hn").toString(), VN, m_logic.patientName(), m_logic.entitlement()));
        showGeneral();
        showAnswers();
        showLabNotes();
    });
}

void THealthCheckPersonForm::showGeneral()
{
    ClientDataSet& v = m_logic.visit();
    if (v.isEmpty()) {
        GeneralLabel->clear();
        return;
    }
    QStringList parts;
    const QList<std::pair<const char*, const char*>> shown{{"cid", "เลขบัตรประชาชน"},
                                                           {"birthday", "วันเกิด"},
                                                           {"age", "อายุ"},
                                                           {"bloodgrp", "หมู่เลือด"},
                                                           {"mstatus_name", "สถานภาพ"},
                                                           {"ptname", "สิทธิ์"},
                                                           {"address", "ที่อยู่"},
                                                           {"father_hn", "HN บิดา"},
                                                           {"mother_hn", "HN มารดา"},
                                                           {"bw", "น้ำหนัก"},
                                                           {"height", "ส่วนสูง"},
                                                           {"bmi", "BMI"},
                                                           {"bps", "BPS"},
                                                           {"bpd", "BPD"},
                                                           {"pulse", "ชีพจร"},
                                                           {"waist", "รอบเอว"}};
    for (const auto& [field, caption] : shown) {
        // As the lists show values: a date as day/month/era year.
        const int f = v.fieldIndex(QLatin1String(field));
        // A field that is not in the visit set shows as an empty value after its caption.
        const QString text = f < 0 ? QString() : DataSetModel::displayText(v.value(f), v.fields()[f]).trimmed();
        parts << QString::fromUtf8(caption) + QStringLiteral(": ") + text;
    }
    GeneralLabel->setText(parts.join(QStringLiteral("   ")));
}

void THealthCheckPersonForm::showAnswers()
{
    for (const HealthCheckField& f : HealthCheckFields()) {
        QWidget* w = m_controls.value(f.field);
        const QVariant v = m_logic.answer(f.field);
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            check->setChecked(m_logic.isChecked(f.field));
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            // A null answer selects the blank "not answered" item at index 0.
            int at = v.isNull() ? 0 : box->findData(v.toString());
            // The added item keeps the stored text as its data, so collectAnswers writes the same
            // text back unchanged.
            if (at < 0) {  // a stored text outside the list still shows, and is kept
                box->addItem(v.toString().trimmed(), v.toString());
                at = box->count() - 1;
            }
            box->setCurrentIndex(at);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(v.toString());
        }
    }
}

void THealthCheckPersonForm::collectAnswers()
{
    // Each control goes through the controller's setters, which skip writes that would change
    // nothing.
    for (const HealthCheckField& f : HealthCheckFields()) {
        QWidget* w = m_controls.value(f.field);
        if (auto* check = qobject_cast<QCheckBox*>(w))
            m_logic.setChecked(f.field, check->isChecked());
        else if (auto* box = qobject_cast<QComboBox*>(w))
            m_logic.setAnswer(f.field, box->currentData());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            m_logic.setAnswer(f.field, edit->text());
    }
}

std::optional<ValidationProblem> THealthCheckPersonForm::checkTyped() const
{
    // Only line edits are checked. The first over-long answer in field-list order is the one
    // reported.
    for (const HealthCheckField& f : HealthCheckFields())
        if (auto* edit = qobject_cast<QLineEdit*>(m_controls.value(f.field)))
            if (auto problem = m_logic.checkAnswer(f.field, f.caption, edit->text())) return problem;
    return std::nullopt;
}

void THealthCheckPersonForm::fill(void (THealthCheckPersonLogic::*step)())
{
    // Checking comes first, so an over-long typed answer is never put into the row.
    if (const auto problem = checkTyped()) {
        showProblem(*problem);
        return;
    }
    Guarded([&] {
        // On-screen answers are collected before the step, so the step works on them and its own
        // values are the ones shown afterwards.
        collectAnswers();
        (m_logic.*step)();
        showGeneral();
        showAnswers();
        // Lab notes are shown only after the lab fill-in, because the other steps do not change
        // them.
        if (step == &THealthCheckPersonLogic::fillLabResults) showLabNotes();
    });
}

void THealthCheckPersonForm::showLabNotes()
{
    if (!m_logic.labNotes().isEmpty())
        DialogService::instance().showWarning(m_logic.labNotes().join(QLatin1Char('\n')));
}

std::optional<ValidationProblem> THealthCheckPersonForm::validate() { return checkTyped(); }

void THealthCheckPersonForm::save()
{
    // Answers on screen are copied into the row first. The controller's save can throw on a
    // missing HN or VN, or on a duplicate row.
    collectAnswers();
    m_logic.save();
}

void THealthCheckPersonForm::deleteRecord()
{
    if (!CheckAccessRight(QStringLiteral("DELETE_HEALTHCHECK"))) {
        ShowAccessDenied();
        return;
    }
    // The row is removed only after the access check and a Yes answer; the dialog then closes.
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    m_logic.remove();
    accept();
}
