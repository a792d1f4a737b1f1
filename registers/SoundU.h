#pragma once
// The sound gallery: every stored sound; add and edit open TSoundEditForm.
#include "platform/ui/ListFormBase.h"
#include "registers/SoundLogic.h"

class TSoundForm : public ListFormBase {
    Q_OBJECT
public:
    explicit TSoundForm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void addRecord() override { openEditor(QString()); }
    void editRecord() override { openEditor(m_logic.rows().value("sid").toString()); }

private:
    void reload();
    void openEditor(const QString& sid);

    SoundLogic m_logic;
    bool m_shown = false;
};
