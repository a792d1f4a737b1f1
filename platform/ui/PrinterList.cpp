#include "platform/ui/PrinterList.h"

#include <QPrinterInfo>

namespace {
PrinterList* g_installed = nullptr;
}

PrinterList& PrinterList::instance()
{
    static SystemPrinterList real;
    return g_installed ? *g_installed : real;
}

void PrinterList::setInstance(PrinterList* list) { g_installed = list; }

QStringList SystemPrinterList::names() const { return QPrinterInfo::availablePrinterNames(); }

QString SystemPrinterList::defaultName() const { return QPrinterInfo::defaultPrinterName(); }

FixedPrinterList::FixedPrinterList(QStringList printers, QString defaultPrinter)
    : printers(std::move(printers))
    , defaultPrinter(std::move(defaultPrinter))
    , previous_(&PrinterList::instance())
{
    PrinterList::setInstance(this);
}

FixedPrinterList::~FixedPrinterList()
{
    if (&PrinterList::instance() == this) PrinterList::setInstance(previous_);
}
