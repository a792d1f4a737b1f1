/*
 * Loads an admission's IRx and TRx ward orders (newest first) and the dispensed drugs of the
 * current order, then prints one sticker per marked drug through the replaceable printOne hook.
 * open must run first, because it sets the AN that loadDrugs and every print use. Marks live in
 * the computed column p, which each load sets to 1.
 */
#include "clinical/IPTDrugPrintStickerLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"
#include "reporting/ReportPrint.h"

#include <QDir>
#include <QFile>

namespace {
const QString kNotLocked = QStringLiteral(" พิมพ์ไม่ได้ รายการยังไม่ได้ LOCKED ");
const QString kTemplate = QStringLiteral("FORM-Sticker-IPD-Detail-for-Ward");
}  // namespace

IPTDrugPrintStickerLogic::IPTDrugPrintStickerLogic()
{
    // The default hook sends the sticker template with AN, order and item code to the named
    // printer, leaving the seven parameters between them empty.
    printOne = [](const QString& an, const QString& order, const QString& icode, const QString& printer) {
        PrintReportToPrinterWithParam(kTemplate, an, order, icode, {}, {}, {}, {}, {}, {}, {}, printer);
    };
}

void IPTDrugPrintStickerLogic::open(const QString& an)
{
    m_an = an;
    m_orders.setData(Kevra_GetDataSet(
        QStringLiteral("select o.*, w.name as ward_name, t.name as medication_type_name from ipt_order_no o "
                       "left outer join ward w on w.ward=o.ward "
                       "left outer join medpay_ipd_head h on h.med_rx_number=o.order_no "
                       "left outer join ipt_medication_type t on t.ipt_medication_type_id=h.ipt_medication_type_id "
                       "where o.an=? and o.order_type in (\"IRx\",\"TRx\") order by o.rxdate desc, o.rxtime desc"),
        {an}));
    hn = GetSQLData(QStringLiteral("select hn from ipt where an=?"), {an}).toString();
    patientName = GetPatientName(hn);
    loadDrugs();
}

void IPTDrugPrintStickerLogic::loadDrugs()
{
    // With no orders an empty order number is passed. Otherwise the current order's number is
    // used, so call again after moving in m_orders.
    const QString order = m_orders.isEmpty() ? QString() : m_orders.value(QStringLiteral("order_no")).toString();
    m_drugs.setData(Kevra_GetDataSet(
        QStringLiteral("select 1 as p, concat_ws(\" \",s.name,s.strength,s.units) as drugname, o.icode, o.qty, "
                       "m.med_real_pay_qty, u.shortlist, s.displaycolor, m.med_order_number, m.med_plan_number, "
                       "o.kev_guid from opitemrece o join medpay_ipd m on m.kev_guid=o.kev_guid "
                       "left outer join s_drugitems s on s.icode=o.icode "
                       "left outer join drugusage u on u.drugusage=o.drugusage "
                       "where o.an=? and o.order_no=? and m.med_real_pay_qty > 0 order by o.icode"),
        {m_an, order}));
    // Resetting to 0 makes the first toggleMarks after a load clear every mark, since p starts at
    // 1.
    m_toggle = 0;
}

void IPTDrugPrintStickerLogic::toggleMarks()
{
    // The cursor is put back only when recNo was above 0, so the nurse stays on the same drug.
    const int keep = m_drugs.recNo();
    m_drugs.disableControls();
    for (m_drugs.first(); !m_drugs.eof(); m_drugs.next()) {
        m_drugs.edit();
        m_drugs.setValue(QStringLiteral("p"), m_toggle);
        m_drugs.post();
    }
    // Merging the change log keeps the mark edits from remaining as pending changes.
    m_drugs.mergeChangeLog();
    if (keep > 0) m_drugs.setRecNo(keep);
    m_drugs.enableControls();
    m_toggle = m_toggle ? 0 : 1;
}

QString IPTDrugPrintStickerLogic::settingsPath()
{
    return QDir(AppPaths::dataDir()).filePath(QStringLiteral("IPTDrugPrintSticker.ini"));
}

QString IPTDrugPrintStickerLogic::printerName() const
{
    IniFile ini(settingsPath());
    // A missing file is created holding NAME=Default, and an empty name read back also falls back
    // to Default.
    if (!QFile::exists(settingsPath()))
        ini.writeString(QStringLiteral("PRINTER"), QStringLiteral("NAME"), QStringLiteral("Default"));
    const QString name = ini.readString(QStringLiteral("PRINTER"), QStringLiteral("NAME"), QStringLiteral("Default"));
    return name.isEmpty() ? QStringLiteral("Default") : name;
}

void IPTDrugPrintStickerLogic::setPrinterName(const QString& name)
{
    IniFile(settingsPath()).writeString(QStringLiteral("PRINTER"), QStringLiteral("NAME"), name);
}

void IPTDrugPrintStickerLogic::printCurrent(const QString& order, const QString& printer, int copies)
{
    if (m_drugs.isEmpty() || m_drugs.value(QStringLiteral("p")).toInt() != 1) return;
    // copies is clamped to 1..99: 0 or a negative value prints one sticker, and 150 prints 99.
    for (int c = 0; c < qBound(1, copies, 99); ++c)
        printOne(m_an, order, m_drugs.value(QStringLiteral("icode")).toString(), printer);
}

QString IPTDrugPrintStickerLogic::printSelected(int copies)
{
    if (m_orders.isEmpty()) return {};
    // Only order_locked equal to "Y" passes. Any other value, including empty, returns the message
    // and prints nothing.
    if (m_orders.value(QStringLiteral("order_locked")).toString() != QLatin1String("Y")) return kNotLocked;
    printCurrent(m_orders.value(QStringLiteral("order_no")).toString(), printerName(), copies);
    return {};
}

QString IPTDrugPrintStickerLogic::printAll(int copies)
{
    if (m_orders.isEmpty()) return {};
    const QString order = m_orders.value(QStringLiteral("order_no")).toString();
    // The printer is read once for the whole loop. Unmarked drugs are skipped inside printCurrent,
    // and the lock is not checked here.
    const QString printer = printerName();
    const int keep = m_drugs.recNo();
    m_drugs.disableControls();
    for (m_drugs.first(); !m_drugs.eof(); m_drugs.next()) printCurrent(order, printer, copies);
    if (keep > 0) m_drugs.setRecNo(keep);
    m_drugs.enableControls();
    return {};
}
