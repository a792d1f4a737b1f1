/*
 * Resolves the program's printer names through a replaceable PrinterList. resolve() tries
 * resolveWithoutAsking() first and asks the user only when that returns empty, which happens when
 * printers are installed but none is the default. The two globals hold an installed test double
 * and whether the PDF fallback has been announced.
 */
#include "platform/ui/PrinterList.h"

#include "platform/ui/ItemChoice.h"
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
    // The PDF printer is dropped wherever the system lists it and appended once, so it is always
    // last and never doubled.
    list.removeIf([](const QString& n) { return isPdfPrinter(n); });
    list << PdfPrinter;
    return list;
}

QString PrinterList::resolveWithoutAsking(const QString& name) const
{
    if (!isDefault(name)) return name.trimmed();
    const QString def = defaultName();
    if (!def.isEmpty()) return def;
    QStringList installed = names();
    installed.removeIf([](const QString& n) { return isPdfPrinter(n); });
    // Other printers exist without a default, so this returns empty and resolve() asks. A list
    // holding only the PDF printer falls through to the fallback.
    if (!installed.isEmpty()) return {};
    if (!g_fallbackSaid) {
        g_fallbackSaid = true;
        StatusNotice::show(QStringLiteral("ไม่มีเครื่องพิมพ์ในเครื่องนี้: งานพิมพ์ของ Default ไปที่ %1").arg(PdfPrinter));
    }
    return PdfPrinter;
}

QString PrinterList::resolve(const QString& name) const
{
    const QString resolved = resolveWithoutAsking(name);
    if (!resolved.isEmpty()) return resolved;
    // Printers are installed but none is the default: a nurse who expects paper must not
    // get a file without knowing, so the choice is hers, each print.
    return ItemChoice::instance()
        .choose(QStringLiteral("Print"), QStringLiteral("ไม่ได้ตั้งเครื่องพิมพ์ Default ในเครื่องนี้ กรุณาเลือกเครื่องพิมพ์"), choices())
        .value_or(QString());
}

PrinterList& PrinterList::instance()
{
    static SystemPrinterList real;
    return g_installed ? *g_installed : real;
}

void PrinterList::setInstance(PrinterList* list)
{
    g_installed = list;
    // Resetting the flag lets each newly installed list announce the fallback once again.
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
    // Restores only while this list is still the active one, so a double installed later and still
    // alive is not replaced.
    if (&PrinterList::instance() == this) PrinterList::setInstance(previous_);
}
