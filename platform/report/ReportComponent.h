#pragma once
// Printable components of a report layout, read from the template's object tree
// and written back into it. Every component remembers the tree node it came from,
// so whatever the engine does not understand stays in the tree untouched.
//
// Positions and sizes are in thousandths of a millimetre relative to the band
// (mmLeft, mmTop, mmWidth, mmHeight as the templates store them).

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "platform/report/DrawCommand.h"
#include "platform/stream/StreamObject.h"

namespace stream {
using ::StreamObject;
}

namespace report {

class GenerateContext;
class ReportDefinition;
class ReportGroup;

class ReportComponent {
public:
    ReportComponent();
    virtual ~ReportComponent();

    const QString& className() const { return m_className; }
    void setClassName(const QString& name) { m_className = name; }

    QString name;      // component name in the tree (ppLabel1)
    QString userName;  // UserName, what code and hooks use
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool stretch = false;  // grows with its content (memos, subreports)
    // Moves down by as much as the region it sits in moves.
    bool shiftWithParent = false;
    // Moves down by as much as that component (a stretching one above it) grows.
    QString shiftRelativeTo;
    // As tall as the band on each print (lines, shapes and frames beside a stretching memo).
    bool stretchWithParent = false;
    // As wide as the page between the margins, from the left margin.
    bool parentWidth = false;
    // Printed again on every page that a band split over several pages goes on.
    bool reprintOnOverFlow = false;
    // A frame around the component: which sides, with which pen (weight in points).
    struct Border {
        bool visible = false;
        bool left = false, top = false, right = false, bottom = false;
        ReportPen pen;
        double weight = 1;
    } border;

    // The node this component was read from (owned by the report's tree).
    StreamObject* node = nullptr;
    // True for classes the engine does not know: kept, logged, drawn as a frame.
    bool unknown = false;

    // Reads the properties the engine knows. Derived classes call the base first.
    virtual void load(const StreamObject& node);
    // Writes the known properties back where they differ from what the node holds.
    virtual void save(StreamObject& node) const;
    // Called once per band print before measuring and drawing (values of the record).
    virtual void prepare(GenerateContext& ctx);
    // Height needed on this print (>= height for stretching components).
    virtual int printHeight(GenerateContext& ctx);
    // Appends the draw commands for this print; origin = band's top-left on the page.
    virtual void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out);
    // Child components (regions).
    std::vector<std::unique_ptr<ReportComponent>> children;

    // The name of the template's handler for an event of this component: the one stored on
    // it (OnCalc = Variable1Calc), else user name + event, as code modules name them.
    QString eventHandlerName(const QString& event) const;

protected:
    // The border's lines around a box on the page.
    void appendBorder(const QRect& box, QList<DrawCommand>& out) const;
    // The box on the page. Sizes from a template can be anything: every coordinate is kept
    // within ±kMaxPageCoord so the sums (and QRect's right and bottom) cannot overflow.
    static constexpr qint64 kMaxPageCoord = 1 << 28;  // 268 m in thousandths of a millimetre
    static int clampCoord(qint64 v) { return int(qBound(-kMaxPageCoord, v, kMaxPageCoord)); }
    QRect pageRect(const QPoint& origin, int h) const
    {
        return QRect(clampCoord(qint64(origin.x()) + left), clampCoord(qint64(origin.y()) + top), clampCoord(width),
                     clampCoord(h));
    }
    // A draw command of this component's box on the page, named after it.
    DrawCommand commandFor(DrawKind kind, const QPoint& origin, int h) const
    {
        DrawCommand c;
        c.kind = kind;
        c.rect = pageRect(origin, h);
        c.component = userName;
        return c;
    }

private:
    QString m_className;
};

// Common part of every component that prints a text.
class ReportTextComponent : public ReportComponent {
public:
    ReportFont font;
    int charset = 1;                // Font.Charset: the code page of the stored 8-bit texts
    int alignment = Qt::AlignLeft;  // horizontal part; text sits at the top
    bool wordWrap = false;
    bool charWrap = false;     // CharWrap: lines break at any character, not at words
    bool keepTogether = true;  // KeepTogether = False: a stretching text may split where the page ends
    bool autoSize = false;
    bool transparent = true;
    QColor color = Qt::white;
    QString displayFormat;
    bool blankWhenZero = false;

    // The text printed now (after the get-text hook).
    QString currentText;

    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    void prepare(GenerateContext& ctx) override;
    int printHeight(GenerateContext& ctx) override;
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;

    // The raw value of this print, before formatting.
    virtual QString text(GenerateContext& ctx) = 0;

protected:
    DrawCommand textCommand(const QPoint& origin, int h) const;
    int m_pageCountFormat = 0;
    bool m_loadedWordWrap = false;  // written back only when changed
};

class ReportLabel : public ReportTextComponent {
public:
    ReportLabel();
    QString caption;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    QString text(GenerateContext&) override { return caption; }
};

// DB text and DB memo: a field of a data pipeline.
class ReportDBText : public ReportTextComponent {
public:
    ReportDBText();
    QString dataPipelineName;
    QString dataField;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    QString text(GenerateContext& ctx) override;
    QVariant value(GenerateContext& ctx) const;
};

// Memo and rich text (printed as its plain text).
class ReportMemo : public ReportTextComponent {
public:
    ReportMemo();
    QStringList lines;
    bool richText = false;  // TppRichText: lines hold the plain text of the RTF
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    QString text(GenerateContext&) override { return lines.join(QStringLiteral("\n")); }
};

class ReportSystemVariable : public ReportTextComponent {
public:
    ReportSystemVariable();
    QString varType = QStringLiteral("vtDate");
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    QString text(GenerateContext& ctx) override;
};

// A component that calculates a value (variable, DB calc). It calculates whether or not it
// prints: a hidden total still answers its value and text to code.
class ReportCalculated : public ReportTextComponent {
public:
    // LookAhead = True: it prints the value its total has when it is complete (the end of its
    // group, page or report), not the value it has when its band prints.
    bool lookAhead = false;
    // While its band prints in a report's second pass: the complete value the first pass
    // found for this print; shown and answered in place of the running value.
    std::optional<QVariant> lookAheadValue;

    void load(const StreamObject& node) override;
    // The value calculated so far.
    virtual QVariant runningValue() const = 0;
    // The value shown and answered now: the look-ahead value while there is one.
    QVariant currentValue() const { return lookAheadValue ? *lookAheadValue : runningValue(); }
    // A value as this component prints it.
    virtual QString formatted(const QVariant& v) const = 0;
    QString text(GenerateContext&) override { return formatted(currentValue()); }
};

// Variable: its value comes from the calculation hook at each record.
class ReportVariable : public ReportCalculated {
public:
    ReportVariable();
    QString dataType = QStringLiteral("dtString");
    // When OnCalc runs: veTraversal (each record of the report's pipeline, or each print of
    // the band CalcComponent names), veReportStart, vePageStart, veGroupStart (of the group
    // CalcComponent names) ... It prints the value it has when its band prints.
    QString calcType = QStringLiteral("veTraversal");
    QString calcComponent;
    QString resetType;       // veReportStart, veGroupStart, veGroupEnd, veReportEnd ...
    QString resetComponent;  // group name for group resets
    QVariant value;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    QVariant runningValue() const override { return value; }
    QString formatted(const QVariant& v) const override;
    void reset();
};

class ReportDBCalc : public ReportCalculated {
public:
    enum class Calc { Sum, Count, Min, Max, Average };
    ReportDBCalc();
    Calc calc = Calc::Sum;
    QString dataPipelineName;
    QString dataField;
    QString resetGroup;  // group whose start resets the total; "" = whole report
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    QVariant runningValue() const override { return result(); }
    QString formatted(const QVariant& v) const override;

    void reset();
    void accumulate(const QVariant& v);
    QVariant result() const;

private:
    double m_sum = 0;
    int m_count = 0;
    QVariant m_min, m_max;
};

class ReportImage : public ReportComponent {
public:
    ReportImage();
    bool dbImage = false;
    QString dataPipelineName, dataField;  // DB image
    QImage picture;                       // image
    bool stretchImage = false, maintainAspectRatio = true, center = false;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;
    // The picture inside a stored picture property (class name, then the graphic).
    static QImage decodePicture(const QByteArray& data);
    // A picture as the property stores it: a bitmap ("TBitmap", its size, the BMP file).
    static QByteArray encodePicture(const QImage& image);
};

class ReportShape : public ReportComponent {
public:
    ReportShape();
    ShapeKind shape = ShapeKind::Rectangle;
    ReportPen pen;
    ReportBrush brush;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;
};

class ReportLine : public ReportComponent {
public:
    enum class Position { Top, Bottom, Left, Right };
    ReportLine();
    Position position = Position::Top;
    double weight = 0.75;
    bool doubleLine = false;
    ReportPen pen;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;
};

// A frame around components that print with the band it sits in.
class ReportRegion : public ReportComponent {
public:
    ReportRegion();
    ReportPen pen;
    ReportBrush brush;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;
};

class ReportSubReport : public ReportComponent {
public:
    ReportSubReport();
    ~ReportSubReport() override;
    std::unique_ptr<ReportDefinition> child;
    bool parentPrinterSetup = true;
    void load(const StreamObject& node) override;
    void save(StreamObject& node) const override;
};

// Bar code of fixed data (TppBarCode) or of a field (TppDBBarCode): Code 39 and Code 128
// are drawn as bars, with the text below when PrintHumanReadable is set.
class ReportBarCode : public ReportComponent {
public:
    ReportBarCode();
    bool dbBarCode = false;
    QString barCodeType = QStringLiteral("bcCode39");
    QString data;                         // TppBarCode
    QString dataPipelineName, dataField;  // TppDBBarCode
    bool printHumanReadable = true;
    bool calcCheckDigit = false;
    QColor barColor = Qt::black;
    ReportFont font;
    void load(const StreamObject& node) override;
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;
    // The bars and gaps of a bar code, narrow = 1 module; empty when the type is not drawn or
    // the data cannot be encoded.
    static QList<int> modules(const QString& type, const QString& data, bool checkDigit);
};

// A class the engine does not know; drawn as an empty frame.
class UnknownComponent : public ReportComponent {
public:
    void generate(GenerateContext& ctx, const QPoint& origin, int printHeight, QList<DrawCommand>& out) override;
};

// ---- reading helpers shared by the model
ReportFont readFont(const StreamObject& node, const QString& prefix = QStringLiteral("Font."));
void writeFont(StreamObject& node, const ReportFont& font, const QString& prefix = QStringLiteral("Font."));
QColor readColor(const StreamValue& v, const QColor& def);
StreamValue colorValue(const QColor& c);
ReportPen readPen(const StreamObject& node, const QString& prefix = QStringLiteral("Pen."));
ReportBrush readBrush(const StreamObject& node, const QString& prefix = QStringLiteral("Brush."));
// Write a pen or brush back where it differs from what the node holds.
void writePen(StreamObject& node, const ReportPen& pen, const QString& prefix = QStringLiteral("Pen."));
void writeBrush(StreamObject& node, const ReportBrush& brush, const QString& prefix = QStringLiteral("Brush."));
// Pipeline name of a component: DataPipelineName, else the DataPipeline reference.
QString readPipelineName(const StreamObject& node);
// Writes it back (DataPipelineName, and the DataPipeline reference when the node has one).
void writePipelineName(StreamObject& node, const QString& pipelineName);
// Logs a class or property the engine does not know, once per name.
void logUnknownOnce(const QString& what);
// Logs a property the engine knows but does not apply when printing, once per name.
void logNotAppliedOnce(const QString& what);

}  // namespace report
