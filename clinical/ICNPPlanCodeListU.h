#pragma once
// The catalogue of nursing-plan codes, one group letter at a time.
// Its controller is shared: clinical/ICNPCodeLogic.h, because the code tables' controllers share
// one file: they edit the same four code tables.
#include "clinical/ICNPCodeLogic.h"
#include "platform/ui/ListFormBase.h"

class QComboBox;

class TICNPPlanCodeListForm : public ListFormBase {
    Q_OBJECT
public:
    explicit TICNPPlanCodeListForm(QWidget* parent = nullptr);
    // The size the window opens with in the main window.
    QSize sizeHint() const override { return {640, 460}; }
    ICNPPlanCodeListLogic& logic() { return m_logic; }
    QComboBox* GroupCombo;

protected:
    void addRecord() override { openCode({}); }
    void editRecord() override;

private:
    void openCode(const QString& planID);
    void reload();

    ICNPPlanCodeListLogic m_logic;
};
