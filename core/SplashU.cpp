#include "core/SplashU.h"

#include "core/Session.h"
#include "platform/ui/Clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setStyleSheet(QStringLiteral("TSplashForm { background: #1d4e89; } QLabel { color: white; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(QStringLiteral("Ravelle"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 14);
    f.setBold(true);
    title->setFont(f);
    root->addWidget(title);
    root->addWidget(new QLabel(QStringLiteral("Beta release"), this));
    root->addWidget(new QLabel(QStringLiteral("ระบบจัดการข้อมูลนัดพบแพทย์ ออนไลน์"), this));
    root->addWidget(new QLabel(QStringLiteral("Require Kevra 3.50.10.8"), this));
    root->addStretch();
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    root->addWidget(VersionLabel);
    root->addWidget(new QLabel(QStringLiteral("POWER BY : KEVRA"), this));
    resize(460, 260);
    FormCreate();
}

void TSplashForm::FormCreate() { VersionLabel->setText(QStringLiteral("File Version : ") + ProgramFileVersion()); }

void RunSplash(qint64 startTick, int minimumMs)
{
    TSplashForm splash;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash.move(screen->geometry().center() - splash.rect().center());
    splash.show();
    while (Clock::instance().msecsSinceStart() - startTick <= minimumMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    splash.close();
}
