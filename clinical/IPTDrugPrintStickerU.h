/*
 * Declares the sticker dialog, which opens the admission in AN on its first show and keeps the
 * printer edit, the copies spin box and its logic object public for callers.
 */
#pragma once
// Ward drug orders of one admission and their drug stickers.
#include "clinical/IPTDrugPrintStickerLogic.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QSpinBox;

class TIPTDrugPrintStickerForm : public QDialog {
    Q_OBJECT
public:
    explicit TIPTDrugPrintStickerForm(QWidget* parent = nullptr);
    IPTDrugPrintStickerLogic& logic() { return m_logic; }
    QString AN;
    QLineEdit* PrinterEdit;
    QSpinBox* CopiesSpin;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choosePrinter();
    void report(const QString& refusal);

    IPTDrugPrintStickerLogic m_logic;
    QLabel* m_patient;
    bool m_opened = false;
};
