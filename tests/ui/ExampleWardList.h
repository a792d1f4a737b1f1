#pragma once
// The example list window: the wards in a grid; Add and Edit open the edit window, Delete
// removes the row. No SQL here: the controller does the work.
#include "platform/ui/ListFormBase.h"
#include "tests/ui/ExampleWardLogic.h"

class ExampleWardList : public ListFormBase {
    Q_OBJECT
public:
    explicit ExampleWardList(Connection& connection, QWidget* parent = nullptr);
    ExampleWardLogic& logic() { return m_logic; }

protected:
    void addRecord() override;
    void editRecord() override;
    void removeRecord() override { m_logic.removeCurrent(); }

private:
    void openEditor();

    ExampleWardLogic m_logic;
};
