#pragma once
// The print pipeline without windows: the module state of printing, the template cache in the
// temporary files, and the steps every entry shares (load the template row, put values into
// the SQL text, run the template's script, read the report data). The entries
// PrintReportWithParam and PrintReportToPrinterWithParam live in ReportPrint.h; the dialog
// "Prepare to Print Report" (ReportPrintU) drives a TReportPrintLogic of its own.
#include "platform/data/ClientDataSet.h"
#include "reporting/ReportTemplate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TRBuilderDM;

// ---- module state (one print at a time)
inline QStringList ReportParamItems;                // items of the last LoadReport, "^" turned into ":"
inline QStringList ReportValues = QStringList(10);  // values of the print in progress; slot i = item i
inline QString LastReportName;                      // whose parts the temporary files hold; "" when unknown
inline QDateTime LastReportUpdate;                  // that row's last_update when it was fetched
inline QStringList PresetValues = QStringList(10);
inline bool PrintingFromCode = false;
inline bool SkipDateRangeDialog = false;
inline bool SendMode = false;
inline TRBuilderDM* RBuilderDM = nullptr;
// The data of the last print from code.
inline std::unique_ptr<ClientDataSet> ReportDataSet;
// While a print from code runs: the hospital's name as read with the template's row in the
// same round trip (the template's code asks for it at every print); null otherwise, and then
// HospitalName reads it itself.
inline std::optional<QString> PrintHospitalName;

// ReportValues slot i (1-based), "" outside 1..10.
QString ReportValue(int i);
QString PresetValue(int i);

// The temporary files of the pipeline (in the private temporary folder).
QString ReportTempFile(const QString& name);  // "ZNB-Report.RTM", "ZNB-Report.SQL", ...
// "report.cds" and "rexcel.xlsx" in the data folder.
QString ReportDataFile(const QString& name);

// Writes the row of `reporttemplate` with that name into the temporary files and clears
// LastReportName. False (and nothing written) when there is no row or it cannot be read: a
// print must then stop, never go on with the previous template's files.
bool LoadReportTemplate(const QString& Name);
// The same for `www_reporttemplate` on the DW server, by id.
bool LoadWebReportTemplate(const QString& ID);
// From-code cache: fetches the blobs only when the name or the row's last_update (as just
// read with the row's other columns) changed. DataError "Report <name> could not be loaded"
// when the row cannot be fetched.
void EnsureReportTemplate(const QString& Name, const QDateTime& lastUpdate);

// The dialog's check: the name, or "" after telling the user that no such template exists.
QString ChooseReportTemplate(const QString& Name);

// Writes the ten values into "ZNB-param.txt", one a line.
void WriteReportParamFile(const QStringList& values);

// Puts `bytes` into the scratch file at `path` (made when missing) over what it held, then
// cuts it to their size. A scratch file rewritten at every print, read by nobody while it is
// written and not kept for a crash: cutting it to nothing first, or renaming a new one over
// it, makes the file system start writing it to the disk at once, several times the cost of
// the print's own writing. DataError when it cannot be written.
void RewriteScratchFile(const QString& path, const QByteArray& bytes);

// Runs a template's script before its data is read: a program (holding " main") in an
// interpreter whose report_value / preset_value read the module state, or a script form when
// `dfm` is not empty. A script that fails throws DataError with the script's message.
void RunReportScript(const QString& script, const QString& dfm);
// Replaceable runner (the main window's interpreter, once it exists).
inline std::function<void(const QString& script, const QString& dfm)> ReportScriptRunner;

// Step E: runs the ";" statement lines (as the stored text marks them), then opens the query.
DataPacket ReadReportData(const QString& sqlText, const QString& stored = {});

// Everything the dialog and the from-code entries know about one template.
class TReportPrintLogic {
public:
    // Step B: reads the row. DataError "Report Not Found <name>" without one.
    void load(const QString& Name);
    // The from-code entries: the row, preferring the variant named Name + "--" + this
    // computer's name; false after telling the user when Name itself does not exist.
    bool choose(const QString& Name);
    QString name() const { return m_name; }
    const QList<TReportParamItem>& items() const { return m_items; }
    // The grid: value and description per item; defaults "{onlineid}" show LoginOnlineID.
    QStringList values;
    QStringList descriptions;
    QString script() const { return m_script; }
    QString scriptDfm() const { return m_dfm; }
    QDateTime lastUpdate() const { return m_lastUpdate; }
    // Items 1 and 2 both hold ISO dates: the dialog asks for the date range.
    bool wantsDateRange() const { return m_dateRange; }

    // The SQL text of "ZNB-Report.SQL" (or `stored`, that file's text already read) with
    // these values put in (none of them typed).
    QString sqlWithValues(const QStringList& vals) const;
    QString sqlWithValues(const QString& stored, const QStringList& vals) const;
    // The SQL text as stored in "ZNB-Report.SQL".
    QString storedSql() const;
    // The hospital's name read with the row by choose(); null when it could not be read so.
    const std::optional<QString>& hospitalName() const { return m_hospitalName; }

    // The dialog's Print: template, values into ReportValues and "ZNB-param.txt", script,
    // data into `target`.
    void prepareFromDialog(ClientDataSet& target);

private:
    void fill(const DataPacket& rows, int row);
    QString m_name;
    QList<TReportParamItem> m_items;
    QString m_script, m_dfm;
    QStringList m_shown;  // the values the grid showed before the user changed any
    QDateTime m_lastUpdate;
    std::optional<QString> m_hospitalName;
    bool m_dateRange = false;
};
