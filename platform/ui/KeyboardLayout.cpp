#include "platform/ui/KeyboardLayout.h"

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
