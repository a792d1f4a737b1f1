#pragma once
// "Choose datetime range": a start and an end, each a date and a time of day (times start at
// 00:00). Callers preset the dates, run it modally and read the two date-times on OK.
// No controller of its own: the dialog only shows values; the report function that opens it
// (reporting/ReportFunctions.h) checks and hands them back.
#include "reporting/ReportFunctions.h"
#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QPushButton;
class QTimeEdit;

class TGetDateTimeRangeInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TGetDateTimeRangeInputForm(QWidget* parent = nullptr);

    // The chosen dates' whole days plus the chosen times of day.
    QDateTime fromDateTime() const;
    QDateTime toDateTime() const;
    void setDateTimes(const QDateTime& from, const QDateTime& to);

    static bool ask(QDateTime& from, QDateTime& to, QWidget* parent = nullptr);

    QDateEdit* cxDateEdit1 = nullptr;
    QTimeEdit* cxTimeEdit1 = nullptr;
    QDateEdit* cxDateEdit2 = nullptr;
    QTimeEdit* cxTimeEdit2 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
