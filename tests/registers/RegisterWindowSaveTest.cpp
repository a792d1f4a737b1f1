// A register window filled through its widgets and saved with its own button: the date
// typed with its Buddhist-era year, one choice made and one left empty.
#include "registers/ComServiceEditU.h"
#include "registers/RegisterWindowParts.h"
#include "tests/registers/OfficeTestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class RegisterWindowSave : public OfficeTest {};

TEST_F(RegisterWindowSave, AnITRequestStoresTheEraDateAndLeavesTheUnchosenPriorityEmpty)
{
    TComServiceEditForm d;
    d.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.logic().isNew());
    EXPECT_EQ(d.maintenance_piority_id->currentText(), "") << "nothing chosen yet";
    d.findChild<QLineEdit*>("inform_date")->setText("01/03/2569");
    d.findChild<QLineEdit*>("inform_by")->setText("ห้องยา");
    d.findChild<QPlainTextEdit*>("maintenance_promblem")->setPlainText("เครื่องพิมพ์ไม่ทำงาน");
    d.maintenance_piority_id->setCurrentIndex(1);
    d.maintenance_piority_id->setCurrentIndex(0);  // changed the mind: no priority
    d.saveButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("SELECT concat(inform_date,'|',inform_by,'|',ifnull(maintenance_piority_id,'-')) FROM "
                     "it_maintenance WHERE maintenance_promblem='เครื่องพิมพ์ไม่ทำงาน'"),
              "2026-03-01|ห้องยา|-");
}
