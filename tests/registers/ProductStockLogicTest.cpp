/*
 * Tests the order, product and stock-document logic classes against the office fixture, whose
 * clock stands at 2026-03-05 10:15:30. Because of that clock, a new document opened with a blank
 * id gets the id 690305101530 and the budget year 2569. Orders are edited through
 * TProductOrderEditLogic and listed through TProductOrderListLogic; receipts and issues share
 * TStockDocumentLogic and TStockListLogic, chosen by StockKind. Each edit logic is opened on an
 * id, changed through its datasets, then saved, and the checks read the stored rows back through
 * SQL. Two cases insert rows directly between open and save to act as a second workstation.
 */
#include "registers/ProductEditLogic.h"
#include "registers/ProductOrderEditLogic.h"
#include "registers/ProductOrderListLogic.h"
#include "registers/StockDocumentLogic.h"
#include "registers/StockListLogic.h"
#include "tests/registers/OfficeTestDb.h"

class ProductStockLogic : public OfficeTest {
protected:
    // Appends one order line and posts it at once, so recalculate and save see it as filled in.
    static void addLine(ClientDataSet& lines, int pcode, int qty, double price)
    {
        lines.append();
        lines.setValue("pcode", pcode);
        lines.setValue("pvalue", qty);
        lines.setValue("pprice", price);
        lines.post();
    }
};

TEST_F(ProductStockLogic, NewOrderTakesDefaultsAndSavesTotalsWithItsLines)
{
    TProductOrderEditLogic logic;
    logic.open(" ");
    ASSERT_TRUE(logic.isNew());
    EXPECT_EQ(logic.orderId(), "690305101530");
    EXPECT_EQ(logic.order().value("yearbudget").toString(), "2569");
    EXPECT_EQ(logic.order().value("name").toString(), "ขออนุมัติซื้อ");
    EXPECT_EQ(logic.order().value("orderman").toString(), "222");

    // The total is 3 × 10.00 + 1 × 5.35 = 35.35. The blank third line adds nothing and is not
    // saved, so two detail rows are stored, and totalall is total less vat: 35.35 − 2.3126 =
    // 33.0374.
    addLine(logic.lines(), 1, 3, 10.00);
    addLine(logic.lines(), 7, 1, 5.35);
    logic.lines().append();  // never filled in
    const auto t = logic.recalculate();
    EXPECT_DOUBLE_EQ(t.total, 35.35);
    EXPECT_DOUBLE_EQ(t.vat, 2.3126);
    EXPECT_DOUBLE_EQ(t.totalall, 33.0374);
    logic.save();
    // The stored amounts carry four decimals.
    EXPECT_EQ(scalar("select concat(total,'/',vat,'/',totalall) from psd_order where id='690305101530'"),
              "35.3500/2.3126/33.0374");
    EXPECT_EQ(count("select count(*) from psd_order_detail where id='690305101530'"), 2);

    TProductOrderListLogic list;
    list.loadOrders();
    // The list opens on the newest order, showing its two lines.
    EXPECT_EQ(list.currentId(), "690305101530");
    EXPECT_EQ(list.lines().recordCount(), 2);
    EXPECT_EQ(TProductOrderListLogic::OrderTemplate(2), "CUSTOM-QRV-PATSADU-ORDER2");
}

TEST_F(ProductStockLogic, OneProductMayStandOnSeveralLinesOfAnOrder)
{
    TProductOrderEditLogic logic;
    logic.open("690301090000");
    // After this save the order holds three lines for product 1, including its earlier 2 × 120
    // line, and none of them are merged.
    addLine(logic.lines(), 1, 5, 110);  // product 1 is on the order already
    addLine(logic.lines(), 1, 2, 120);
    logic.save();
    EXPECT_EQ(scalar("select group_concat(concat(pvalue,'x',round(pprice)) order by pvalue) from psd_order_detail where "
                     "id='690301090000' and pcode=1"),
              "2x120,2x120,5x110");
    // Deleting one of two equal lines leaves the other.
    TProductOrderEditLogic again;
    again.open("690301090000");
    // Two of the three lines are equal, 2 × 120, and the loop below stops on the first of them.
    ASSERT_EQ(again.lines().recordCount(), 3);
    again.lines().first();
    while (!(again.lines().value("pvalue").toInt() == 2)) again.lines().next();
    again.removeLine();
    // Only the current line is deleted, so one 2 × 120 line remains.
    again.save();
    EXPECT_EQ(scalar("select group_concat(concat(pvalue,'x',round(pprice)) order by pvalue) from psd_order_detail where "
                     "id='690301090000'"),
              "2x120,5x110");
}

TEST_F(ProductStockLogic, OrderIdTakenByAnotherWorkstationMovesOnAndNothingIsHalfSaved)
{
    TProductOrderEditLogic logic;
    logic.open(" ");
    addLine(logic.lines(), 1, 1, 120);
    // This row takes the id the order would get, and it is inserted after open. save then moves on
    // to 690305101531 and stores the lines there only.
    db->exec("INSERT INTO psd_order (id, name) VALUES ('690305101530', 'ของอีกเครื่อง')");
    logic.save();
    EXPECT_EQ(logic.orderId(), "690305101531");
    EXPECT_EQ(scalar("select name from psd_order where id='690305101530'"), "ของอีกเครื่อง");
    EXPECT_EQ(count("select count(*) from psd_order_detail where id='690305101531'"), 1);
    EXPECT_EQ(count("select count(*) from psd_order_detail where id='690305101530'"), 0);

    TProductOrderEditLogic empty;
    // The other workstation's order has no lines, so removeLine throws DataError with this
    // message. If nothing is thrown, the test fails.
    empty.open("690305101530");
    try {
        empty.removeLine();
        ADD_FAILURE() << "no line to delete";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), "No Stock Entry to delete");
    }
}

TEST_F(ProductStockLogic, NewProductIdComesFromTheCounterPastStoredIds)
{
    TProductEditLogic logic;
    // Each new product gets the next id from the counter, 8 and then 9, above the ids already
    // stored.
    for (int expected : {8, 9}) {
        logic.open(0);
        ASSERT_TRUE(logic.isNew());
        logic.product().setValue("name", QString("วัสดุ %1").arg(expected));
        logic.save();
        EXPECT_EQ(scalar(QString("select name from psd_product where id=%1").arg(expected)),
                  QString("วัสดุ %1").arg(expected));
    }
}

TEST_F(ProductStockLogic, BatchesShowWhatIsLeftAndIssuesBeyondItAreRefused)
{
    TStockDocumentLogic issue(StockKind::Issue);
    issue.open(" ");
    // P01 has two batches: LOT-A with 6 left and LOT-B with 25 000 left.
    issue.searchBatches("P01");
    ASSERT_EQ(issue.batches().recordCount(), 2);
    EXPECT_EQ(issue.batches().value("lot_id").toString(), "LOT-A");
    EXPECT_EQ(issue.batches().value("instock_value").toLongLong(), 6);
    issue.batches().next();
    EXPECT_EQ(issue.batches().value("instock_value").toLongLong(), 25000);

    // 12 000 from a batch of 25 000: no overflow, stored as typed.
    issue.batches().edit();
    // chooseBatch adds an issue line for the use_value typed on the current batch.
    issue.batches().setValue("use_value", 12000);
    issue.chooseBatch();
    issue.batches().first();
    issue.batches().edit();
    // 7 is more than the 6 left in LOT-A, so chooseBatch throws and adds no line. The LOT-B line
    // stays the only one.
    issue.batches().setValue("use_value", 7);  // only 6 left
    EXPECT_THROW(issue.chooseBatch(), DataError);
    EXPECT_EQ(issue.lines().recordCount(), 1);
    issue.save();
    // 25 000 − 12 000 leaves 13 000, and the issue row on stockcard has stocktype '2'.
    EXPECT_EQ(TStockDocumentLogic::Balance("LOT-B"), 13000);
    EXPECT_EQ(scalar("select s_qty from stockcard where lot_id='LOT-B' and stocktype='2'"), "12000");

    TStockListLogic list(StockKind::Issue);
    list.loadDocuments();
    // The issue list opens on the document just saved.
    EXPECT_EQ(list.currentId(), "690305101530");
    EXPECT_EQ(list.lines().value("pname").toString(), "ถุงมือ");
}

TEST_F(ProductStockLogic, IssueThatAnotherWorkstationOvertookIsRefusedWhole)
{
    TStockDocumentLogic issue(StockKind::Issue);
    issue.open(" ");
    issue.searchBatches("P01");
    issue.batches().edit();
    issue.batches().setValue("use_value", 6);
    issue.chooseBatch();
    // All 6 left in LOT-A were chosen; this outside issue of 3 drops the balance to 3, so the
    // chosen quantity no longer fits.
    db->exec(
        "INSERT INTO stockcard (stock_id, stocktype, lot_id, pcode, s_qty) VALUES ('OTHER', '2', 'LOT-A', 'P01', 3)");
    // save throws and stores no stockout header. The balance stays at 3, and the chosen line is
    // kept.
    EXPECT_THROW(issue.save(), DataError);
    EXPECT_EQ(count("select count(*) from stockout where stockout_id='690305101530'"), 0);
    EXPECT_EQ(TStockDocumentLogic::Balance("LOT-A"), 3);
    EXPECT_EQ(issue.lines().recordCount(), 1);  // kept for another try
}

TEST_F(ProductStockLogic, ReceiptLinesOpenBatchesAndIssuedOnesCannotBeDeleted)
{
    TStockDocumentLogic receipt(StockKind::Receipt);
    receipt.open(" ");
    receipt.appendLine();
    receipt.lines().setValue("pcode", "P02");
    // Receipt lines take their quantity in r_qty. save drops the empty second line.
    receipt.lines().setValue("r_qty", 15000);
    receipt.appendLine();  // never filled in
    receipt.save();
    ASSERT_EQ(receipt.lines().recordCount(), 1);
    const QString lot = receipt.lines().value("lot_id").toString();
    // save gives the new line a lot_id of 36 upper-case characters, and the batch opens with the
    // 15 000 received.
    EXPECT_EQ(lot.size(), 36);
    EXPECT_EQ(lot, lot.toUpper());
    EXPECT_EQ(TStockDocumentLogic::Balance(lot), 15000);

    TStockDocumentLogic old(StockKind::Receipt);
    old.open("690301080000");
    ASSERT_EQ(old.lines().value("lot_id").toString(), "LOT-A");
    // LOT-A received 10 and has 6 left, so 4 were issued and its line cannot be removed.
    EXPECT_THROW(old.removeLine(), DataError);  // 4 issued from it
    old.open("690302080000");
    ASSERT_TRUE(old.lines().locate("lot_id", "LOT-C"));
    old.removeLine();
    old.save();
    // Removing the LOT-C line and saving deletes that lot's stockcard rows.
    EXPECT_EQ(count("select count(*) from stockcard where lot_id='LOT-C'"), 0);

    // Lowering a received quantity below what was issued is refused too.
    old.open("690301080000");
    old.lines().edit();
    old.lines().setValue("r_qty", 3);
    old.lines().post();
    // 3 is below the 4 already issued, so save throws and the stored r_qty stays 10.
    EXPECT_THROW(old.save(), DataError);
    EXPECT_EQ(scalar("select r_qty from stockcard where lot_id='LOT-A' and stocktype='1'"), "10");
}

TEST_F(ProductStockLogic, DocumentListsShowSupplierCustomerAndStaffByName)
{
    // The list shows supplier, customer and staff names looked up by code in these tables.
    db->exec("INSERT INTO supplier (code, name) VALUES ('S1', 'บริษัท ยาดี จำกัด')");
    db->exec("INSERT INTO customer (code, name) VALUES ('C1', 'หอผู้ป่วยใน')");
    db->exec("INSERT INTO employee (id, name) VALUES ('E1', 'นางสาว พัสดุ ใจดี')");
    db->exec("UPDATE stockin SET supplier_no='S1', recieve_by='E1' WHERE stockin_id='690302080000'");
    db->exec("UPDATE stockin SET supplier_no='S9', recieve_by=NULL WHERE stockin_id='690301080000'");
    db->exec("INSERT INTO stockout (stockout_id, outdate, customer_no, send_by) "
             "VALUES ('690310080000', '2026-03-10 08:00:00', 'C1', 'E1')");

    TStockListLogic receipts(StockKind::Receipt);
    receipts.loadDocuments();
    ClientDataSet& r = receipts.documents();
    ASSERT_TRUE(r.locate("stockin_id", "690302080000"));
    EXPECT_EQ(r.value("supplier_name").toString(), "บริษัท ยาดี จำกัด");
    EXPECT_EQ(r.value("recieve_by_name").toString(), "นางสาว พัสดุ ใจดี");
    // A code missing from its table still shows as the code; no code shows nothing.
    ASSERT_TRUE(r.locate("stockin_id", "690301080000"));
    EXPECT_EQ(r.value("supplier_name").toString(), "S9");
    EXPECT_TRUE(r.value("recieve_by_name").isNull());

    // The issue list resolves customer_no and send_by in the same way.
    TStockListLogic issues(StockKind::Issue);
    issues.loadDocuments();
    ASSERT_TRUE(issues.documents().locate("stockout_id", "690310080000"));
    EXPECT_EQ(issues.documents().value("customer_name").toString(), "หอผู้ป่วยใน");
    EXPECT_EQ(issues.documents().value("send_by_name").toString(), "นางสาว พัสดุ ใจดี");
}
