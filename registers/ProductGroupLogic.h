#pragma once
// The product groups (product_group), positioned on the last row.
#include "platform/data/ClientDataSet.h"

class TProductGroupLogic {
public:
    ClientDataSet& groups() { return m_groups; }
    void load();

private:
    ClientDataSet m_groups;
};
