#pragma once
// "Multiple list": the lines with a check box each; "ตกลง" closes it. It has no cancel:
// however it is closed, the ticked lines are the answer.
// No controller of its own: the dialog only shows values; the report function that opens it
// (reporting/ReportFunctions.h) quotes and hands them back.
#include "reporting/ReportFunctions.h"
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TMultipleListQueryForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultipleListQueryForm(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);  // all unticked
    QStringList tickedLines() const;          // in list order

    // Runs the window modally over the lines; the ticked ones.
    static QStringList ask(const QStringList& lines, QWidget* parent = nullptr);

    QListWidget* ListBox = nullptr;
    QPushButton* OkBtn = nullptr;
};
