#pragma once
// Picks one visit of today of a patient: set HN, run modally, read SelectedVN ("" =
// cancelled). A visit of another day is refused with a message and the list stays open.
#include "clinical/VNSelectLogic.h"

#include <QDialog>

class DataGrid;
class QLabel;

class TVNSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TVNSelectForm(QWidget* parent = nullptr);
    VNSelectLogic& logic() { return m_logic; }
    QString HN;
    QString SelectedVN;
    DataGrid* cxGrid1;

public Q_SLOTS:
    void OkButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    VNSelectLogic m_logic;
    QLabel* m_patient;
};
