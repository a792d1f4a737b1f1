#pragma once
// The student register: every student row in an editable list, saved in one go, exported
// to Excel and printed with a layout of its own.
#include "platform/data/ClientDataSet.h"

class StudentLogic {
public:
    ClientDataSet& rows() { return m_rows; }

    void load();       // every student, positioned on the last row
    void appendRow();  // a new row in the list
    // Stores the changes in one transaction; new rows take their keys from the key counter
    // "student_id"; rows appended but never filled in are dropped. Throws DataError (nothing
    // stored, the list keeps what was typed).
    void save();
    // The list as a workbook; returns its path (export.xlsx in the data folder).
    QString exportExcel();
    // The list's print layout: the report stream's text form.
    static QByteArray layoutText();
    // The sexes by code and name, for showing a student's sex by its name.
    static DataPacket sexNames();

private:
    ClientDataSet m_rows;
};
