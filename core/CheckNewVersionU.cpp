/*
 * Handles the manual update check. FetchUpdateDescriptor downloads the descriptor into an ini file
 * in the data folder, and ReadUpdateDescriptor reads version, URL and size from that file's UPDATE
 * section. The form shows these values beside AppVersion. The saved file is shared state: when a
 * fetch fails or returns nothing usable, the copy saved last is read instead. Download passes the
 * shown URL to StartUpdater and calls ExitProgramHook only when StartUpdater returns true and the
 * hook is set.
 */
#include "core/CheckNewVersionU.h"

#include "core/KevraDMU.h"
#include "core/Session.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HttpClient.h"
#include "platform/ui/ProcessLauncher.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <stdexcept>

QString UpdateDescriptorPath() { return AppPaths::dataDir() + QStringLiteral("/nv-kevmini-update.ini"); }

UpdateDescriptor ReadUpdateDescriptor()
{
    IniFile ini(UpdateDescriptorPath());
    // The values are read in the same order as the struct's fields: version, URL, size.
    return {ini.readString("UPDATE", "VERSION"), ini.readString("UPDATE", "URL"), ini.readString("UPDATE", "SIZE")};
}

UpdateDescriptor FetchUpdateDescriptor()
{
    const QString address = SiteSettings::value(QStringLiteral("UPDATE_DESCRIPTOR_URL"));
    if (address.isEmpty())
        throw std::runtime_error("The update address is not set (UPDATE_DESCRIPTOR_URL in ravelle-site.ini)");
    const HttpReply reply = HttpClient::instance().get(QUrl(address), 15000);
    // Only a reply with no HTTP status throws; a status such as 404 just keeps the saved file and
    // reads it.
    if (reply.status == 0 && !reply.ok()) throw std::runtime_error(reply.error.toStdString());
    // A 200 with 10 or fewer bytes leaves the saved file as it is.
    if (reply.status == 200 && reply.body.size() > 10) {
        // QSaveFile replaces the target only on commit, so a failed write never leaves a
        // half-written descriptor.
        QSaveFile out(UpdateDescriptorPath());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(reply.body);
            out.commit();
        }
    }
    return ReadUpdateDescriptor();
}

TCheckNewVersionForm::TCheckNewVersionForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("CheckNewVersionForm"));
    setCaption(QStringLiteral("New Version Check"));
    auto* root = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("New Version Check"), this);
    QFont f = header->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    header->setFont(f);
    root->addWidget(header);
    auto* form = new QFormLayout;
    auto makeEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    curVersion = makeEdit("curVersion");
    NewVersion = makeEdit("NewVersion");
    DLUrl = makeEdit("DLUrl");
    filesize = makeEdit("filesize");
    form->addRow(QStringLiteral("Current Version"), curVersion);
    form->addRow(QStringLiteral("Newest Version"), NewVersion);
    form->addRow(QStringLiteral("Download URL"), DLUrl);
    form->addRow(QStringLiteral("File size"), filesize);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    SeSkinButton1 = new QPushButton(QStringLiteral("Ckeck New Version"), this);
    SeSkinButton1->setObjectName(QStringLiteral("SeSkinButton1"));
    SeSkinButton2 = new QPushButton(QStringLiteral("Download"), this);
    SeSkinButton2->setObjectName(QStringLiteral("SeSkinButton2"));
    buttons->addWidget(SeSkinButton1);
    buttons->addWidget(SeSkinButton2);
    root->addLayout(buttons);
    connect(SeSkinButton1, &QPushButton::clicked, this, &TCheckNewVersionForm::SeSkinButton1Click);
    connect(SeSkinButton2, &QPushButton::clicked, this, &TCheckNewVersionForm::SeSkinButton2Click);
}

void TCheckNewVersionForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    FormShow();
}

void TCheckNewVersionForm::FormShow() { curVersion->setText(AppVersion); }

void TCheckNewVersionForm::SeSkinButton1Click()
{
    QString error;
    UpdateDescriptor d;
    // The wait cursor is restored on both paths, because the exception is caught inside.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        d = FetchUpdateDescriptor();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // Falls back to the last saved descriptor, so the fields are filled before the error
        // dialog appears.
        d = ReadUpdateDescriptor();
    }
    QGuiApplication::restoreOverrideCursor();
    NewVersion->setText(d.version);
    DLUrl->setText(d.url);
    filesize->setText(d.size);
    if (!error.isEmpty()) DialogService::instance().showError(error);
}

void TCheckNewVersionForm::SeSkinButton2Click()
{
    if (StartUpdater(DLUrl->text(), ProcessLauncher::instance(), DialogService::instance()) && ExitProgramHook)
        ExitProgramHook();
}
