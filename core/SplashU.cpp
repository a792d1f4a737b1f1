#include "core/SplashU.h"

#include "core/Session.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {
const QString kWebAddress = QStringLiteral("www.kevra.example");

// A picture the program ships (share folder, "icons/<name>.svg"), drawn at the given size.
QLabel* picture(const QString& name, int size, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name + QStringLiteral("Picture"));
    l->setPixmap(QIcon(AppPaths::shareDir() + QStringLiteral("/icons/") + name + QStringLiteral(".svg"))
                     .pixmap(QSize(size, size)));
    l->setFixedSize(size, size);
    return l;
}
}  // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(20);
    auto* pictures = new QVBoxLayout;
    pictures->addWidget(picture(QStringLiteral("ravelle"), 96, this));
    pictures->addStretch();
    pictures->addWidget(picture(QStringLiteral("kevra"), 56, this), 0, Qt::AlignHCenter);
    outer->addLayout(pictures);
    auto* root = new QVBoxLayout;
    outer->addLayout(root, 1);
    auto* title = new QLabel(QStringLiteral("Ravelle"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 14);
    f.setBold(true);
    title->setFont(f);
    title->setObjectName(QStringLiteral("SplashTitle"));
    root->addWidget(title);
    root->addWidget(new QLabel(QStringLiteral("Beta release"), this));
    root->addWidget(new QLabel(QStringLiteral("ระบบจัดการข้อมูลนัดพบแพทย์ ออนไลน์"), this));
    root->addWidget(new QLabel(QStringLiteral("Require Kevra 3.50.10.8"), this));
    root->addStretch();
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    root->addWidget(VersionLabel);
    root->addWidget(new QLabel(QStringLiteral("POWER BY : KEVRA"), this));
    WebAddressLabel = new QLabel(kWebAddress, this);
    WebAddressLabel->setObjectName(QStringLiteral("WebAddressLabel"));
    root->addWidget(WebAddressLabel);
    // The splash keeps its own look under any skin: the program puts its first theme in
    // place while the splash is up, and a skin's font size would reach the splash's texts.
    // Its texts keep the sizes they have without a skin.
    const QFont text = QApplication::font("QLabel");
    const QString textSize = text.pointSizeF() > 0 ? QString::number(text.pointSizeF()) + QStringLiteral("pt")
                                                   : QString::number(text.pixelSize()) + QStringLiteral("px");
    setStyleSheet(QStringLiteral("TSplashForm { background: #1d4e89; }"
                                 " QLabel { color: white; background: transparent; font-size: %1; }"
                                 " QLabel#SplashTitle { font-size: %2pt; font-weight: bold; }")
                      .arg(textSize)
                      .arg(f.pointSize()));
    resize(560, 300);
    FormCreate();
}

void TSplashForm::FormCreate() { VersionLabel->setText(QStringLiteral("File Version : ") + ProgramFileVersion()); }

void RunSplash(qint64 startTick, int minimumMs, const std::function<void()>& behind)
{
    TSplashForm splash;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash.move(screen->geometry().center() - splash.rect().center());
    splash.show();
    if (behind) {
        // The work keeps the event loop busy: the splash is on the screen and drawn first
        // (a window system may take a moment to map it; never longer than a second).
        QDeadlineTimer mapped(1000);
        QCoreApplication::processEvents();
        while (!(splash.windowHandle() && splash.windowHandle()->isExposed()) && !mapped.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        QCoreApplication::processEvents();
        behind();
    }
    for (qint64 left; (left = minimumMs - (Clock::instance().msecsSinceStart() - startTick)) >= 0;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Never much past the minimum: the last pause ends just after it.
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(left + 1, 1, 10)));
    }
    splash.close();
}
