/*
 * Writes draw commands and pages to a QDataStream and reads them back, as the page archive uses
 * them. Reader and writer list the fields in the same order, and enums and ints travel as qint32,
 * so the byte layout does not depend on the platform's int or enum size. pageCountFormat is not
 * written, so a command that is read back keeps its default of 0.
 */
#include "platform/report/DrawCommand.h"

namespace report {

// File-local helpers: fonts are only streamed as part of a command.
static QDataStream& operator<<(QDataStream& out, const ReportFont& f)
{
    return out << f.name << f.size << f.bold << f.italic << f.underline << f.strikeOut << f.color;
}
static QDataStream& operator>>(QDataStream& in, ReportFont& f)
{
    return in >> f.name >> f.size >> f.bold >> f.italic >> f.underline >> f.strikeOut >> f.color;
}

QDataStream& operator<<(QDataStream& out, const DrawCommand& c)
{
    out << qint32(c.kind) << c.rect << c.component << c.text << c.font << qint32(c.alignment) << c.wordWrap
        << c.transparent << c.color << qint32(c.shape) << c.pen.color << qint32(c.pen.width) << qint32(c.pen.style)
        << c.brush.color << qint32(c.brush.style) << c.lineWeight << c.doubleLine << c.p1 << c.p2 << c.stretch
        << c.maintainAspectRatio << c.center << qint32(c.angle) << c.offset << qint32(c.colCount) << qint32(c.rowCount);
    // A flag comes first, so an absent image costs one bool and the reader knows whether image
    // data follows.
    out << !c.image.isNull();
    if (!c.image.isNull()) out << c.image;
    return out;
}

QDataStream& operator>>(QDataStream& in, DrawCommand& c)
{
    // Integer fields are read into qint32 temporaries to match the widths written, then converted
    // to their own types.
    qint32 kind, align, shape, penWidth, penStyle, brushStyle, angle, cols, rows;
    in >> kind >> c.rect >> c.component >> c.text >> c.font >> align >> c.wordWrap >> c.transparent >> c.color >>
        shape >> c.pen.color >> penWidth >> penStyle >> c.brush.color >> brushStyle >> c.lineWeight >> c.doubleLine >>
        c.p1 >> c.p2 >> c.stretch >> c.maintainAspectRatio >> c.center >> angle >> c.offset >> cols >> rows;
    c.kind = DrawKind(kind);
    c.alignment = align;
    c.shape = ShapeKind(shape);
    c.pen.width = penWidth;
    c.pen.style = PenStyle(penStyle);
    c.brush.style = BrushStyle(brushStyle);
    c.angle = angle;
    c.colCount = cols;
    c.rowCount = rows;
    bool hasImage = false;
    in >> hasImage;
    if (hasImage) in >> c.image;
    return in;
}

QDataStream& operator<<(QDataStream& out, const ReportPage& p)
{
    out << qint32(p.number) << p.paperSize << qint32(p.commands.size());
    for (const auto& c : p.commands) out << c;
    return out;
}

QDataStream& operator>>(QDataStream& in, ReportPage& p)
{
    qint32 number, count;
    in >> number >> p.paperSize >> count;
    p.number = number;
    p.commands.clear();
    // A negative or very large count marks the stream corrupt and leaves the page with no commands
    // rather than reserving or reading that many.
    if (count < 0 || count > 10'000'000) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    // The status is checked before each read, so reading stops after an error; the command being
    // read when the error occurred is still appended.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        DrawCommand c;
        in >> c;
        p.commands.append(std::move(c));
    }
    return in;
}

}  // namespace report
