/*
 * Keeps the report component classes, each with a factory, a palette page, a position and a hint,
 * found case-insensitively by class name. The shared registry is built on first use from the
 * engine's own classes, then those RegisterBuilderControls adds. create() turns a stored class
 * name into a component, with an UnknownComponent when the name is not registered, and palette()
 * lists one page's classes in position order.
 */
#include "platform/report/ComponentRegistry.h"

#include <algorithm>

#include "platform/report/BuilderControls.h"

namespace report {

namespace {
// The factory holds its own copies of setup and the name. A negative position leaves the class off
// every palette page.
template <class T>
ComponentClass builtIn(const char* name, int position, const char* hint, std::function<void(T&)> setup = {})
{
    ComponentClass c;
    c.className = QString::fromLatin1(name);
    c.create = [setup, cls = c.className]() -> std::unique_ptr<ReportComponent> {
        auto p = std::make_unique<T>();
        p->setClassName(cls);
        if (setup) setup(*p);
        return p;
    };
    c.palettePage = position >= 0 ? QStringLiteral("Standard Components") : QString();
    c.palettePosition = position;
    c.hint = QString::fromLatin1(hint);
    return c;
}
}  // namespace

ComponentRegistry::ComponentRegistry()
{
    // The builder controls take positions 11 and 12 between these and the data-aware classes at 20
    // to 23.
    add(builtIn<ReportLabel>("TppLabel", 0, "Label"));
    add(builtIn<ReportMemo>("TppMemo", 1, "Memo"));
    add(builtIn<ReportMemo>("TppRichText", 2, "RichText", [](ReportMemo& m) { m.richText = true; }));
    add(builtIn<ReportSystemVariable>("TppSystemVariable", 3, "SystemVariable"));
    add(builtIn<ReportVariable>("TppVariable", 4, "Variable"));
    add(builtIn<ReportImage>("TppImage", 5, "Image"));
    add(builtIn<ReportShape>("TppShape", 6, "Shape"));
    add(builtIn<ReportLine>("TppLine", 7, "Line"));
    add(builtIn<ReportRegion>("TppRegion", 8, "Region"));
    add(builtIn<ReportSubReport>("TppSubReport", 9, "SubReport"));
    add(builtIn<ReportDBText>("TppDBText", 20, "DBText"));
    add(builtIn<ReportDBText>("TppDBMemo", 21, "DBMemo", [](ReportDBText& t) {
        t.stretch = true;
        t.wordWrap = true;
    }));
    add(builtIn<ReportDBCalc>("TppDBCalc", 22, "DBCalc"));
    add(builtIn<ReportImage>("TppDBImage", 23, "DBImage", [](ReportImage& i) { i.dbImage = true; }));
    // The bar codes can be created from a template but appear on no palette page.
    add(builtIn<ReportBarCode>("TppBarCode", -1, "BarCode"));
    add(builtIn<ReportBarCode>("TppDBBarCode", -1, "DBBarCode", [](ReportBarCode& b) { b.dbBarCode = true; }));
    RegisterBuilderControls(*this);
}

ComponentRegistry& ComponentRegistry::instance()
{
    // A function-local static, initialised once, on the first call.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::add(ComponentClass cls)
{
    // Removing first makes a second add of the same name, in any case, replace the earlier class;
    // the replacement moves to the end of the list.
    remove(cls.className);
    m_classes.append(std::move(cls));
}

void ComponentRegistry::remove(const QString& className)
{
    m_classes.removeIf(
        [&](const ComponentClass& c) { return c.className.compare(className, Qt::CaseInsensitive) == 0; });
}

const ComponentClass* ComponentRegistry::find(const QString& className) const
{
    for (const auto& c : m_classes)
        if (c.className.compare(className, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

std::unique_ptr<ReportComponent> ComponentRegistry::create(const QString& className) const
{
    if (const ComponentClass* c = find(className)) {
        auto p = c->create();
        // The component takes the name as asked for, not as registered: asking for "tpplabel"
        // gives a label named "tpplabel".
        p->setClassName(className);
        return p;
    }
    // A name that is not registered still yields a component, flagged unknown and carrying that
    // name, so the caller never gets null.
    auto u = std::make_unique<UnknownComponent>();
    u->setClassName(className);
    u->unknown = true;
    return u;
}

QList<ComponentClass> ComponentRegistry::palette(const QString& page) const
{
    QList<ComponentClass> out;
    for (const auto& c : m_classes)
        if (c.palettePage == page) out.append(c);
    // A stable sort keeps registration order among classes with the same position.
    std::stable_sort(out.begin(), out.end(), [](const ComponentClass& a, const ComponentClass& b) {
        return a.palettePosition < b.palettePosition;
    });
    return out;
}

QStringList ComponentRegistry::classNames() const
{
    QStringList names;
    // Names come in list order, which changes when add() replaces a class.
    for (const auto& c : m_classes) names.append(c.className);
    return names;
}

}  // namespace report
