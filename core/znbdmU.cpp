/*
 * Sends a scratch dataset's request text through the data module, either running a statement or
 * loading rows for a target.
 */
#include "core/znbdmU.h"

#include "core/KevraDMU.h"

void Tznbdm::DataSetProvider1DataRequest(const QString& Input)
{
    SourceCDS.close();
    QString text = Input;
    // The test is case-sensitive: only an uppercase EXEC prefix runs a statement.
    if (text.left(4) == QLatin1String("EXEC")) {
        text.remove(0, 4);
        m_dm.Kevra_GetDataSet(text);
        return;
    }
    SourceCDS.setData(m_dm.Kevra_GetDataSet(text));
}

void Tznbdm::OpenByRequest(ClientDataSet& target, const QString& text)
{
    target.close();
    DataSetProvider1DataRequest(text);
    if (SourceCDS.active() && SourceCDS.fieldCount() > 0) target.setData(SourceCDS.data());
}
