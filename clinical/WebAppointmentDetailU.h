/*
 * The request id is given at construction, and the constructor already loads the data. StatusCombo
 * and UserFields are therefore filled once construction returns.
 */
#pragma once
// One web appointment request: its requester and its status.
#include "clinical/WebAppointmentDetailLogic.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;

class TWebAppointmentDetailForm : public QDialog {
    Q_OBJECT
public:
    TWebAppointmentDetailForm(const QString& reqId, QWidget* parent = nullptr);
    ~TWebAppointmentDetailForm() override;
    WebAppointmentDetailLogic& logic() { return *m_logic; }
    QComboBox* StatusCombo;
    QList<QLineEdit*> UserFields;

public Q_SLOTS:
    void SaveClick();

private:
    std::unique_ptr<WebAppointmentDetailLogic> m_logic;
};
