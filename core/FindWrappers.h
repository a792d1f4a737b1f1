#pragma once
// The look-up wrappers through which windows pick a code: each opens its finder at the
// target control (modally), and on OK writes the choice into that control — a line edit, an
// editable combo box or a text memo — and sends it a Right-arrow key, on which forms move
// on to their next field. The finders are freed in every case. A null or hidden target
// shows the finder centred on the active window and only hands the choice back.
#include <QString>
#include <QStringList>

class QWidget;

// The generic look-up over `SQL` (with "%name", result columns `code` and `name`) and its
// column list. A leading "PRETEXT=" entry is the initial search text; it is taken out of
// the caller's list. Returns the chosen code ("" when nothing was chosen).
QString ShowFindDialog(QWidget* Target, const QString& SQL, QStringList* Columns = nullptr);

QString FindWard(QWidget* Target);
QString FindProduct(QWidget* Target);
QString FindDoctor(QWidget* Target);
QString FindHospCode(QWidget* Target);

// The ICD-10 finder; when the chosen code has sub-codes and "ใช้รหัส 3 หลัก" is not ticked,
// a second pass lists them. FindICD10Code writes the code, FindICD10Name the name.
QString FindICD10Code(QWidget* Target);
QString FindICD10Name(QWidget* Target);

// The patient search under the target; writes the HN when it has HNDigit characters and
// belongs to a patient. Returns the HN written ("" when none).
QString FindOPDPatient(QWidget* Target);
// The patient search centred on the main window; the chosen HN or "".
QString SearchOPDPatient();

// One value of the first column of the query's rows, chosen from a list; "" on cancel.
QString GetPickupList(const QString& SQL);

// The doctors' drop-down finder over an edit (the appointment windows' doctor box): the
// chosen name, written into the edit too; "" on cancel.
QString FindDoctorName(QWidget* Target, const QString& PresetText);

// Writes a chosen text into a target control (line edit, editable combo box, text memo);
// false for a control of another kind.
bool SetFinderTargetText(QWidget* Target, const QString& Text);
