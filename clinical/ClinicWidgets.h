#pragma once
// Widgets the clinic registers share: a Buddhist-era date box made ready, the boxes that
// choose codes by name, and the size a window asks for.
#include "clinical/EraDateEdit.h"

#include <QDateEdit>
#include <QList>
#include <QPair>

// A date box named `objectName`, set to `date`.
EraDateEdit* MakeDateEdit(const QString& objectName, const QDate& date);

class QComboBox;
class ClientDataSet;

// A box that shows names and stands for their codes (item data): filled from rows of two
// columns (code, name), shown from a field's code, written back into it.
void FillCodeCombo(QComboBox* combo, const QList<QPair<QString, QString>>& codeNames);
void ShowCode(QComboBox* combo, const QVariant& code);
void WriteCode(QComboBox* combo, ClientDataSet& ds, const QString& field);

// The size a window asks for when it first shows; inside the main window's MDI area its
// frame takes that size (within the area), since the frame otherwise follows the window's
// smallest layout. A window opened to fill the work area (FormBase::fillsWorkArea) fills it.
void PreferSize(QWidget* form, const QSize& size);
