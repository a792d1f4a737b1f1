/*
 * Loads the two lists of the Thai traditional medicine register into separate client data sets:
 * queue entries not yet accepted, and the services given within a date range. Each load replaces
 * the set's data with a fresh query result.
 */
#include "clinical/HealthMedServiceListLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

void THealthMedServiceListLogic::loadQueue()
{
    // An entry counts as IPD when it has a non-blank AN, and as OPD otherwise. The ward comes from
    // the admission's first ward, and only entries whose accept_queue is 'N' are listed.
    m_queue.setData(Kevra_GetDataSet(QStringLiteral(
        "select q.health_med_queue_id, if(q.an is not null and q.an <> '', 'IPD', 'OPD') as pt_type, q.hn,"
        " q.queue_date, q.queue_time, q.depcode, q.staff, q.vn, q.an, w.name as ward_name,"
        " concat_ws(' ', p.pname, p.fname, p.lname) as patient_name, q.service_text, q.health_med_service_id,"
        " k.department as department_name, u.name as staff_name, q.accept_queue"
        " from health_med_queue q left outer join patient p on p.hn = q.hn"
        " left outer join znbdepartment k on k.depcode = q.depcode"
        " left outer join opduser u on u.loginname = q.staff"
        " left outer join ipt i on i.an = q.an left outer join ward w on w.ward = i.first_ward"
        " where q.accept_queue = 'N' order by q.queue_date, q.queue_time")));
}

void THealthMedServiceListLogic::loadServed(const QDate& from, const QDate& to)
{
    // Both dates are inclusive and are passed as ISO dates. When the start date is later than the
    // end date, between matches no rows. The patient-name column is named pateint_name, and the
    // grid uses that name.
    m_served.setData(Kevra_GetDataSet(
        QStringLiteral(
            "select s.health_med_service_id, s.hn, s.vn, s.an, s.health_med_service_type_id, s.service_date,"
            " s.service_time, s.health_med_doctor_id, s.health_med_treatment_type_id,"
            " t.health_med_service_type_name, d.health_med_doctor_name, tt.health_med_treatment_type_name,"
            " concat_ws(' ', p.pname, p.fname, p.lname) as pateint_name"
            " from health_med_service s"
            " left outer join health_med_service_type t on t.health_med_service_type_id = s.health_med_service_type_id"
            " left outer join health_med_doctor d on d.health_med_doctor_id = s.health_med_doctor_id"
            " left outer join health_med_treatment_type tt on tt.health_med_treatment_type_id = "
            "s.health_med_treatment_type_id"
            " left outer join patient p on p.hn = s.hn"
            " where s.service_date between ? and ? order by s.service_date, s.service_time"),
        {clinic::IsoDate(from), clinic::IsoDate(to)}));
}
