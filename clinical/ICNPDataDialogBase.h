#pragma once
// Base of the Mini ICNP row dialogs: a choice box whose entries show a text and store a code
// in the row, a description memo, and a details button that copies the chosen code's text
// into the memo (which stays editable).
#include "clinical/ICNPRecordLogic.h"
#include "clinical/RowDialogBase.h"

class QComboBox;
class QPlainTextEdit;

class ICNPDataDialogBase : public RowDialogBase {
    Q_OBJECT
public:
    ICNPDataDialogBase(const QString& title, const QString& codeField, const QString& textField,
                       const QString& detailsCaption, QWidget* parent = nullptr);
    QComboBox* choiceBox() const { return m_choice; }

protected:
    virtual CodeChoices loadChoices() = 0;
    // The text the details button copies for the chosen entry ("" when none); no memo when
    // the dialog has no text field.
    virtual QString detailsText(const QString& code, const QString& shown) { return {}; }
    void loaded() override;
    void save() override;

private:
    void writeChoice();

    QString m_codeField, m_textField;
    QComboBox* m_choice;
    QPlainTextEdit* m_text = nullptr;
};
