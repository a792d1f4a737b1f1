#pragma once
// The ICNP register's code tables: problems, their supporting data, nursing plans and care
// results in four linked grids edited in place.
// Its controller is shared: clinical/ICNPCodeLogic.h, because the code tables' controllers share
// one file: they edit the same four code tables.
#include "clinical/ICNPCodeLogic.h"
#include "platform/ui/FormBase.h"

class TICNPConfigForm : public FormBase {
    Q_OBJECT
public:
    explicit TICNPConfigForm(QWidget* parent = nullptr);
    // The size the window opens with in the main window.
    QSize sizeHint() const override { return {780, 560}; }
    ICNPConfigLogic& logic() { return m_logic; }

private:
    void run(const std::function<void()>& action);

    ICNPConfigLogic m_logic;
};
