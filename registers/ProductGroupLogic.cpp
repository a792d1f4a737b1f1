/*
 * Loads the product groups ordered by code and leaves the cursor on the last one.
 */
#include "registers/ProductGroupLogic.h"

#include "core/KevraDMU.h"

void TProductGroupLogic::load()
{
    m_groups.setData(Kevra_GetDataSet(QStringLiteral("select gcode, gname from product_group order by gcode")));
    m_groups.last();
}
