#pragma once
// Referrals this hospital sent, from the DW server's shared referral tables.
#include "platform/data/ClientDataSet.h"

#include <QDate>

class TKevraDM;

class DwReferListLogic {
public:
    explicit DwReferListLogic(TKevraDM& dm) : m_dm(dm) {}
    // False when nothing was found (or this hospital has no code).
    bool search(const QDate& from, const QDate& to);
    ClientDataSet& rows() { return m_rows; }
    // Marks the current referral as received (status 2). Throws DataError with the refusal
    // text when this hospital sent it.
    void confirmReceived();

private:
    TKevraDM& m_dm;
    ClientDataSet m_rows;
    QDate m_from, m_to;
};
