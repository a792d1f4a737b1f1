#pragma once
// The two report components of the BuilderControls unit: TRotatedLabel (a label
// that the designer palette offers under its own name) and TSimpleGrid (a box
// ruled into equal cells for forms filled in by hand), with their draw commands
// TDrawRotatedText and TDrawSimpleGrid. Geometry works in device pixels, because
// the rounding rules differ between the printer and the screen preview.

#include <QPainter>
#include <QRect>

#include "platform/report/DrawCommand.h"
#include "platform/report/ReportComponent.h"


class TDrawSimpleGrid {
public:
    int ColCount = 1;
    int RowCount = 1;
    report::ReportBrush Brush;
    report::ReportPen Pen;
    bool Transparent = false;
    QRect Box;  // left, top, width, height in device pixels

    struct Geometry {
        int left = 0, top = 0, right = 0, bottom = 0;
        int colStep = 1, rowStep = 1;
        QList<int> xs, ys;  // x of each vertical line, y of each horizontal line
    };
    // Edges snapped to whole cells (the screen preview first gives up one pixel),
    // steps and the ruled lines.
    Geometry geometry(report::DeviceKind device) const;
    void draw(QPainter& painter, report::DeviceKind device, int penWidthPx) const;
    void assign(const TDrawSimpleGrid& other) { *this = other; }

    // The draw command's box for a grid component at componentPx (device pixels)
    // drawn with a pen penWidthPx wide.
    static QRect boxFor(const QRect& componentPx, int penWidthPx);
};

class TDrawRotatedText {
public:
    int Angle = 0;  // degrees
    QPoint Offset{0, 0};
    QString Text;
    report::ReportFont Font;
    QColor Color = Qt::white;
    bool Transparent = true;
    bool WordWrap = false;

    struct RotatedBox {
        QRect rect;     // the rotated text box, top-left at (0,0)
        QPoint origin;  // where the text starts inside it
    };
    // The box that a text box w x h needs when turned by angleDeg (edges rounded
    // outward) and the text origin inside that box.
    static RotatedBox rotatedBox(const QSizeF& textBox, int angleDeg);
    // Only outline fonts turn; a bitmap font of the designing workstation draws nothing.
    static bool isTrueType(const QString& templateFontName);
    // Draws at posPx (device pixels) on a device of dpi dots per inch.
    void draw(QPainter& painter, const QPoint& posPx, double dpi, report::DeviceKind device) const;
    void assign(const TDrawRotatedText& other) { *this = other; }
};

// Engine components. TRotatedLabel is a label in every respect but its class name.
class TRotatedLabel : public report::ReportLabel {
public:
    TRotatedLabel() { setClassName(QStringLiteral("TRotatedLabel")); }
};

class TSimpleGrid : public report::ReportComponent {
public:
    TSimpleGrid();
    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    void setColCount(int value);
    void setRowCount(int value);
    report::ReportBrush Brush;
    report::ReportPen Pen;
    bool Transparent = false;

    void load(const stream::StreamObject& node) override;
    void save(stream::StreamObject& node) const override;
    void generate(report::GenerateContext& ctx, const QPoint& origin, int heightMm,
                  QList<report::DrawCommand>& out) override;

private:
    int m_colCount = 1;
    int m_rowCount = 1;
};

namespace report {
class ComponentRegistry;
}
// Registers both components with the component registry (palette page
// "Standard Components", positions 11 and 12). Idempotent.
void RegisterBuilderControls();
void RegisterBuilderControls(report::ComponentRegistry& registry);
void UnregisterBuilderControls();
