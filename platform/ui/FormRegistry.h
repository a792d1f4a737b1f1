#pragma once
// Find-or-create of windows by class.
//
// Every window the program opens on demand goes through here: a command asks for a window
// class, gets the open one brought to the front or a new one, and the window frees itself
// when it is closed for good (WA_DeleteOnClose). When an MDI area is set (the main window
// sets its own at start), modeless windows live in it as child windows; otherwise they are
// top-level windows.
//
// The form list is kept in creation order, so "the first open form of a class" is stable.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace FormRegistry {

using FormFactory = std::function<QWidget*()>;

// The MDI area that modeless windows open in (none: top-level windows).
void setMdiArea(QMdiArea* area);
QMdiArea* mdiArea();

// Adds a window to the form list (ShowForm does this itself; windows created elsewhere may
// register so that FindOpenForm sees them). Closing frees it.
void registerForm(QWidget* form);

// Open forms in creation order (closed or deleted ones are dropped).
std::vector<QWidget*> openForms();

// The window's caption as the user sees it (the MDI frame's title when it has one).
QString formCaption(const QWidget* form);
void setFormCaption(QWidget* form, const QString& caption);

// The MDI child frame of a form, or none when the form is top-level.
QMdiSubWindow* subWindowOf(const QWidget* form);

// Brings an open form to the front; restores it first when `restore` and it is minimised.
void bringToFront(QWidget* form, bool restore = true);

// True while the windows of a session close for a change of user: a window that normally
// only hides or minimises on close (the SQL trace) closes for good then.
bool sessionClosing();
void setSessionClosing(bool on);

}  // namespace FormRegistry

// The first open form of the class or of a class derived from it; none when there is none.
QWidget* FindOpenForm(const QMetaObject& formClass);
// The first open form of the class whose caption equals `caption` exactly.
QWidget* FindOpenFormByCaption(const QMetaObject& formClass, const QString& caption);

// Takes the first open form of the class whose caption equals `caption` (any caption when
// `caption` is empty); when there is none, creates one with `make` and, when `caption` is
// not empty, gives it that caption. Restores a minimised form when `restore`, shows it,
// brings it to the front and returns it.
QWidget* ShowFormEx(const QMetaObject& formClass, const FormRegistry::FormFactory& make, const QString& caption,
                    bool restore);
inline QWidget* ShowForm(const QMetaObject& formClass, const FormRegistry::FormFactory& make,
                         const QString& caption = {})
{
    return ShowFormEx(formClass, make, caption, true);
}

template <class T>
T* ShowFormEx(const QString& caption, bool restore)
{
    return static_cast<T*>(ShowFormEx(
        T::staticMetaObject, [] { return static_cast<QWidget*>(new T()); }, caption, restore));
}
template <class T>
T* ShowForm(const QString& caption = {})
{
    return ShowFormEx<T>(caption, true);
}
template <class T>
T* FindOpenForm()
{
    return static_cast<T*>(FindOpenForm(T::staticMetaObject));
}
