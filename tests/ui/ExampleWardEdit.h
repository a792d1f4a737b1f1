#pragma once
// The example edit window: the current ward's fields, bound to the controller's rows.
#include "platform/ui/EditFormBase.h"
#include "tests/ui/ExampleWardLogic.h"

class QLineEdit;

class ExampleWardEdit : public EditFormBase {
    Q_OBJECT
public:
    explicit ExampleWardEdit(ExampleWardLogic& logic, QWidget* parent = nullptr);

    QLineEdit* WardEdit;
    QLineEdit* NameEdit;
    QLineEdit* OpenedEdit;

protected:
    std::optional<ValidationProblem> validate() override { return m_logic.validate(); }
    void save() override { m_logic.save(); }

private:
    ExampleWardLogic& m_logic;
};
