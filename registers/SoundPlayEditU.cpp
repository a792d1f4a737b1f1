/*
 * Edit window for one schedule entry whose controls are not bound to data. showEvent fills the
 * controls once from the logic's row, and save copies them back through writeControls before
 * validating and storing. The ward box looks up the ward's name on every change. Errors from the
 * logic are shown in dialogs and leave the window open.
 */
#include "registers/SoundPlayEditU.h"

#include "core/FindWrappers.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

TSoundPlayEditForm::TSoundPlayEditForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("SoundPlayEditForm"));
    setCaption(QStringLiteral("Sound Information"));
    RowBuilder rows(new QGridLayout(this));
    CodeEdit = rows.add(new QLineEdit, QStringLiteral("CodeEdit"), QStringLiteral("Code"));
    CodeEdit->setReadOnly(true);
    SoundCombo = rows.add(new QComboBox, QStringLiteral("SoundCombo"), QStringLiteral("เสียง"));
    WardEdit = rows.add(new QLineEdit, QStringLiteral("WardEdit"), QStringLiteral("ตึก"));
    WardEdit->setMaxLength(2);
    WardNameLabel = rows.add(new QLabel, QStringLiteral("WardNameLabel"));
    DayEdit = rows.add(new QLineEdit, QStringLiteral("DayEdit"), QStringLiteral("วันที่เล่น"));
    DayEdit->setPlaceholderText(QStringLiteral("1-31, ว่าง = ทุกวัน"));
    TimeEdit = rows.add(new QTimeEdit, QStringLiteral("TimeEdit"), QStringLiteral("เวลาเล่น"));
    TimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    const auto b = rows.addButtons({{QStringLiteral("WardButton"), QStringLiteral("ค้นหาตึก")},
                                    {QStringLiteral("SaveButton"), QStringLiteral("บันทึกรายการ")},
                                    {QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")},
                                    {QStringLiteral("CloseButton"), QStringLiteral("ออก")}});
    DeleteButton = b[2];
    connect(b[0], &QPushButton::clicked, this, &TSoundPlayEditForm::findWard);
    connect(b[1], &QPushButton::clicked, this, &TSoundPlayEditForm::save);
    connect(DeleteButton, &QPushButton::clicked, this, &TSoundPlayEditForm::removeEntry);
    connect(b[3], &QPushButton::clicked, this, &QWidget::close);
    // A failed lookup only empties the name label, since this runs on each keystroke.
    connect(WardEdit, &QLineEdit::textChanged, this, [this](const QString& ward) {
        try {
            WardNameLabel->setText(ward.trimmed().isEmpty() ? QString() : m_logic.wardName(ward.trimmed()));
        } catch (const std::exception&) {
            WardNameLabel->clear();
        }
    });
}

void TSoundPlayEditForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    if (m_loaded) return;
    m_loaded = true;
    try {
        // The list is filled before loading so that the row's sound can be found in it below.
        SoundCombo->addItems(m_logic.soundItems());
        m_logic.load(m_id);
        ClientDataSet& r = m_logic.row();
        CodeEdit->setText(r.value("soundplay_id").toString());
        // Items read "sid: name". Matching "00003: " with its colon finds "00003: Bell" but not a
        // code that only starts with 00003. An empty sid keeps the first item selected; a sid not
        // in the list gives -1, which leaves nothing selected.
        const int at = SoundCombo->findText(r.value("sid").toString() + QStringLiteral(": "), Qt::MatchStartsWith);
        SoundCombo->setCurrentIndex(r.value("sid").toString().isEmpty() ? SoundCombo->currentIndex() : at);
        WardEdit->setText(r.value("ward").toString());
        DayEdit->setText(r.value("day").toString());
        if (!r.value("start_time").isNull()) TimeEdit->setTime(r.value("start_time").toTime());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // This is outside the try, so the button is set even when loading failed; a new entry cannot
    // be deleted.
    DeleteButton->setEnabled(!m_logic.isNew());
}

void TSoundPlayEditForm::findWard()
{
    FindWard(WardEdit);  // the code stays in the box; its name shows beside it
}

void TSoundPlayEditForm::writeControls()
{
    ClientDataSet& r = m_logic.row();
    // setValue needs the row in edit or insert state; after a save has posted the row, it is in
    // browse state.
    if (r.state() == ClientDataSet::State::Browse) r.edit();
    // "00003: Bell" gives "00003"; with nothing selected the sid is empty, and validate refuses
    // it.
    r.setValue("sid", SoundCombo->currentText().section(QLatin1Char(':'), 0, 0).trimmed());
    r.setValue("ward", WardEdit->text().trimmed());
    r.setValue("day", DayEdit->text().trimmed());
    r.setValue("start_time", TimeEdit->time());
}

void TSoundPlayEditForm::save()
{
    try {
        writeControls();
        // A problem shows a warning and keeps the window open with the entered values.
        if (const auto problem = m_logic.validate()) {
            DialogService::instance().showWarning(problem->message);
            return;
        }
        m_logic.save();
        close();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSoundPlayEditForm::removeEntry()
{
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.removeCurrent();
        close();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
