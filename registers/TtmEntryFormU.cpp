#include "registers/TtmEntryFormU.h"

TTtmEntryForm::TTtmEntryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TtmEntryForm"));
    setWindowTitle(QStringLiteral("บันทึกแพทย์แผนไทย"));
    resize(640, 400);
}

void TTtmEntryForm::setVN(const QString& vn)
{
    m_vn = vn;
    setWindowTitle(QStringLiteral("บันทึกแพทย์แผนไทย VN ") + vn);
}
