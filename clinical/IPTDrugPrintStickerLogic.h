#pragma once
// Ward drug orders of one admission and one sticker per dispensed drug, printed to the
// sticker printer named in "IPTDrugPrintSticker.ini" in the data folder.
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <functional>

class IPTDrugPrintStickerLogic {
public:
    IPTDrugPrintStickerLogic();
    void open(const QString& an);
    QString an() const { return m_an; }
    QString hn, patientName;
    ClientDataSet& orders() { return m_orders; }
    ClientDataSet& drugs() { return m_drugs; }
    // The drugs of the current order (every mark set).
    void loadDrugs();
    // Sets every drug's mark to the toggle, then flips it (it starts at 0 after each load).
    void toggleMarks();

    // The sticker printer: the setting file's name, "Default" when it has none (the file is
    // created with it when missing).
    static QString settingsPath();
    QString printerName() const;
    void setPrinterName(const QString& name);

    // Prints the sticker of one drug once: template, AN, order number, item code, printer.
    std::function<void(const QString&, const QString&, const QString&, const QString&)> printOne;
    // The current drug, when marked, `copies` times; only from a locked (verified) order.
    // "" when done, else why not.
    QString printSelected(int copies);
    // Every marked drug of the order from the first, each `copies` times in a row; the
    // nurse's marks decide, locked or not.
    QString printAll(int copies);

private:
    void printCurrent(const QString& order, const QString& printer, int copies);

    QString m_an;
    ClientDataSet m_orders, m_drugs;
    int m_toggle = 0;
};
