#pragma once
// The printers the system knows.
#include <QString>
#include <QStringList>

class PrinterList {
public:
    virtual ~PrinterList() = default;
    virtual QStringList names() const = 0;
    virtual QString defaultName() const = 0;  // "" when there is none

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
