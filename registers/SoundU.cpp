/*
 * Gallery window listing every stored sound from SoundLogic in its grid. The list is read on first
 * show and again after each edit dialog closes.
 */
#include "registers/SoundU.h"

#include "core/KevraDMU.h"
#include "platform/ui/DialogService.h"
#include "registers/SoundEditU.h"

#include <QPushButton>

TSoundForm::TSoundForm(QWidget* parent) : ListFormBase(parent, {AddButton | EditButton | CloseButton})
{
    setObjectName(QStringLiteral("SoundForm"));
    setCaption(QStringLiteral("Sound Gallery :: คลังเสียง"));
    setWindowState(Qt::WindowMaximized);
    button(AddButton)->setText(QStringLiteral("เพิ่มรายการ"));
    button(EditButton)->setText(QStringLiteral("แก้ไขรายการ"));
    grid()->setColumns({{"sid", "รหัสเสียง", 6},
                        {"sname", "ชื่อเสียง", 30},
                        {"size", "ขนาด (ไบต์)", 12, Qt::AlignRight},
                        {"stype", "ชนิดไฟล์", 6}});
    grid()->setDataSet(&m_logic.rows());
}

void TSoundForm::showEvent(QShowEvent* event)
{
    ListFormBase::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    reload();
}

void TSoundForm::reload()
{
    try {
        m_logic.load();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSoundForm::openEditor(const QString& sid)
{
    // The editor runs modally. The list is reloaded afterwards whether the sound was saved,
    // deleted or left alone, and load leaves the cursor on the last sound.
    TSoundEditForm editor(this);
    editor.setSid(sid);
    editor.exec();
    reload();
}
