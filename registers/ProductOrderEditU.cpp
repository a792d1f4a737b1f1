/*
 * Dialog for one supplies order: line edits and lookup boxes bound to fields of the logic's order
 * header, a grid over its lines with a product lookup column, and read-only total fields. The
 * order named by OrderID is opened on the first show and its totals recalculated at once. The
 * buttons recalculate, add a product through the product dialog and then refresh the lookup, or
 * delete the current line after asking; saving goes through EditFormBase to the logic, and
 * cancelling drops every pending change.
 */
#include "registers/ProductOrderEditU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "registers/ProductEditU.h"
#include "registers/RegisterWindowParts.h"

#include <QLineEdit>
#include <QPushButton>

TProductOrderEdit::TProductOrderEdit(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ProductOrderEdit"));
    setWindowTitle(QStringLiteral("บันทึกข้อมูลใบสั่งซื้อสินค้า"));
    resize(860, 760);
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    ClientDataSet* o = &m_logic.order();
    o->beforePost = [](ClientDataSet&) {};
    // The helpers capture locals by reference and are used only inside this constructor.
    auto edit = [&](const char* name, const char* label, const char* field, bool readOnly = false) {
        auto* e = rows().add(new QLineEdit, QLatin1String(name), QString::fromUtf8(label));
        e->setReadOnly(readOnly);
        new FieldBinding(e, o, QLatin1String(field));
        return e;
    };
    auto lookup = [&](const char* name, const char* label, const char* field,
                      const QList<std::pair<QString, QString>>& items) {
        auto* c = rows().add(new LookupCombo, QLatin1String(name), QString::fromUtf8(label));
        c->setItems(items);
        c->bind(o, QLatin1String(field));
        return c;
    };
    // Read once and shared by the three staff boxes.
    const auto men = CodeNames(m_logic.codeTable(QStringLiteral("psd_man")));
    idEdit = edit("idEdit", "เลขที่ใบสั่งซื้อ", "id", true);
    // The date and time in the era date box (empty while the order has none).
    datetimeEdit = rows().add(new EraDateTimeEdit, QStringLiteral("datetimeEdit"), QStringLiteral("วันที่"));
    new FieldBinding(datetimeEdit, o, QStringLiteral("datetime"));
    noEdit = edit("noEdit", "ที่", "no");
    nameEdit = edit("nameEdit", "เรื่อง", "name");
    reqtoEdit = edit("reqtoEdit", "เรียน", "reqto");
    reasonEdit = edit("reasonEdit", "เหตุผล", "reason");
    yearbudgetEdit = edit("yearbudgetEdit", "ปีงบประมาณ", "yearbudget");
    supplierBox =
        lookup("supplierBox", "ผู้ขาย", "supplier", CodeNames(m_logic.codeTable(QStringLiteral("psd_supplier"))));
    pgroupBox = lookup("pgroupBox", "ประเภทพัสดุ", "pgroup", CodeNames(m_logic.codeTable(QStringLiteral("psd_pgroup"))));
    budgetBox = lookup("budgetBox", "งบประมาณ", "budget", CodeNames(m_logic.codeTable(QStringLiteral("psd_budget"))));
    // Fixed code and name pairs; the code is what the field stores.
    ordertypeBox = lookup("ordertypeBox", "โดยวิธีการ", "ordertype",
                          {{"1", "วิธีเฉพาะเจาะจง"}, {"2", "วิธีตกลงราคา"}, {"3", "วิธีสอบราคา"}, {"4", "วิธีประกวดราคา"}});
    budgetIdBox = lookup("budgetIdBox", "หมวด", "budget_id", {{"1", "ค่าวัสดุ"}, {"2", "ค่าครุภัณฑ์"}, {"3", "ค่าจ้างเหมา"}});
    orderbyBox = lookup("orderbyBox", "ผู้ขอซื้อ", "orderby", men);
    ordermanBox = lookup("ordermanBox", "เจ้าหน้าที่พัสดุ", "orderman", men);
    orderBossBox = lookup("orderBossBox", "ผู้อนุมัติ", "order_boss", men);
    LineGrid = rows().addWide(new DataGrid, QStringLiteral("LineGrid"), 3);
    LineGrid->setMinimumHeight(160);
    const auto b = rows().addButtons({{QStringLiteral("CalcButton"), QStringLiteral("คำนวณ")},
                                      {QStringLiteral("AddProductButton"), QStringLiteral("เพิ่มสินค้า")},
                                      {QStringLiteral("DeleteLineButton"), QStringLiteral("ลบรายการ")}});
    CalcButton = b[0];
    AddProductButton = b[1];
    DeleteLineButton = b[2];
    // The totals are read-only because recalculate() writes them.
    totalEdit = edit("totalEdit", "รวมเงิน", "total", true);
    vatEdit = edit("vatEdit", "ภาษีมูลค่าเพิ่ม", "vat", true);
    totalallEdit = edit("totalallEdit", "ราคาก่อนภาษี", "totalall", true);

    // The products must be loaded before setProductColumn() builds the lookup from them.
    m_logic.reloadProducts();
    LineGrid->setDataSet(&m_logic.lines());
    LineGrid->setColumns({{"pcode", "สินค้า", 30},
                          {"pvalue", "จำนวน", 8, Qt::AlignRight},
                          {"pprice", "ราคาต่อหน่วย", 12, Qt::AlignRight},
                          {"id", "id", 0, Qt::AlignLeft, false}});
    // New grid rows come from lines().append(); the logic's beforePost gives each one the order id
    // when posted.
    MakeLineGrid(LineGrid, [this] { m_logic.lines().append(); });
    setProductColumn();
    connect(CalcButton, &QPushButton::clicked, this, &TProductOrderEdit::Recalculate);
    connect(AddProductButton, &QPushButton::clicked, this, &TProductOrderEdit::AddProduct);
    connect(DeleteLineButton, &QPushButton::clicked, this, &TProductOrderEdit::DeleteLine);
}

void TProductOrderEdit::setProductColumn()
{
    // The pcode column shows the name of the product whose id it holds.
    SetLookupColumn(LineGrid, QStringLiteral("pcode"), CodeNames(m_logic.products().data(), "id", "name"));
}

void TProductOrderEdit::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // m_shown keeps a later show from reopening the order and losing the user's edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TProductOrderEdit::FormShow()
{
    try {
        m_logic.open(OrderID);
        // Recalculating right after opening fills the total fields of a new order and refreshes a
        // stored order's totals from its lines.
        m_logic.recalculate();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TProductOrderEdit::Recalculate()
{
    try {
        m_logic.recalculate();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TProductOrderEdit::AddProduct()
{
    TProductEditForm editor(this);
    editor.ProductID = 0;
    // The editor's result is not checked: the products are reloaded either way, so a product just
    // added can be picked in the lines.
    editor.exec();
    try {
        m_logic.reloadProducts();
        setProductColumn();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TProductOrderEdit::DeleteLine()
{
    try {
        // With no lines the throw goes straight to the error dialog, before any question is asked.
        if (m_logic.lines().isEmpty()) m_logic.removeLine();  // says there is nothing to delete
        if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบการรับสินค้านี้(ยอดคงหลือจะเปลี่ยนไปด้วย) .")))
            return;
        m_logic.removeLine();
        // Recalculates so the totals no longer count the deleted line.
        m_logic.recalculate();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TProductOrderEdit::reject()
{
    // Pending changes are dropped before the dialog closes, so none stay cached in the datasets.
    m_logic.discard();
    EditFormBase::reject();
}
