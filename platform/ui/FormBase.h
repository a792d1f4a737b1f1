#pragma once
// Base of the program's windows: frees itself when closed and joins the form list, so
// FindOpenForm/ShowForm see it however it was created.
#include <QWidget>

class FormBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool mdiChild READ mdiChild WRITE setMdiChild)
public:
    explicit FormBase(QWidget* parent = nullptr);

    // Modeless windows open as child windows of the main window's MDI area; a window that
    // must stay top-level (a tool window, a pop-up) says so here before it is first shown.
    bool mdiChild() const { return m_mdiChild; }
    void setMdiChild(bool on) { m_mdiChild = on; }

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& text) { setWindowTitle(text); }

private:
    bool m_mdiChild = true;
};
