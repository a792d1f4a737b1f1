#pragma once
// The Mini ICNP record of one admission: dates and times, problems and, per problem,
// supporting data, nursing plans and evaluations, each kept through its row dialog.
// Its controller is shared: clinical/ICNPRecordLogic.h, because the record windows' controllers
// share one file: they read and write the same records.
#include "clinical/ICNPRecordLogic.h"
#include "platform/ui/EditFormBase.h"

class QLabel;

class TICNPDataForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TICNPDataForm(QWidget* parent = nullptr);
    ICNPDataLogic& logic() { return m_logic; }
    QString AN;

protected:
    void save() override { m_logic.save(); }
    void showEvent(QShowEvent* event) override;

private:
    void runDialog(QDialog* dialog, bool problems);
    void removeRecord();
    void print();

    ICNPDataLogic m_logic;
    QLabel *m_an, *m_recorder;
    bool m_opened = false;
};
