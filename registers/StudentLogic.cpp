/*
 * Backs the student register. load fills one editable data set with every student. save finishes
 * the pending edit, keys new rows from the "student_id" counter and sends all changes as one
 * delta. The list can also be exported to an xlsx file or printed through a fixed column layout.
 */
#include "registers/StudentLogic.h"

#include "core/KevraDMU.h"
#include "platform/office/XlsxExport.h"
#include "platform/text/AppPaths.h"
#include "registers/ListReportLayout.h"


void StudentLogic::load()
{
    DataPacket packet = Kevra_GetDataSet(QStringLiteral("select * from student"));
    // New rows are keyed at save, from the counter: the list may hold them without a key.
    for (FieldDef& f : packet.fields)
        if (f.name.compare(QLatin1String("student_id"), Qt::CaseInsensitive) == 0) f.required = false;
    m_rows.setData(packet);
    m_rows.last();
}

DataPacket StudentLogic::sexNames()
{
    return Kevra_GetDataSet(QStringLiteral("select code, name from sex order by code"));
}

void StudentLogic::appendRow() { m_rows.append(); }

void StudentLogic::save()
{
    // A row still being typed is posted or cancelled first, so its values take part in the change
    // count and the delta.
    if (m_rows.state() == ClientDataSet::State::Insert || m_rows.state() == ClientDataSet::State::Edit) {
        // A new row counts as blank when every field is null or an empty string; a blank row is
        // cancelled, so pressing add and then save stores nothing. One typed name is enough to
        // post the row.
        bool blank = m_rows.state() == ClientDataSet::State::Insert;
        for (int i = 0; blank && i < m_rows.fields().size(); ++i)
            if (!m_rows.value(i).isNull() && !m_rows.value(i).toString().isEmpty()) blank = false;
        blank ? m_rows.cancel() : m_rows.post();
    }
    // With no changes, no keys are drawn and the server is not called.
    if (m_rows.changeCount() == 0) return;
    // Keys for the new rows: walk the view and give every unkeyed row the next number.
    const int at = m_rows.recNo();
    for (m_rows.first(); !m_rows.eof(); m_rows.next()) {
        // A null or empty key reads as 0, so the rows appended since load are the ones that get a
        // number.
        if (m_rows.value("student_id").toInt() != 0) continue;
        m_rows.edit();
        m_rows.setValue("student_id", GetSerialNumber(QStringLiteral("student_id")));
        m_rows.post();
    }
    if (at > 0) m_rows.setRecNo(at);
    // Kevra_UpdateDelta returns how many changes failed; any failure becomes a DataError carrying
    // that count.
    const int failed = Kevra_UpdateDelta(m_rows, QStringLiteral("select * from student "));
    if (failed > 0)
        throw DataError(QStringLiteral("บันทึกข้อมูลนักเรียนไม่สำเร็จ ") + QString::number(failed) + QStringLiteral(" รายการ"));
}

QString StudentLogic::exportExcel()
{
    // Every export writes the same file in the data folder.
    const QString path = AppPaths::dataDir() + QStringLiteral("/export.xlsx");
    XlsxExport::write(path, m_rows);
    return path;
}

QByteArray StudentLogic::layoutText()
{
    return ListReportLayout(QStringLiteral("ทะเบียนนักเรียน"), {{"student_id", "รหัส", 16},
                                                             {"pid", "เลขประจำตัวประชาชน", 32},
                                                             {"fname", "ชื่อ", 36},
                                                             {"lname", "นามสกุล", 36},
                                                             {"sex", "เพศ", 10},
                                                             {"birthday", "วันเกิด", 24},
                                                             {"school_id", "โรงเรียน", 18},
                                                             {"school_class_id", "ชั้น", 14},
                                                             {"school_type_id", "ประเภท", 14},
                                                             {"weigth", "น้ำหนัก", 18},
                                                             {"heigth", "ส่วนสูง", 18}});
}
