/*
 * Runs one query on drug_information for the grid's columns, ordered by id. Blank text lists every
 * row; otherwise only questions containing the trimmed text match, with its wildcards escaped
 * using '!'.
 */
#include "clinical/DrugInformationListLogic.h"

#include "core/KevraDMU.h"

void TDrugInformationListLogic::search(const QString& text)
{
    const QString sql = QStringLiteral(
        "select drug_information_id, question_date, question_time, querist_name, querist_type, question_type,"
        " question, answer_by, save_date from drug_information");
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        m_rows.setData(Kevra_GetDataSet(sql + QStringLiteral(" order by drug_information_id")));
    else
        m_rows.setData(
            Kevra_GetDataSet(sql + QStringLiteral(" where question like ? escape '!' order by drug_information_id"),
                             {QLatin1Char('%') + EscapeLikePattern(typed) + QLatin1Char('%')}));
}
