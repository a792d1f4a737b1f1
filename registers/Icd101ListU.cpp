#include "registers/Icd101ListU.h"

#include "platform/ui/DialogService.h"
#include "registers/ICD101EditU.h"

#include <QLineEdit>
#include <QPushButton>

TIcd101ListForm::TIcd101ListForm(QWidget* parent) : ListFormBase(parent, {AddButton | EditButton | CloseButton})
{
    setObjectName(QStringLiteral("Icd101ListForm"));
    setCaption(QStringLiteral("รหัส ICD10"));
    SearchEdit = rows().add(new QLineEdit, QStringLiteral("SearchEdit"), QStringLiteral("รหัส"));
    const auto buttons = rows().addButtons({{QStringLiteral("SearchButton"), QStringLiteral("ค้นหา")}});
    button(AddButton)->setText(QStringLiteral("เพิ่มรายการ"));
    button(EditButton)->setText(QStringLiteral("แก้ไขรายการ"));
    grid()->setDataSet(&m_logic.rows());
    connect(buttons.first(), &QPushButton::clicked, this, &TIcd101ListForm::search);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TIcd101ListForm::search);
    // The rows arrive only when the window shows, too late for the grid to size the window
    // by them: wide enough for the code and its names from the start.
    resize(960, 560);
}

void TIcd101ListForm::showEvent(QShowEvent* event)
{
    ListFormBase::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    search();
    m_logic.rows().last();
}

void TIcd101ListForm::search()
{
    try {
        m_logic.search(SearchEdit->text());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TIcd101ListForm::openEditor(const QString& code)
{
    TICD10EditForm editor(this);
    editor.setCode(code);
    editor.exec();
    search();
    m_logic.rows().last();
}
