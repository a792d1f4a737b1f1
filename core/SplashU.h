#pragma once
// The start-up window shown while the program starts.
#include <QWidget>
#include <functional>

class QLabel;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
    QLabel* VersionLabel;
    QLabel* WebAddressLabel;  // the maker's web address
public Q_SLOTS:
    void FormCreate();
};

// Shows the splash and pumps events until more than `minimumMs` have passed since
// `startTick` (Clock::msecsSinceStart), then closes it. `behind`, when given, runs once
// while the splash is up, after it has been drawn: the start-up work that can be done
// while the splash is shown anyway.
void RunSplash(qint64 startTick, int minimumMs = 3000, const std::function<void()>& behind = {});
