/*
 * Builds the user manager's user pages (edit and add) and its group page, fills them from
 * UserManagerLogic and reads what the user ticked and typed back as UserRecord and GroupRecord.
 * The right lists are check lists of access names in the logic's order: SetRightTicks turns a set
 * of names into ticks, and RightTicks turns ticks back into a set. A user page keeps the record it
 * was given and lays the widget values over it in record(), so fields with no widget pass through
 * unchanged. fillLookups must run before setRecord, because setRecord looks for the group,
 * department and doctor among the items fillLookups puts in the combos. On the group page,
 * reloadGroups refills the list with nothing selected, selectGroup shows one group, and record()
 * reads the page for saving.
 */
#include "core/UserManagerPages.h"

#include "core/FindWrappers.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/RowBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Adds one checkable, unticked item for each access item, in the given order, with the access name
// as its text; later ticks are matched by that text alone.
QListWidget* MakeRightList(const QList<AccessItem>& items, const QString& objectName)
{
    auto* list = new QListWidget;
    list->setObjectName(objectName);
    for (const AccessItem& a : items) {
        auto* item = new QListWidgetItem(a.accessName, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Sets every item's tick, so any access name not in the set ends up unticked; names in the set
// that the list does not show are ignored.
void SetRightTicks(QListWidget* list, const QSet<QString>& ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

// The inverse of SetRightTicks: the texts of the ticked items, which are access names, not right
// names.
QSet<QString> RightTicks(const QListWidget* list)
{
    QSet<QString> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out.insert(list->item(i)->text());
    return out;
}

namespace {
// QSpinBox clamps any value set through setValue into 0..max, so a stored level above 99 shows as
// 99 and is saved as 99.
QSpinBox* spin(int max)
{
    auto* s = new QSpinBox;
    s->setRange(0, max);
    return s;
}
QCheckBox* check(const QString& caption, const QString& name)
{
    auto* c = new QCheckBox(caption);
    c->setObjectName(name);
    return c;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Edit and add pages

TUserPage::TUserPage(UserManagerLogic& logic, bool isNew, QWidget* parent)
    : QWidget(parent)
    , m_logic(logic)
    , m_new(isNew)
{
    // The form goes on the left and the right list on the right, with equal stretch. `isNew`
    // decides which widgets exist: the add page gets the login validator, an editable doctor combo
    // with a find button and the template row, while the edit page gets the disable and view-all
    // checks and the pictures. setRecord and record() test the widgets that only one page has
    // before they use them.
    auto* outer = new QHBoxLayout(this);
    auto* formBox = new QWidget;
    auto* grid = new QGridLayout(formBox);
    RowBuilder rows(grid);
    auto* title = rows.addWide(new QLabel(isNew ? QStringLiteral("เพิ่มรายการผู้ใช้ระบบ") : QStringLiteral("ข้อมูลผู้ใช้ระบบ")),
                               QStringLiteral("TitleLabel"), 0);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    LoginEdit = rows.add(new QLineEdit, QStringLiteral("LoginEdit"), QStringLiteral("Login Name"));
    if (isNew) {
        // Blanks, "%", "/", "?" and "^" never reach a login name.
        LoginEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\s%/?^]*")), LoginEdit));
    } else {
        // On the edit page the login is the key of the stored record, so it is shown but never
        // edited.
        LoginEdit->setReadOnly(true);
    }
    NameEdit = rows.add(new QLineEdit, QStringLiteral("NameEdit"), QStringLiteral("ชื่อจริง"));
    PositionEdit = rows.add(new QLineEdit, QStringLiteral("PositionEdit"), QStringLiteral("ตำแหน่ง"));
    PasswordEdit = rows.add(new QLineEdit, QStringLiteral("PasswordEdit"), QStringLiteral("รหัสผ่าน"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    DrugLevel = rows.add(spin(99), QStringLiteral("DrugLevel"), QStringLiteral("ระดับการสั่งยา"));
    GroupCombo = rows.add(new QComboBox, QStringLiteral("GroupCombo"),
                          isNew ? QStringLiteral("Current Group") : QStringLiteral("Group "));
    DepartmentCombo = rows.add(new QComboBox, QStringLiteral("DepartmentCombo"), QStringLiteral("แผนก"));
    DoctorCombo = new QComboBox;
    // Only the add page lets the user type a doctor code that is not in the list; record() then
    // takes the typed text up to " : ".
    DoctorCombo->setEditable(isNew);
    if (isNew) {
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(DoctorCombo, 1);
        auto* find = new QPushButton(QStringLiteral("ค้น"));
        find->setObjectName(QStringLiteral("FindDoctorButton"));
        h->addWidget(find);
        connect(find, &QPushButton::clicked, this, &TUserPage::FindDoctorClick);
        rows.add(box, QStringLiteral("DoctorBox"), QStringLiteral("รหัสแพทย์"));
    } else {
        rows.add(DoctorCombo, QStringLiteral("DoctorCombo"), QStringLiteral("รหัสแพทย์"));
    }
    MaxStation = rows.add(spin(99), QStringLiteral("MaxStation"), QStringLiteral("Login ได้ไม่เกิน (เครื่อง)"));
    // Password recheck days range over 0..9999, while the station count and drug level stop at 99.
    RecheckDays = rows.add(spin(9999), QStringLiteral("RecheckDays"), QStringLiteral("ตั้ง Password ใหม่ทุก (วัน)"));
    if (!isNew) DisableCheck = rows.add(check(QStringLiteral("ปิดการใช้งาน"), {}), QStringLiteral("DisableCheck"));
    RestrictWardCheck = rows.add(check(QStringLiteral("Restrict view ward"), {}), QStringLiteral("RestrictWardCheck"));
    if (!isNew)
        ViewAllCheck = rows.add(check(QStringLiteral("User can view all menu"), {}), QStringLiteral("ViewAllCheck"));
    LabStaffCheck = rows.add(check(QStringLiteral("Lab Staff"), {}), QStringLiteral("LabStaffCheck"));
    if (isNew) {
        TemplateCombo = new QComboBox;
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(TemplateCombo, 1);
        auto* set = new QPushButton(QStringLiteral("Set"));
        set->setObjectName(QStringLiteral("SetTemplateButton"));
        h->addWidget(set);
        connect(set, &QPushButton::clicked, this, &TUserPage::SetTemplateClick);
        rows.add(box, QStringLiteral("TemplateBox"), QStringLiteral("Template"));
    } else {
        auto* pictures = new QWidget;
        auto* ph = new QHBoxLayout(pictures);
        ph->setContentsMargins(0, 0, 0, 0);
        // Both labels are 120 by 150, and showPicture and setRecord scale their pictures into that
        // size, keeping the aspect ratio.
        for (QLabel** label : {&Picture, &FingerScan}) {
            *label = new QLabel;
            (*label)->setFixedSize(120, 150);
            (*label)->setFrameShape(QFrame::StyledPanel);
            (*label)->setAlignment(Qt::AlignCenter);
            ph->addWidget(*label);
        }
        Picture->setObjectName(QStringLiteral("Picture"));
        FingerScan->setObjectName(QStringLiteral("FingerScan"));
        ph->addStretch();
        rows.addWide(pictures, QStringLiteral("PictureBox"), 0);
        const auto buttons = rows.addButtons({{QStringLiteral("LoadImageButton"), QStringLiteral("Load Image")},
                                              {QStringLiteral("ClearImageButton"), QStringLiteral("Clear Image")}});
        connect(buttons[0], &QPushButton::clicked, this, &TUserPage::LoadImageClick);
        connect(buttons[1], &QPushButton::clicked, this, &TUserPage::ClearImageClick);
    }
    // An empty stretching row below the last one keeps the rows packed at the top when the window
    // grows.
    grid->setRowStretch(grid->rowCount(), 1);
    outer->addWidget(formBox, 1);

    // The add page and the edit page give their right lists different object names.
    AccessOperation = MakeRightList(m_logic.accessItems(),
                                    isNew ? QStringLiteral("UAccessOperation") : QStringLiteral("AccessOperation"));
    auto* rightsBox = new QVBoxLayout;
    rightsBox->addWidget(new QLabel(QStringLiteral("สิทธิการใช้งาน")));
    rightsBox->addWidget(AccessOperation, 1);
    outer->addLayout(rightsBox, 1);

    // textActivated is emitted only when the user picks an item, not when setRecord sets the
    // combo, so loading a user never overwrites that user's own ticks with the group's rights.
    connect(GroupCombo, &QComboBox::textActivated, this, &TUserPage::groupChosen);
}

// Refills the combos from the database. The group text shown before the refill is handed to
// ShowChoice again. The leading empty entries stand for no group, no department (null data, as in
// UserRecord) and no doctor (empty code).
void TUserPage::fillLookups()
{
    const QString keepGroup = GroupCombo->currentText();
    GroupCombo->clear();
    GroupCombo->addItem(QString());
    GroupCombo->addItems(m_logic.groupNames());
    ShowChoice(GroupCombo, keepGroup);
    DepartmentCombo->clear();
    DepartmentCombo->addItem(QString(), QVariant());
    for (const auto& [id, name] : m_logic.departments()) DepartmentCombo->addItem(name, id);
    DoctorCombo->clear();
    DoctorCombo->addItem(QString(), QString());
    // Items show "code : name" and carry the bare code as data, which setRecord and record() match
    // on.
    for (const auto& [code, name] : m_logic.doctors()) DoctorCombo->addItem(code + QStringLiteral(" : ") + name, code);
    if (TemplateCombo) {
        TemplateCombo->clear();
        // The template combo has no empty entry; SetTemplateClick still returns when its text is
        // empty.
        TemplateCombo->addItems(m_logic.loginNames());
    }
}

// Keeps `u` so that record() can start from it. The password field is always cleared, so a stored
// password is never shown and an untouched field means "keep it". The picture flags start false,
// because the stored picture is shown but not yet changed.
void TUserPage::setRecord(const UserRecord& u)
{
    m_loaded = u;
    LoginEdit->setText(u.loginName);
    NameEdit->setText(u.name);
    PositionEdit->setText(u.entryPosition);
    PasswordEdit->clear();
    DrugLevel->setValue(u.drugAccessLevel);
    ShowChoice(GroupCombo, u.groupName);
    // A department id that is not among the items (findData gives -1) falls back to the leading
    // empty entry.
    DepartmentCombo->setCurrentIndex(qMax(0, DepartmentCombo->findData(u.departmentId)));
    // A doctor code that is not listed is kept as typed text on the add page; the read-only edit
    // combo shows the empty entry instead.
    const int doctor = DoctorCombo->findData(u.doctorCode);
    if (doctor >= 0)
        DoctorCombo->setCurrentIndex(doctor);
    else if (DoctorCombo->isEditable())
        DoctorCombo->setEditText(u.doctorCode);
    else
        DoctorCombo->setCurrentIndex(0);
    MaxStation->setValue(u.maxStation);
    RecheckDays->setValue(u.passwordRecheckDays);
    if (DisableCheck) DisableCheck->setChecked(u.accountDisabled);
    RestrictWardCheck->setChecked(u.restrictWard);
    if (ViewAllCheck) ViewAllCheck->setChecked(u.viewAllMenu);
    LabStaffCheck->setChecked(u.labStaff);
    SetRightTicks(AccessOperation, u.rights);
    m_picture = u.picture;
    m_pictureLoaded = false;
    m_pictureCleared = false;
    showPicture();
    // Only the edit page has the scan label; empty or undecodable scan bytes leave the "Finger
    // Scan" caption in place of a picture.
    if (FingerScan) {
        QPixmap scan;
        scan.loadFromData(u.fingerScan);
        FingerScan->setPixmap(
            scan.isNull() ? QPixmap() : scan.scaled(FingerScan->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        FingerScan->setText(scan.isNull() ? QStringLiteral("Finger Scan") : QString());
    }
}

// Starts from the loaded record, so fields no widget edits, such as fingerScan, come back exactly
// as they were loaded.
UserRecord TUserPage::record() const
{
    UserRecord u = m_loaded;
    u.loginName = LoginEdit->text().trimmed();
    u.name = NameEdit->text();
    u.entryPosition = PositionEdit->text();
    // The password is not trimmed; an empty one means the stored password stays, as UserRecord
    // states.
    u.newPassword = PasswordEdit->text();
    u.drugAccessLevel = DrugLevel->value();
    u.groupName = GroupCombo->currentText();
    u.departmentId = DepartmentCombo->currentData();
    const QString doctorText = DoctorCombo->currentText();
    // When the shown text is exactly the current item's text, the item's code is taken. Otherwise
    // the text was typed, and the part before the first " : " is used: "D12 : Somchai" gives
    // "D12", and a plain "D12" gives "D12".
    u.doctorCode = DoctorCombo->currentIndex() >= 0 && DoctorCombo->itemText(DoctorCombo->currentIndex()) == doctorText
                       ? DoctorCombo->currentData().toString()
                       : doctorText.section(QStringLiteral(" : "), 0, 0).trimmed();
    u.maxStation = MaxStation->value();
    u.passwordRecheckDays = RecheckDays->value();
    // The add page has neither check, so a new user is never disabled and can always view all
    // menus.
    u.accountDisabled = DisableCheck && DisableCheck->isChecked();
    u.restrictWard = RestrictWardCheck->isChecked();
    u.viewAllMenu = !ViewAllCheck || ViewAllCheck->isChecked();
    u.labStaff = LabStaffCheck->isChecked();
    u.rights = RightTicks(AccessOperation);
    // The two flags tell saveUser whether to store the loaded bytes, store no picture, or leave
    // the stored one as it is.
    u.picture = m_picture;
    u.pictureLoaded = m_pictureLoaded;
    u.pictureCleared = m_pictureCleared;
    return u;
}

// Picking a group replaces every tick with the group's rights; choosing the empty entry leaves the
// ticks as they are.
void TUserPage::groupChosen(const QString& group)
{
    if (group.isEmpty()) return;
    SetRightTicks(AccessOperation, m_logic.loadGroup(group).rights);
}

// Does nothing on the add page. Empty or undecodable bytes fall back to the placeholder file, and
// if that does not load either, the label is left blank.
void TUserPage::showPicture()
{
    if (!Picture) return;
    QPixmap pix;
    if (m_picture.isEmpty() || !pix.loadFromData(m_picture)) pix.load(m_placeholder);
    Picture->setPixmap(pix.isNull() ? QPixmap()
                                    : pix.scaled(Picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The file is accepted only if it decodes as a picture. A file that cannot be opened is ignored
// without a message, while one that is not a picture shows an error and keeps the current picture.
// A successful load cancels an earlier clear, so the last action wins.
void TUserPage::LoadImageClick()
{
    const QString file = DialogService::instance().openFileName(QStringLiteral("Load Image"), QString(),
                                                                QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp)"));
    if (file.isEmpty()) return;
    QFile in(file);
    QPixmap check;
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = in.readAll();
    if (!check.loadFromData(bytes)) {
        DialogService::instance().showError(QStringLiteral("Not a picture: ") + file);
        return;
    }
    m_picture = bytes;
    m_pictureLoaded = true;
    m_pictureCleared = false;
    showPicture();
}

// Clearing cancels an earlier load; a later load cancels the clear in turn.
void TUserPage::ClearImageClick()
{
    m_picture.clear();
    m_pictureLoaded = false;
    m_pictureCleared = true;
    showPicture();
}

// The line edit passed to FindDoctor lives only during this call. The code it returns selects the
// matching item, or else becomes the typed text that record() reads.
void TUserPage::FindDoctorClick()
{
    QLineEdit target;
    const QString code = FindDoctor(&target);
    if (code.isEmpty()) return;
    const int at = DoctorCombo->findData(code);
    if (at >= 0)
        DoctorCombo->setCurrentIndex(at);
    else
        DoctorCombo->setEditText(code);
}

// Asks before replacing every tick with the chosen user's rights; rights that user lacks become
// unticked.
void TUserPage::SetTemplateClick()
{
    if (!TemplateCombo || TemplateCombo->currentText().isEmpty()) return;
    if (!DialogService::instance().askYesNo(QStringLiteral("Load Template from user ?"))) return;
    SetRightTicks(AccessOperation, m_logic.rightsOfUser(TemplateCombo->currentText()));
}

// ---------------------------------------------------------------------------------------
// Group page

TGroupPage::TGroupPage(UserManagerLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
{
    // A group list and an add row sit on the left. On the right are the group's name and drug
    // level over three tabs: the right list, the visible menus and the members.
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    GroupList = new QListWidget;
    GroupList->setObjectName(QStringLiteral("GroupList"));
    GroupList->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(new QLabel(QStringLiteral("กลุ่ม")));
    left->addWidget(GroupList, 1);
    auto* addRow = new QHBoxLayout;
    NewGroupEdit = new QLineEdit;
    NewGroupEdit->setObjectName(QStringLiteral("NewGroupEdit"));
    auto* add = new QPushButton(QStringLiteral("เพิ่มกลุ่ม"));
    add->setObjectName(QStringLiteral("AddGroupButton"));
    addRow->addWidget(NewGroupEdit, 1);
    addRow->addWidget(add);
    left->addLayout(addRow);
    outer->addLayout(left, 1);

    auto* right = new QWidget;
    auto* grid = new QGridLayout(right);
    RowBuilder rows(grid);
    GroupNameEdit = rows.add(new QLineEdit, QStringLiteral("GroupNameEdit"), QStringLiteral("Group Name"));
    // Groups cannot be renamed here; record() saves under the name shown, which is empty when no
    // group is selected.
    GroupNameEdit->setReadOnly(true);
    DrugLevel = rows.add(spin(99), QStringLiteral("GDrugLevel"), QStringLiteral("ระดับการสั่งยา"));
    Tabs = rows.addWide(new QTabWidget, QStringLiteral("GroupTabs"));
    GAccessOperation = MakeRightList(m_logic.accessItems(), QStringLiteral("GAccessOperation"));
    Tabs->addTab(GAccessOperation, QStringLiteral("Access List"));

    auto* menuPage = new QWidget;
    auto* mv = new QVBoxLayout(menuPage);
    auto* flags = new QHBoxLayout;
    ViewAllCheck = check(QStringLiteral("User can view all menu"), QStringLiteral("GViewAllCheck"));
    ShowAllCheck = check(QStringLiteral("Show all menu"), QStringLiteral("ShowAllCheck"));
    // Ticked at the start, so the first fill lists every menu item and not only those of type 1.
    ShowAllCheck->setChecked(true);
    flags->addWidget(ViewAllCheck);
    flags->addWidget(ShowAllCheck);
    flags->addStretch();
    mv->addLayout(flags);
    auto* tools = new QHBoxLayout;
    // The buttons are connected below by index into `made`, so this order must match those
    // connects.
    const QList<std::pair<QString, QString>> buttons = {
        {"ToggleViewButton", "Toggle View"}, {"ResetButton", "Reset"}, {"PresetButton", "เจ้าหน้าที่เวชระเบียน"}};
    QList<QPushButton*> made;
    for (const auto& [name, caption] : buttons) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        tools->addWidget(b);
        made << b;
    }
    ModuleCombo = new QComboBox;
    ModuleCombo->setObjectName(QStringLiteral("ModuleCombo"));
    DescriptionCombo = new QComboBox;
    DescriptionCombo->setObjectName(QStringLiteral("DescriptionCombo"));
    tools->addWidget(ModuleCombo, 1);
    tools->addWidget(DescriptionCombo, 1);
    mv->addLayout(tools);
    MenuList = new QListWidget;
    MenuList->setObjectName(QStringLiteral("MenuList"));
    mv->addWidget(MenuList, 1);
    Tabs->addTab(menuPage, QStringLiteral("Visible Menu"));
    MemberList = new QListWidget;
    MemberList->setObjectName(QStringLiteral("MemberList"));
    Tabs->addTab(MemberList, QStringLiteral(" User in group"));
    outer->addWidget(right, 2);

    connect(add, &QPushButton::clicked, this, &TGroupPage::AddGroupClick);
    connect(made[0], &QPushButton::clicked, this, &TGroupPage::ToggleViewClick);
    connect(made[1], &QPushButton::clicked, this, &TGroupPage::ResetClick);
    connect(made[2], &QPushButton::clicked, this, &TGroupPage::MedicalRecordPresetClick);
    connect(GroupList, &QListWidget::currentTextChanged, this, &TGroupPage::selectGroup);
    // The delete action works on the list's current item, which DeleteGroupClick reads.
    connect(GroupList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("ลบกลุ่ม"), this, &TGroupPage::DeleteGroupClick);
        menu.exec(GroupList->viewport()->mapToGlobal(at));
    });
    // The ticked texts are collected before the list is rebuilt, so ticks survive the refill. An
    // item the new list does not show loses its tick: untick "Show all" while an item not of type
    // 1 is ticked, and record() no longer saves that item.
    connect(ShowAllCheck, &QCheckBox::toggled, this, [this](bool on) {
        QStringList ticked;
        for (int i = 0; i < MenuList->count(); ++i)
            if (MenuList->item(i)->checkState() == Qt::Checked) ticked << MenuList->item(i)->text();
        fillMenus(on, ticked);
    });
    connect(ModuleCombo, &QComboBox::textActivated, this, [this](const QString& module) {
        DescriptionCombo->clear();
        DescriptionCombo->addItems(m_logic.menuDescriptions(module));
    });
}

// Signals are blocked so that clearing and refilling do not call selectGroup for each change. The
// one explicit call with an empty name then shows the empty state.
void TGroupPage::reloadGroups()
{
    QSignalBlocker block(GroupList);
    GroupList->clear();
    GroupList->addItems(m_logic.groupNames());
    GroupList->setCurrentRow(-1);
    ModuleCombo->clear();
    ModuleCombo->addItems(m_logic.moduleNames());
    selectGroup(QString());
}

// Rebuilds the menu list; an item is ticked only when its whole "name : caption" text is in
// `ticked`.
void TGroupPage::fillMenus(bool showAll, const QStringList& ticked)
{
    MenuList->clear();
    for (const QString& text : m_logic.menuItems(showAll)) {
        auto* item = new QListWidgetItem(text, MenuList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(text) ? Qt::Checked : Qt::Unchecked);
    }
}

// Still loads with an empty name, and shows whatever members and rights come back for it. For no
// group, the drug level is reset to 0 and no menu is ticked, while the view-all check keeps its
// state. The first tab is shown each time.
void TGroupPage::selectGroup(const QString& name)
{
    const GroupRecord g = m_logic.loadGroup(name);
    GroupNameEdit->setText(name);
    MemberList->clear();
    MemberList->addItems(g.members);
    SetRightTicks(GAccessOperation, g.rights);
    if (!name.isEmpty()) {
        DrugLevel->setValue(g.drugAccessLevel);
        ViewAllCheck->setChecked(g.viewAllMenu);
        fillMenus(ShowAllCheck->isChecked(), g.visibleMenus);
    } else {
        DrugLevel->setValue(0);
        fillMenus(ShowAllCheck->isChecked(), {});
    }
    Tabs->setCurrentIndex(0);
}

// Members are left empty, because they are read only and saveGroup is not given them.
GroupRecord TGroupPage::record() const
{
    GroupRecord g;
    g.groupName = GroupNameEdit->text();
    g.drugAccessLevel = DrugLevel->value();
    g.viewAllMenu = ViewAllCheck->isChecked();
    g.rights = RightTicks(GAccessOperation);
    for (int i = 0; i < MenuList->count(); ++i)
        if (MenuList->item(i)->checkState() == Qt::Checked) g.visibleMenus << MenuList->item(i)->text();
    return g;
}

// A false return (the group exists) is not reported; the field is still cleared and the list
// reloaded. Errors thrown by the logic are shown, and the page stays as it was.
void TGroupPage::AddGroupClick()
{
    try {
        m_logic.addGroup(NewGroupEdit->text());
        NewGroupEdit->clear();
        reloadGroups();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// Without a current item there is nothing to delete.
void TGroupPage::DeleteGroupClick()
{
    if (!GroupList->currentItem()) return;
    try {
        m_logic.removeGroup(GroupList->currentItem()->text());
        reloadGroups();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// Inverts every item's tick one by one, not ticking or unticking all of them together.
void TGroupPage::ToggleViewClick()
{
    for (int i = 0; i < MenuList->count(); ++i) {
        QListWidgetItem* item = MenuList->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TGroupPage::ResetClick()
{
    for (int i = 0; i < MenuList->count(); ++i) MenuList->item(i)->setCheckState(Qt::Unchecked);
}

// Compares the text before the first ':', trimmed, with the preset names, ignoring case: an item
// "name : caption" matches when "name" is in the preset. The preset only adds ticks and never
// removes any.
void TGroupPage::MedicalRecordPresetClick()
{
    const QStringList& names = UserManagerLogic::MedicalRecordPreset();
    for (int i = 0; i < MenuList->count(); ++i) {
        QListWidgetItem* item = MenuList->item(i);
        if (names.contains(item->text().section(u':', 0, 0).trimmed(), Qt::CaseInsensitive))
            item->setCheckState(Qt::Checked);
    }
}
