/*
 * Loads one drug-information row by id, or appends a blank row when none is found, and saves or
 * removes it through one apply step keyed on that id. Fixed choice lists serve the form's list
 * boxes. Before saving, storedChoice turns three texts into their line-feed form so rows written
 * either way match.
 */
#include "clinical/DrugInformationEditLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

#include <QHash>

namespace {
// The id is written into the text because the apply step takes a plain statement.
QString applySql(int id)
{
    return QStringLiteral("select * from drug_information  where drug_information_id=") + QString::number(id);
}
}  // namespace

// A column missing from the table gets an empty list, which tells the form to use a plain edit
// instead of a list box.
QStringList TDrugInformationEditLogic::choices(const QString& field)
{
    // Stored as shown, except the three texts that are stored with a line feed at their end
    // (storedChoice).
    static const QHash<QString, QStringList> lists{
        {"querist_type",
         {"01 แพทย์ทั่วไป", "02 แพทย์เฉพาะทาง", "03 ทันตแพทย์", "04 เภสัชกร", "05 พยาบาล", "06 เทคนิคการแพทย์", "07 ประชาชนทั่วไป",
          "08 บุคคลากรอื่น ๆ ด้านสาธารณสุข"}},
        {"querist_media", {"01 วาจา", "02 โทรศัพท์/โทรสาร", "03 e-mail", "04 ไปรษณีย์", "05 อื่น ๆ"}},
        {"purposes",
         {"01 เพื่อแก้ไขปัญหาผู้ป่วย", "02 เพื่อประโยชน์ในการปฏิบัติงาน", "03 เพื่อเพิ่มเติมความรู้", "04 เพื่อการศึกษาวิจัย", "05 อื่น ๆ"}},
        {"querist_urgent", {"01 ทันที", "02 ภายใน 1 วัน", "03 อื่น ๆ"}},
        {"question_type",
         {"01 Identification", "02 Availability", "03 Pharmacokinetics", "04 Pregnancy/Lactation", "05 Interactions",
          "06 Formulation", "07 ADRs/ Side effects", "08 Toxicity/ Poisoning", "09 Dosage/ Administration",
          "10 Therapeutic use/ efficacy", "11 Compatibility/ Stability", "12 Herbal/Conventional medicine"}},
        {"sex", {"male", "female"}},
        {"search_media", {"01 เอกสาร", "02 CD-ROM", "03 Internet", "04 DIS database", "05 อื่น ๆ"}},
        {"resource",
         {"01 Journal", "02 ตำรา และ Handbook", "03 Second literature", "04 เอกสารประชุมวิชาการ", "05 เอกสารบริษัทยา",
          "06 เอกสารที่จัดทำเองใน ร.พ.", "07 อื่น ๆ"}},
        {"answer_media",
         {"01 วาจา", "02 ลายลักษณ์อักษร", "03 โทรศัพท์/โทรสาร", "04 ไปรษณีย์", "05 สำเนาเอกสารอ้างถึง", "06 อื่น ๆ"}}};
    return lists.value(field);
}

void TDrugInformationEditLogic::load()
{
    m_row.setData(Kevra_GetDataSet(QStringLiteral("select * from drug_information  where drug_information_id=?"),
                                   {DrugInformationID}));
    m_exists = !m_row.isEmpty();
    // A new question gets an appended row, so the form always has a row to bind to.
    if (m_exists)
        m_row.edit();
    else
        m_row.append();
}

// The shown text is compared after trimming. So "03 Internet" and "03 Internet\n" both become "03
// Internet\n" for search_media, while any other text or column comes back unchanged.
QString TDrugInformationEditLogic::storedChoice(const QString& field, const QString& shown)
{
    // These three have always been stored with a line feed at their end; rows written
    // either way count as one answer only when new rows keep that form.
    static const QHash<QString, QString> withLineFeed{{QStringLiteral("question_type"), "03 Pharmacokinetics"},
                                                      {QStringLiteral("search_media"), "03 Internet"},
                                                      {QStringLiteral("resource"), "03 Second literature"}};
    const auto it = withLineFeed.constFind(field);
    if (it != withLineFeed.constEnd() && shown.trimmed() == *it) return *it + QLatin1Char('\n');
    return shown;
}

void TDrugInformationEditLogic::save()
{
    for (const QString& field : {QStringLiteral("question_type"), QStringLiteral("search_media"),
                                 QStringLiteral("resource")}) {
        const QVariant v = m_row.value(field);
        // A null column keeps its null.
        if (v.isNull()) continue;
        const QString stored = storedChoice(field, v.toString());
        // A value already in stored form is left alone, so the row is not put into edit mode for
        // nothing.
        if (stored == v.toString()) continue;
        if (!clinic::IsEditing(m_row)) m_row.edit();
        m_row.setValue(field, stored);
    }
    // A row still at id 0 is new and takes the next value of the drug_information_id counter
    // before it is posted.
    if (clinic::IsEditing(m_row) && m_row.value("drug_information_id").toInt() == 0)
        m_row.setValue("drug_information_id", GetSerialNumber(QStringLiteral("drug_information_id")));
    clinic::PostPending(m_row);
    // The key is read back from the row, so the apply statement targets it and later saves update
    // the same row.
    DrugInformationID = m_row.value("drug_information_id").toInt();
    clinic::ApplyInOneTransaction({{&m_row, applySql(DrugInformationID)}});
    m_exists = true;
}

void TDrugInformationEditLogic::remove()
{
    if (!m_exists) return;
    // Unposted edits are dropped before the delete.
    if (clinic::IsEditing(m_row)) m_row.cancel();
    m_row.remove();
    try {
        clinic::ApplyInOneTransaction({{&m_row, applySql(DrugInformationID)}});
    } catch (...) {
        m_row.cancelUpdates();
        throw;
    }
    m_exists = false;
}
