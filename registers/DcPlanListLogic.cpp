/*
 * Loads the plans of a discharge-date range with the names joined in. It also stores the rows
 * typed into the list, giving each new row that still lacks a plan number one from the hhc counter
 * before a single transaction writes them.
 */
#include "registers/DcPlanListLogic.h"

#include "core/KevraDMU.h"
#include "registers/RegisterApply.h"

void TDcPlanListLogic::load(const QDate& from, const QDate& to)
{
    // Sorting by d.hhc + 0 orders the numbers as numbers, so 9 comes before 10; d.hhc then breaks
    // any ties.
    m_list.setData(Kevra_GetDataSet(
        QStringLiteral("select d.*, concat_ws(\" \", p.pname, p.fname, p.lname) as ptname, if(d.prob_continue = "
                       "\"99\", d.prob_other, pr.name) as prob_name, concat_ws(\" \", h.hosptype, h.name) as hospname, "
                       "if(d.result_after_dx = \"99\", d.result_other, r.name) as result_name from dcplan d left outer "
                       "join patient p on p.hn = d.hn left outer join dcplan_problem pr on pr.code = d.prob_continue "
                       "left outer join dcplan_result r on r.code = d.result_after_dx left outer join hospcode h on "
                       "h.hospcode = d.tohosp where d.disc between ? and ? order by d.hhc + 0, d.hhc"),
        QVariantList{from, to}));
    // Rows at this index and beyond are the ones appended in the list.
    m_loaded = m_list.recordCount();
}

void TDcPlanListLogic::save()
{
    if (!m_list.active()) return;
    const auto number = [] { return QString::number(GetSerialNumber(QStringLiteral("hhc"))); };
    // The row being typed takes its number before the post, which asks for the key.
    const bool typing = m_list.state() == ClientDataSet::State::Edit ||
                        (m_list.state() == ClientDataSet::State::Insert && m_list.modified());
    if (typing && KeyMissing(m_list.value(QStringLiteral("hhc")))) m_list.setValue(QStringLiteral("hhc"), number());
    PostOrDrop(m_list);
    // Any row posted earlier without a number gets one here, one counter value per row.
    for (m_list.first(); !m_list.eof(); m_list.next()) {
        if (!KeyMissing(m_list.value(QStringLiteral("hhc")))) continue;
        m_list.edit();
        m_list.setValue(QStringLiteral("hhc"), number());
        m_list.post();
    }
    // The posted rows are written to dcplan in one apply.
    ApplyTogether({{&m_list, QStringLiteral("select * from dcplan ")}});
}
