// The X11 side of the keyboard layer: the XKB groups of the session's keyboard. Kept apart
// because the X headers define names (None, Bool, Status) that clash with Qt's.
#include "platform/ui/KeyboardLayoutX11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace {

Display* x11Display()
{
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
#endif
    return nullptr;
}

// The names of the keyboard's groups ("English (US)", "Thai"), in group order.
QStringList groupNames(Display* dpy)
{
    QStringList names;
    XkbDescPtr desc = XkbAllocKeyboard();
    if (!desc) return names;
    if (XkbGetNames(dpy, XkbGroupNamesMask, desc) == Success && desc->names) {
        for (int g = 0; g < XkbNumKbdGroups; ++g) {
            const Atom a = desc->names->groups[g];
            if (a == 0) break;
            char* text = XGetAtomName(dpy, a);
            names << QString::fromUtf8(text ? text : "");
            if (text) XFree(text);
        }
    }
    XkbFreeKeyboard(desc, 0, True);
    return names;
}

}  // namespace

bool XkbSession::available() { return x11Display() != nullptr; }

QString XkbSession::activeGroupName()
{
    Display* dpy = x11Display();
    if (!dpy) return {};
    XkbStateRec state;
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return {};
    return groupNames(dpy).value(state.group);
}

bool XkbSession::lockGroupNamed(const QString& part)
{
    Display* dpy = x11Display();
    if (!dpy || part.isEmpty()) return false;
    const QStringList names = groupNames(dpy);
    for (int g = 0; g < names.size(); ++g) {
        if (!names[g].contains(part, Qt::CaseInsensitive)) continue;
        if (!XkbLockGroup(dpy, XkbUseCoreKbd, unsigned(g))) return false;
        XFlush(dpy);
        return true;
    }
    return false;
}
