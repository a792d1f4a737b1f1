#pragma once
// Base of the small code and record dialogs: the caller sets the dialog's key fields, the
// row is loaded when the dialog shows (makeLogic()), controls bound with bind() follow it;
// "บันทึก" validates and saves, "ลบ" needs the delete right and the question, "ยกเลิก" closes.
#include "clinical/RowDialogLogic.h"
#include "platform/ui/EditFormBase.h"

#include <memory>

class FieldBinding;

class RowDialogBase : public EditFormBase {
    Q_OBJECT
public:
    explicit RowDialogBase(const QString& deleteRight, QWidget* parent = nullptr);
    RowDialogLogic* logic() const { return m_logic.get(); }
    QPushButton* deleteButton() const { return m_delete; }

protected:
    // The controller for the key fields as they are now, its row loaded.
    virtual std::unique_ptr<RowDialogLogic> makeLogic() = 0;
    // After the row is loaded (read-only codes, names).
    virtual void loaded() {}
    // A control of the row: shown and written through a binding once the row is loaded.
    template <class W>
    W* bind(W* control, const QString& objectName, const QString& label, const QString& field)
    {
        rows().add(control, objectName, label);
        m_fields.append({control, field});
        return control;
    }

    std::optional<ValidationProblem> validate() override { return m_logic->validate(); }
    void save() override { m_logic->save(); }
    void showEvent(QShowEvent* event) override;

private:
    void removeRow();

    QString m_deleteRight;
    QPushButton* m_delete;
    std::unique_ptr<RowDialogLogic> m_logic;
    QList<std::pair<QWidget*, QString>> m_fields;
};
