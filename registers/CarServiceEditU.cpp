/*
 * Builds the edit dialog for one car trip: each row's widget is bound to the field of the same
 * name in the logic's trip data set, and a grid edits the passengers data set. The trip is opened
 * on the first show rather than in the constructor, because the caller sets CarLogID only after
 * constructing the form. The Delete button is enabled only for a stored trip. Its handler checks
 * the access right, asks for confirmation, removes the trip and then accepts. Cancelling discards
 * the logic's pending changes before the dialog closes.
 */
#include "registers/CarServiceEditU.h"

#include "core/KevraDMUAccess.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "registers/RegisterWindowParts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TCarServiceEditForm::TCarServiceEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("CarServiceEditForm"));
    setWindowTitle(QStringLiteral(":: ข้อมูลการใช้รถยนต์ :: "));
    resize(720, 860);
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    ClientDataSet* t = &m_logic.trip();
    // An empty hook, so posting the trip row runs no check from this form.
    t->beforePost = [](ClientDataSet&) {};
    // The helpers capture t and the form by reference and are called only inside this constructor,
    // while t is still in scope.
    auto edit = [&](const char* field, const char* label) {
        auto* e = rows().add(new QLineEdit, QLatin1String(field), QString::fromUtf8(label));
        // The binding keeps the line edit and the trip field of the same name in step.
        new FieldBinding(e, t, QLatin1String(field));
        return e;
    };
    // Dates and times in the era date and time boxes (empty while the row has none).
    auto dateBox = [&](QDateTimeEdit* box, const char* field, const char* label) {
        rows().add(box, QLatin1String(field), QString::fromUtf8(label));
        new FieldBinding(box, t, QLatin1String(field));
        return box;
    };
    auto lookup = [&](const char* field, const char* label, const char* table) {
        auto* c = rows().add(new LookupCombo, QLatin1String(field), QString::fromUtf8(label));
        // The choices are queried once, while the form is built, so codes added later do not
        // appear until the dialog is opened again.
        c->setItems(CodeNames(TCarServiceEditLogic::CodeTable(QLatin1String(table))));
        c->bind(t, QLatin1String(field));
        return c;
    };
    activity_id = lookup("activity_id", "ประเภทผลงาน", "activity");
    subject = edit("subject", "เรื่องที่ไป");
    to_place = edit("to_place", "สถานที่ไป");
    request_by_department_id = lookup("request_by_department_id", "หน่วยงานที่ขอใช้", "hospital_department");
    request_by = edit("request_by", "ผู้ขอใช้");
    go_date = dateBox(new EraDateEdit, "go_date", "วันที่ออก");
    go_time = dateBox(new EraTimeEdit, "go_time", "เวลาออก");
    back_date = dateBox(new EraDateEdit, "back_date", "วันกลับ");
    back_time = dateBox(new EraTimeEdit, "back_time", "เวลากลับ");
    car_no = lookup("car_no", "ทะเบียนรถ", "car");
    driver_id = lookup("driver_id", "พขร.", "car_driver");
    // This free text goes to the trip's own "passenger" field and is separate from the departments
    // listed in the grid below.
    passenger = rows().add(new QPlainTextEdit, QStringLiteral("passenger"), QStringLiteral("ผู้ร่วมเดินทาง"));
    passenger->setMaximumHeight(50);
    new FieldBinding(passenger, t, QStringLiteral("passenger"));
    PassengerGrid = rows().addWide(new DataGrid, QStringLiteral("PassengerGrid"), 1);
    PassengerGrid->setMinimumHeight(90);
    meter_go = edit("meter_go", "ไมค์ไป");
    meter_back = edit("meter_back", "ไมค์กลับ");
    DistanceEdit = rows().add(new QLineEdit, QStringLiteral("DistanceEdit"), QStringLiteral("ระยะทาง"));
    DistanceEdit->setReadOnly(true);
    oil_refill = edit("oil_refill", "เติมน้ำมัน (ลิตร)");
    oil_price = edit("oil_price", "ค่าน้ำมัน");
    oilshop_code = lookup("oilshop_code", "สถานบริการน้ำมัน", "car_oilshop");
    bill_no = edit("bill_no", "เลขที่ใบเสร็จ");
    repair_price = edit("repair_price", "ค่าซ่อม");
    repair_detail = rows().add(new QPlainTextEdit, QStringLiteral("repair_detail"), QStringLiteral("รายละเอียดซ่อม"));
    repair_detail->setMaximumHeight(50);
    new FieldBinding(repair_detail, t, QStringLiteral("repair_detail"));
    // addButtons returns one entry per button it is given, so index 0 is the single Delete button.
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}})[0];

    // The grid edits the second data set of the logic, whose rows are stored together with the
    // trip.
    PassengerGrid->setDataSet(&m_logic.passengers());
    PassengerGrid->setColumns({{"department_id", "หน่วยงานที่ร่วมเดินทาง", 40}});
    // The callback adds a passenger row by appending to that data set.
    MakeLineGrid(PassengerGrid, [this] { m_logic.passengers().append(); });
    // The grid stores each department's code and shows its name from hospital_department.
    SetLookupColumn(PassengerGrid, QStringLiteral("department_id"),
                    CodeNames(TCarServiceEditLogic::CodeTable(QStringLiteral("hospital_department"))));
    // Both meter boxes recompute the distance on every change to their text, not only when they
    // lose focus.
    connect(meter_go, &QLineEdit::textChanged, this, &TCarServiceEditForm::ShowDistance);
    connect(meter_back, &QLineEdit::textChanged, this, &TCarServiceEditForm::ShowDistance);
    connect(DeleteButton, &QPushButton::clicked, this, &TCarServiceEditForm::DeleteTrip);
}

void TCarServiceEditForm::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // m_shown makes a later show of the same dialog leave the trip and any unsaved edits as they
    // are.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TCarServiceEditForm::FormShow()
{
    // If opening fails, the error is shown, but the dialog stays up and the lines below still run.
    try {
        m_logic.open(CarLogID);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Deleting is offered only for a trip that is already stored; a new trip has nothing to
    // remove.
    DeleteButton->setEnabled(!m_logic.isNew());
    ShowDistance();
}

void TCarServiceEditForm::ShowDistance()
{
    // From the boxes as typed; the box keeps its last text while either is empty.
    bool okGo = false, okBack = false;
    // Text that is not a plain integer, for example "12,000", sets the flag to false and leaves
    // the distance unchanged.
    const qlonglong go = meter_go->text().trimmed().toLongLong(&okGo);
    const qlonglong back = meter_back->text().trimmed().toLongLong(&okBack);
    // Going 12000 and returning 12150 gives 150; a return reading below the departure reading
    // shows a negative number as it is.
    if (okGo && okBack) DistanceEdit->setText(QString::number(back - go));
}

void TCarServiceEditForm::DeleteTrip()
{
    // The right is checked at click time, so the button stays enabled for users who lack it.
    if (!CheckAccessRight(QStringLiteral("DELETE_CAR_SERVICE"))) {
        ShowAccessDenied();
        return;
    }
    // Answering no leaves the trip and the dialog untouched.
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.remove();
    } catch (const std::exception& e) {
        // On failure the dialog stays open with the trip loaded, so the user can retry or cancel.
        DialogService::instance().showException(e);
        return;
    }
    accept();
}

void TCarServiceEditForm::reject()
{
    // Pending edits are dropped before the dialog closes, so a cancelled edit leaves nothing
    // pending in the data sets.
    m_logic.discard();
    EditFormBase::reject();
}
