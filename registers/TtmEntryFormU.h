#pragma once
// The Thai traditional medicine entry window: it receives the visit number of the visit
// opened from the queue and carries no controls of its own yet.
#include "registers/TtmEntryFormLogic.h"

#include <QDialog>

class TTtmEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TTtmEntryForm(QWidget* parent = nullptr);
    void setVN(const QString& vn);
    const QString& VN() const { return m_logic.VN(); }

private:
    TtmEntryFormLogic m_logic;
};
