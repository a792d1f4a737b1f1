#pragma once
// The drop-down item finder without its window: names of one kind of item that match the
// typed text. Kind 9 is the doctors (name or licence number anywhere, short name at the
// start, or the code itself; active medical positions or none).
#include "platform/data/ClientDataSet.h"

class FindAllItemLogic {
public:
    static constexpr int DoctorKind = 9;
    int Kind = 1;
    int RowCount = 50;

    // The statement for the text; "" for a kind this program does not search.
    QString statementFor(const QString& text) const;
    // Loads the rows (ordered and indexed by name) and moves to the row nearest the text.
    bool search(const QString& text);
    ClientDataSet& rows() { return m_rows; }
    QString lastError;

private:
    ClientDataSet m_rows;
};
