#pragma once
// The main window's commands as data, and the registry of the windows they open.
//
// Every command has the handler name the main window knows it by ("dxBarButton106Click"),
// a caption, the right it checks (local, online or none), the window class it opens and
// how. The folders that own the windows register a factory for each class at start
// (RegisterFormClass); a command whose window has no factory yet is not placed on the
// ribbon. core never includes a later folder's header: the factories come to it.
//
//   // in clinical/ at start:
//   RegisterFormClass<TICNPListForm>();            // class name from the meta object
//   RegisterCommandAction("dxBarButton117Click", [] { ... });  // a command that is not a window
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

enum class CommandRight { None, Local, Online };

enum class CommandOpen {
    Show,           // find-or-create (ShowForm), modeless, frees itself when closed
    ShowHourglass,  // the same with the hourglass cursor meanwhile
    Modal,          // create, run modally, free
    Embedded,       // the system-setting panel: one instance, docked left in the main window
    Action,         // a registered action (file dialogs, online login/logout, ...)
    CheckOnly,      // only the right is checked
    Nothing,        // no effect
};

struct CommandInfo {
    QString name;     // handler name, e.g. "dxBarButton106Click"
    QString caption;  // caption the user sees
    CommandRight rightKind = CommandRight::None;
    QString right;      // right name ("" when none)
    QString formClass;  // window class it opens ("" when none)
    CommandOpen how = CommandOpen::Show;
    // Where the ribbon places it: tab, group and, inside the group, a drop-down sub-menu.
    QString tab;
    QString group;
    QString subMenu;
    bool shipped = false;  // part of the ribbon as shipped (tabs "System" and "AppointMent")
};

// Every command, in the order the ribbon places them.
const QList<CommandInfo>& CommandTable();
const CommandInfo* FindCommand(const QString& name);

using FormFactory = std::function<QWidget*()>;

struct FormClassEntry {
    const QMetaObject* meta = nullptr;
    FormFactory make;
};

// Registry of window factories and command actions; it tells the main window when
// something new arrives so the ribbon can place it.
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    static CommandRegistry& instance();

    void registerFormClass(const QString& className, const QMetaObject& meta, FormFactory make);
    void registerAction(const QString& commandName, std::function<void()> action);
    void unregisterAll();  // tests

    const FormClassEntry* formClass(const QString& className) const;
    std::function<void()> action(const QString& commandName) const;
    // Whether the command can do what it is for: its window has a factory, its action is
    // registered, or it needs neither.
    bool available(const CommandInfo& command) const;

Q_SIGNALS:
    void changed();

private:
    QMap<QString, FormClassEntry> m_forms;
    QMap<QString, std::function<void()>> m_actions;
};

inline void RegisterFormClass(const QString& className, const QMetaObject& meta, FormFactory make)
{
    CommandRegistry::instance().registerFormClass(className, meta, std::move(make));
}
template <class T>
void RegisterFormClass()
{
    RegisterFormClass(QString::fromLatin1(T::staticMetaObject.className()), T::staticMetaObject,
                      [] { return static_cast<QWidget*>(new T()); });
}
inline void RegisterCommandAction(const QString& commandName, std::function<void()> action)
{
    CommandRegistry::instance().registerAction(commandName, std::move(action));
}

// What happened when a command ran.
enum class CommandResult { Denied, Opened, Ran, Unavailable, Unknown };

// Runs a command: checks its right (showing the access-denied box when it fails), then
// opens its window or runs its action. `embed` receives the new system-setting panel.
// Exceptions of the checks and of the window's creation reach the caller.
CommandResult RunCommand(const QString& name, QWidget** opened = nullptr,
                         const std::function<void(QWidget*)>& embed = {});
