/*
 * Fills the list with at most 100 icd101 rows whose code contains the search text, in code order.
 */
#include "registers/Icd101ListLogic.h"

#include "core/KevraDMU.h"

void Icd101ListLogic::search(const QString& text)
{
    m_rows.setData(Kevra_GetDataSet(QStringLiteral("select * from icd101 where code like ? escape \"!\" "
                                                   "order by code limit 100"),
                                    {QLatin1Char('%') + EscapeLikePattern(text) + QLatin1Char('%')}));
}
