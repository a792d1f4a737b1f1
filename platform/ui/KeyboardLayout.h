#pragma once
// The keyboard-layout layer. The program wants to switch the workstation's layout between
// Thai and English before some fields and to show the active input language. On an X11
// session the layouts are the keyboard's XKB groups and switching locks the group by name;
// elsewhere switching only records the wish and says so (switchRefused), and the language
// shown is what the input method reports (QInputMethod::locale), or empty.
#include <QObject>
#include <QString>
#include <QStringList>

class KeyboardLayout : public QObject {
    Q_OBJECT
public:
    static KeyboardLayout* instance();
    // Replaces the process-wide layer (tests); ownership stays with the caller, nullptr
    // restores the real one.
    static void setInstance(KeyboardLayout* layer);

    // English name of the active input language ("Thai", "English"), "" when unknown.
    virtual QString languageName() const = 0;
    // Asks for a layout by the program's names ("THAI", "ENGLISH"); false when the platform
    // cannot switch (then nothing changes).
    virtual bool switchTo(const QString& layoutName) = 0;
    // The layout last asked for.
    QString requestedLayout() const { return m_requested; }

Q_SIGNALS:
    void languageChanged(const QString& languageName);
    // A switch the session cannot make (no X11, or no group of that layout).
    void switchRefused(const QString& layoutName);

protected:
    QString m_requested;
};

// The real layer over the platform's input method.
class InputMethodKeyboardLayout : public KeyboardLayout {
    Q_OBJECT
public:
    InputMethodKeyboardLayout();
    QString languageName() const override;
    bool switchTo(const QString& layoutName) override;
};

// Test double: the language is whatever the test sets; switching to "THAI"/"ENGLISH"
// changes it like a workstation that can switch, and every request is recorded.
class ScriptedKeyboardLayout : public KeyboardLayout {
    Q_OBJECT
public:
    QString languageName() const override { return m_language; }
    bool switchTo(const QString& layoutName) override;
    void setLanguage(const QString& name);
    QStringList requests;

private:
    QString m_language;
};
