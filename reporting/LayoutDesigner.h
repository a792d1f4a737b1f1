#pragma once
// The entry into the visual layout designer, kept apart from its window so the report
// designer wizard and the report menu reach it without knowing how it is built.

class QWidget;
class TRBuilderDM;

// Opens the layout designer modally on dm.ppReport, whose pipelines are already bound to
// the query's data (the field list and the preview show it). The designer edits the report
// in place. True when the user kept the changes (the caller then takes
// dm.ppReport.saveToBytes()); false when they were dropped, and the report is then as it was.
bool ShowLayoutDesigner(QWidget* parent, TRBuilderDM& dm);
