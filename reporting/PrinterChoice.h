#pragma once
// The printer box of windows that print straight to a printer: the printer's name
// (initially "Default") and "เปลี่ยน", which drops down the main window's printers with the
// current one selected; choosing one sets the name and hides the list again.
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

class PrinterChoice : public QWidget {
    Q_OBJECT
public:
    // `textName` is the system name of the printer edit ("PrinterText2").
    explicit PrinterChoice(const QString& textName, QWidget* parent = nullptr);

    QString printer() const;
    QLineEdit* text() const { return m_text; }
    QComboBox* list() const { return m_list; }
    QPushButton* changeButton() const { return m_change; }

    void change();             // "เปลี่ยน"
    void choose(int index);    // a printer picked from the list

private:
    QLineEdit* m_text;
    QComboBox* m_list;
    QPushButton* m_change;
};
