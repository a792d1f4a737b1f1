/*
 * Declares the sticker window: line edits for HN, name, address, age and printer, a printer list,
 * and a TLabPrinOpdStrickerLogic held by value that logic() hands to callers, with LoadPatient and
 * PrintSticker as its two actions.
 */
#pragma once
// Printing a patient's OPD card sticker on a chosen printer.
#include "clinical/LabPrinOpdStrickerLogic.h"
#include "platform/ui/FormBase.h"

class QLineEdit;
class QListWidget;

class TLabPrinOpdStrickerForm : public FormBase {
    Q_OBJECT
public:
    explicit TLabPrinOpdStrickerForm(QWidget* parent = nullptr);
    TLabPrinOpdStrickerLogic& logic() { return m_logic; }

    QLineEdit* HNEdit;
    QLineEdit* NameEdit;
    QLineEdit* AddressEdit;
    QLineEdit* AgeEdit;
    QLineEdit* PrinterEdit;
    QListWidget* PrinterList;

    void LoadPatient();
    void PrintSticker();

private:
    TLabPrinOpdStrickerLogic m_logic;
};
