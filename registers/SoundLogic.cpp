/*
 * Loads the list without the sound bytes: length(sfile) gives each sound's size.
 */
#include "registers/SoundLogic.h"

#include "core/KevraDMU.h"

void SoundLogic::load()
{
    m_rows.setData(
        Kevra_GetDataSet(QStringLiteral("select sid, sname, length(sfile) as size, stype from sound order by sid")));
    m_rows.last();
}
