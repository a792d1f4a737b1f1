/*
 * A bare dialog whose title follows the visit number held by its logic object.
 */
#include "registers/TtmEntryFormU.h"

TTtmEntryForm::TTtmEntryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TtmEntryForm"));
    setWindowTitle(m_logic.caption());
    resize(640, 400);
}

void TTtmEntryForm::setVN(const QString& vn)
{
    m_logic.setVN(vn);
    setWindowTitle(m_logic.caption());
}
