#pragma once
// The start-up window shown while the program starts.
#include <QWidget>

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
// `startTick` (Clock::msecsSinceStart), then closes it.
void RunSplash(qint64 startTick, int minimumMs = 3000);
