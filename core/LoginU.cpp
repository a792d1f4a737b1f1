/*
 * Builds the login dialog and applies skins to the whole application. ApplyTheme loads a .qss
 * sheet from the shared skins folder, or clears the sheet for NoSkin. The dialog calls it on every
 * show and whenever the theme box or the No skin box changes. OK connects through the shared
 * KevraDM and checks the typed name and password with CheckLogin. It then either accepts or clears
 * fields for another try.
 */
#include "core/LoginU.h"

#include "core/ConnectionSettingU.h"
#include "core/KevraDMU.h"
#include "core/Session.h"
#include "platform/data/DataError.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>

const QStringList& ThemeNames()
{
    // Each name must match a .qss file in the skins folder, except NoSkin, which ApplyTheme
    // handles without a file.
    static const QStringList names = {
        "Black",           "Blue",           "Caramel",         "GlassOceans",    "iMaginary",
        "Lilian",          "LiquidSky",      "LondonLiquidSky", "McSkin",         "MoneyTwins",
        "Office2007Black", "Office2007Blue", "Office2007Green", "Office2007Pink", "Office2007Silver",
        "Silver",          "Stardust",       "Valentine",       "Xmas2008Blue",   "Summer2008",
        "DarkSide",        "Pumpkin",        "NoSkin"};
    return names;
}

// This name is in ThemeNames, so setCurrentText on the non-editable box finds it.
QString StartThemeName() { return QStringLiteral("McSkin"); }

bool ApplyTheme(const QString& name, bool noSkin)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return false;
    // Setting a style sheet repolishes every widget, so the sheet is cleared only when one is set.
    if (noSkin || name == QLatin1String("NoSkin")) {
        if (!app->styleSheet().isEmpty()) app->setStyleSheet(QString());
        return true;
    }
    const QString folder = AppPaths::shareDir() + QStringLiteral("/skins");
    QFile qss(folder + QLatin1Char('/') + name + QStringLiteral(".qss"));
    // A missing or unreadable skin file keeps the current sheet and gives false.
    if (!qss.open(QIODevice::ReadOnly)) return false;
    // A skin names its pictures "skin:images/...", found beside the skins.
    QDir::setSearchPaths(QStringLiteral("skin"), {folder});
    // The sheet is compared whole, so a skin file changed on disk is still taken up.
    const QString sheet = QString::fromUtf8(qss.readAll());
    // An unchanged sheet is not set again, which spares a repolish of every widget.
    if (app->styleSheet() != sheet) app->setStyleSheet(sheet);
    return true;
}

namespace {
// Restores the cursor when the scope ends, including when an exception leaves it.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};
}  // namespace

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);

    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Doctor Appointment "), this);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    title->setFont(tf);
    root->addWidget(title);
    root->addWidget(new QLabel(QStringLiteral("ระบบนัดพบแพทย์ Online"), this));

    auto* form = new QFormLayout;
    UserNameEdit = new QLineEdit(this);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    ThemeCombobox = new QComboBox(this);
    ThemeCombobox->setObjectName(QStringLiteral("ThemeCombobox"));
    ThemeCombobox->addItems(ThemeNames());
    // The signals are connected only after this, so no theme is applied during construction;
    // showEvent applies it.
    ThemeCombobox->setCurrentText(StartThemeName());
    NoSkinCheck = new QCheckBox(QStringLiteral("No skin"), this);
    NoSkinCheck->setObjectName(QStringLiteral("NoSkinCheck"));
    form->addRow(QStringLiteral("User Name"), UserNameEdit);
    form->addRow(QStringLiteral("Password"), PasswordEdit);
    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(ThemeCombobox, 1);
    themeRow->addWidget(NoSkinCheck);
    form->addRow(QStringLiteral("Theme"), themeRow);
    Button1 = new QPushButton(QStringLiteral("เชื่อมต่อ"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    form->addRow(QStringLiteral("Connection"), Button1);
    root->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    root->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &TLoginForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TLoginForm::CancelButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TLoginForm::Button1Click);
    connect(ThemeCombobox, &QComboBox::currentTextChanged, this, &TLoginForm::ThemeComboboxPropertiesChange);
    // Both controls go through ThemeComboboxPropertiesChange, so a theme and the No skin box are
    // always read together.
    connect(NoSkinCheck, &QCheckBox::toggled, this, &TLoginForm::NoSkinCheckClick);
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The theme is applied again on each show, so a prepared or reused dialog picks up the current
    // choice.
    ThemeComboboxPropertiesChange();
    // The dialog is centred on its parent by moving its centre onto the parent's centre.
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    UserNameEdit->setFocus();
}

void TLoginForm::OKButtonClick()
{
    if (!KevraDM) return;
    // Stays UnknownUser only when an exception cut the check short, and then the error branch
    // returns first.
    LoginOutcome outcome = LoginOutcome::UnknownUser;
    QString error;
    {
        // Scoped so the wait cursor is gone before any error dialog appears.
        BusyCursor busy;
        try {
            KevraDM->ConnectDatabase();
            outcome = CheckLogin(*KevraDM, UserNameEdit->text(), PasswordEdit->text());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty()) {
        // The server cannot be reached (or the cipher is not configured): say why and keep
        // the dialog open for a retry or the connection settings.
        DialogService::instance().showError(error);
        return;
    }
    switch (outcome) {
    case LoginOutcome::Admitted:
        accept();
        return;
    case LoginOutcome::UnknownUser:
    case LoginOutcome::WrongPassword: {
        if (LoginSink.agentSpeak) LoginSink.agentSpeak(QStringLiteral("ลองดูใหม่ซิ"), QStringLiteral("Suggest"), false);
        // The password typed for a name that does not exist is never left in its box.
        PasswordEdit->clear();
        // Example: an unknown name clears both boxes and focuses the name; a wrong password clears
        // only the password and focuses it.
        QLineEdit* edit = outcome == LoginOutcome::UnknownUser ? UserNameEdit : PasswordEdit;
        edit->clear();
        edit->setFocus();
        return;
    }
    // Only Success reports the user status before accepting; Admitted accepts directly.
    case LoginOutcome::Success:
        if (LoginSink.setUserStatus) LoginSink.setUserStatus(CurrentUserName);
        accept();
        return;
    }
}

void TLoginForm::CancelButtonClick() { reject(); }

void TLoginForm::Button1Click()
{
    {
        TConnectionSettingForm dialog(this);
        dialog.exec();
    }
    // Back to the login, where the user left off.
    QLineEdit* edit = UserNameEdit->text().isEmpty() ? UserNameEdit : PasswordEdit;
    activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// The result of ApplyTheme is not used; a skin that fails to load leaves the current look.
void TLoginForm::ThemeComboboxPropertiesChange() { ApplyTheme(ThemeCombobox->currentText(), NoSkinCheck->isChecked()); }

void TLoginForm::NoSkinCheckClick() { ThemeComboboxPropertiesChange(); }
