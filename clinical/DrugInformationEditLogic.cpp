#include "clinical/DrugInformationEditLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

#include <QHash>

namespace {
QString applySql(int id)
{
    return QStringLiteral("select * from drug_information  where drug_information_id=") + QString::number(id);
}
}  // namespace

QStringList TDrugInformationEditLogic::choices(const QString& field)
{
    // Stored as shown. (Three of these texts were once stored with a line feed at their end;
    // such rows still show, the boxes being editable, and are stored without it when saved
    // again through a choice.)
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
    if (m_exists)
        m_row.edit();
    else
        m_row.append();
}

void TDrugInformationEditLogic::save()
{
    if (clinic::IsEditing(m_row) && m_row.value("drug_information_id").toInt() == 0)
        m_row.setValue("drug_information_id", GetSerialNumber(QStringLiteral("drug_information_id")));
    clinic::PostPending(m_row);
    DrugInformationID = m_row.value("drug_information_id").toInt();
    clinic::ApplyInOneTransaction({{&m_row, applySql(DrugInformationID)}});
    m_exists = true;
}

void TDrugInformationEditLogic::remove()
{
    if (!m_exists) return;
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
