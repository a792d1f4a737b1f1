#pragma once
// Picks one admission of a patient: set HN, run modally, read SelectedAN ("" = cancelled).
#include "clinical/ANSelectLogic.h"

#include <QDialog>

class DataGrid;
class QLabel;

class TANSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TANSelectForm(QWidget* parent = nullptr);
    ANSelectLogic& logic() { return m_logic; }
    QString HN;
    QString SelectedAN;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ANSelectLogic m_logic;
    DataGrid* m_grid;
    QLabel* m_patient;
};
