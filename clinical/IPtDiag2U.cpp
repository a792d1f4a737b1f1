/*
 * Hosts the ward inpatient list. The ward, right, doctor, view, date and "show all" boxes each
 * trigger reload, which asks IPtDiag2Logic to load and then refreshes the mode, status and
 * current-patient labels. The grid is bound to the logic's dataset, and moving its cursor updates
 * the current-patient line. The buttons act on the current admission only while a non-empty list
 * is open. They run re-admission, Mini ICNP registration, the ICNP plan form and the drug-sticker
 * dialog, and all but the sticker dialog reload the list afterwards.
 */
#include "clinical/IPtDiag2U.h"

#include "clinical/ClinicalWidgets.h"
#include "clinical/ICNPDataU.h"
#include "clinical/IPTDrugPrintStickerU.h"
#include "clinical/ReAdmitEditU.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "reporting/ReportDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds a grid column spec from UTF-8 literals, left-aligned unless an alignment is given.
ColumnSpec col(const char* field, const char* caption, int width, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    return {QLatin1String(field), QString::fromUtf8(caption), width, a};
}
constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
}  // namespace

TIPtDiag2Form::TIPtDiag2Form(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("IPtDiag2Form"));
    setCaption(QStringLiteral("IPtDiag2Form"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    outer->addLayout(bar);
    // add returns QWidget*, hence the static_casts below. An empty label adds no caption, and
    // widgets go into whichever layout bar points to at the time.
    const auto add = [&](QWidget* w, const char* name, const char* label) {
        w->setObjectName(QLatin1String(name));
        if (*label) bar->addWidget(new QLabel(QString::fromUtf8(label)));
        bar->addWidget(w);
        return w;
    };
    WardListCombo = static_cast<QComboBox*>(add(new QComboBox, "WardListCombo", "Ward List"));
    WardCodeEdit = static_cast<QLineEdit*>(add(new QLineEdit, "WardCodeEdit", ""));
    WardCodeEdit->setMaxLength(4);
    WardCodeEdit->setMaximumWidth(50);
    ShowAllCheck = static_cast<QCheckBox*>(add(new QCheckBox(QStringLiteral("แสดงทั้งหมด")), "ShowAllCheck", ""));
    bar->addStretch(1);
    auto* filters = new QHBoxLayout;
    outer->addLayout(filters);
    // From here on add puts widgets into the second row.
    bar = filters;
    RightCombo = static_cast<QComboBox*>(add(new QComboBox, "RightCombo", "ระบุสิทธิ"));
    DoctorCombo = static_cast<QComboBox*>(add(new QComboBox, "DoctorCombo", "ระบุแพทย์ Admit"));
    bar->addStretch(1);
    auto* bar2 = new QHBoxLayout;
    outer->addLayout(bar2);
    ViewCombo = new QComboBox;
    ViewCombo->setObjectName(QStringLiteral("ViewCombo"));
    for (auto v :
         {IPtDiag2Logic::View::AdmitNow, IPtDiag2Logic::View::DischargeOnDay, IPtDiag2Logic::View::AdmitInMonth,
          IPtDiag2Logic::View::DischargeInMonth, IPtDiag2Logic::View::AdmitOnDay})
        ViewCombo->addItem(IPtDiag2Logic::caption(v), int(v));
    DateEdit = ReportDateEdit(QStringLiteral("DateEdit"), this);
    DateEdit->setDate(Clock::instance().today());
    ModeLabel = new QLabel;
    ModeLabel->setObjectName(QStringLiteral("ModeLabel"));
    bar2->addWidget(new QLabel(QStringLiteral("View Mode")));
    bar2->addWidget(ViewCombo);
    bar2->addWidget(DateEdit);
    bar2->addWidget(ModeLabel, 1);
    AutoWidthCheck = new QCheckBox(QStringLiteral("Auto width"));
    AutoWidthCheck->setObjectName(QStringLiteral("AutoWidthCheck"));
    bar2->addWidget(AutoWidthCheck);
    ListGrid = new DataGrid;
    ListGrid->setObjectName(QStringLiteral("ListGrid"));
    ListGrid->setColumns({col("ot", "ลำดับ", 5, kRight),
                          col("revisit28day", "RVst28D", 4),
                          col("micnp_status", "ICNP", 4),
                          col("operation_status", "Op.St.", 4),
                          col("finance_status_name", "FNS", 8),
                          col("finance_transfer", "FT", 3),
                          col("finance_lock", "FL", 3),
                          col("an", "AN", 10),
                          col("hn", "HN", 9),
                          col("regdate", "วันที่รับ", 10),
                          col("regtime", "เวลารับ", 8),
                          col("pname", "ชื่อผู้ป่วย", 22),
                          col("age_y", "อายุ", 4, kRight),
                          col("sname", "แผนก", 20),
                          col("bedno", "เตียง", 5),
                          col("rtname", "สิทธิ", 14),
                          col("admdoctor_name", "แพทย์สั่ง Admit", 16),
                          col("incharge_doctor_name", "แพทย์เจ้าของคนไข้", 16),
                          col("icdname", "Diagnosis", 22),
                          col("dchdate", "จำหน่าย", 10),
                          col("income", "ค่ารักษา", 9, kRight),
                          col("admdate", "Day", 4, kRight),
                          col("rw", "R.W.", 6, kRight),
                          col("wait_paid_money", "รอชำระ", 9, kRight),
                          col("ipt_rcpt_money", "ชำระแล้ว", 9, kRight)});
    ListGrid->setDataSet(&m_logic.rows());
    // Marks by value and money columns, found by field so the column order can change.
    const QList<ColumnSpec>& shown = ListGrid->dataModel()->columns();
    // The model's row number column, when on, shifts every field column one place to the right, so
    // delegates are set at i + offset.
    const int offset = ListGrid->dataModel()->rowNumberColumn() ? 1 : 0;
    for (int i = 0; i < shown.size(); ++i) {
        const QString& f = shown[i].field;
        if (f == QLatin1String("revisit28day") || f == QLatin1String("micnp_status") ||
            f == QLatin1String("operation_status") || f == QLatin1String("finance_transfer") ||
            f == QLatin1String("finance_lock"))
            ListGrid->setItemDelegateForColumn(i + offset, MakeValueMarkDelegate(ListGrid));
        else if (f == QLatin1String("income") || f == QLatin1String("wait_paid_money") ||
                 f == QLatin1String("ipt_rcpt_money"))
            ListGrid->setItemDelegateForColumn(i + offset, MakeMoneyDelegate(ListGrid));
    }
    outer->addWidget(ListGrid, 1);
    RowBuilder buttons(new QGridLayout);
    outer->addLayout(buttons.layout());
    const QList<QPushButton*> b =
        buttons.addButtons({{QStringLiteral("ReAdmitButton"), QStringLiteral("ReAdmit")},
                            {QStringLiteral("MiniICNPRegisterButton"), QStringLiteral("ลงทะเบียน Mini ICNP")},
                            {QStringLiteral("MiniICNPButton"), QStringLiteral("บันทึก แผนการพยาบาล ICNP")},
                            {QStringLiteral("DrugStickerButton"), QStringLiteral("พิมพ์รายการยา")}});
    connect(b[0], &QPushButton::clicked, this, &TIPtDiag2Form::readmit);
    connect(b[1], &QPushButton::clicked, this, &TIPtDiag2Form::registerMiniICNP);
    connect(b[2], &QPushButton::clicked, this, &TIPtDiag2Form::openMiniICNP);
    connect(b[3], &QPushButton::clicked, this, &TIPtDiag2Form::printStickers);
    auto* status = new QHBoxLayout;
    CurrentLabel = new QLabel;
    CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    status->addWidget(CurrentLabel, 1);
    status->addWidget(StatusLabel);
    outer->addLayout(status);
    try {
        // The boxes are filled before any signal is connected, so filling them does not start a
        // reload during construction.
        RightCombo->addItems(m_logic.rightNames());
        DoctorCombo->addItems(m_logic.doctorNames());
        // The blank first entry means no ward is chosen when the form opens.
        WardListCombo->addItem(QString());
        WardListCombo->addItems(m_logic.wardNames());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Choosing a ward name writes its code into the code edit, and the edit's textChanged then
    // triggers the reload. A code typed directly reloads the same way.
    connect(WardListCombo, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        try {
            WardCodeEdit->setText(m_logic.wardCode(name));
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    connect(WardCodeEdit, &QLineEdit::textChanged, this, &TIPtDiag2Form::reload);
    for (QComboBox* c : {RightCombo, DoctorCombo, ViewCombo})
        connect(c, &QComboBox::currentIndexChanged, this, &TIPtDiag2Form::reload);
    connect(ShowAllCheck, &QCheckBox::toggled, this, &TIPtDiag2Form::reload);
    // "Auto width" fits the columns to their contents (else the set widths) and reloads.
    connect(AutoWidthCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            const QList<ColumnSpec> columns = ListGrid->dataModel()->columns();
            // Setting the columns again brings back the widths given in the column specs.
            ListGrid->setColumns(columns);
        }
        reload();
    });
    connect(DateEdit, &QDateEdit::dateChanged, this, &TIPtDiag2Form::reload);
    connect(&m_logic.rows(), &ClientDataSet::currentChanged, this, &TIPtDiag2Form::showCurrent);
    StatusLabel->setText(m_logic.statusText());
    ModeLabel->setText(ViewCombo->currentText());
}

void TIPtDiag2Form::reload()
{
    // The view comes from the combo's item data, not from its row position.
    const auto view = IPtDiag2Logic::View(ViewCombo->currentData().toInt());
    const QDate day = DateEdit->date();
    QString label = IPtDiag2Logic::caption(view);
    // The discharge views read "... ในวันที่ <day>" and "... ในเดือนที่ <month>".
    const bool discharge =
        view == IPtDiag2Logic::View::DischargeOnDay || view == IPtDiag2Logic::View::DischargeInMonth;
    const QString joint = discharge ? QStringLiteral("ที่ ") : QStringLiteral(" ");
    // Both one-day views get the day, and both month views get the month. The AdmitNow caption is
    // shown with no date added.
    if (view == IPtDiag2Logic::View::DischargeOnDay || view == IPtDiag2Logic::View::AdmitOnDay)
        label += joint + DateFormat::format(QStringLiteral("d mmmm eeee"), day);
    else if (view != IPtDiag2Logic::View::AdmitNow)
        label += joint + DateFormat::format(QStringLiteral("mmmm eeee"), day);
    try {
        BusyCursor busy;
        const QString refused = m_logic.load({WardCodeEdit->text().trimmed(), ShowAllCheck->isChecked(), view, day,
                                              RightCombo->currentText(), DoctorCombo->currentText()},
                                             Clock::instance().today());
        // The busy cursor is released before any message box appears.
        busy.release();
        // On a refusal the mode, status and current-patient labels keep showing the previous list,
        // which load left in place.
        if (!refused.isEmpty()) {
            DialogService::instance().showInfo(refused);
            return;
        }
        ModeLabel->setText(label);
    } catch (const std::exception& e) {
        // After an error (for example "Invalid Date") the status and current labels are still
        // refreshed from whatever state load left.
        DialogService::instance().showException(e);
    }
    StatusLabel->setText(m_logic.statusText());
    if (AutoWidthCheck->isChecked()) ListGrid->resizeColumnsToContents();
    showCurrent();
}

// The admission buttons do nothing unless a list is open and has at least one row.
bool TIPtDiag2Form::needRow() { return m_logic.isOpen() && !m_logic.rows().isEmpty(); }

void TIPtDiag2Form::showCurrent()
{
    if (!needRow()) {
        CurrentLabel->clear();
        return;
    }
    ClientDataSet& r = m_logic.rows();
    CurrentLabel->setText(QStringLiteral("AN %1   HN %2   %3   %4")
                              .arg(r.value(QStringLiteral("an")).toString(), r.value(QStringLiteral("hn")).toString(),
                                   r.value(QStringLiteral("pname")).toString(),
                                   r.value(QStringLiteral("rtname")).toString()));
}

void TIPtDiag2Form::readmit()
{
    if (!needRow()) return;
    ClientDataSet& r = m_logic.rows();
    // Re-admission editing is offered only for rows whose 28-day revisit mark is nonzero.
    if (r.value(QStringLiteral("revisit28day")).toInt() == 0) {
        DialogService::instance().showInfo(QStringLiteral(" No Re Visit in 28 day"));
        return;
    }
    TReAdmitEditForm form(this);
    form.AnEdit->setText(r.value(QStringLiteral("an")).toString());
    form.HnEdit->setText(r.value(QStringLiteral("hn")).toString());
    form.exec();
    // The list is reloaded after the form closes so the revisit marks show any change.
    reload();
}

void TIPtDiag2Form::registerMiniICNP()
{
    if (!needRow()) return;
    try {
        m_logic.registerMiniICNP(m_logic.rows().value(QStringLiteral("an")).toString());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // The reload runs even when registration failed, so the ICNP column always reflects the
    // database.
    reload();
}

void TIPtDiag2Form::openMiniICNP()
{
    if (!needRow()) return;
    TICNPDataForm form(this);
    form.AN = m_logic.rows().value(QStringLiteral("an")).toString();
    form.exec();
    reload();
}

void TIPtDiag2Form::printStickers()
{
    if (!needRow()) return;
    TIPTDrugPrintStickerForm form(this);
    form.AN = m_logic.rows().value(QStringLiteral("an")).toString();
    // The list is not reloaded after printing stickers.
    form.exec();
}
