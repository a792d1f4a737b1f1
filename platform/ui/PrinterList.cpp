#include "platform/ui/PrinterList.h"

#include "platform/ui/StatusNotice.h"

#include <QPrinterInfo>

namespace {
PrinterList* g_installed = nullptr;
bool g_fallbackSaid = false;
}  // namespace

const QString PrinterList::PdfPrinter = QStringLiteral("Ravelle PDF");

bool PrinterList::isPdfPrinter(const QString& name) { return name.trimmed().compare(PdfPrinter, Qt::CaseInsensitive) == 0; }

bool PrinterList::isDefault(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n.compare(u"Default", Qt::CaseInsensitive) == 0;
}

QStringList PrinterList::choices() const
{
    QStringList list = names();
    list.removeIf([](const QString& n) { return isPdfPrinter(n); });
    list << PdfPrinter;
    return list;
}

QString PrinterList::resolve(const QString& name) const
{
    if (!isDefault(name)) return name.trimmed();
    const QString def = defaultName();
    if (!def.isEmpty()) return def;
    if (!g_fallbackSaid) {
        g_fallbackSaid = true;
        StatusNotice::show(names().isEmpty()
                               ? QStringLiteral("ไม่มีเครื่องพิมพ์ในเครื่องนี้: งานพิมพ์ของ Default ไปที่ %1").arg(PdfPrinter)
                               : QStringLiteral("ไม่ได้ตั้งเครื่องพิมพ์ Default: งานพิมพ์ไปที่ %1").arg(PdfPrinter));
    }
    return PdfPrinter;
}

PrinterList& PrinterList::instance()
{
    static SystemPrinterList real;
    return g_installed ? *g_installed : real;
}

void PrinterList::setInstance(PrinterList* list)
{
    g_installed = list;
    g_fallbackSaid = false;
}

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
