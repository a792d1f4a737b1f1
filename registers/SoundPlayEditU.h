#pragma once
// One entry of the sound schedule: sound, ward, day of the month and time.
#include "platform/ui/FormBase.h"
#include "registers/SoundPlayEditLogic.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class TSoundPlayEditForm : public FormBase {
    Q_OBJECT
public:
    explicit TSoundPlayEditForm(QWidget* parent = nullptr);
    // Before the window is shown; blank: a new entry.
    void setId(const QString& id) { m_id = id; }
    SoundPlayEditLogic& logic() { return m_logic; }

    QLineEdit* CodeEdit;
    QComboBox* SoundCombo;
    QLineEdit* WardEdit;
    QLabel* WardNameLabel;
    QLineEdit* DayEdit;
    QTimeEdit* TimeEdit;
    QPushButton* DeleteButton;

    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void findWard();
    void removeEntry();
    void writeControls();

    SoundPlayEditLogic m_logic;
    QString m_id = QStringLiteral(" ");
    bool m_loaded = false;
};
