#pragma once
// The sound gallery: every stored sound with its size; the sounds themselves are read when
// one is opened.
#include "platform/data/ClientDataSet.h"

class SoundLogic {
public:
    // Loads the gallery and stands on the last sound.
    void load();
    ClientDataSet& rows() { return m_rows; }

private:
    ClientDataSet m_rows;
};
