/*
 * Implements the shared part of the Mini ICNP row dialogs. A choice box is filled by loadChoices()
 * once the row is loaded, and its code is written back into the code field just before the base
 * save. An optional memo and details button appear when there is a text field.
 */
#include "clinical/ICNPDataDialogBase.h"

#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

ICNPDataDialogBase::ICNPDataDialogBase(const QString& title, const QString& codeField, const QString& textField,
                                       const QString& detailsCaption, QWidget* parent)
    : RowDialogBase(QStringLiteral("DELETE_MICNP"), parent)
    , m_codeField(codeField)
    , m_textField(textField)
{
    setWindowTitle(title);
    m_choice = rows().add(new QComboBox, QStringLiteral("ChoiceCombo"), QStringLiteral("รายการ"));
    m_choice->setMinimumContentsLength(40);
    // Without a text field the memo and the details button are not created, and m_text stays null.
    if (!textField.isEmpty()) {
        m_text = bind(new QPlainTextEdit, QStringLiteral("DetailMemo"), QStringLiteral("รายละเอียด"), textField);
        QPushButton* details = rows().addButtons({{QStringLiteral("DetailsButton"), detailsCaption}}).first();
        details->setAutoDefault(false);
        connect(details, &QPushButton::clicked, this, [this] {
            try {
                // The text goes into the row first and the memo is then refreshed from the row, so
                // both show the same value.
                logic()->setValue(m_textField,
                                  detailsText(m_choice->currentData().toString(), m_choice->currentText()));
                m_text->setPlainText(logic()->value(m_textField).toString());
            } catch (const std::exception&) {
                // A code without a description leaves the memo as it is.
            }
        });
    }
}

void ICNPDataDialogBase::loaded()
{
    for (const auto& [code, shown] : loadChoices()) m_choice->addItem(shown, code);
    // findData gives -1 when the row's code is not among the choices, which leaves the box with no
    // selection.
    m_choice->setCurrentIndex(m_choice->findData(logic()->value(m_codeField).toString()));
}

void ICNPDataDialogBase::save()
{
    // The choice is written before the base save, so the stored row carries the chosen code.
    writeChoice();
    RowDialogBase::save();
}

void ICNPDataDialogBase::writeChoice()
{
    // With nothing selected the code field keeps its loaded value.
    if (m_choice->currentIndex() >= 0) logic()->setValue(m_codeField, m_choice->currentData().toString());
}
