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
// OK accepts, Cancel rejects; both added right-aligned at the end of `layout`.
std::pair<QPushButton*, QPushButton*> ReportOkCancel(QDialog* dialog, QBoxLayout* layout);
