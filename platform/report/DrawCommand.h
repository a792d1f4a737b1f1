#pragma once
// What a generated page holds: a list of draw commands in page coordinates
// (thousandths of a millimetre from the paper's top-left corner). Devices only
// ever see pages, so the printer, PDF, pictures, the preview and the page
// archive all draw the very same thing.

#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace report {

struct ReportFont {
    QString name = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor color = Qt::black;
    bool operator==(const ReportFont&) const = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class BrushStyle { Solid, Clear };

struct ReportPen {
    QColor color = Qt::black;
    int width = 1;  // device-independent: 1 = thinnest visible line
    PenStyle style = PenStyle::Solid;
    bool operator==(const ReportPen&) const = default;
};

struct ReportBrush {
    QColor color = Qt::white;
    BrushStyle style = BrushStyle::Solid;
    bool operator==(const ReportBrush&) const = default;
};

// Where a page is drawn; a few drawing rules differ between them.
enum class DeviceKind { Printer, Screen, File };

enum class DrawKind {
    Text,   // label, DB text, memo, system variable, variable, DB calc ...
    Shape,  // rectangle, ellipse, rounded rectangle ...
    Line,   // a line from (x1,y1) to (x2,y2)
    Image,
    Frame,        // empty frame for an object the engine does not know
    RotatedText,  // TDrawRotatedText
    SimpleGrid    // TDrawSimpleGrid
};

enum class ShapeKind { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };

struct DrawCommand {
    DrawKind kind = DrawKind::Text;
    QRect rect;         // thousandths of a millimetre, page coordinates
    QString component;  // user name of the component that made it

    // text
    QString text;
    ReportFont font;
    int alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool transparent = true;
    QColor color = Qt::white;  // background when not transparent

    // shapes, lines, grids
    ShapeKind shape = ShapeKind::Rectangle;
    ReportPen pen;
    ReportBrush brush;
    double lineWeight = 0.75;  // points (lines)
    bool doubleLine = false;
    QPoint p1, p2;  // line end points

    // images
    QImage image;
    bool stretch = false, maintainAspectRatio = true, center = false;

    // TDrawRotatedText
    int angle = 0;
    QPoint offset;
    // TDrawSimpleGrid
    int colCount = 1, rowCount = 1;

    // internal: a system variable whose text needs the page count (second pass)
    int pageCountFormat = 0;
};

}  // namespace report

// Its members all move as bytes: the pages' lists grow without moving each command.
Q_DECLARE_TYPEINFO(report::DrawCommand, Q_RELOCATABLE_TYPE);

namespace report {

struct ReportPage {
    int number = 1;
    QSize paperSize{210000, 297000};  // thousandths of a millimetre, already oriented
    QList<DrawCommand> commands;
};

QDataStream& operator<<(QDataStream& out, const DrawCommand& c);
QDataStream& operator>>(QDataStream& in, DrawCommand& c);
QDataStream& operator<<(QDataStream& out, const ReportPage& p);
QDataStream& operator>>(QDataStream& in, ReportPage& p);

}  // namespace report
