/*
 * Edit dialog for one sound. The code and name boxes are bound to the logic's row on first show.
 * Choosing a file, playing and deleting each call the logic and show any exception in a dialog.
 * Validating and saving are handed to the logic by the header's overrides. The caller must set the
 * code before the dialog is shown, because loading happens only then.
 */
#include "registers/SoundEditU.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/FieldBinding.h"
#include "registers/SoundOutput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSoundEditForm::TSoundEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("SoundEditForm"));
    setWindowTitle(QStringLiteral("Sound Information"));
    SidEdit = rows().add(new QLineEdit, QStringLiteral("SidEdit"), QStringLiteral("รหัสเสียง"));
    SidEdit->setReadOnly(true);
    SidEdit->setPlaceholderText(QStringLiteral("5หลัก (ได้เมื่อบันทึก)"));
    NameEdit = rows().add(new QLineEdit, QStringLiteral("NameEdit"), QStringLiteral("ชื่อเสียง"));
    NameEdit->setMaxLength(45);
    SizeLabel = rows().add(new QLabel, QStringLiteral("SizeLabel"), QStringLiteral("ขนาด"));
    const auto b = rows().addButtons({{QStringLiteral("ChooseButton"), QStringLiteral("เลือกไฟล์")},
                                      {QStringLiteral("LoadButton"), QStringLiteral("บึนทึก")},
                                      {QStringLiteral("PlayButton"), QStringLiteral("เล่น")},
                                      {QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}});
    DeleteButton = b[3];
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    cancelButton()->setText(QStringLiteral("ออก"));
    m_output = new SoundOutput(this);
    m_logic.row().beforePost = [](ClientDataSet&) {};
    // Both file buttons load the chosen file; the second one also shows the file's size in bytes
    // in a message.
    connect(b[0], &QPushButton::clicked, this, [this] { chooseFile(false); });
    connect(b[1], &QPushButton::clicked, this, [this] { chooseFile(true); });
    connect(b[2], &QPushButton::clicked, this, &TSoundEditForm::play);
    connect(DeleteButton, &QPushButton::clicked, this, &TSoundEditForm::removeSound);
}

void TSoundEditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    // Loading runs on the first show only, so showing the dialog again keeps unsaved edits.
    if (m_loaded) return;
    m_loaded = true;
    try {
        m_logic.load(m_sid);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // The bindings are made even when loading failed, so the boxes show whatever the row holds.
    new FieldBinding(SidEdit, &m_logic.row(), QStringLiteral("sid"));
    new FieldBinding(NameEdit, &m_logic.row(), QStringLiteral("sname"));
    // Only a sound that is already stored can be deleted.
    DeleteButton->setEnabled(!m_logic.isNew());
    showSize();
}

void TSoundEditForm::showSize() { SizeLabel->setText(QString::number(m_logic.soundSize()) + QStringLiteral(" bytes")); }

void TSoundEditForm::chooseFile(bool tellSize)
{
    const QString path = DialogService::instance().openFileName(QStringLiteral("เลือกไฟล์เสียง"), {},
                                                                QStringLiteral("Sound (*.mp3 *.wav);;All (*)"));
    // An empty path means the choice was cancelled, and the sound stays as it was.
    if (path.isEmpty()) return;
    try {
        const qint64 size = m_logic.loadFile(path);
        showSize();
        if (tellSize) DialogService::instance().showMessage(QString::number(size));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSoundEditForm::play()
{
    try {
        // The temporary file is handed to the output, which removes it when the next sound starts
        // or when the output is destroyed.
        const QString file = m_logic.writePlayFile();
        DialogService::instance().showMessage(QString::number(m_logic.soundSize()));
        m_output->play(file);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSoundEditForm::removeSound()
{
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.removeCurrent();
        // The dialog closes as accepted only once the sound is gone; on failure it stays open.
        accept();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
