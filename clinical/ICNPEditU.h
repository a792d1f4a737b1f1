#pragma once
// The ICNP register record of one admission: dates, problems and, per problem, supporting
// data, nursing plans and care results chosen from the register's codes.
// Its controller is shared: clinical/ICNPRecordLogic.h, because the record windows' controllers
// share one file: they read and write the same records.
#include "clinical/ICNPRecordLogic.h"
#include "platform/ui/EditFormBase.h"

class QGroupBox;
class QLineEdit;

class TICNPEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TICNPEditForm(QWidget* parent = nullptr);
    ICNPEditLogic& logic() { return m_logic; }
    QLineEdit* AnEdit;

protected:
    void save() override { m_logic.save(); }
    void showEvent(QShowEvent* event) override;

private:
    void choose(const QString& sql, void (ICNPEditLogic::*add)(const QString&));
    void problemChanged();
    void removeRecord();

    ICNPEditLogic m_logic;
    QGroupBox *m_reasonBox, *m_planBox, *m_resultBox;
    bool m_opened = false;
};
