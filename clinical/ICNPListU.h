#pragma once
// The ICNP register: finds the record of an AN and opens it.
// Its controller is shared: clinical/ICNPRecordLogic.h, because the record windows' controllers
// share one file: they read and write the same records.
#include "clinical/ICNPRecordLogic.h"
#include "platform/ui/ListFormBase.h"

class QLabel;
class QLineEdit;

class TICNPListForm : public ListFormBase {
    Q_OBJECT
public:
    explicit TICNPListForm(QWidget* parent = nullptr);
    // The size the window opens with in the main window.
    QSize sizeHint() const override { return {700, 460}; }
    ICNPListLogic& logic() { return m_logic; }
    QLineEdit* ANEdit;
    QLabel *HNLabel, *NameLabel, *SexLabel;

protected:
    void addRecord() override;
    void editRecord() override { addRecord(); }

private:
    void search();

    ICNPListLogic m_logic;
};
