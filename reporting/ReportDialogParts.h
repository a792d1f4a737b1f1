#pragma once
// Pieces the small input dialogs of the report functions share: the header strip, a date
// edit with its calendar, and the "ตกลง" / "ยกเลิก" buttons.
#include <QString>
#include <utility>

class QBoxLayout;
class QDateEdit;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

QLabel* ReportDialogHeader(const QString& text, QWidget* parent);
QDateEdit* ReportDateEdit(const QString& objectName, QWidget* parent);
// The window a report dialog opens over: the active window, else the main window (the
// window of the work area); nullptr without either.
QWidget* ReportDialogOwner(QWidget* preferred = nullptr);
// Places the dialog in the middle of its owner (a dialog whose owner is not on screen yet
// would otherwise open in the screen's top-left corner).
void CentreOnOwner(QDialog* dialog, QWidget* owner);
// OK accepts, Cancel rejects; both added right-aligned at the end of `layout`.
std::pair<QPushButton*, QPushButton*> ReportOkCancel(QDialog* dialog, QBoxLayout* layout);
