#include "registers/DcPlanListLogic.h"

#include "core/KevraDMU.h"

void TDcPlanListLogic::load(const QDate& from, const QDate& to)
{
    m_list.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, concat_ws(\" \", p.pname, p.fname, p.lname) as ptname, if(d.prob_continue = "
                       "\"99\", d.prob_other, pr.name) as prob_name, concat_ws(\" \", h.hosptype, h.name) as hospname, "
                       "if(d.result_after_dx = \"99\", d.result_other, r.name) as result_name from dcplan d left outer "
                       "join patient p on p.hn = d.hn left outer join dcplan_problem pr on pr.code = d.prob_continue "
                       "left outer join dcplan_result r on r.code = d.result_after_dx left outer join hospcode h on "
                       "h.hospcode = d.tohosp where d.disc between ? and ? order by d.hhc + 0, d.hhc"),
        QVariantList{from, to}));
}
