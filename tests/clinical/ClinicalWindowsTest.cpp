#include "clinical/ANSelectU.h"
#include "clinical/ClinicalModule.h"
#include "clinical/ICNPDataU.h"
#include "clinical/ICNPEditU.h"
#include "clinical/ICNPPlanCodeEditU.h"
#include "clinical/ICNPPlanDataEditU.h"
#include "clinical/ICNPPlanEditU.h"
#include "clinical/ICNPProblemDataEditU.h"
#include "clinical/ICNPReasonDataEditU.h"
#include "clinical/IPTDrugPrintStickerU.h"
#include "clinical/PatientDeathEditU.h"
#include "clinical/PatientDeathU.h"
#include "platform/ui/Clock.h"
#include "clinical/ReAdmitEditU.h"
#include "tests/support/WindowTest.h"

#include <QLineEdit>

class ClinicalWindows : public WindowTest {};

TEST_F(ClinicalWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterClinicalModule), QStringList{});
}

// The dialogs the windows open, on one admission with a Mini ICNP record.
TEST_F(ClinicalWindows, EveryDialogOpensOnItsRowAndCloses)
{
    db->exec("INSERT INTO patient (hn, pname, fname, lname, sex) VALUES ('0000001','นาย','หนึ่ง','ก','1');"
             "INSERT INTO ipt (an, hn, regdate) VALUES ('670000001','0000001','2024-12-20');"
             "INSERT INTO micnp (an) VALUES ('670000001');"
             "INSERT INTO micnp_problem (micnp_problem_id, micnp_problem_thainame) VALUES ('1','ปวด');"
             "INSERT INTO micnp_problemdata (an, micnp_problemdata_id, micnp_problem_id) VALUES ('670000001','5','1');"
             "INSERT INTO micnp_plandata (micnp_problemdata_id, micnp_plandata_id, micnp_plan_id) VALUES "
             "('5','6','A-0001')");
    const auto run = [](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible()) << d.metaObject()->className();
        d.close();
    };
    {
        TICNPEditForm d;
        d.AnEdit->setText("670000001");
        run(d);
    }
    {
        TICNPDataForm d;
        d.AN = "670000001";
        run(d);
    }
    {
        TICNPProblemDataEditForm d;
        d.AN = "670000001";
        d.ProblemDataID = 5;
        run(d);
    }
    {
        TICNPPlanDataEditForm d;
        d.ProblemID = "1";
        d.ProblemDataID = 5;
        d.PlanDataID = 6;
        run(d);
    }
    {
        TICNPReasonDataEditForm d;
        d.ProblemID = "1";
        d.ProblemDataID = 5;
        run(d);
    }
    {
        TICNPPlanEditForm d;
        d.ProblemID = "1";
        run(d);
    }
    {
        TICNPPlanCodeForm d;
        d.PlanGroup = "B";
        run(d);
    }
    {
        TReAdmitEditForm d;
        d.AnEdit->setText("670000001");
        d.HnEdit->setText("0000001");
        run(d);
    }
    {
        TIPTDrugPrintStickerForm d;
        d.AN = "670000001";
        run(d);
    }
    {
        TANSelectForm d;
        d.HN = "0000001";
        run(d);
    }
    {
        TPatientDeathEditForm d;
        d.HNEdit->setText("0000001");
        run(d);
    }
}

TEST_F(ClinicalWindows, DeathRegisterOpensOnTodaysDeaths)
{
    db->exec(QStringLiteral("INSERT INTO patient (hn, fname, deathday) VALUES ('0000001','หนึ่ง','%1'), "
                            "('0000002','สอง','2001-01-01')")
                 .arg(Clock::instance().today().toString(Qt::ISODate)));
    TPatientDeathForm form;
    EXPECT_EQ(form.logic().rows().recordCount(), 1);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{});
    form.close();
}
