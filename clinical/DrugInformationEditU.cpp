/*
 * Builds the three-tab question form from the kFields table and binds every control to the logic's
 * row. A column with fixed choices gets an editable list box, a Memo column a text area, and any
 * other a line edit. Each show reloads the row. Delete checks the right, asks, removes the row and
 * closes the form.
 */
#include "clinical/DrugInformationEditU.h"

#include "clinical/ClinicGuard.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {
enum Kind { Line, Memo };
// tab indexes 0 to 2 into the pages made in the constructor; field is both the column name and the
// base of the control's name.
struct Field {
    int tab;
    const char* field;
    const char* caption;
    Kind kind;
};
// Columns of the form, tab by tab; a column with fixed texts gets a list box.
const Field kFields[] = {
    {0, "querist_name", "ชื่อผู้ถาม", Line},
    {0, "querist_addr", "ที่อยู่", Line},
    {0, "querist_tel", "เบอร์โทร", Line},
    {0, "querist_fax", "เบอร์แฟกซ์", Line},
    {0, "querist_email", "e-mail", Line},
    {0, "querist_type", "ประเภทผู้ถาม", Line},
    {0, "querist_media", "วิธีถาม", Line},
    {0, "purposes", "จุดประสงค์ของการถาม", Line},
    {0, "question_date", "วันที่ถาม", Line},
    {0, "question_time", "เวลาที่ถาม", Line},
    {0, "querist_urgent", "ความรีบด่วน", Line},
    {1, "question", "คำถาม", Memo},
    {1, "question_type", "ประเภทคำถาม", Line},
    {1, "sex", "เพศ", Line},
    {1, "age", "อายุ", Line},
    {1, "weight", "น้ำหนัก", Line},
    {1, "height", "ส่วนสูง", Line},
    {1, "lbw", "LBW", Line},
    {1, "other_infomation", "ข้อมูลอื่น ๆ", Memo},
    {2, "search_media", "วิธีสืบค้น", Line},
    {2, "resource", "แหล่งข้อมูล", Line},
    {2, "answer", "คำตอบ", Memo},
    {2, "referance", "เอกสารอ้างอิง", Memo},
    {2, "answer_media", "วิธีส่งคำตอบ", Line},
    {2, "answer_date", "วันที่ตอบกลับ", Line},
    {2, "answer_time", "เวลาที่ตอบกลับ", Line},
    {2, "answer_usetime", "ระยะเวลาสืบค้น", Line},
    {2, "makedocument_usetime", "ระยะเวลาทำเอกสาร", Line},
    {2, "answer_by", "ผู้ตอบคำถาม", Line},
    {2, "inspector", "ผู้ตรวจสอบ", Line},
    {2, "follow_result", "ผลการติดตาม", Memo},
};
}  // namespace

TDrugInformationEditForm::TDrugInformationEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("DrugInformationEditForm"));
    setWindowTitle(QStringLiteral(":: แบบบันทึกข้อมูลการให้บริการข้อมูลทางยา :: "));
    resize(640, 600);
    auto* tabs = rows().addWide(new QTabWidget, QStringLiteral("PageControl1"));
    // Pages are appended in the order of the tab captions, matching the tab numbers in kFields.
    QList<RowBuilder> pages;
    for (const char* caption : {"เกี่ยวกับผู้ถาม", "เกี่ยวกับคำถาม", "การสืบค้นข้อมูล"}) {
        auto* page = new QWidget;
        tabs->addTab(page, QString::fromUtf8(caption));
        pages.append(RowBuilder(new QGridLayout(page)));
    }
    for (const Field& f : kFields) {
        const QString name = QString::fromLatin1(f.field);
        QWidget* control;
        // Choices are checked first, so the kind is ignored for columns that have a fixed list.
        if (const QStringList texts = TDrugInformationEditLogic::choices(name); !texts.isEmpty()) {
            auto* box = new QComboBox;
            box->setEditable(true);  // a stored text outside the list still shows
            box->addItems(texts);
            control = box;
        } else if (f.kind == Memo) {
            control = new QPlainTextEdit;
        } else {
            control = new QLineEdit;
        }
        pages[f.tab].add(control, name + QStringLiteral("Edit"), QString::fromUtf8(f.caption));
        new FieldBinding(control, &m_logic.row(), name);
    }
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}}).first();
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { deleteQuestion(); }); });
}

void TDrugInformationEditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    Guarded([this] {
        m_logic.load();
        // A new question (nothing found) cannot be deleted.
        DeleteButton->setEnabled(m_logic.exists());
    });
}

void TDrugInformationEditForm::deleteQuestion()
{
    // The right is checked before the question is asked.
    if (!CheckAccessRight(QStringLiteral("DELETE_DRUG_INFORMATION"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    m_logic.remove();
    accept();
}
