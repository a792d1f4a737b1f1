#pragma once
// Component classes by the class names that templates store. The loader asks it
// for the class of each object in a band; the designer's palette lists it.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "platform/report/ReportComponent.h"

namespace report {

struct ComponentClass {
    QString className;
    std::function<std::unique_ptr<ReportComponent>()> create;
    QString palettePage;  // "" = not on the palette
    int palettePosition = -1;
    QString hint;
};

class ComponentRegistry {
public:
    static ComponentRegistry& instance();

    void add(ComponentClass cls);  // replaces a class of the same name
    void remove(const QString& className);
    const ComponentClass* find(const QString& className) const;  // case-insensitive
    // A new component of that class, or an UnknownComponent.
    std::unique_ptr<ReportComponent> create(const QString& className) const;
    // Palette entries of one page, ordered by position.
    QList<ComponentClass> palette(const QString& page) const;
    QStringList classNames() const;

private:
    ComponentRegistry();
    QList<ComponentClass> m_classes;
};

}  // namespace report
