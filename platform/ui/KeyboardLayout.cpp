#include "platform/ui/KeyboardLayout.h"

#include "platform/text/SiteSettings.h"
#include "platform/ui/KeyboardLayoutX11.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QPointer>

namespace {
QPointer<KeyboardLayout>& injected()
{
    static QPointer<KeyboardLayout> p;
    return p;
}
}  // namespace

KeyboardLayout* KeyboardLayout::instance()
{
    if (injected()) return injected();
    static InputMethodKeyboardLayout* real = new InputMethodKeyboardLayout;
    return real;
}

void KeyboardLayout::setInstance(KeyboardLayout* layer) { injected() = layer; }

InputMethodKeyboardLayout::InputMethodKeyboardLayout()
{
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::localeChanged, this, [this] { Q_EMIT languageChanged(languageName()); });
    }
}

QString InputMethodKeyboardLayout::languageName() const
{
    // An X11 session names its active XKB group ("Thai", "English (US)").
    const QString group = XkbSession::activeGroupName();
    if (group.contains(QLatin1String("Thai"), Qt::CaseInsensitive)) return QStringLiteral("Thai");
    if (group.contains(QLatin1String("English"), Qt::CaseInsensitive)) return QStringLiteral("English");
    QInputMethod* im = QGuiApplication::inputMethod();
    if (!im) return {};
    const QLocale loc = im->locale();
    // The C locale is what an input method that knows nothing answers.
    if (loc.language() == QLocale::C || loc.language() == QLocale::AnyLanguage) return {};
    return QLocale::languageToString(loc.language());
}

bool InputMethodKeyboardLayout::switchTo(const QString& layoutName)
{
    m_requested = layoutName;
    // The session's keyboard must carry the layout as an XKB group (setxkbmap -layout us,th);
    // the group is found by its name, which a site can set ("KEYBOARD_THAI_GROUP", default
    // "Thai"; "KEYBOARD_ENGLISH_GROUP", default "English").
    const QString up = layoutName.toUpper();
    QString part;
    if (up == QLatin1String("THAI"))
        part = SiteSettings::value(QStringLiteral("KEYBOARD_THAI_GROUP"), QStringLiteral("Thai"));
    else if (up == QLatin1String("ENGLISH"))
        part = SiteSettings::value(QStringLiteral("KEYBOARD_ENGLISH_GROUP"), QStringLiteral("English"));
    const QString before = languageName();
    if (!part.isEmpty() && XkbSession::lockGroupNamed(part)) {
        if (languageName() != before) Q_EMIT languageChanged(languageName());
        return true;
    }
    Q_EMIT switchRefused(layoutName);
    return false;
}

bool ScriptedKeyboardLayout::switchTo(const QString& layoutName)
{
    m_requested = layoutName;
    requests << layoutName;
    const QString up = layoutName.toUpper();
    if (up == QLatin1String("THAI"))
        setLanguage(QStringLiteral("Thai"));
    else if (up == QLatin1String("ENGLISH"))
        setLanguage(QStringLiteral("English"));
    else
        return false;
    return true;
}

void ScriptedKeyboardLayout::setLanguage(const QString& name)
{
    if (name == m_language) return;
    m_language = name;
    Q_EMIT languageChanged(name);
}
