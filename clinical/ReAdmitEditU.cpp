/*
 * Builds the editing window for one admission's re-admission record and drives it through
 * ReAdmitLogic, which owns both the record and the list of the patient's earlier admissions. The
 * caller fills the read-only AN and HN boxes before the window is shown, because the first show
 * reads them to load the type choices and the record. The status radios, the bound text and date
 * boxes and the earlier-admissions grid all write into the logic's single record. Validation and
 * saving pass the type box's text to the logic.
 */
#include "clinical/ReAdmitEditU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

TReAdmitEditForm::TReAdmitEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ReAdmitEditForm"));
    setWindowTitle(QStringLiteral("ข้อมูล Re Admit"));
    rows().addWide(new QLabel(QStringLiteral("Re Admit Confirm Form")), QStringLiteral("HeaderLabel"), 0);
    AnEdit = rows().add(new QLineEdit, QStringLiteral("AnEdit"), QStringLiteral("AN"));
    HnEdit = rows().add(new QLineEdit, QStringLiteral("HnEdit"), QStringLiteral("HN"));
    AnEdit->setReadOnly(true);
    HnEdit->setReadOnly(true);
    auto* statusBox = new QWidget;
    auto* h = new QHBoxLayout(statusBox);
    h->setContentsMargins(0, 0, 0, 0);
    // Button ids are the status values stored in the record (id = index + 1), so "Re Admit" is 3.
    // Status 3 is the one for which validation demands a last AN and a type.
    auto* group = new QButtonGroup(statusBox);
    const QStringList captions{QStringLiteral("Revisit28วัน"), QStringLiteral("No Re Admit"),
                               QStringLiteral("Re Admit")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(captions[i]);
        radio->setObjectName(QStringLiteral("StatusRadio%1").arg(i + 1));
        group->addButton(radio, i + 1);
        h->addWidget(radio);
    }
    rows().add(statusBox, QStringLiteral("StatusGroup"), QStringLiteral("สรุปประเภทการมา"));
    // A record in Browse state is put into edit before the value is set. The id is stored as text,
    // so clicking the third radio writes "3".
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        ClientDataSet& r = m_logic.record();
        if (r.state() == ClientDataSet::State::Browse) r.edit();
        r.setValue(QStringLiteral("status"), QString::number(id));
    });
    // Keeps the radios in step with the record. The stored status selects the button with that id.
    // An empty or unknown status gives no button (an empty value converts to 0, and ids run 1 to
    // 3), so nothing is checked.
    connect(&m_logic.record(), &ClientDataSet::currentChanged, this, [this, group] {
        if (auto* b = group->button(m_logic.record().value(QStringLiteral("status")).toInt())) b->setChecked(true);
    });
    TypeCombo = rows().add(new QComboBox, QStringLiteral("TypeCombo"), QStringLiteral("ประเภท Re Admit"));
    auto* last = rows().add(new QLineEdit, QStringLiteral("LastANEdit"), QStringLiteral("AN ครั้งก่อน"));
    new FieldBinding(last, &m_logic.record(), QStringLiteral("last_an"));
    new FieldBinding(rows().add(new QPlainTextEdit, QStringLiteral("DetailMemo"), QStringLiteral("รายละเอียดอื่น ๆ")),
                     &m_logic.record(), QStringLiteral("detail"));
    // The registration date in the era date box (empty while the record has none).
    new FieldBinding(rows().add(new EraDateEdit, QStringLiteral("RegisterDateEdit"), QStringLiteral("วันที่ลงทะเบียน")),
                     &m_logic.record(), QStringLiteral("register_date"));
    auto* grid = rows().addWide(new DataGrid, QStringLiteral("LastAdmitGrid"));
    grid->setColumns({{QStringLiteral("an"), QStringLiteral("AN"), 10},
                      {QStringLiteral("Disc"), QStringLiteral("วันที่ Discharge"), 10},
                      {QStringLiteral("pdx"), QStringLiteral("รหัสโรคหลัก"), 6},
                      {QStringLiteral("Pdx_name"), QStringLiteral("ชื่อโรคหลัก"), 25},
                      {QStringLiteral("Admit"), QStringLiteral("วันที่ Admit"), 10},
                      {QStringLiteral("ward"), QStringLiteral("ตึก"), 4}});
    grid->setDataSet(&m_logic.earlier());
    // takeEarlier copies the clicked row's AN into last_an. The line edit is then refreshed from
    // the record by hand, so it shows the copied value at once.
    connect(grid, &QAbstractItemView::clicked, this, [this, last] {
        m_logic.takeEarlier();
        last->setText(m_logic.record().value(QStringLiteral("last_an")).toString());
    });
    QPushButton* del = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบข้อมูล")}}).first();
    del->setAutoDefault(false);
    // Deletes only when open found a stored row. For a new record nothing is removed before the
    // window closes.
    connect(del, &QPushButton::clicked, this, [this] {
        try {
            if (m_logic.found()) m_logic.remove();
        } catch (const std::exception&) {
            // A record that cannot be deleted stays; the window closes as asked.
        }
        accept();
    });
    resize(700, 600);
}

void TReAdmitEditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    // Loading happens on the first show only. A later show neither adds the type list to the combo
    // a second time nor reloads over the user's edits.
    if (m_opened) return;
    m_opened = true;
    try {
        TypeCombo->addItems(m_logic.types());
        m_logic.open(AnEdit->text().trimmed(), HnEdit->text().trimmed());
        ShowChoice(TypeCombo, m_logic.record().value(QStringLiteral("retype")).toString());
        // Emitting currentChanged by hand runs the handler connected in the constructor. The
        // radios then show the loaded status, which is 1 for a new record.
        emit m_logic.record().currentChanged(0);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // The rejection is queued on the event loop, so it runs after showEvent has returned. The
        // window then closes without a loaded record.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}
