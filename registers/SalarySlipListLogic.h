#pragma once
// Salary slips read from a workbook into `salary_slip` and printed one slip per employee.
//
// `salary_slip` is a temporary table of this workstation's connection (it hides the empty
// shared table of that name), so two workstations never see or empty each other's slips;
// the slip template reads it on the same connection.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"

#include <functional>

class TKevraDM;

class SalarySlipListLogic {
public:
    // The 31 columns: a (the slip's number), b (required), ..., e (department), ..., ae.
    static QStringList columnNames();
    // The query the workbook is read with until the user types another.
    static QString defaultSheetQuery();
    // The list's columns headed by the workbook's column names (its first row) at their
    // positions; `a` is the slip's running number and a column without a name is headed by
    // its letter in the workbook ("B" ... "AE").
    static QList<ColumnSpec> columns(const QStringList& headings = {});

    // `dm` none: the global data module.
    explicit SalarySlipListLogic(TKevraDM* dm = nullptr) : m_dm(dm) {}

    ClientDataSet& list() { return m_list; }

    // Makes this workstation's slip table, empty, and loads the list.
    void open();
    // Empties this workstation's slip table; errors are ignored.
    void close();

    struct ReadResult {
        QStringList sheets;  // the workbook's sheet names
        int slips = 0;       // slips stored
        QStringList headings;  // the first sheet row: the workbook's column names
    };
    // Replaces the slips with those of the workbook's first sheet: the first row holds the
    // column names and the row under it is passed over; every further row with a second
    // column is one slip, numbered by its place from 1 (a row without one keeps its number).
    // Throws DataError with the message to show when the workbook or its sheet cannot be read.
    ReadResult read(const QString& path, const std::function<void(int, int)>& progress = {});

    // The departments (column e) of the slips, in order.
    QStringList departments();
    // The list := the slips of the department.
    void showDepartment(const QString& department);

    // The slip numbers (a above 0) from the current row to the end; the cursor is left at
    // the end, so asking again right away gives none.
    QStringList numbersFromCurrent();
    // The current row's slip number, "" when it has none above 0.
    QString currentNumber() const;

private:
    TKevraDM& dm() const;
    void ensureTable();

    TKevraDM* m_dm;
    ClientDataSet m_list;
};
