#pragma once
// The user-information dialog: a user's own details, the rights they hold, their activity
// log, and a new password. The controller is ZNBUserInfoDlgLogic.
#include "core/ZNBUserInfoDlgLogic.h"
#include "platform/data/ClientDataSet.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class DataGrid;

class TZNBUserInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TZNBUserInfoDlg(QWidget* parent = nullptr);
    ~TZNBUserInfoDlg() override;

    // Loads the user (DataError when not found) and fills the pages.
    void loadUser(const QString& loginName);

    QTabWidget* Pages;
    QLineEdit* LoginEdit;
    QLineEdit* NameEdit;
    QLineEdit* PositionEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* ConfirmEdit;
    QLineEdit* DepartmentEdit;
    QLineEdit* DepPositionEdit;
    QCheckBox* FullScreenCheck;
    QCheckBox* ShowTipCheck;
    QListWidget* RightList;
    DataGrid* LogGrid;
    QCheckBox* NoLabCheck;
    QCheckBox* NoConsultCheck;
    QCheckBox* NoAnnounceCheck;

public Q_SLOTS:
    void OKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<ZNBUserInfoDlgLogic> m_logic;
    UserInfo m_info;
    ClientDataSet m_log;
};

// Shows the dialog for the login; true when it was closed with OK (and saved).
bool ShowUserInfoDialog(const QString& LoginName);
