#pragma once
// The second data module: shared scratch datasets that many windows fill through the data
// module. A scratch request whose text begins with "EXEC" runs the rest as a statement;
// any other text loads the rows the requesting dataset then shows.
#include "platform/data/ClientDataSet.h"

#include <QString>

class TKevraDM;

class Tznbdm {
public:
    explicit Tznbdm(TKevraDM& dm) : m_dm(dm) {}
    Tznbdm(const Tznbdm&) = delete;
    Tznbdm& operator=(const Tznbdm&) = delete;

    ClientDataSet fcds, fcds2, fcds3, bcds1, bcds2, reportcds, doctorcds, hospcodecds;
    // The rows a data request loaded.
    ClientDataSet SourceCDS;

    // The provider's data request: "EXEC" + statement runs the statement (SourceCDS stays
    // closed); any other text loads SourceCDS with its rows. Errors reach the caller.
    void DataSetProvider1DataRequest(const QString& Input);
    // Sends `text` through the data request and opens `target` over what it loaded: the
    // rows of a query, or a closed dataset after a statement.
    void OpenByRequest(ClientDataSet& target, const QString& text);

private:
    TKevraDM& m_dm;
};

// The instance the data module creates.
inline Tznbdm* znbdm = nullptr;
