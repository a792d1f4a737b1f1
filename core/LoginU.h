#pragma once
// The login dialog: checks the typed user against `opduser` (see core/Session.h) and opens the
// connection settings.
#include "core/Hooks.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QComboBox;
class QCheckBox;


// The theme names of the theme box, in order; "NoSkin" is the plain style.
const QStringList& ThemeNames();
// The theme the login dialog offers first and applies as it shows: the program starts in it.
QString StartThemeName();
// Applies a theme: "NoSkin" (or noSkin) gives the plain style; another name loads the
// stylesheet the program ships for it ("skins/<name>.qss" in the share folder, whose
// pictures it names as "skin:images/<file>") and changes nothing when there is none.
// Returns whether the theme is in place. The theme already in place is not applied again:
// that would style every widget of the program anew for nothing.
bool ApplyTheme(const QString& name, bool noSkin);

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* Button1;
    QComboBox* ThemeCombobox;
    QCheckBox* NoSkinCheck;

public Q_SLOTS:
    void OKButtonClick();
    void CancelButtonClick();
    void Button1Click();
    void ThemeComboboxPropertiesChange();
    void NoSkinCheckClick();

protected:
    void showEvent(QShowEvent* event) override;
};
