#pragma once
// One drug-information question: who asked, the question, the search made and the answer.
#include "platform/data/ClientDataSet.h"

#include <QStringList>

class TDrugInformationEditLogic {
public:
    ClientDataSet& row() { return m_row; }

    int DrugInformationID = 0;
    void load();
    bool exists() const { return m_exists; }

    // The fixed texts a list box offers for a column ("" for a free-text column).
    static QStringList choices(const QString& field);
    // The text a choice is stored as ("03 Pharmacokinetics", "03 Internet" and
    // "03 Second literature" end with a line feed).
    static QString storedChoice(const QString& field, const QString& shown);

    void save();    // a new question takes the key counter "drug_information_id"
    void remove();  // the right and the question are the window's

private:
    ClientDataSet m_row;
    bool m_exists = false;
};
