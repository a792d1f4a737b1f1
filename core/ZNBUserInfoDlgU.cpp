/*
 * Builds the modal user-information dialog as five tabs over ZNBUserInfoDlgLogic: details and
 * password, the held rights as a disabled ticked list, the activity log, a fixed NHSO note, and
 * three display flags. loadUser must run before exec, because it stores the loaded UserInfo in
 * m_info and fills the widgets from it. OKClick copies the widgets onto a copy of m_info and
 * saves, and it keeps the dialog open if the save throws. The log is queried only when its tab is
 * selected, and key presses in the editable line edits go to EditKeyNavigate first.
 */
#include "core/ZNBUserInfoDlgU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QCheckBox* box(const QString& caption, const QString& name)
{
    auto* c = new QCheckBox(caption);
    c->setObjectName(name);
    return c;
}
}  // namespace

TZNBUserInfoDlg::TZNBUserInfoDlg(QWidget* parent)
    : QDialog(parent)
    , m_logic(std::make_unique<ZNBUserInfoDlgLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("ZNBUserInfoDlg"));
    setWindowTitle(QStringLiteral("User Information"));
    setModal(true);
    resize(560, 440);
    auto* outer = new QVBoxLayout(this);
    Pages = new QTabWidget;
    outer->addWidget(Pages, 1);

    auto* info = new QWidget;
    RowBuilder rows(new QGridLayout(info));
    LoginEdit = rows.add(new QLineEdit, QStringLiteral("LoginEdit"), QStringLiteral("Login Name"));
    // The login is shown but cannot be edited. save finds the row by m_info.loginName, not by this
    // box.
    LoginEdit->setReadOnly(true);
    NameEdit = rows.add(new QLineEdit, QStringLiteral("NameEdit"), QStringLiteral("ชื่อจริง"));
    PositionEdit = rows.add(new QLineEdit, QStringLiteral("PositionEdit"), QStringLiteral("ตำแหน่ง"));
    PasswordEdit = rows.add(new QLineEdit, QStringLiteral("PasswordEdit"), QStringLiteral("รหัสผ่าน"));
    ConfirmEdit = rows.add(new QLineEdit, QStringLiteral("ConfirmEdit"), QStringLiteral("ยืนยันรหัสผ่าน"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    ConfirmEdit->setEchoMode(QLineEdit::Password);
    // Both password edits start empty. When they are left empty, save keeps the stored password.
    PasswordEdit->setPlaceholderText(QStringLiteral("(unchanged)"));
    ConfirmEdit->setPlaceholderText(QStringLiteral("(unchanged)"));
    DepartmentEdit = rows.add(new QLineEdit, QStringLiteral("DepartmentEdit"), QStringLiteral("Department"));
    DepPositionEdit = rows.add(new QLineEdit, QStringLiteral("DepPositionEdit"), QStringLiteral("ตำแหน่ง (dep.)"));
    FullScreenCheck =
        rows.add(box(QStringLiteral("Start Program in Full Screen Mode"), {}), QStringLiteral("FullScreenCheck"));
    ShowTipCheck = rows.add(box(QStringLiteral("Show tip"), {}), QStringLiteral("ShowTipCheck"));
    // A stretch below the last row keeps the rows packed at the top.
    rows.layout()->setRowStretch(rows.layout()->rowCount(), 1);
    Pages->addTab(info, QStringLiteral("User Information"));

    RightList = new QListWidget;
    RightList->setObjectName(QStringLiteral("RightList"));
    RightList->setViewMode(QListView::ListMode);
    RightList->setFlow(QListView::TopToBottom);
    RightList->setWrapping(true);
    // The list is disabled so the held rights can be seen but never unticked.
    RightList->setEnabled(false);
    Pages->addTab(RightList, QStringLiteral("สิทธิการใช้งาน"));

    LogGrid = new DataGrid;
    LogGrid->setObjectName(QStringLiteral("LogGrid"));
    LogGrid->setColumns({{QStringLiteral("logtime"), {}, 18},
                         {QStringLiteral("tablename"), {}, 14},
                         {QStringLiteral("modifytype"), {}, 8},
                         {QStringLiteral("log_id"), {}, 8},
                         {QStringLiteral("detail"), {}, 30},
                         {QStringLiteral("old_delta"), {}, 20},
                         {QStringLiteral("new_delta"), {}, 20}});
    // The grid shows m_log, which stays empty until the log tab is first opened.
    LogGrid->setDataSet(&m_log);
    Pages->addTab(LogGrid, QStringLiteral("Activity Log"));

    auto* nhso = new QLabel(QStringLiteral("ยกเลิกการใช้งานระบบจำค่ารหัส (ระบบจะถามตอนใช้งาน)"));
    nhso->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    nhso->setMargin(12);
    Pages->addTab(nhso, QStringLiteral("NHSO"));

    auto* dialogPage = new QWidget;
    auto* dv = new QVBoxLayout(dialogPage);
    NoLabCheck = box(QStringLiteral("ไม่ต้องแสดงหน้าต่างรายงานผล Lab Online"), QStringLiteral("NoLabCheck"));
    NoConsultCheck = box(QStringLiteral("ไม่ต้องแสดงหน้าต่าง doctor consult"), QStringLiteral("NoConsultCheck"));
    NoAnnounceCheck = box(QStringLiteral("ไม่ต้องแสดงระบบประกาศข่าว"), QStringLiteral("NoAnnounceCheck"));
    dv->addWidget(NoLabCheck);
    dv->addWidget(NoConsultCheck);
    dv->addWidget(NoAnnounceCheck);
    dv->addStretch();
    Pages->addTab(dialogPage, QStringLiteral("Dialog"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TZNBUserInfoDlg::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Other tabs, and any tab change before a user is loaded, are ignored. Each visit to the
        // log tab queries the log again.
        if (Pages->widget(index) != LogGrid || m_info.loginName.isEmpty()) return;
        try {
            m_log.setData(m_logic->activityLog(m_info.loginName));
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    // LoginEdit is left out because it is read-only.
    for (QLineEdit* edit : {NameEdit, PositionEdit, PasswordEdit, ConfirmEdit, DepartmentEdit, DepPositionEdit})
        edit->installEventFilter(this);
}

TZNBUserInfoDlg::~TZNBUserInfoDlg() = default;

void TZNBUserInfoDlg::loadUser(const QString& loginName)
{
    m_info = m_logic->load(loginName);
    LoginEdit->setText(m_info.loginName);
    NameEdit->setText(m_info.name);
    PositionEdit->setText(m_info.entryPosition);
    DepartmentEdit->setText(m_info.department);
    DepPositionEdit->setText(m_info.departmentPosition);
    FullScreenCheck->setChecked(m_info.startFullScreen);
    ShowTipCheck->setChecked(m_info.showTip);
    NoLabCheck->setChecked(m_info.noLabResultDisplay);
    NoConsultCheck->setChecked(m_info.noDoctorConsultDisplay);
    NoAnnounceCheck->setChecked(m_info.noAnnounceDisplay);
    RightList->clear();
    for (const QString& name : m_info.rights) {
        auto* item = new QListWidgetItem(name, RightList);
        // Without ItemIsEnabled the item is drawn disabled and its tick cannot be toggled.
        item->setFlags(Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void TZNBUserInfoDlg::OKClick()
{
    // Starting from m_info keeps loginName and rights. Only the fields the dialog edits are
    // replaced.
    UserInfo info = m_info;
    info.name = NameEdit->text();
    info.entryPosition = PositionEdit->text();
    info.department = DepartmentEdit->text();
    info.departmentPosition = DepPositionEdit->text();
    info.startFullScreen = FullScreenCheck->isChecked();
    info.showTip = ShowTipCheck->isChecked();
    info.noLabResultDisplay = NoLabCheck->isChecked();
    info.noDoctorConsultDisplay = NoConsultCheck->isChecked();
    info.noAnnounceDisplay = NoAnnounceCheck->isChecked();
    try {
        m_logic->save(info, PasswordEdit->text(), ConfirmEdit->text());
    } catch (const std::exception& e) {
        // On error the dialog stays open with what was typed, so the problem the message names can
        // be corrected.
        DialogService::instance().showException(e);
        return;
    }
    accept();
}

bool TZNBUserInfoDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A key press that EditKeyNavigate handles is consumed. Other events go on to the base filter.
    if (event->type() == QEvent::KeyPress && EditKeyNavigate(static_cast<QKeyEvent*>(event), watched)) return true;
    return QDialog::eventFilter(watched, event);
}

bool ShowUserInfoDialog(const QString& LoginName)
{
    TZNBUserInfoDlg dialog;
    // An unknown login throws here, before exec, so no dialog is shown and the exception reaches
    // the caller.
    dialog.loadUser(LoginName);
    return dialog.exec() == QDialog::Accepted;
}
