#pragma once
// Base of the program's windows: frees itself when closed and joins the form list, so
// FindOpenForm/ShowForm see it however it was created.
#include <QWidget>

class FormBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool mdiChild READ mdiChild WRITE setMdiChild)
    Q_PROPERTY(bool fillsWorkArea READ fillsWorkArea WRITE setFillsWorkArea)
public:
    explicit FormBase(QWidget* parent = nullptr);

    // Modeless windows open as child windows of the main window's MDI area; a window that
    // must stay top-level (a tool window, a pop-up) says so here before it is first shown.
    bool mdiChild() const { return m_mdiChild; }
    void setMdiChild(bool on) { m_mdiChild = on; }

    // A window that holds a working list (a queue, a register) opens filling the work area
    // under the ribbon, so its list gets every row of height there is, and keeps filling it
    // while the work area grows or shrinks (the ribbon folded or opened) until the user
    // moves or sizes it. Say so before the window is first shown.
    bool fillsWorkArea() const { return m_fillsWorkArea; }
    void setFillsWorkArea(bool on) { m_fillsWorkArea = on; }

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& text) { setWindowTitle(text); }

private:
    bool m_mdiChild = true;
    bool m_fillsWorkArea = false;
};
