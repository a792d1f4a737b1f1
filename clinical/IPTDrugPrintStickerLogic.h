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
    // Only a locked (verified) order prints. "" when printed, else why not.
    QString printMarked(int copies);
    QString printAll(int copies);

private:
    QString print(int copies, bool markedOnly);

    QString m_an;
    ClientDataSet m_orders, m_drugs;
    int m_toggle = 0;
};
