#pragma once
// Base of edit windows: the window's rows of bound controls (FieldBinding) with Save and
// Cancel below. Save goes:
//   0. a date box whose text is no date is named in a warning and gets the focus; nothing
//      is saved;
//   1. every bound control writes what is typed into its record (a refused value: its
//      control gets the focus and the save stops);
//   2. validate(): a problem shows in a warning box and its field's control gets the focus;
//   3. save(): an exception shows in the error box and the window stays open with what the
//      user typed; otherwise the window closes accepted.
// Cancel (or closing the window) cancels the edits of the bound datasets and closes.
//
//   class TWardEditForm : public EditFormBase {
//   public:
//       explicit TWardEditForm(TWardLogic& logic) : m_logic(logic)
//       {
//           auto* name = rows().add(new QLineEdit, "NameEdit", "ชื่อ");
//           new FieldBinding(name, &logic.rows(), "name");
//       }
//   protected:
//       std::optional<ValidationProblem> validate() override { return m_logic.validate(); }
//       void save() override { m_logic.save(); }
//   };
#include "platform/ui/RowBuilder.h"
#include "platform/ui/ValidationProblem.h"

#include <QDialog>

class QPushButton;

class EditFormBase : public QDialog {
    Q_OBJECT
public:
    explicit EditFormBase(QWidget* parent = nullptr);

    RowBuilder& rows() { return m_rows; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The control bound to the field (ignoring case), else the control of that objectName.
    QWidget* controlFor(const QString& field) const;
    // Shows the problem in a warning box and focuses its field's control.
    void showProblem(const ValidationProblem& problem);

public Q_SLOTS:
    // What Save does (above).
    void trySave();
    void reject() override;

protected:
    virtual std::optional<ValidationProblem> validate() { return std::nullopt; }
    // Stores the data; throws to report a failure.
    virtual void save() = 0;

private:
    RowBuilder m_rows;
    QPushButton* m_save;
    QPushButton* m_cancel;
};
