#pragma once
// The read-only user list: every login with its name, group and position. The password
// column shows a fixed mask; the stored text is not even fetched.
#include "platform/data/ClientDataSet.h"

class TKevraDM;

class UserListLogic {
public:
    explicit UserListLogic(TKevraDM& dm) : m_dm(dm) {}
    // Loads every user by login name and stands on the last row.
    void load();
    ClientDataSet& rows() { return m_rows; }

private:
    TKevraDM& m_dm;
    ClientDataSet m_rows;
};
