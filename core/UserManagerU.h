#pragma once
// The user manager ("บริหารผู้ใช้ระบบ"): the list of users, their edit and add pages, and
// the groups. Everything it stores goes through UserManagerLogic.
#include "core/UserManagerLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QPushButton;
class TGroupPage;
class TUserPage;

class TUserManagerForm : public FormBase {
    Q_OBJECT
public:
    enum Page { ListPage, EditPage, AddPage, GroupPage };

    explicit TUserManagerForm(QWidget* parent = nullptr);
    ~TUserManagerForm() override;

    UserManagerLogic& logic() { return *m_logic; }
    Page currentPage() const;
    // Switches pages; the edit page needs a row on the list and stays away otherwise.
    void showPage(Page page);

    QListWidget* NavBar;
    QStackedWidget* Pages;
    DataGrid* UserGrid;
    QLineEdit* SearchEdit;
    QPushButton* SaveButton;
    QPushButton* DeleteButton;
    TUserPage* EditPageWidget;
    TUserPage* AddPageWidget;
    TGroupPage* GroupPageWidget;

public Q_SLOTS:
    void SaveClick();
    void DeleteClick();
    void SearchClick();
    void ShowInfoClick();
    void HelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildListPage();
    QString currentLogin() const;

    std::unique_ptr<UserManagerLogic> m_logic;
    QString m_placeholder;
};
