/*
 * Builds the user manager window: a toolbar with Save, Delete and Close, a navigation list, and a
 * stacked widget holding the list page followed by the edit, add and group pages, each of the last
 * three wrapped in a scroll area. Navigation rows 0 to 3, the Page enum and the stack indexes
 * share one order, so showPage can use one number for all three. Rows 4 and 5 close the form or
 * open help. showPage refreshes the target page's data through UserManagerLogic before switching,
 * and it stays on the current page if that refresh throws. Save and Delete act on whichever page
 * is current, and each success returns to the list page, which reloads the list.
 */
#include "core/UserManagerU.h"

#include "core/KevraDMU.h"
#include "core/MainU.h"
#include "core/UserManagerPages.h"
#include "core/ZNBUserInfoDlgU.h"
#include "core/frmSystemSettingU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The navigation bar's items; the first four are the pages in order.
const QStringList kNavItems = {QStringLiteral("รายชื่อผู้ใช้"), QStringLiteral("แก้ไขข้อมูล"), QStringLiteral("เพิ่มรายการ"),
                               QStringLiteral("กลุ่ม"), QStringLiteral("ปิด"), QStringLiteral("ช่วยเหลือ")};
// These rows come after the four page rows. The click handler checks for them before it treats the
// clicked row as a Page.
constexpr int kCloseItem = 4;
constexpr int kHelpItem = 5;

// The picture shown for a user without one.
QString writePlaceholder()
{
    // Draws a 120×150 light-grey JPEG with centred text into the temp directory and returns its
    // path. The file is written again each time a manager form is built.
    const QString file = GetTempDir() + QStringLiteral("nopic.jpg");
    QImage image(120, 150, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter p(&image);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("No Picture"));
    p.end();
    image.save(file, "JPG");
    return file;
}
}  // namespace

TUserManagerForm::TUserManagerForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<UserManagerLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("UserManagerForm"));
    setCaption(QStringLiteral("บริหารผู้ใช้ระบบ"));
    setWindowState(Qt::WindowMaximized);
    // load() runs before any page is built, because the list grid binds to m_logic->list() and
    // fillLookups expects the logic to have loaded.
    m_logic->load();
    m_placeholder = writePlaceholder();

    auto* outer = new QVBoxLayout(this);
    auto* toolbar = new QToolBar;
    SaveButton = new QPushButton(QStringLiteral("Save"));
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    DeleteButton = new QPushButton(QStringLiteral("Delete"));
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("CloseButton"));
    toolbar->addWidget(SaveButton);
    toolbar->addWidget(DeleteButton);
    toolbar->addWidget(close);
    outer->addWidget(toolbar);

    auto* body = new QHBoxLayout;
    NavBar = new QListWidget;
    NavBar->setObjectName(QStringLiteral("NavBar"));
    NavBar->addItems(kNavItems);
    NavBar->setFixedWidth(150);
    body->addWidget(NavBar);
    Pages = new QStackedWidget;
    Pages->addWidget(buildListPage());
    // Both user pages share the one logic object. The bool puts the second page in add mode.
    EditPageWidget = new TUserPage(*m_logic, false);
    AddPageWidget = new TUserPage(*m_logic, true);
    // Only the edit page is given the placeholder path.
    EditPageWidget->setPlaceholder(m_placeholder);
    GroupPageWidget = new TGroupPage(*m_logic);
    // A page taller than the work area scrolls under the toolbar, so "Save" stays in view.
    const std::pair<QWidget*, const char*> scrolled[] = {
        {EditPageWidget, "EditPageScroll"}, {AddPageWidget, "AddPageScroll"}, {GroupPageWidget, "GroupPageScroll"}};
    // Each page is added after the list page in enum order, so stack indexes 1, 2 and 3 equal
    // EditPage, AddPage and GroupPage.
    for (const auto& [page, name] : scrolled) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QString::fromLatin1(name));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        Pages->addWidget(scroll);
    }
    body->addWidget(Pages, 1);
    outer->addLayout(body, 1);
    // The look-ups are filled once the pages exist. The add page refills them on every
    // showPage(AddPage), and both pages refill them after a group save.
    EditPageWidget->fillLookups();
    AddPageWidget->fillLookups();

    connect(SaveButton, &QPushButton::clicked, this, &TUserManagerForm::SaveClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TUserManagerForm::DeleteClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Rows 0 to 3 are cast straight to Page. This depends on kNavItems keeping the page order of
    // the stack.
    connect(NavBar, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int at = NavBar->row(item);
        if (at == kCloseItem)
            this->close();
        else if (at == kHelpItem) {
            HelpClick();
            NavBar->setCurrentRow(Pages->currentIndex());  // the page shown stays marked
        }
        else
            showPage(Page(at));
    });
    // Starting on the list page also reloads the list and sets which toolbar buttons are enabled.
    showPage(ListPage);
}

TUserManagerForm::~TUserManagerForm() = default;

void TUserManagerForm::HelpClick()
{
    // An empty URL or a failed open falls back to a message that names the help file.
    const QString url = UserManagerLogic::HelpUrl(UserManagerLogic::HelpContext);
    if (url.isEmpty() || !DesktopOpener::instance().open(url))
        DialogService::instance().showMessage(QStringLiteral("ไม่พบไฟล์ช่วยเหลือ ") + UserManagerLogic::HelpFile());
}

QWidget* TUserManagerForm::buildListPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("รายชื่อผู้ใช้ระบบ"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    v->addWidget(title);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("ค้นหา")));
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    searchRow->addWidget(SearchEdit, 1);
    auto* search = new QPushButton(QStringLiteral("ค้นหา"));
    search->setObjectName(QStringLiteral("SearchButton"));
    auto* info = new QPushButton(QStringLiteral("แสดงข้อมูล"));
    info->setObjectName(QStringLiteral("InfoButton"));
    searchRow->addWidget(search);
    searchRow->addWidget(info);
    v->addLayout(searchRow);
    UserGrid = new DataGrid;
    UserGrid->setObjectName(QStringLiteral("UserGrid"));
    UserGrid->setColumns({{QStringLiteral("loginname"), QStringLiteral("Login"), 14},
                          {QStringLiteral("name"), QStringLiteral("ชื่อ"), 28},
                          {QStringLiteral("entryposition"), QStringLiteral("ตำแหน่ง"), 18},
                          {QStringLiteral("groupname"), QStringLiteral("Group"), 14},
                          {QStringLiteral("doctor_name"), QStringLiteral("ชื่อบุคลากรทางการแพทย์"), 28},
                          {QStringLiteral("drug_access_level"), QStringLiteral("Drug Access Level"), 16}});
    UserGrid->dataModel()->setRowNumberColumn(true);  // "ลำดับ"
    // The grid is given the logic's list data set by address, so the record moves and index
    // changes that the handlers below make through m_logic->list() act on the data the grid shows.
    UserGrid->setDataSet(&m_logic->list());
    UserGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(UserGrid, 1);

    connect(search, &QPushButton::clicked, this, &TUserManagerForm::SearchClick);
    connect(info, &QPushButton::clicked, this, &TUserManagerForm::ShowInfoClick);
    connect(SearchEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A result of 0 leaves the current record where it is. Any other result is passed to
        // setRecNo.
        if (const int row = m_logic->nearestLogin(text)) m_logic->list().setRecNo(row);
    });
    connect(UserGrid, &DataGrid::rowActivated, this, [this] { showPage(EditPage); });
    connect(UserGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("แสดงรายละเอียด"), this, &TUserManagerForm::ShowInfoClick);
        menu.exec(UserGrid->viewport()->mapToGlobal(at));
    });
    // A header click sorts the list by that column.
    UserGrid->horizontalHeader()->setSectionsClickable(true);
    connect(UserGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& columns = UserGrid->dataModel()->columns();
        // Example: with the number column shown, header section 0 holds the numbers and is
        // ignored, and section 3 maps to columns[2], which is entryposition.
        const int c = section - (UserGrid->dataModel()->rowNumberColumn() ? 1 : 0);  // the numbers sort nothing
        if (c >= 0 && c < columns.size()) m_logic->list().setIndexFieldNames(columns[c].field);
    });
    return page;
}

TUserManagerForm::Page TUserManagerForm::currentPage() const { return Page(Pages->currentIndex()); }

QString TUserManagerForm::currentLogin() const
{
    ClientDataSet& list = m_logic->list();
    // An empty list gives an empty login. DeleteClick and ShowInfoClick treat that as nothing to
    // act on.
    return list.isEmpty() ? QString() : list.value(QStringLiteral("loginname")).toString();
}

void TUserManagerForm::showPage(Page page)
{
    // The page is switched only after its data has loaded. An exception ends the call before any
    // page switch, button change or navigation mark.
    try {
        switch (page) {
        case ListPage:
            m_logic->reloadList();
            break;
        case EditPage:
            // With no row there is no user to load, so the method returns and the previous page
            // stays shown.
            if (m_logic->list().isEmpty()) return;
            EditPageWidget->setRecord(m_logic->loadUser(currentLogin()));
            break;
        case AddPage:
            AddPageWidget->fillLookups();
            // A default UserRecord clears the add page for a new entry.
            AddPageWidget->setRecord(UserRecord{});
            break;
        case GroupPage:
            GroupPageWidget->reloadGroups();
            break;
        }
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    Pages->setCurrentIndex(page);
    NavBar->setCurrentRow(page);
    // The list page has nothing to save. Delete acts on the current row from the list page and on
    // the shown login from the edit page.
    SaveButton->setEnabled(page != ListPage);
    DeleteButton->setEnabled(page == ListPage || page == EditPage);
}

void TUserManagerForm::SaveClick()
{
    const Page page = currentPage();
    if (page == ListPage) return;
    if (!DialogService::instance().askYesNo(QStringLiteral("Save User Data ?"))) return;
    try {
        BusyCursor busy;
        // The bool given to saveUser marks a new user (add page) against an existing one (edit
        // page).
        if (page == EditPage)
            m_logic->saveUser(EditPageWidget->record(), false);
        else if (page == AddPage)
            m_logic->saveUser(AddPageWidget->record(), true);
        else
            m_logic->saveGroup(GroupPageWidget->record());
    } catch (const std::exception& e) {
        // The page stays as typed, so the user can put right what the message names.
        DialogService::instance().showException(e);
        // The return skips showPage(ListPage), so nothing typed on the page is lost.
        return;
    }
    // A saved group can change what the user pages' look-ups offer, so both pages refill them
    // before the list is shown again.
    if (page == GroupPage) {
        EditPageWidget->fillLookups();
        AddPageWidget->fillLookups();
    }
    showPage(ListPage);
}

void TUserManagerForm::DeleteClick()
{
    const Page page = currentPage();
    if (page != ListPage && page != EditPage) return;
    // On the edit page the login comes from its edit box, not from the list's current row.
    const QString login = page == EditPage ? EditPageWidget->LoginEdit->text() : currentLogin();
    if (login.isEmpty()) return;
    if (!DialogService::instance().askYesNo(QStringLiteral("Delete User ?"))) return;
    try {
        // The signed-in login, CurrentLoginName, is passed along with the login to delete.
        m_logic->removeUser(login, CurrentLoginName);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    showPage(ListPage);
}

void TUserManagerForm::SearchClick()
{
    // The search starts from the current record number. A result of 0 means no further match, and
    // the cursor stays where it is.
    if (const int row = m_logic->searchNext(m_logic->list().recNo(), SearchEdit->text())) m_logic->list().setRecNo(row);
}

void TUserManagerForm::ShowInfoClick()
{
    const QString login = currentLogin();
    if (login.isEmpty()) return;
    try {
        ShowUserInfoDialog(login);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // The list reloads after the dialog whether it saved, was cancelled or threw, because the
    // dialog can change the name and position that the grid shows.
    m_logic->reloadList();
}

void TUserManagerForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Showing the manager slides the current settings panel, if any, out of the way.
    if (TfrmSystemSetting* panel = TfrmSystemSetting::Current()) panel->SlideAway();
}

void TUserManagerForm::closeEvent(QCloseEvent* event)
{
    FormBase::closeEvent(event);
    // The settings panel the manager was opened from comes back.
    TfrmSystemSetting* panel = TfrmSystemSetting::Current();
    // The command is queued only when the close was accepted, MainForm exists, and the panel is
    // gone or sliding. Queuing lets this close finish before the command runs.
    if (event->isAccepted() && MainForm && (!panel || panel->Sliding()))
        QMetaObject::invokeMethod(
            MainForm, [] { MainForm->ExecuteCommand(QStringLiteral("dxBarButton115Click")); }, Qt::QueuedConnection);
}
