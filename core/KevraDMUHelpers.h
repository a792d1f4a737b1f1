#pragma once
// Patient, visit, address and dataset helpers that forms all over the program call.
// Database look-ups go through the data module's query routines on the main connection;
// every value they receive enters the SQL as an escaped, quoted literal.
#include "core/Hooks.h"

#include <functional>
#include <QDate>
#include <QString>

class ClientDataSet;
class QKeyEvent;
class QObject;
class QWidget;

// ---- existence tests (false at once for a text that holds a blank) -------------------
bool HNExists(const QString& HN);
bool ANExists(const QString& AN);
bool VNExists(const QString& VN);
bool WardExists(const QString& Ward);
bool ProductExists(const QString& PCode);
bool ThaiAddressExists(const QString& Tmb, const QString& Amp, const QString& Chw);
bool ICD10HasChildren(const QString& Code);

// ---- look-ups and texts ---------------------------------------------------------------
QString GetPatientName(const QString& HN);
QString GetAgeText(const QString& HN);  // today, from the clock service
QString GetAgeTextAt(const QString& HN, const QDate& AtDate);
int GetAgeYear(const QString& HN);
QString CheckReadmit28(const QString& HN, const QDate& AdmitDate);
QString GetReadmitStatus(const QString& AN);
QString GetWardCode(const QString& WardName);
QString GetChangwatName(const QString& Chw);
QString GetAmphurName(const QString& Amp, const QString& Chw);
QString GetTambonName(const QString& Tmb, const QString& Amp, const QString& Chw);
QString GetPatientAddress(const QString& HN);
QString GetICD10Name(const QString& Code);
// The chronic-clinic note for a patient: the clinics the patient is a member of (those
// whose dialog is not disabled) and the patient's numbers in them; "" when there is none.
QString ChronicClinicMessageText(const QString& HN);
// "select ResultField from Table where KeyField = KeyValue". KeyValue is a literal the caller
// has quoted ('x' or "x"); its content is escaped here. A ResultField "expr:alias" is read
// as "expr as alias". KeyField, ResultField and Table are the program's own names.
QString LookupValue(const QString& KeyField, const QString& KeyValue, const QString& ResultField, const QString& Table);
QString GetOnlineID();

QString FormatCID(const QString& S);
QString FormatCIDAlt(const QString& S);
// FormatCID's layout (FormatCIDAlt's when `alt`) of 13 characters, written into `buf`: for
// SQL built in one buffer, without a text of its own.
QStringView WriteCIDLayout(QStringView S, char16_t (&buf)[17], bool alt);
QString UnformatCID(const QString& S);
bool CheckCID(const QString& S);

// ---- calendar difference behind every age text ----------------------------------------
struct CalendarSpan {
    int years = 0;
    int months = 0;
    int days = 0;
};
// Years, months and days between two dates in either order, counted the way an age is told.
CalendarSpan CalendarDifference(const QDate& a, const QDate& b);
// "y ปี m เดือน d วัน " with all three numbers.
QString AgeText(const QDate& Birthday, const QDate& Today);
// Only the parts that are not zero; "แรกเกิด" when all are.
QString AgeTextAt(const QDate& Birthday, const QDate& AtDate);
// "1" when the discharge lies at most 28 days before the admission, else "0".
QString Readmit28(const QDate& Discharge, const QDate& Admit);

// ---- form and dataset helpers ---------------------------------------------------------
// Empty hooks that forms call from their create and data-request events.
void FormCreateHook(QObject* Sender);
void DataRequestHook(QObject* Sender, const QString& Input, QString& Result);

// A line edit (plain or masked) whose text holds a blank gets that first blank selected.
void SelectFirstBlank(QWidget* Edit);
// "THAI" (any case) asks for the Thai layout; any other text for English. Never throws.
void SwitchKeyboard(const QString& Lang);
void ActivateKeyboard(const QString& Lang);

// The next control after `Control` in the tab order of its parent (descendants of the
// parent, in focus-chain order), wrapping around; nullptr when none qualifies.
QWidget* FindNextTabControl(QWidget* Control, bool GoForward, bool CheckTabStop, bool CheckParent);
// Arrow and Enter navigation between edits. `Key` is the key code the system's handlers
// use (13 Enter, 37 Left, 38 Up, 39 Right, 40 Down); it becomes 0 when the key was used.
void EditKeyNavigate(int& Key, QObject* Sender);
// The same for a Qt key event: maps the key, and accepts the event when it was used.
// True when it was used.
bool EditKeyNavigate(QKeyEvent* Event, QObject* Sender);

// Copies the current record of Source into Dest (which must be editing or inserting, else
// DataError "SNotEditing"), by field name or by position. A field that fails is skipped.
void CopyRecord(ClientDataSet& Source, ClientDataSet& Dest, bool ByName);
int MinInt(int A, int B);
// Every row from the first: the fields' display texts joined by ",", no quoting, no
// header, CR LF line ends, written in code page 874.
void ExportDataSetToCSV(ClientDataSet& DataSet, const QString& FileName);
qint64 FileSizeOf(const QString& FileName);
bool DeleteFiles(const QString& Mask);
// Rebuilds s_drugitems from drugitems and nondrugitems. Throws DataError when the server
// refuses part of the changes (each refused row is also in the message memo).
void RebuildSDrugItems();

// The DW login of the remote data service: true once the user has logged in for the run.
inline bool DWLoggedIn = false;
// True at once when DWLoggedIn is set; else shows the DW login dialog and returns DWLoggedIn.
bool CheckDWLogin();
