#pragma once
// The sound gallery: every stored sound; add and edit open TSoundEditForm.
#include "platform/ui/ListFormBase.h"
#include "platform/data/ClientDataSet.h"

class TSoundForm : public ListFormBase {
    Q_OBJECT
public:
    explicit TSoundForm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void addRecord() override { openEditor(QString()); }
    void editRecord() override { openEditor(m_rows.value("sid").toString()); }

private:
    void reload();
    void openEditor(const QString& sid);

    ClientDataSet m_rows;
    bool m_shown = false;
};
