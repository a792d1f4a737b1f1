/*
 * Supplies the choices and the printing for envelope and letter templates addressed to hospitals.
 * loadChoices fills the hospital-type and province lists, show() queries the hospitals of one type
 * in one province, and the print methods run named templates on a printer. Single prints pass the
 * hospcode of the current row of the last show() result, while "all" prints pass the type and
 * province codes and run once per copy. choiceCode turns a list item back into the code that
 * show() and printAll expect.
 */
#include "reporting/LetterPrintLogic.h"

#include "core/KevraDMU.h"
#include "reporting/ReportPrint.h"

// The two single-hospital templates get one value, a hospcode, from printSelected; the two "all"
// templates get the type and province codes from printAll.
const QString TLetterPrintLogic::EnvelopeTemplate = QStringLiteral("CUSTOM- พิมพ์ซองจดหมาย");
const QString TLetterPrintLogic::LetterTemplate = QStringLiteral("CUSTOM- พิมพ์ซองจดหมายใส้ในไม้เท้า");
const QString TLetterPrintLogic::AllEnvelopesTemplate = QStringLiteral("CUSTOM- พิมพ์ซองจดหมายทั้งหมด");
const QString TLetterPrintLogic::AllLettersTemplate = QStringLiteral("CUSTOM- พิมพ์ซองจดหมายใส้ในไม้เท้าทั้งหมด");

void TLetterPrintLogic::loadChoices()
{
    hosptypeCDS.setData(Kevra_GetDataSet(QStringLiteral("select hosptype from hospcode group by hosptype order by hosptype")));
    // A province's code is the first two characters of lid, grouped by province name.
    chwCDS.setData(Kevra_GetDataSet(QStringLiteral(
        "select substr(lid,1,2) As chwpart,chwname from post_location group by chwname order by chwname")));
}

QStringList TLetterPrintLogic::hosptypeItems() const
{
    QStringList items;
    // Before loadChoices the data set is not active, and the list is empty.
    if (!hosptypeCDS.active()) return items;
    for (int r = 0; r < hosptypeCDS.recordCount(); ++r) items << hosptypeCDS.valueAt(r, 0).toString();
    return items;
}

QStringList TLetterPrintLogic::chwItems() const
{
    QStringList items;
    if (!chwCDS.active()) return items;
    // Each item reads "chwpart:chwname", for example "10:" followed by the name, and choiceCode
    // gives back "10".
    for (int r = 0; r < chwCDS.recordCount(); ++r)
        items << chwCDS.valueAt(r, 0).toString() + QLatin1Char(':') + chwCDS.valueAt(r, 1).toString();
    return items;
}

// section gives the text before the first colon, or the whole string when there is no colon, so
// hosptype items pass through unchanged.
QString TLetterPrintLogic::choiceCode(const QString& choice) { return choice.section(QLatin1Char(':'), 0, 0); }

int TLetterPrintLogic::show(const QString& hosptypeid, const QString& chwid)
{
    // The two ? parameters are bound in order to the type and the province. The left joins keep
    // hospitals that have no address or post-code rows, with those columns null.
    hospcodeCDS.setData(Kevra_GetDataSet(
        QStringLiteral(
            "select h.chwpart,h.amppart,h.tmbpart,h.hospcode,h.hosptype,h.name,t.full_name,t.addressid,"
            "t1.name as chwname,t2.name as ampname,t3.name as tmbname,p.post "
            "from hospcode h "
            "left outer join thaiaddress t on t.chwpart=h.chwpart and t.amppart=h.amppart and t.tmbpart=h.tmbpart "
            "and t.codetype=\"3\" "
            "left outer join thaiaddress t1 on t1.chwpart=h.chwpart and t1.codetype=\"1\" "
            "left outer join thaiaddress t2 on t2.chwpart=h.chwpart and t2.amppart=h.amppart and t2.codetype=\"2\" "
            "left outer join thaiaddress t3 on t3.chwpart=h.chwpart and t3.amppart=h.amppart "
            "and t3.tmbpart=h.tmbpart and t3.codetype=\"3\" "
            "left outer join post_location p on p.lid=t.addressid "
            "where h.hosptype=? and h.chwpart=? order by h.name"),
        {hosptypeid, chwid}));
    // The caller receives the number of hospitals found.
    return hospcodeCDS.recordCount();
}

void TLetterPrintLogic::printSelected(const QString& templateName, const QString& printer)
{
    // Does nothing before show() or when show() found no rows.
    if (!hospcodeCDS.active() || hospcodeCDS.isEmpty()) return;
    PrintReportToPrinterWithValues(templateName, {hospcodeCDS.value(QStringLiteral("hospcode")).toString()}, printer);
}

void TLetterPrintLogic::printSelectedEnvelope(const QString& printer) { printSelected(EnvelopeTemplate, printer); }
void TLetterPrintLogic::printSelectedLetter(const QString& printer) { printSelected(LetterTemplate, printer); }

void TLetterPrintLogic::printAll(const QString& templateName, const QString& hosptypeid, const QString& chwid,
                                 int copies, const QString& printer)
{
    // Each copy is a separate run of the template; a count of zero or less prints nothing.
    for (int i = 0; i < copies; ++i) PrintReportToPrinterWithValues(templateName, {hosptypeid, chwid}, printer);
}

void TLetterPrintLogic::printAllEnvelopes(const QString& hosptypeid, const QString& chwid, int copies,
                                          const QString& printer)
{
    printAll(AllEnvelopesTemplate, hosptypeid, chwid, copies, printer);
}

void TLetterPrintLogic::printAllLetters(const QString& hosptypeid, const QString& chwid, int copies,
                                        const QString& printer)
{
    printAll(AllLettersTemplate, hosptypeid, chwid, copies, printer);
}
