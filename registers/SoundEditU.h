#pragma once
// One sound: code, name and file, with a play button. The caller sets the code (blank: a new
// sound) before showing it.
#include "platform/ui/EditFormBase.h"
#include "registers/SoundEditLogic.h"

class QLineEdit;
class QLabel;
class SoundOutput;

class TSoundEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TSoundEditForm(QWidget* parent = nullptr);
    void setSid(const QString& sid) { m_sid = sid; }
    SoundEditLogic& logic() { return m_logic; }

    QLineEdit* SidEdit;
    QLineEdit* NameEdit;
    QLabel* SizeLabel;
    QPushButton* DeleteButton;

protected:
    void showEvent(QShowEvent* event) override;
    std::optional<ValidationProblem> validate() override { return m_logic.validate(); }
    void save() override { m_logic.save(); }

private:
    void chooseFile(bool tellSize);
    void play();
    void removeSound();
    void showSize();

    SoundEditLogic m_logic;
    SoundOutput* m_output = nullptr;
    QString m_sid;
    bool m_loaded = false;
};
