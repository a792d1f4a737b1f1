/*
 * List window of the death register. Two date boxes, both starting at today, bound the range, and
 * every date change reloads the list logic into the grid. Add searches for an outpatient and Edit
 * takes the current row's HN. Both open the edit window modally for that HN and reload the list
 * when it closes.
 */
#include "clinical/PatientDeathU.h"

#include "clinical/PatientDeathEditU.h"
#include "core/FindWrappers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "reporting/ReportDialogParts.h"
#include "reporting/ReportPrint.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

TPatientDeathForm::TPatientDeathForm(QWidget* parent) : ListFormBase(parent, {AddButton | EditButton | CloseButton})
{
    setObjectName(QStringLiteral("PatientDeathForm"));
    setCaption(QStringLiteral("ทะเบียนผู้เสียชีวิต"));
    FromDateEdit = rows().add(ReportDateEdit(QStringLiteral("FromDateEdit"), this), QStringLiteral("FromDateEdit"),
                              QStringLiteral("ตั้งแต่วันที่"));
    ToDateEdit = rows().add(ReportDateEdit(QStringLiteral("ToDateEdit"), this), QStringLiteral("ToDateEdit"),
                            QStringLiteral("ถึงวันที่"));
    const QDate today = Clock::instance().today();
    // The dates are set before the date signals are connected, so they start no reload; the single
    // first load is the call at the end.
    FromDateEdit->setDate(today);
    ToDateEdit->setDate(today);
    button(AddButton)->setText(QStringLiteral("เพิ่มรายการ"));
    QPushButton* print = rows().addButtons({{QStringLiteral("PrintButton"), QStringLiteral("Print")}}).first();
    connect(print, &QPushButton::clicked, this, [this] {
        try {
            // Printing needs a current row; the report gets that row's HN as its parameter.
            if (!m_logic.rows().isEmpty())
                PrintReportWithParam(QStringLiteral("FORM-DEATH-1"),
                                     m_logic.rows().value(QStringLiteral("hn")).toString());
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    grid()->dataModel()->setRowNumberColumn(true);
    grid()->setColumns({{QStringLiteral("death_number"), QStringLiteral("เลขทะเบียน"), 8},
                        {QStringLiteral("hn"), QStringLiteral("HN"), 9},
                        {QStringLiteral("ptname"), QStringLiteral("ชื่อผู้ป่วย"), 25},
                        {QStringLiteral("birthday"), QStringLiteral("วันเกิด"), 11},
                        {QStringLiteral("deathday"), QStringLiteral("วันเสียชีวิต"), 11},
                        {QStringLiteral("name504"), QStringLiteral("สาเหตุหลัก"), 25},
                        {QStringLiteral("icdname"), QStringLiteral("การวินิจฉัย"), 25}});
    grid()->setDataSet(&m_logic.rows());
    connect(FromDateEdit, &QDateEdit::dateChanged, this, &TPatientDeathForm::reload);
    connect(ToDateEdit, &QDateEdit::dateChanged, this, &TPatientDeathForm::reload);
    reload();
}

void TPatientDeathForm::reload()
{
    try {
        // The busy cursor lasts only while the query runs; the error dialog appears after it is
        // gone.
        BusyCursor busy;
        m_logic.load(FromDateEdit->date(), ToDateEdit->date());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TPatientDeathForm::addRecord()
{
    // An empty HN, as when the search is closed without a choice, opens nothing.
    const QString hn = SearchOPDPatient().trimmed();
    if (!hn.isEmpty()) openPatient(hn);
}

void TPatientDeathForm::editRecord() { openPatient(m_logic.rows().value(QStringLiteral("hn")).toString()); }

void TPatientDeathForm::openPatient(const QString& hn)
{
    // The HN is set before exec, because the edit window loads the patient when it is shown. The
    // list is reloaded after every close, so added, changed or removed deaths appear.
    TPatientDeathEditForm form(this);
    form.HNEdit->setText(hn);
    form.exec();
    reload();
}
