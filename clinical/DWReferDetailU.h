#pragma once
// Registering one referral: the patient by HN, the reason, cause, point, type, right and the
// receiving facility.
#include "clinical/DWReferDetailLogic.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TDWReferDetailForm : public QDialog {
    Q_OBJECT
public:
    explicit TDWReferDetailForm(QWidget* parent = nullptr);
    ~TDWReferDetailForm() override;
    DWReferDetailLogic& logic() { return *m_logic; }

    QLineEdit* HNEdit;
    QLabel* PatientLabel;
    QPlainTextEdit* NoteEdit;
    QComboBox* CauseCombo;
    QComboBox* PointCombo;
    QComboBox* TypeCombo;
    QComboBox* PttypeCombo;
    QComboBox* HospCombo;

    // Starts the referral of the HN in the box (what the HN box's finder button does after
    // the patient search).
    void useHN();

public Q_SLOTS:
    void FindHNClick();
    void SaveClick();

private:
    std::unique_ptr<DWReferDetailLogic> m_logic;
};
