#pragma once
// The manual version check: reads the update descriptor and starts the updater on request
// (through StartUpdater, as the automatic check does).
#include "core/Hooks.h"
#include "platform/ui/FormBase.h"

#include <functional>

class QLineEdit;
class QPushButton;

struct UpdateDescriptor {
    QString version, url, size;
};
// Where the downloaded descriptor is kept (in the data folder).
QString UpdateDescriptorPath();
// Fetches the descriptor from the site's UPDATE_DESCRIPTOR_URL into UpdateDescriptorPath()
// when the reply is a 200 longer than 10 characters, then reads what the file holds.
// Throws when the address is not configured or the request fails.
UpdateDescriptor FetchUpdateDescriptor();
UpdateDescriptor ReadUpdateDescriptor();


class TCheckNewVersionForm : public FormBase {
    Q_OBJECT
public:
    explicit TCheckNewVersionForm(QWidget* parent = nullptr);
    QLineEdit* curVersion;
    QLineEdit* NewVersion;
    QLineEdit* DLUrl;
    QLineEdit* filesize;
    QPushButton* SeSkinButton1;
    QPushButton* SeSkinButton2;
public Q_SLOTS:
    void FormShow();
    void SeSkinButton1Click();
    void SeSkinButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
};
