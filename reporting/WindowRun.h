#pragma once
// How the report menu's windows show themselves and the windows they open.
class QWidget;

// Maximises a window in the main window's work area (its MDI frame when it has one).
void MaximiseWindow(QWidget* form);
// Runs a window modally as a top-level window and frees it afterwards (a dialog through
// exec(), any other window until it closes), also when running it throws.
void RunWindowModal(QWidget* window);
