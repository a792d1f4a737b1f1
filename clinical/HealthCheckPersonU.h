#pragma once
// The health-check questionnaire of one visit. Its answer controls are built from the
// field list and shown and read through the controller.
#include "clinical/HealthCheckPersonLogic.h"
#include "platform/ui/EditFormBase.h"

#include <QHash>

class DataGrid;
class QLabel;
class QLineEdit;

class THealthCheckPersonForm : public EditFormBase {
    Q_OBJECT
public:
    explicit THealthCheckPersonForm(QWidget* parent = nullptr);
    THealthCheckPersonLogic& logic() { return m_logic; }

    QString VN;  // set by the list before the window is shown
    QLabel* HeaderLabel;
    QLabel* GeneralLabel;
    DataGrid* SiblingGrid;
    QPushButton* DeleteButton;
    QLineEdit *HNEdit, *VNEdit;  // hidden
    QPushButton* VNButton;       // hidden: the visit picker on HNEdit's patient into VNEdit

public Q_SLOTS:
    void VNButtonClick();

public:

    // Controls <-> record.
    void showAnswers();
    void collectAnswers();
    QWidget* answerControl(const QString& field) const { return m_controls.value(field); }

protected:
    void showEvent(QShowEvent* event) override;
    // A typed answer longer than its column is named before anything is stored.
    std::optional<ValidationProblem> validate() override;
    void save() override;

private:
    QWidget* buildSections();
    void showGeneral();
    // Says which laboratory results did not fit into the questionnaire.
    void showLabNotes();
    std::optional<ValidationProblem> checkTyped() const;
    void deleteRecord();
    // Runs a fill-in on what is on screen and shows the result.
    void fill(void (THealthCheckPersonLogic::*step)());

    THealthCheckPersonLogic m_logic;
    QHash<QString, QWidget*> m_controls;
};
