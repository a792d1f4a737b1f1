#pragma once
// The example window's controller (see docs/ARCHITECTURE.md, "How to add a window"): all
// that the ward windows do, without a widget, so tests drive it directly. The windows only
// show its rows and ask it.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

class Connection;

class ExampleWardLogic {
public:
    explicit ExampleWardLogic(Connection& connection) : m_conn(connection) {}

    // The rows the windows show and edit.
    ClientDataSet& rows() { return m_rows; }

    void load();                       // every ward, by code
    void search(const QString& text);  // wards whose name starts with the text, at most 50
    void append();                     // a new row to fill in
    // The first problem that stops a save; nullopt when there is none.
    std::optional<ValidationProblem> validate() const;
    // Posts the row and stores every change in one transaction; throws DataError naming what
    // failed (nothing is stored then, and the rows keep what the user typed).
    void save();
    // Drops changes that were not stored (a cancelled edit, a failed save).
    void discardChanges();
    void removeCurrent();  // deletes the current ward; throws as save()

private:
    void apply();

    Connection& m_conn;
    ClientDataSet m_rows;
};
