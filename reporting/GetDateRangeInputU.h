#pragma once
// "Choose Date": a date range (from, to) without times. Callers preset the two dates, run it
// modally and read them back on OK.
// No controller of its own: the dialog only shows values; the report function that opens it
// (reporting/ReportFunctions.h) checks and hands them back.
#include "reporting/ReportFunctions.h"
#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

class TGetDateRangeInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TGetDateRangeInputForm(QWidget* parent = nullptr);

    QDate fromDate() const;
    QDate toDate() const;
    void setDates(const QDate& from, const QDate& to);

    // Runs the dialog preset to `from` and `to`; true and the chosen dates on OK.
    static bool ask(QDate& from, QDate& to, QWidget* parent = nullptr);

    QDateEdit* dxDateEdit1 = nullptr;
    QDateEdit* dxDateEdit2 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
