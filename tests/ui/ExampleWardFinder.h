#pragma once
// The example finder: wards whose name starts with the typed text.
#include "platform/ui/FinderDialogBase.h"
#include "tests/ui/ExampleWardLogic.h"

class ExampleWardFinder : public FinderDialogBase {
    Q_OBJECT
public:
    explicit ExampleWardFinder(ExampleWardLogic& logic, QWidget* parent = nullptr);

protected:
    void search(const QString& text) override { m_logic.search(text); }

private:
    ExampleWardLogic& m_logic;
};
