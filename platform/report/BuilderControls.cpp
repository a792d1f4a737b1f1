/*
 * Defines the TSimpleGrid report component, which holds row and column counts, a brush, a pen and
 * a transparency flag, loads and saves them from a stream object and emits one draw command for
 * them. It also registers TSimpleGrid and TRotatedLabel in the component registry and can remove
 * them again.
 */
#include "platform/report/BuilderControls.h"

#include "platform/report/ComponentRegistry.h"

using namespace report;

namespace {
// 100 screen pixels at 96 dots per inch, in thousandths of a millimetre.
constexpr int kNewGridSize = 26458;
}  // namespace

TSimpleGrid::TSimpleGrid()
{
    setClassName(QStringLiteral("TSimpleGrid"));
    // A new grid is a square 26.458 mm a side: 100 px at 96 dpi is 1.0417 in, times 25.4 mm.
    width = kNewGridSize;
    height = kNewGridSize;
}

void TSimpleGrid::setColCount(int value)
{
    // Counts are at least one, so a requested 0 or negative count becomes 1.
    value = qMax(1, value);
    if (value == m_colCount) return;
    m_colCount = value;
}

void TSimpleGrid::setRowCount(int value)
{
    value = qMax(1, value);
    if (value == m_rowCount) return;
    m_rowCount = value;
}

void TSimpleGrid::load(const StreamObject& n)
{
    ReportComponent::load(n);
    // The base class reads the common properties first; missing counts default to 1 and pass
    // through the same clamp as the setters.
    setColCount(int(n.intProp(u"ColCount", 1)));
    setRowCount(int(n.intProp(u"RowCount", 1)));
    Brush = readBrush(n);
    Pen = readPen(n);
    Transparent = n.boolProp(u"Transparent", false);
}

void TSimpleGrid::save(StreamObject& n) const
{
    ReportComponent::save(n);
    // Stored counts below one read as one: such a count is written only when changed.
    if (qMax<qint64>(1, n.intProp(u"ColCount", 1)) != m_colCount)
        n.setProp(QStringLiteral("ColCount"), StreamValue::integer(m_colCount));
    if (qMax<qint64>(1, n.intProp(u"RowCount", 1)) != m_rowCount)
        n.setProp(QStringLiteral("RowCount"), StreamValue::integer(m_rowCount));
    if (n.boolProp(u"Transparent", false) != Transparent)
        n.setProp(QStringLiteral("Transparent"), StreamValue::boolean(Transparent));
    writeBrush(n, Brush);
    writePen(n, Pen);
}

void TSimpleGrid::generate(GenerateContext&, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    // The draw command carries the component's box; the device turns it into
    // pixels and applies the half-pen inset (TDrawSimpleGrid::boxFor), since the
    // pixel rounding depends on the device.
    DrawCommand c = commandFor(DrawKind::SimpleGrid, origin, h);
    // Everything the device needs to draw the grid travels in the command itself.
    c.colCount = m_colCount;
    c.rowCount = m_rowCount;
    c.brush = Brush;
    c.pen = Pen;
    c.transparent = Transparent;
    out.append(std::move(c));
}

void RegisterBuilderControls(ComponentRegistry& registry)
{
    ComponentClass label;
    label.className = QStringLiteral("TRotatedLabel");
    label.create = [] { return std::make_unique<TRotatedLabel>(); };
    label.palettePage = QStringLiteral("Standard Components");
    // The two components sit next to each other on the Standard Components palette page, at
    // positions 11 and 12.
    label.palettePosition = 11;
    label.hint = QStringLiteral("RotatedLabel");
    registry.add(label);

    ComponentClass grid;
    grid.className = QStringLiteral("TSimpleGrid");
    grid.create = [] { return std::make_unique<TSimpleGrid>(); };
    grid.palettePage = QStringLiteral("Standard Components");
    grid.palettePosition = 12;
    grid.hint = QStringLiteral("SimpleGrid");
    registry.add(grid);
}

void RegisterBuilderControls() { RegisterBuilderControls(ComponentRegistry::instance()); }

// Removes both classes by name from the shared registry, undoing the no-argument
// RegisterBuilderControls.
void UnregisterBuilderControls()
{
    ComponentRegistry::instance().remove(QStringLiteral("TRotatedLabel"));
    ComponentRegistry::instance().remove(QStringLiteral("TSimpleGrid"));
}
