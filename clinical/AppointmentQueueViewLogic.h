#pragma once
// The appointment queue without its window: lists the appointments (or the missed ones) of
// a date range, narrowed by clinic, doctor and room names; writes the list print's rows;
// decides what the card and queue-card prints get; exports the list; sends the lists to the
// DW server's `not_appointment` and `www_oapp`.
//
// Typed names reach SQL only as bound values. Prints are handed back as PrintJobs, which the
// window runs through the report pipeline (RunPrintJob), so tests see exactly what would be
// printed without a printer.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace AppointmentQueue {

// The button tags of the two lists.
constexpr int ShowAppointments = 1;
constexpr int ShowMissed = 2;

struct Filter {
    QDate first, last;
    QString clinicName = {};  // "" = every clinic
    QString doctorName = {};  // "" = every doctor
    QString roomName = {};    // "" = every room
};

// A stored report to print: its name, its parameter values, and the printer ("" = the
// screen preview).
struct PrintJob {
    QString report;
    QStringList values;
    QString printer;
    bool operator==(const PrintJob&) const = default;
};

// The outcome of a send to the DW server.
struct SendResult {
    int rows = 0;    // rows listed
    int failed = 0;  // rows not written
    QString firstError;
};

// Whether this hospital may send its missed appointments.
enum class Gate { Refused, NoCode, Open };

// The list print's report and its row key.
inline const QString ListReport = QStringLiteral("Appointment List 1");
inline const QString ListReportName = QStringLiteral("APV");
inline const QString QueueCardReport = QStringLiteral("FORM-RxORDER1-Queue");
// The three appointment-card templates of the grid's pop-up menu.
QStringList CardReports();

// Grid texts: dates as dd/mm/yy with the Buddhist-era year, times as hh:nn; "---" for a
// value that is no date or time.
QString GridDateText(const QVariant& value);
QString GridTimeText(const QVariant& value);
// "1 ธันวาคม 2569 - 31 ธันวาคม 2569": the range line of the list print.
QString RangeText(const QDate& first, const QDate& last);

// Personal data on the shared DW lists. A name ("นายสมชาย  ใจดี": title and first name, then
// the last name after the first blank) keeps what comes before the first blank and the first
// three letters of the rest, followed by "xxx"; an address is cut to 25 characters followed
// by "x". Empty stays empty.
QString MaskPersonName(const QString& fullName);
QString MaskAddress(const QString& address);

// The doctor box opens its finder while the typed text is shorter than five characters,
// not empty, and names no doctor exactly.
bool NeedsDoctorFinder(const QString& text);

}  // namespace AppointmentQueue

class AppointmentQueueViewLogic {
public:
    using Filter = AppointmentQueue::Filter;
    using PrintJob = AppointmentQueue::PrintJob;
    using SendResult = AppointmentQueue::SendResult;

    // The list shown in the grid.
    ClientDataSet cds;

    // The grid's columns, in order (also the columns of the Excel export).
    static QList<ColumnSpec> Columns();
    static QStringList ClinicNames();
    static QStringList RoomNames();

    // Loads the list of the tag into cds; another tag does nothing (false). A clinic, doctor
    // or room name that matches nothing throws DataError and cds keeps its rows.
    bool Show(int tag, const Filter& filter);
    void SortBy(const QString& field);

    // The list print: replaces this login's rows of the list report and returns the print
    // (the preview of "Appointment List 1" with "APV" and the login's id). Throws DataError,
    // with nothing changed, when any row cannot be written.
    PrintJob PrintList(const Filter& filter);
    // Queue cards of the rows from the current one to the end (or of the current row alone)
    // whose queue number is above 0.
    QList<PrintJob> QueueCards(bool currentOnly, const QString& printer);
    // An appointment card of the current row; none while the list is empty.
    std::optional<PrintJob> Card(const QString& report, const QString& printer) const;

    // Writes the list as shown (the grid's columns and captions) to an .xlsx file.
    void ExportExcel(const QString& path) const;

    // The configuration row decides whether the missed list may be sent; `hospcode`
    // receives the hospital's code when it may.
    static AppointmentQueue::Gate NoShowGate(QString* hospcode);
    // Lists the missed appointments and writes each into `not_appointment` on the DW server.
    SendResult SendNoShows(const Filter& filter, const QString& hospcode);
    // Lists the appointments and writes each into `www_oapp` (nothing without HospitalCode).
    SendResult SendAppointments(const Filter& filter);

    // The SELECT of a list with "?" for its values: the range's first and last date, then the
    // filter pieces' codes; the missed list also takes today after the range, and the range
    // again at the end.
    static QString ListStatement(int tag, const QString& pieces = {});

private:
    DataPacket query(int tag, const Filter& filter) const;
    SendResult send(const QString& table, const QString& hospcode);
};

// Prints a job through the report pipeline: the preview, or straight to its printer.
void RunPrintJob(const AppointmentQueue::PrintJob& job);
