#pragma once
// The printers the system knows, and the program's own PDF printer.
//
// Every printer box and print dialog offers `choices()`: the installed printers, then the
// PDF printer, so a workstation without a printer can still print (into a file). "Default"
// (or an empty name) means the system's default printer. On a workstation without any
// printer it is the PDF printer (said once in the status bar); where printers are installed
// but none is the default, the user is told so and picks one from the list for that print.
#include <QString>
#include <QStringList>

class PrinterList {
public:
    virtual ~PrinterList() = default;
    virtual QStringList names() const = 0;    // installed printers
    virtual QString defaultName() const = 0;  // "" when there is none

    // The printer that writes each print as a PDF file in the data folder's "prints".
    static const QString PdfPrinter;
    static bool isPdfPrinter(const QString& name);
    static bool isDefault(const QString& name);  // "", "Default" (any case)

    // What a printer box offers: the installed printers, then the PDF printer.
    QStringList choices() const;
    // The printer a name stands for: "Default" becomes the system default; without one, the
    // PDF printer when no printer is installed, else the printer the user picks from
    // `choices()` (ItemChoice; "" when the user cancels). Other names stay.
    QString resolve(const QString& name) const;
    // As resolve, but never asks: "" where resolve would ask.
    QString resolveWithoutAsking(const QString& name) const;

    static PrinterList& instance();
    static void setInstance(PrinterList* list);  // not owned; nullptr restores the real one
};

class SystemPrinterList : public PrinterList {
public:
    QStringList names() const override;
    QString defaultName() const override;
};

// Test double with fixed answers. Installs itself while it lives.
class FixedPrinterList : public PrinterList {
public:
    explicit FixedPrinterList(QStringList printers = {}, QString defaultPrinter = {});
    ~FixedPrinterList() override;
    FixedPrinterList(const FixedPrinterList&) = delete;
    FixedPrinterList& operator=(const FixedPrinterList&) = delete;

    QStringList names() const override { return printers; }
    QString defaultName() const override { return defaultPrinter; }
    QStringList printers;
    QString defaultPrinter;

private:
    PrinterList* previous_;
};
