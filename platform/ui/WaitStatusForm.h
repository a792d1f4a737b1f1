#pragma once
// The wait window: "กรุณารอสักครู่" beside a moving bar, shown modeless while a long load runs
// and closed afterwards. A job that knows how far it is gives its progress, and the bar
// turns into a progress bar.
//
//   {
//       WaitStatus wait;                 // shown now
//       logic.upgrade(..., progress);    // wait.form()->setProgress(done, total) as it goes
//   }                                    // closed
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

class TWaitStatusForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitStatusForm(const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    // How far the job is; a total of 0 goes back to the moving bar.
    void setProgress(qint64 position, qint64 total);

    QLabel* Label;
    QProgressBar* Bar;
};

// Shows the wait window for the life of the object (or until release()).
class WaitStatus {
public:
    explicit WaitStatus(const QString& text = {});
    ~WaitStatus() { release(); }
    WaitStatus(const WaitStatus&) = delete;
    WaitStatus& operator=(const WaitStatus&) = delete;

    TWaitStatusForm* form() const { return m_form; }
    void release();

private:
    QPointer<TWaitStatusForm> m_form;
};
