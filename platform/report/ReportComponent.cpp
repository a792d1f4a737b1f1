/*
 * Reads, writes and lays out report components from stream-object nodes. Each class's load calls
 * its base load first and then reads its own properties. save writes back only values that differ
 * from what the node already reads as, so untouched properties keep their stored form. prepare and
 * printHeight come before generate, which turns a component into DrawCommands at a page origin.
 * Helpers convert colours, fonts, pens, brushes and pipeline names between stream values and model
 * types. The file also holds a small RTF-to-text reader and Code 39 and Code 128 encoders that
 * produce bar and space widths in modules.
 */
#include "platform/report/ReportComponent.h"

#include <QBuffer>
#include <iterator>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include "platform/report/DisplayFormat.h"
#include "platform/report/FontCharset.h"
#include "platform/report/ReportGenerator.h"
#include "platform/report/ReportModel.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"

Q_LOGGING_CATEGORY(lcReport, "ravelle.report")

namespace report {

// ---------------------------------------------------------------- helpers

void logUnknownOnce(const QString& what)
{
    // The set and mutex are function statics shared by every caller and thread. Each distinct
    // string is logged once per process.
    static QMutex mutex;
    static QSet<QString> seen;
    QMutexLocker lock(&mutex);
    if (seen.contains(what)) return;
    seen.insert(what);
    qCInfo(lcReport).noquote() << "kept but not understood:" << what;
}

void logNotAppliedOnce(const QString& what)
{
    // This set is separate from logUnknownOnce's, so the same text could be logged once by each.
    static QMutex mutex;
    static QSet<QString> seen;
    QMutexLocker lock(&mutex);
    if (seen.contains(what)) return;
    seen.insert(what);
    qCInfo(lcReport).noquote() << "kept, known but not applied when printing:" << what;
}

namespace {

// Properties the engine applies when it prints, or that change nothing on the page (the
// designer's and exports' own settings). A property in neither list is kept and logged once.
const QSet<QString>& knownProperties()
{
    // Built once, on the first call, by a static initializer.
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* n :
             {"UserName", "Visible", "mmLeft", "mmTop", "mmWidth", "mmHeight", "Caption", "Font.Name", "Font.Size",
              "Font.Style", "Font.Color", "Font.Charset", "Font.Height", "Transparent", "Color", "Alignment",
              "TextAlignment", "WordWrap", "CharWrap", "AutoSize", "DataPipeline", "DataPipelineName", "DataField",
              "DisplayFormat", "BlankWhenZero", "Lines.Strings", "Stretch", "VarType", "DataType", "ResetType",
              "ResetComponent", "CalcType", "CalcComponent", "DBCalcType", "ResetGroup", "Shape", "Brush.Color", "Brush.Style", "Pen.Color",
              "Pen.Width", "Pen.Style", "Position", "Weight", "Style", "Picture.Data", "MaintainAspectRatio", "Center",
              "RichText", "ShiftWithParent", "ShiftRelativeTo", "StretchWithParent", "ParentWidth", "ReprintOnOverFlow",
              "KeepTogether", "LookAhead", "ParentPrinterSetup", "ColCount", "RowCount", "Border.BorderPositions", "Border.Color",
              "Border.Style", "Border.Weight", "Border.Visible", "BarCodeType", "Data", "PrintHumanReadable",
              "CalcCheckDigit", "BarColor",
              // events, run by the template's code
              "BeforePrint", "BeforeGenerate", "AfterGenerate", "AfterPrint", "OnPrint", "OnGetText", "OnCalc",
              // no effect on the printed page
              "BandType", "GroupNo", "GroupNumber", "LayerName", "Tag", "mmPrintPosition", "OutlineSettings.CreateNode",
              "ExportSettings", "Anchors", "MMWidth", "MMHeight"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names;
}

// Properties the engine knows but does not apply: logged as such when a template sets them.
const QSet<QString>& notAppliedProperties()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* n : {"mmLeading",      "Leading",        "Ellipsis",        "SuppressRepeatedValues",
                              "ParentHeight",   "mmMinHeight",    "mmStopPosition",  "mmOverFlowOffset",
                              "mmBottomOffset", "ResetOnNewPage", "CalcOrder",       "ParentDataPipeline",
                              "PrintBehavior",  "NewPrintJob",    "TraverseAllData", "WideBarRatio",
                              "BarWidth",       "AddOnCode",      "Orientation",     "AutoSizeFont"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names;
}

// Known properties some classes do not apply: the text's own settings on components that
// print no text; border, stretching and reprinting on a subreport (its own report prints).
bool appliedBy(const ReportComponent& c, const QString& property)
{
    // The rules are checked in order. WordWrap on a shape reads false and is logged as not
    // applied. Border.Color on an image reads true. LookAhead applies only to calculated values.
    static const QSet<QString> textOnly = {QStringLiteral("WordWrap"), QStringLiteral("CharWrap"),
                                           QStringLiteral("KeepTogether")};
    static const QSet<QString> notOnSubReport = {QStringLiteral("StretchWithParent"), QStringLiteral("ParentWidth"),
                                                 QStringLiteral("ReprintOnOverFlow")};
    const bool text = dynamic_cast<const ReportTextComponent*>(&c) != nullptr;
    if (textOnly.contains(property)) return text;
    if (property == u"LookAhead") return dynamic_cast<const ReportCalculated*>(&c) != nullptr;
    if (property.startsWith(u"Border.")) return text || dynamic_cast<const ReportImage*>(&c) != nullptr;
    if (notOnSubReport.contains(property)) return dynamic_cast<const ReportSubReport*>(&c) == nullptr;
    return true;
}

// Each property takes exactly one route. A known property is silent, unless this class does not
// apply it, in which case it is logged as not applied. A property in the not-applied list is
// logged as such. Anything else is logged as unknown. Keys have the form className.property.
void logUnknownProperties(const StreamObject& node, const ReportComponent& c)
{
    for (const auto& p : node.properties()) {
        if (knownProperties().contains(p.name)) {
            if (!appliedBy(c, p.name)) logNotAppliedOnce(node.className + u'.' + p.name);
            continue;
        }
        if (notAppliedProperties().contains(p.name))
            logNotAppliedOnce(node.className + u'.' + p.name);
        else
            logUnknownOnce(node.className + u'.' + p.name);
    }
}

// A colour name with its RGB value, as the stream spells colour identifiers.
struct NamedColor {
    const char* name;
    QRgb rgb;
};
// readColor matches names case-insensitively. colorValue writes the first entry with a given RGB,
// so white is written as clWhite rather than clWindow or clNone.
const NamedColor kColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x800000},     {"clGreen", 0x008000},         {"clOlive", 0x808000},
    {"clNavy", 0x000080},       {"clPurple", 0x800080},     {"clTeal", 0x008080},          {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},        {"clLime", 0x00FF00},          {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0x00FFFF},          {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0},    {"clCream", 0xFFFBF0},         {"clMedGray", 0xA0A0A4},
    {"clWindow", 0xFFFFFF},     {"clWindowText", 0x000000}, {"clBtnFace", 0xF0F0F0},       {"clBtnText", 0x000000},
    {"clInfoBk", 0xFFFFE1},     {"clHighlight", 0x3399FF},  {"clHighlightText", 0xFFFFFF}, {"clDefault", 0xFFFFFF},
    {"clNone", 0xFFFFFF},       {"clGrayText", 0x6D6D6D},   {"clBackground", 0x000000},    {"clScrollBar", 0xC8C8C8},
};

QString identOrString(const StreamObject& node, QStringView name)
{
    // A missing, null or Nil value gives an empty string. Identifiers and strings both come back
    // as text.
    const StreamValue* v = node.find(name);
    if (!v || v->isNull() || v->type() == StreamValue::Type::Nil) return {};
    return v->toString();
}

int readAlignment(const StreamObject& node)
{
    // TextAlignment wins over Alignment. Matching is by prefix and case-insensitive, so
    // taRightJustify gives right alignment. Empty or unknown values give left.
    QString a = node.identProp(u"TextAlignment");
    if (a.isEmpty()) a = node.identProp(u"Alignment");
    if (a.startsWith(u"taRight", Qt::CaseInsensitive)) return Qt::AlignRight;
    if (a.startsWith(u"taCenter", Qt::CaseInsensitive)) return Qt::AlignHCenter;
    if (a.startsWith(u"taFull", Qt::CaseInsensitive)) return Qt::AlignJustify;
    return Qt::AlignLeft;
}

QString alignmentIdent(int a)
{
    // Only the right and horizontal-centre bits are looked at; every other alignment is written as
    // taLeftJustify.
    if (a & Qt::AlignRight) return QStringLiteral("taRightJustify");
    if (a & Qt::AlignHCenter) return QStringLiteral("taCenter");
    return QStringLiteral("taLeftJustify");
}

void setIntIfChanged(StreamObject& node, const QString& name, qint64 value, qint64 def)
{
    // The property is written only when the node's current reading, with its default, differs. A
    // default value on a node without the property therefore stays absent.
    if (node.intProp(name, def) != value) node.setProp(name, StreamValue::integer(value));
}

void setBoolIfChanged(StreamObject& node, const QString& name, bool value, bool def)
{
    if (node.boolProp(name, def) != value) node.setProp(name, StreamValue::boolean(value));
}

void setStringIfChanged(StreamObject& node, const QString& name, const QString& value)
{
    if (node.stringProp(name) != value) node.setProp(name, StreamValue::string(value));
}

}  // namespace

QColor readColor(const StreamValue& v, const QColor& def)
{
    if (v.isNull()) return def;
    // Integer colours hold red in the low byte, then green, then blue. 255 gives pure red, and
    // 16711680 gives pure blue.
    if (v.isInteger()) {
        const qint64 n = v.toInt();
        if (n < 0) return def;  // system colour by index: the default suits
        return QColor(int(n & 0xff), int((n >> 8) & 0xff), int((n >> 16) & 0xff));
    }
    const QString name = v.toString();
    for (const auto& c : kColors)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return QColor::fromRgb(c.rgb);
    return def;
}

StreamValue colorValue(const QColor& c)
{
    // Alpha is dropped. A colour with no name is written as an integer with red in the low byte,
    // the inverse of readColor.
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    for (const auto& n : kColors)
        if (n.rgb == rgb) return StreamValue::ident(QString::fromLatin1(n.name));
    return StreamValue::integer(c.red() | (c.green() << 8) | (c.blue() << 16));
}

ReportFont readFont(const StreamObject& node, const QString& prefix)
{
    ReportFont f;
    f.name = node.stringProp(prefix + QStringLiteral("Name"), f.name);
    // Size wins. Otherwise Height, in pixels at 96 dpi, is turned into points with its sign
    // ignored: Height -16 gives 12 pt.
    if (node.has(prefix + QStringLiteral("Size")))
        f.size = node.floatProp(prefix + QStringLiteral("Size"), f.size);
    else if (node.has(prefix + QStringLiteral("Height")))
        f.size = std::abs(node.intProp(prefix + QStringLiteral("Height"))) * 72.0 / 96.0;
    // Style members are compared case-insensitively. A missing Style gives a plain font.
    const QStringList style = node.setMembersProp(prefix + QStringLiteral("Style"));
    f.bold = style.contains(u"fsBold", Qt::CaseInsensitive);
    f.italic = style.contains(u"fsItalic", Qt::CaseInsensitive);
    f.underline = style.contains(u"fsUnderline", Qt::CaseInsensitive);
    f.strikeOut = style.contains(u"fsStrikeOut", Qt::CaseInsensitive);
    f.color = readColor(node.prop(prefix + QStringLiteral("Color")), Qt::black);
    return f;
}

void writeFont(StreamObject& node, const ReportFont& f, const QString& prefix)
{
    // The old font is read back from the node, and only the parts that differ are written. An
    // unchanged font leaves the node untouched.
    const ReportFont old = readFont(node, prefix);
    if (old == f) return;
    if (old.name != f.name) node.setProp(prefix + QStringLiteral("Name"), StreamValue::string(f.name));
    // Size is stored as whole points, so 10.5 is written as 11 and a later read gives 11.
    if (old.size != f.size) node.setProp(prefix + QStringLiteral("Size"), StreamValue::integer(qRound(f.size)));
    if (old.color != f.color) node.setProp(prefix + QStringLiteral("Color"), colorValue(f.color));
    if (old.bold != f.bold || old.italic != f.italic || old.underline != f.underline || old.strikeOut != f.strikeOut) {
        QStringList s;
        if (f.bold) s << QStringLiteral("fsBold");
        if (f.italic) s << QStringLiteral("fsItalic");
        if (f.underline) s << QStringLiteral("fsUnderline");
        if (f.strikeOut) s << QStringLiteral("fsStrikeOut");
        // The style is written as one set whenever any flag changes. With every flag off, the set
        // is empty.
        node.setProp(prefix + QStringLiteral("Style"), StreamValue::set(s));
    }
}

ReportPen readPen(const StreamObject& node, const QString& prefix)
{
    ReportPen p;
    p.color = readColor(node.prop(prefix + QStringLiteral("Color")), Qt::black);
    // Width defaults to 1 when absent.
    p.width = int(node.intProp(prefix + QStringLiteral("Width"), 1));
    // Only these exact identifiers change the style. Any other or missing style leaves ReportPen's
    // default.
    const QString s = node.identProp(prefix + QStringLiteral("Style"));
    if (s == u"psDash")
        p.style = PenStyle::Dash;
    else if (s == u"psDot")
        p.style = PenStyle::Dot;
    else if (s == u"psDashDot")
        p.style = PenStyle::DashDot;
    else if (s == u"psDashDotDot")
        p.style = PenStyle::DashDotDot;
    else if (s == u"psClear")
        p.style = PenStyle::Clear;
    return p;
}

namespace {
// writePen indexes this by int(pen.style), so the order here has to follow PenStyle's.
const char* const kPenStyles[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"};
}  // namespace

void writePen(StreamObject& node, const ReportPen& pen, const QString& prefix)
{
    const ReportPen old = readPen(node, prefix);
    if (old.color != pen.color) node.setProp(prefix + QStringLiteral("Color"), colorValue(pen.color));
    if (old.width != pen.width) node.setProp(prefix + QStringLiteral("Width"), StreamValue::integer(pen.width));
    if (old.style != pen.style)
        node.setProp(prefix + QStringLiteral("Style"),
                     StreamValue::ident(QString::fromLatin1(kPenStyles[int(pen.style)])));
}

void writeBrush(StreamObject& node, const ReportBrush& brush, const QString& prefix)
{
    // Only Clear and Solid exist as brush styles on write, matching readBrush, which recognises
    // only bsClear.
    const ReportBrush old = readBrush(node, prefix);
    if (old.color != brush.color) node.setProp(prefix + QStringLiteral("Color"), colorValue(brush.color));
    if (old.style != brush.style)
        node.setProp(prefix + QStringLiteral("Style"), StreamValue::ident(brush.style == BrushStyle::Clear
                                                                              ? QStringLiteral("bsClear")
                                                                              : QStringLiteral("bsSolid")));
}

ReportBrush readBrush(const StreamObject& node, const QString& prefix)
{
    ReportBrush b;
    b.color = readColor(node.prop(prefix + QStringLiteral("Color")), Qt::white);
    // The colour defaults to white. Every style other than bsClear keeps ReportBrush's default.
    if (node.identProp(prefix + QStringLiteral("Style")) == u"bsClear") b.style = BrushStyle::Clear;
    return b;
}

QString readPipelineName(const StreamObject& node)
{
    // The string name wins over the DataPipeline reference. A reference spelled nil in any case
    // means no pipeline.
    QString n = node.stringProp(u"DataPipelineName");
    if (n.isEmpty()) n = identOrString(node, u"DataPipeline");
    if (n.compare(u"nil", Qt::CaseInsensitive) == 0) n.clear();
    return n;
}

void writePipelineName(StreamObject& node, const QString& pipelineName)
{
    // Nothing is written when the name already reads the same, so a template with only a
    // DataPipeline reference keeps that form.
    if (readPipelineName(node) == pipelineName) return;
    node.setProp(QStringLiteral("DataPipelineName"), StreamValue::string(pipelineName));
    // The reference names the same pipeline, so both readers of the template agree.
    if (node.has(u"DataPipeline"))
        node.setProp(QStringLiteral("DataPipeline"),
                     pipelineName.isEmpty() ? StreamValue::nil() : StreamValue::ident(pipelineName));
}

// ---------------------------------------------------------------- base

ReportComponent::ReportComponent() = default;
ReportComponent::~ReportComponent() = default;

void ReportComponent::load(const StreamObject& n)
{
    // UserName defaults to the component's name. Positions and sizes are read as stored, in
    // thousandths of a millimetre.
    name = n.name;
    userName = n.stringProp(u"UserName", n.name);
    left = int(n.intProp(u"mmLeft"));
    top = int(n.intProp(u"mmTop"));
    width = int(n.intProp(u"mmWidth"));
    height = int(n.intProp(u"mmHeight"));
    visible = n.boolProp(u"Visible", true);
    stretch = n.boolProp(u"Stretch", stretch);
    shiftWithParent = n.boolProp(u"ShiftWithParent", false);
    shiftRelativeTo = identOrString(n, u"ShiftRelativeTo");
    stretchWithParent = n.boolProp(u"StretchWithParent", false);
    parentWidth = n.boolProp(u"ParentWidth", false);
    reprintOnOverFlow = n.boolProp(u"ReprintOnOverFlow", false);
    // The border is reset first, so reloading a node without border properties drops an earlier
    // border.
    border = Border();
    // A border is read only when positions or visibility are stored. Border.Visible then defaults
    // to true and the weight to 1.
    if (n.has(u"Border.BorderPositions") || n.has(u"Border.Visible")) {
        const QStringList sides = n.setMembersProp(u"Border.BorderPositions");
        border.left = sides.contains(u"bpLeft", Qt::CaseInsensitive);
        border.top = sides.contains(u"bpTop", Qt::CaseInsensitive);
        border.right = sides.contains(u"bpRight", Qt::CaseInsensitive);
        border.bottom = sides.contains(u"bpBottom", Qt::CaseInsensitive);
        border.visible = n.boolProp(u"Border.Visible", true);
        border.pen = readPen(n, QStringLiteral("Border."));
        border.weight = n.floatProp(u"Border.Weight", 1);
    }
    // An unknown class is logged once by class name alone; its properties are not checked.
    if (unknown)
        logUnknownOnce(n.className);
    else
        logUnknownProperties(n, *this);
}

void ReportComponent::save(StreamObject& n) const
{
    // UserName is written only when it is non-empty and differs from the node's reading, which
    // defaults to the node name.
    if (!userName.isEmpty() && userName != n.stringProp(u"UserName", n.name))
        n.setProp(QStringLiteral("UserName"), StreamValue::string(userName));
    setIntIfChanged(n, QStringLiteral("mmLeft"), left, 0);
    setIntIfChanged(n, QStringLiteral("mmTop"), top, 0);
    setIntIfChanged(n, QStringLiteral("mmWidth"), width, 0);
    setIntIfChanged(n, QStringLiteral("mmHeight"), height, 0);
    setBoolIfChanged(n, QStringLiteral("Visible"), visible, true);
    // Each child saves into its own node. Children created without a node are skipped.
    for (const auto& c : children)
        if (c->node) c->save(*c->node);
}

QString ReportComponent::eventHandlerName(const QString& event) const
{
    // A handler stored as an identifier or string on the node wins.
    if (node) {
        const StreamValue& v = node->prop(event);
        if (v.type() == StreamValue::Type::Ident || v.isString()) return v.text();
    }
    // Otherwise the name is built, e.g. userName "Label1" and event "OnPrint" give
    // "Label1OnPrint".
    return (userName.isEmpty() ? name : userName) + event;
}

void ReportComponent::appendBorder(const QRect& box, QList<DrawCommand>& out) const
{
    if (!border.visible || border.pen.style == PenStyle::Clear) return;
    // The far corners use x+width and y+height, not QRect::right()/bottom(), which stop one unit
    // short, so sides meet the box's edges.
    const QPoint tl = box.topLeft(), tr(box.x() + box.width(), box.y()), bl(box.x(), box.y() + box.height()),
                 br(box.x() + box.width(), box.y() + box.height());
    const struct {
        bool on;
        QPoint a, b;
    } sides[] = {{border.top, tl, tr}, {border.bottom, bl, br}, {border.left, tl, bl}, {border.right, tr, br}};
    // One Line command is emitted per enabled side, in the order top, bottom, left, right. Each
    // carries the border's weight, which the renderer takes as points.
    for (const auto& side : sides) {
        if (!side.on) continue;
        DrawCommand c;
        c.kind = DrawKind::Line;
        c.rect = box;
        c.component = userName;
        c.pen = border.pen;
        c.lineWeight = border.weight;
        c.p1 = side.a;
        c.p2 = side.b;
        out.append(std::move(c));
    }
}

void ReportComponent::prepare(GenerateContext&) {}

int ReportComponent::printHeight(GenerateContext&) { return height; }

// The base draws only a frame, so classes without their own generate show where they sit.
void ReportComponent::generate(GenerateContext&, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    DrawCommand c = commandFor(DrawKind::Frame, origin, h);
    out.append(c);
}

void UnknownComponent::generate(GenerateContext& ctx, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    ReportComponent::generate(ctx, origin, h, out);
}

// ---------------------------------------------------------------- text components

void ReportTextComponent::load(const StreamObject& n)
{
    // The base load runs first, so position, visibility, stretch and border are read before the
    // text settings.
    ReportComponent::load(n);
    font = readFont(n);
    charset = FontCharset::read(n);
    alignment = readAlignment(n);
    wordWrap = n.boolProp(u"WordWrap", wordWrap);
    // The loaded value is kept so save writes WordWrap only after a change.
    m_loadedWordWrap = wordWrap;
    charWrap = n.boolProp(u"CharWrap", false);
    // KeepTogether defaults to true.
    keepTogether = n.boolProp(u"KeepTogether", true);
    autoSize = n.boolProp(u"AutoSize", autoSize);
    transparent = n.boolProp(u"Transparent", transparent);
    // Colour defaults to white when absent; whether it shows depends on Transparent.
    color = readColor(n.prop(u"Color"), Qt::white);
    displayFormat = n.stringProp(u"DisplayFormat");
    blankWhenZero = n.boolProp(u"BlankWhenZero", false);
}

void ReportTextComponent::save(StreamObject& n) const
{
    ReportComponent::save(n);
    writeFont(n, font);
    if (readAlignment(n) != alignment)
        n.setProp(QStringLiteral("Alignment"), StreamValue::ident(alignmentIdent(alignment)));
    // Classes differ in their default: write only what was changed since loading.
    if (wordWrap != m_loadedWordWrap) n.setProp(QStringLiteral("WordWrap"), StreamValue::boolean(wordWrap));
    setBoolIfChanged(n, QStringLiteral("AutoSize"), autoSize, false);
    // This compares against a default of true. A node without Transparent is written only when the
    // component is opaque.
    setBoolIfChanged(n, QStringLiteral("Transparent"), transparent, true);
    if (readColor(n.prop(u"Color"), Qt::white) != color) n.setProp(QStringLiteral("Color"), colorValue(color));
    if (n.stringProp(u"DisplayFormat") != displayFormat)
        n.setProp(QStringLiteral("DisplayFormat"), StreamValue::string(displayFormat));
}

void ReportTextComponent::prepare(GenerateContext& ctx)
{
    // The page-count flag is cleared each time; text() sets it again for page-count variables.
    m_pageCountFormat = 0;
    // currentText is computed here, once per print of the component. printHeight and generate both
    // use this value.
    currentText = text(ctx);
    // A look-ahead value of a one-pass report is filled in where it was drawn once it is
    // complete: its text handler runs then, once for the value shown, not for this one too.
    if (const auto* calc = dynamic_cast<const ReportCalculated*>(this); calc && calc->lookAhead && !ctx.twoPass)
        return;
    ctx.fireText(*this, currentText);
}

int ReportTextComponent::printHeight(GenerateContext& ctx)
{
    // A stretching text grows to fit its wrapped text, measured at the component's width, and
    // never shrinks below its designed height.
    if (!stretch) return height;
    return qMax(height, ctx.textHeight(font, width, currentText, true, charWrap));
}

DrawCommand ReportTextComponent::textCommand(const QPoint& origin, int h) const
{
    DrawCommand c = commandFor(DrawKind::Text, origin, h);
    c.text = currentText;
    c.font = font;
    // Text always hangs from the top of its box.
    c.alignment = alignment | Qt::AlignTop;
    // Stretching implies wrapping; otherwise a grown box would still hold one clipped line.
    c.wordWrap = wordWrap || stretch;
    // TextWrapAnywhere is stored in the alignment because the renderer builds its flags from the
    // alignment.
    if (charWrap && c.wordWrap) c.alignment |= Qt::TextWrapAnywhere;
    c.transparent = transparent;
    c.color = color;
    c.pageCountFormat = m_pageCountFormat;
    return c;
}

void ReportTextComponent::generate(GenerateContext& ctx, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    DrawCommand c = textCommand(origin, h);
    // AutoSize widens only single-line, non-stretching, non-empty text. Right-aligned text grows
    // leftward, centred text grows both ways, and anything else grows rightward. For example, a
    // centred 20000-wide box holding 26000 of text moves 3000 on each side.
    if (autoSize && !wordWrap && !stretch && !currentText.isEmpty()) {
        const int w = ctx.textWidth(font, currentText);
        if (w > c.rect.width()) {
            if (alignment & Qt::AlignRight)
                c.rect.setLeft(c.rect.right() - w);
            else if (alignment & Qt::AlignHCenter)
                c.rect.adjust(-(w - c.rect.width()) / 2, 0, (w - c.rect.width()) / 2, 0);
            else
                c.rect.setWidth(w);
        }
    }
    // The border follows the widened box.
    const QRect box = c.rect;
    out.append(std::move(c));
    appendBorder(box, out);
}

ReportLabel::ReportLabel() { setClassName(QStringLiteral("TppLabel")); }

void ReportLabel::load(const StreamObject& n)
{
    ReportTextComponent::load(n);
    // Caption bytes are decoded in the component's font charset.
    caption = FontCharset::decode(n.prop(u"Caption"), charset);
}

void ReportLabel::save(StreamObject& n) const
{
    ReportTextComponent::save(n);
    const StreamValue& old = n.prop(u"Caption");
    // The decoded text is compared, so a caption that reads the same keeps its stored bytes. The
    // old value is passed to encode.
    if (FontCharset::decode(old, charset) != caption)
        n.setProp(QStringLiteral("Caption"), FontCharset::encode(caption, charset, old));
}

ReportDBText::ReportDBText() { setClassName(QStringLiteral("TppDBText")); }

void ReportDBText::load(const StreamObject& n)
{
    ReportTextComponent::load(n);
    dataPipelineName = readPipelineName(n);
    dataField = n.stringProp(u"DataField");
}

void ReportDBText::save(StreamObject& n) const
{
    ReportTextComponent::save(n);
    setStringIfChanged(n, QStringLiteral("DataField"), dataField);
    writePipelineName(n, dataPipelineName);
}

QVariant ReportDBText::value(GenerateContext& ctx) const
{
    DataPipeline* p = ctx.pipeline(dataPipelineName);
    return p ? p->value(dataField) : QVariant();
}

QString ReportDBText::text(GenerateContext& ctx)
{
    const QVariant v = value(ctx);
    // Blanking applies only to numeric zero values. The string "0" is not blanked because QString
    // values are excluded.
    if (blankWhenZero && v.canConvert<double>() && v.typeId() != QMetaType::QString && v.toDouble() == 0) return {};
    return formatValue(v, displayFormat);
}

ReportMemo::ReportMemo()
{
    setClassName(QStringLiteral("TppMemo"));
    // load reads WordWrap with this as its default.
    wordWrap = true;  // memos and rich texts wrap unless the template says otherwise
}

namespace {
// The charset a Windows code page number names (RTF's \ansicpg); -1 when none.
int charsetOfCodePage(int codePage)
{
    static const QHash<int, int> charsets = {{874, 222},  {1250, 238}, {1251, 204}, {1252, 0},   {1253, 161},
                                             {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163},
                                             {932, 128},  {936, 134},  {949, 129},  {950, 136}};
    return charsets.value(codePage, -1);
}

// Plain text of a simple RTF document: control words dropped, \par as line break. 8-bit
// text (\'hh and raw bytes) is read in the code page of its font's \fcharset, else of the
// document's \ansicpg, else code page 874; \uN is the character N.
QString rtfToPlain(const QString& rtf)
{
    QString out;
    // depth counts open braces. skipDepth and fontTableDepth hold the depth of a group being
    // skipped or of the font table, and -1 when outside either.
    int depth = 0;
    int skipDepth = -1;
    int fontTableDepth = -1;
    int documentCharset = FontCharset::Default;
    QHash<int, int> fontCharsets;  // \fN -> \fcharsetM
    int tableFont = -1, font = -1;
    int ucSkip = 1, fallback = 0;  // characters after \uN that stand in for it
    // Bytes gather here until a non-byte boundary, so multibyte sequences decode together.
    QByteArray pending;
    // Bytes are first held as code page 874 characters, then decoded in the current font's
    // charset. A font without a known charset falls back to the document's.
    const auto flush = [&] {
        if (pending.isEmpty()) return;
        const int charset = fontCharsets.value(font, FontCharset::Default);
        out += FontCharset::decode(StreamValue::string(Cp874::decode(pending)),
                                   charset != FontCharset::Default ? charset : documentCharset);
        pending.clear();
    };
    const auto text = [&](QChar ch, int byte) {
        // Fallback characters are dropped before anything else, even inside skipped groups.
        if (fallback > 0) {
            --fallback;
            return;
        }
        if (skipDepth >= 0 || fontTableDepth >= 0) return;
        // Bytes are buffered, not decoded one at a time.
        if (byte >= 0) {
            pending.append(char(byte));
            return;
        }
        // Pending bytes go out first, so text keeps its order.
        flush();
        out += ch;
    };
    for (int i = 0; i < rtf.size(); ++i) {
        const QChar ch = rtf[i];
        // Every brace ends a byte run and cancels pending fallback characters.
        if (ch == u'{' || ch == u'}') {
            flush();
            fallback = 0;
            if (ch == u'{') {
                ++depth;
                // A "{\*" group is an ignorable destination and is skipped up to its closing
                // brace; only the outermost skip is tracked.
                if (i + 2 < rtf.size() && rtf[i + 1] == u'\\' && rtf[i + 2] == u'*' && skipDepth < 0) skipDepth = depth;
                continue;
            }
            // A closing brace at the recorded depth ends the skip or the font table.
            if (depth == skipDepth) skipDepth = -1;
            if (depth == fontTableDepth) fontTableDepth = -1;
            --depth;
            continue;
        }
        if (ch == u'\\') {
            // Escaped backslashes and braces are literal text.
            if (i + 1 < rtf.size() && (rtf[i + 1] == u'\\' || rtf[i + 1] == u'{' || rtf[i + 1] == u'}')) {
                text(rtf[i + 1], -1);
                ++i;
                continue;
            }
            // \'hh is one hex byte. Bad hex digits are dropped, and the index moves past the four
            // characters either way.
            if (i + 3 < rtf.size() && rtf[i + 1] == u'\'') {
                bool ok = false;
                const int b = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) text(QChar(), b);
                i += 3;
                continue;
            }
            // A control word is ASCII letters, an optional signed number and one delimiting space,
            // which is consumed. For example, "\fs20 Hi" gives word fs, number 20, and the next
            // character read is H.
            int j = i + 1;
            while (j < rtf.size() && rtf[j].isLetter() && rtf[j].unicode() < 128) ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            const int numberStart = j;
            while (j < rtf.size() && (rtf[j].isDigit() || (j == numberStart && rtf[j] == u'-'))) ++j;
            bool hasNumber = false;
            const int number = rtf.mid(numberStart, j - numberStart).toInt(&hasNumber);
            if (j < rtf.size() && rtf[j] == u' ') ++j;
            i = j - 1;
            if (word.isEmpty()) continue;  // a control symbol such as \~ or \-
            // Destinations that hold no body text.
            static const QStringList skipped = {"colortbl", "stylesheet", "info", "pict"};
            // The skip starts at the group the destination word opens in.
            if (skipped.contains(word) && skipDepth < 0) skipDepth = depth;
            // The font table's depth is recorded so its text is ignored and its \f and \fcharset
            // words fill fontCharsets.
            if (word == u"fonttbl") fontTableDepth = depth;
            // An unknown code page leaves the document charset as it was.
            if (word == u"ansicpg" && hasNumber) {
                if (const int cs = charsetOfCodePage(number); cs >= 0) documentCharset = cs;
            } else if (word == u"f" && hasNumber) {
                // Pending bytes belong to the previous font's charset, so they are flushed first.
                // Inside the font table, \fN names the entry being defined; outside it, \fN
                // switches the current font.
                flush();
                (fontTableDepth >= 0 ? tableFont : font) = number;
            } else if (word == u"fcharset" && hasNumber && fontTableDepth >= 0) {
                // The charset is recorded for the table entry last named by \fN.
                fontCharsets.insert(tableFont, number);
            } else if (word == u"uc" && hasNumber) {
                // A negative count is treated as zero.
                ucSkip = qMax(0, number);
            } else if (word == u"u" && hasNumber) {
                text(QChar(char16_t(number < 0 ? number + 65536 : number)), -1);
                fallback = ucSkip;
            } else if ((word == u"par" || word == u"line") && skipDepth < 0 && fontTableDepth < 0) {
                // \par and \line become line breaks, and \tab becomes a tab, only in body text.
                flush();
                out += u'\n';
            } else if (word == u"tab" && skipDepth < 0 && fontTableDepth < 0) {
                flush();
                out += u'\t';
            }
            continue;
        }
        if (ch == u'\r' || ch == u'\n') continue;
        // Text outside \u: 8-bit strings hold the RTF's bytes as code page 874 characters.
        const int byte = ch.unicode() >= 0x80 ? Cp874::byteFor(ch.unicode()) : -1;
        // Characters code page 874 cannot hold are passed on as Unicode.
        text(ch, byte);
    }
    // Trailing line breaks are trimmed after the last flush.
    flush();
    while (out.endsWith(u'\n')) out.chop(1);
    return out;
}
}  // namespace

void ReportMemo::load(const StreamObject& n)
{
    ReportTextComponent::load(n);
    // A rich text is recognised by the flag or the class. Its RTF is parsed only when it starts
    // with "{\rtf"; otherwise it is split as plain text. Lines.Strings is then ignored.
    if (richText || n.className.compare(u"TppRichText", Qt::CaseInsensitive) == 0) {
        richText = true;
        const QString rtf = n.stringProp(u"RichText");
        lines = rtf.startsWith(u"{\\rtf") ? rtfToPlain(rtf).split(u'\n') : rtf.split(u'\n');
        return;
    }
    lines.clear();
    // Each stored line is decoded in the component's charset.
    for (const StreamValue& v : n.prop(u"Lines.Strings").values()) lines.append(FontCharset::decode(v, charset));
}

void ReportMemo::save(StreamObject& n) const
{
    ReportTextComponent::save(n);
    // Rich text is never written back.
    if (richText) return;
    QStringList old;
    const std::vector<StreamValue>& stored = n.prop(u"Lines.Strings").values();
    for (const StreamValue& v : stored) old.append(FontCharset::decode(v, charset));
    if (old != lines) {
        std::vector<StreamValue> values;
        // Each line is encoded with the stored value at the same index, so unchanged lines can
        // keep their stored form. Lines past the old end get an empty value.
        for (int i = 0; i < lines.size(); ++i)
            values.push_back(
                FontCharset::encode(lines[i], charset, i < int(stored.size()) ? stored[i] : StreamValue()));
        n.setProp(QStringLiteral("Lines.Strings"), StreamValue::list(std::move(values)));
    }
}

// ---------------------------------------------------------------- system variable

ReportSystemVariable::ReportSystemVariable() { setClassName(QStringLiteral("TppSystemVariable")); }

void ReportSystemVariable::load(const StreamObject& n)
{
    ReportTextComponent::load(n);
    // VarType defaults to vtDate.
    varType = n.identProp(u"VarType", QStringLiteral("vtDate"));
}

void ReportSystemVariable::save(StreamObject& n) const
{
    ReportTextComponent::save(n);
    if (n.identProp(u"VarType", QStringLiteral("vtDate")) != varType)
        n.setProp(QStringLiteral("VarType"), StreamValue::ident(varType));
}

QString ReportSystemVariable::text(GenerateContext& ctx)
{
    const QString t = varType.toLower();
    // The type is compared lowercased, so stored casing does not matter.
    const QString page = QString::number(ctx.pageNo);
    // The page count is known only when every page is laid out: mark the place.
    const QString count(QChar(1));
    // A page number with a display format goes through formatFloat; without one it is plain
    // digits.
    if (t == u"vtpageno") return displayFormat.isEmpty() ? page : formatFloat(displayFormat, ctx.pageNo);
    if (t == u"vtpagenodesc") return QStringLiteral("Page ") + page;
    // Only the marker is returned; the flag asks for it to be replaced with the page count later.
    if (t == u"vtpagecount") {
        m_pageCountFormat = 1;
        return count;
    }
    // Both page-set types give "Page n of" followed by the marker.
    if (t == u"vtpageset" || t == u"vtpagesetdesc") {
        m_pageCountFormat = 1;
        return QStringLiteral("Page %1 of %2").arg(page, count);
    }
    // Date and time types all use the print time fixed for the run.
    const QDateTime now = ctx.printDateTime;
    if (t == u"vttime")
        return DateFormat::format(displayFormat.isEmpty() ? QStringLiteral("hh:nn:ss") : displayFormat, now);
    if (t == u"vtdatetime" || t == u"vtprintdatetime")
        return DateFormat::format(displayFormat.isEmpty() ? QStringLiteral("dd/mm/eeee hh:nn:ss") : displayFormat, now);
    if (t == u"vtdocumentname") return ctx.definition ? ctx.definition->printerSetup.documentName : QString();
    // vtDate and every unrecognised type print the date.
    return DateFormat::format(displayFormat.isEmpty() ? QStringLiteral("dd/mm/eeee") : displayFormat, now);
}

// ---------------------------------------------------------------- variable

void ReportCalculated::load(const StreamObject& n)
{
    ReportTextComponent::load(n);
    lookAhead = n.boolProp(u"LookAhead", false);
    // A stored look-ahead value from an earlier run is cleared.
    lookAheadValue.reset();
}

ReportVariable::ReportVariable() { setClassName(QStringLiteral("TppVariable")); }

void ReportVariable::load(const StreamObject& n)
{
    ReportCalculated::load(n);
    dataType = n.identProp(u"DataType", QStringLiteral("dtString"));
    calcType = n.identProp(u"CalcType", QStringLiteral("veTraversal"));
    calcComponent = identOrString(n, u"CalcComponent");
    resetType = n.identProp(u"ResetType");
    resetComponent = identOrString(n, u"ResetComponent");
    // The value starts fresh after each load, typed by the data type just read.
    reset();
}

void ReportVariable::save(StreamObject& n) const
{
    ReportCalculated::save(n);
    if (n.identProp(u"DataType", QStringLiteral("dtString")) != dataType)
        n.setProp(QStringLiteral("DataType"), StreamValue::ident(dataType));
    if (n.identProp(u"ResetType") != resetType)
        n.setProp(QStringLiteral("ResetType"), StreamValue::ident(resetType));
}

void ReportVariable::reset()
{
    const QString t = dataType.toLower();
    // Numeric data types start at 0, all others at an empty string. The names compare lowercased.
    if (t == u"dtinteger" || t == u"dtlongint" || t == u"dtsingle" || t == u"dtdouble" || t == u"dtextended" ||
        t == u"dtcurrency")
        value = 0;
    else
        value = QString();
}

QString ReportVariable::formatted(const QVariant& v) const { return formatValue(v, displayFormat); }

// ---------------------------------------------------------------- DB calc

namespace {
ReportDBCalc::Calc readCalc(const StreamObject& n)
{
    // dcSum is the default, and unrecognised types also give Sum.
    const QString t = n.identProp(u"DBCalcType", QStringLiteral("dcSum")).toLower();
    return t == u"dccount"     ? ReportDBCalc::Calc::Count
           : t == u"dcminimum" ? ReportDBCalc::Calc::Min
           : t == u"dcmaximum" ? ReportDBCalc::Calc::Max
           : t == u"dcaverage" ? ReportDBCalc::Calc::Average
                               : ReportDBCalc::Calc::Sum;
}
}  // namespace

ReportDBCalc::ReportDBCalc() { setClassName(QStringLiteral("TppDBCalc")); }

void ReportDBCalc::load(const StreamObject& n)
{
    ReportCalculated::load(n);
    dataPipelineName = readPipelineName(n);
    dataField = n.stringProp(u"DataField");
    resetGroup = identOrString(n, u"ResetGroup");
    // A ResetGroup spelled nil means no group.
    if (resetGroup.compare(u"nil", Qt::CaseInsensitive) == 0) resetGroup.clear();
    calc = readCalc(n);
}


void ReportDBCalc::save(StreamObject& n) const
{
    ReportCalculated::save(n);
    setStringIfChanged(n, QStringLiteral("DataField"), dataField);
    writePipelineName(n, dataPipelineName);
    if (readCalc(n) != calc) {
        // The index is int(calc), so this order has to follow Calc's.
        static const char* const names[] = {"dcSum", "dcCount", "dcMinimum", "dcMaximum", "dcAverage"};
        n.setProp(QStringLiteral("DBCalcType"), StreamValue::ident(QString::fromLatin1(names[int(calc)])));
    }
}

void ReportDBCalc::reset()
{
    m_sum = 0;
    m_count = 0;
    m_min = m_max = QVariant();
}

void ReportDBCalc::accumulate(const QVariant& v)
{
    // Count counts every value, nulls included.
    if (calc == Calc::Count) {
        ++m_count;
        return;
    }
    // The other calculations skip nulls.
    if (v.isNull()) return;
    ++m_count;
    bool ok = false;
    // Values that are not numbers still count and still take part in min and max through
    // compareValues; they just add nothing to the sum.
    const double d = v.toDouble(&ok);
    if (ok) m_sum += d;
    if (m_min.isNull() || compareValues(v, m_min) < 0) m_min = v;
    if (m_max.isNull() || compareValues(v, m_max) > 0) m_max = v;
}

QVariant ReportDBCalc::result() const
{
    switch (calc) {
    case Calc::Count:
        return m_count;
    case Calc::Min:
        return m_min;
    case Calc::Max:
        return m_max;
    case Calc::Average:
        // For example, the values 2, null and 4 give a sum of 6 over a count of 2, so an average
        // of 3. With no values the average is 0.0.
        return m_count ? QVariant(m_sum / m_count) : QVariant(0.0);
    case Calc::Sum:
        break;
    }
    return m_sum;
}

QString ReportDBCalc::formatted(const QVariant& v) const
{
    // Min and Max are never blanked, since a zero there is a real extreme.
    if (blankWhenZero && calc != Calc::Min && calc != Calc::Max && v.toDouble() == 0) return {};
    if (calc == Calc::Sum || calc == Calc::Average) {
        const double d = v.toDouble();
        // Fifteen significant digits hide floating-point noise: a sum of 0.1 and 0.2 prints as
        // "0.3".
        if (displayFormat.isEmpty()) return QString::number(d, 'g', 15);
        return formatFloat(displayFormat, d);
    }
    return formatValue(v, displayFormat);
}

// ---------------------------------------------------------------- graphics

ReportImage::ReportImage() { setClassName(QStringLiteral("TppImage")); }

QImage ReportImage::decodePicture(const QByteArray& data)
{
    QImage img;
    if (data.isEmpty()) return img;
    // Stored pictures begin with the graphic's class name as a short string.
    const int len = quint8(data[0]);
    // The first byte is the class name's length. The rest is tried as an image, then again past a
    // further four bytes, which is where encodePicture puts the size. Finally the whole data is
    // tried.
    if (len > 0 && len < 64 && data.size() > len + 1) {
        const QByteArray rest = data.mid(1 + len);
        if (img.loadFromData(rest)) return img;
        if (rest.size() > 4 && img.loadFromData(rest.mid(4))) return img;
    }
    img.loadFromData(data);
    return img;
}

void ReportImage::load(const StreamObject& n)
{
    ReportComponent::load(n);
    dbImage = dbImage || n.className.compare(u"TppDBImage", Qt::CaseInsensitive) == 0;
    dataPipelineName = readPipelineName(n);
    dataField = n.stringProp(u"DataField");
    // Stretch on an image means scaling the picture.
    stretchImage = n.boolProp(u"Stretch", false);
    // The component's own stretch is cleared so the box never grows.
    stretch = false;
    maintainAspectRatio = n.boolProp(u"MaintainAspectRatio", true);
    center = n.boolProp(u"Center", false);
    // Only a static image carries its own picture; a DB image reads it per record.
    if (!dbImage) picture = decodePicture(n.binaryProp(u"Picture.Data"));
}

QByteArray ReportImage::encodePicture(const QImage& image)
{
    if (image.isNull()) return {};
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // The picture is saved as BMP into the byte array through the buffer.
    image.save(&buffer, "BMP");
    QByteArray out;
    const QByteArray cls = QByteArrayLiteral("TBitmap");
    // This is the form decodePicture reads: a length byte, the class name, then a four-byte
    // little-endian size before the BMP bytes.
    out.append(char(cls.size())).append(cls);
    const quint32 size = quint32(bmp.size());
    for (int i = 0; i < 4; ++i) out.append(char((size >> (8 * i)) & 0xff));
    return out + bmp;
}

void ReportImage::save(StreamObject& n) const
{
    ReportComponent::save(n);
    setBoolIfChanged(n, QStringLiteral("Stretch"), stretchImage, false);
    setBoolIfChanged(n, QStringLiteral("MaintainAspectRatio"), maintainAspectRatio, true);
    setBoolIfChanged(n, QStringLiteral("Center"), center, false);
    if (dbImage) {
        setStringIfChanged(n, QStringLiteral("DataField"), dataField);
        writePipelineName(n, dataPipelineName);
        return;
    }
    // Compared as pictures: an unchanged picture keeps its stored bytes (and graphic class).
    if (decodePicture(n.binaryProp(u"Picture.Data")) != picture) {
        // Clearing the picture removes the property instead of storing empty data.
        if (picture.isNull())
            n.removeProp(u"Picture.Data");
        else
            n.setProp(QStringLiteral("Picture.Data"), StreamValue::binary(encodePicture(picture)));
    }
}

void ReportImage::generate(GenerateContext& ctx, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    DrawCommand c = commandFor(DrawKind::Image, origin, h);
    c.stretch = stretchImage;
    c.maintainAspectRatio = maintainAspectRatio;
    c.center = center;
    // A DB image decodes the current record's field. A missing pipeline or a null value leaves a
    // null image, which the renderer skips.
    if (dbImage) {
        DataPipeline* p = ctx.pipeline(dataPipelineName);
        const QVariant v = p ? p->value(dataField) : QVariant();
        if (!v.isNull()) c.image = decodePicture(v.toByteArray());
    } else {
        c.image = picture;
    }
    const QRect box = c.rect;
    out.append(std::move(c));
    appendBorder(box, out);
}

ReportShape::ReportShape() { setClassName(QStringLiteral("TppShape")); }

namespace {
// readShape returns ShapeKind(i), so the order here has to follow ShapeKind's.
const char* const kShapes[] = {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"};
ShapeKind readShape(const StreamObject& n)
{
    // stRectangle is the default, and unmatched names also give a rectangle.
    const QString s = n.identProp(u"Shape", QStringLiteral("stRectangle"));
    for (int i = 0; i < int(std::size(kShapes)); ++i)
        if (s.compare(QLatin1String(kShapes[i]), Qt::CaseInsensitive) == 0) return ShapeKind(i);
    return ShapeKind::Rectangle;
}
const char* const kLinePositions[] = {"lpTop", "lpBottom", "lpLeft", "lpRight"};
// Position matches case-insensitively; lpTop is the default and covers unmatched names.
ReportLine::Position readLinePosition(const StreamObject& n)
{
    const QString p = n.identProp(u"Position", QStringLiteral("lpTop"));
    for (int i = 0; i < int(std::size(kLinePositions)); ++i)
        if (p.compare(QLatin1String(kLinePositions[i]), Qt::CaseInsensitive) == 0) return ReportLine::Position(i);
    return ReportLine::Position::Top;
}
}  // namespace

void ReportShape::load(const StreamObject& n)
{
    ReportComponent::load(n);
    shape = readShape(n);
    pen = readPen(n);
    brush = readBrush(n);
}

void ReportShape::save(StreamObject& n) const
{
    ReportComponent::save(n);
    if (readShape(n) != shape)
        n.setProp(QStringLiteral("Shape"), StreamValue::ident(QString::fromLatin1(kShapes[int(shape)])));
    writePen(n, pen);
    writeBrush(n, brush);
}

void ReportShape::generate(GenerateContext&, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    DrawCommand c = commandFor(DrawKind::Shape, origin, h);
    c.shape = shape;
    c.pen = pen;
    c.brush = brush;
    out.append(std::move(c));
}

ReportLine::ReportLine() { setClassName(QStringLiteral("TppLine")); }

void ReportLine::load(const StreamObject& n)
{
    ReportComponent::load(n);
    position = readLinePosition(n);
    weight = n.floatProp(u"Weight", 0.75);
    // Only an exact "lsDouble" makes a double line.
    doubleLine = n.identProp(u"Style") == u"lsDouble";
    pen = readPen(n);
}

void ReportLine::save(StreamObject& n) const
{
    ReportComponent::save(n);
    if (readLinePosition(n) != position)
        n.setProp(QStringLiteral("Position"),
                  StreamValue::ident(QString::fromLatin1(kLinePositions[int(position)])));
    // The weight is stored as an extended float, defaulting to 0.75.
    if (n.floatProp(u"Weight", 0.75) != weight) n.setProp(QStringLiteral("Weight"), StreamValue::extended(weight));
    if ((n.identProp(u"Style") == u"lsDouble") != doubleLine)
        n.setProp(QStringLiteral("Style"),
                  StreamValue::ident(doubleLine ? QStringLiteral("lsDouble") : QStringLiteral("lsSingle")));
    writePen(n, pen);
}

void ReportLine::generate(GenerateContext&, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    DrawCommand c = commandFor(DrawKind::Line, origin, h);
    c.pen = pen;
    c.lineWeight = weight;
    c.doubleLine = doubleLine;
    const QRect r = c.rect;
    // The line lies along one edge of the box. The far edges use x+width and y+height so the line
    // reaches the box's full extent.
    switch (position) {
    case Position::Top:
        c.p1 = r.topLeft();
        c.p2 = QPoint(r.x() + r.width(), r.y());
        break;
    case Position::Bottom:
        c.p1 = QPoint(r.x(), r.y() + r.height());
        c.p2 = QPoint(r.x() + r.width(), r.y() + r.height());
        break;
    case Position::Left:
        c.p1 = r.topLeft();
        c.p2 = QPoint(r.x(), r.y() + r.height());
        break;
    case Position::Right:
        c.p1 = QPoint(r.x() + r.width(), r.y());
        c.p2 = QPoint(r.x() + r.width(), r.y() + r.height());
        break;
    }
    out.append(std::move(c));
}

// ---------------------------------------------------------------- bar code

namespace {

// Code 39: nine elements (bar, space, ... bar), three of them wide.
struct Code39Char {
    char ch;
    const char* pattern;
};
// A character's index in this table is its check value.
const Code39Char kCode39[] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"}};
constexpr int kCode39Wide = 3;  // wide elements are three modules

const char* code39Pattern(char ch, int* value = nullptr)
{
    for (int i = 0; i < int(std::size(kCode39)); ++i)
        if (kCode39[i].ch == ch) {
            if (value) *value = i;
            return kCode39[i].pattern;
        }
    return nullptr;
}

QList<int> code39(const QString& data, bool checkDigit)
{
    QByteArray text = data.toUpper().toLatin1();
    // The text is uppercased and turned to Latin-1. A '*' is refused because it marks the start
    // and end.
    if (text.contains('*')) return {};
    // The check character is the sum of the characters' table indices mod 43. For example, "AB"
    // gives 10 + 11 = 21, which appends 'L'. The mod-43 sum never reaches the last entry, '*'.
    if (checkDigit) {
        int sum = 0;
        for (char ch : text) {
            int v = 0;
            if (!code39Pattern(ch, &v)) return {};
            sum += v;
        }
        // An unencodable character ends the check loop above with an empty result.
        text.append(kCode39[sum % 43].ch);
    }
    // Every symbol has nine elements and starts and ends with a bar. A one-module gap between
    // characters keeps bars on even indices.
    text = '*' + text + '*';
    QList<int> out;
    for (char ch : text) {
        const char* p = code39Pattern(ch);
        if (!p) return {};
        // The gap is a narrow space added before every character except the first.
        if (!out.isEmpty()) out.append(1);  // the gap between characters
        for (const char* e = p; *e; ++e) out.append(*e == 'w' ? kCode39Wide : 1);
    }
    return out;
}

// Code 128: six elements per symbol, eleven modules; the stop symbol has seven.
const char* const kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int kStartB = 104, kStartC = 105, kCodeB = 100, kCodeC = 99, kStop = 106;

QList<int> code128(const QString& data)
{
    // Empty data and any character outside printable ASCII give no bars.
    if (data.isEmpty()) return {};
    for (QChar ch : data)
        if (ch.unicode() < 32 || ch.unicode() > 126) return {};
    // Subset C packs pairs of digits; runs of four or more (or all-digit data) use it.
    auto digitRun = [&](int from) {
        // Only ASCII digits count toward a run.
        int n = 0;
        while (from + n < data.size() && data[from + n].isDigit() && data[from + n].unicode() < 128) ++n;
        return n;
    };
    QList<int> symbols;
    int set = 0;
    int i = 0;
    const int leading = digitRun(0);
    // The code starts in subset C when at least four digits lead, or when the whole data is an
    // even number of digits. "12" starts in C; "123" starts in B.
    if (leading >= 4 || (leading == data.size() && leading % 2 == 0)) {
        symbols.append(kStartC);
        set = 'C';
    } else {
        symbols.append(kStartB);
        set = 'B';
    }
    while (i < data.size()) {
        const int run = digitRun(i);
        // In C, two digits make one symbol, valued 0 to 99. With fewer than two left, the code
        // switches to B.
        if (set == 'C') {
            if (run >= 2) {
                symbols.append(data.mid(i, 2).toInt());
                i += 2;
                continue;
            }
            symbols.append(kCodeB);
            set = 'B';
        } else if (run >= 4) {
            // In B, a run of four or more digits switches to C without consuming anything.
            symbols.append(kCodeC);
            set = 'C';
            continue;
        }
        // A subset B symbol's value is the character code minus 32.
        symbols.append(data[i].unicode() - 32);
        ++i;
    }
    // The check symbol is the start value plus each later symbol times its position, mod 103. For
    // example, "12" gives symbols 105 and 12, so (105 + 12) mod 103 = 14.
    int sum = symbols[0];
    for (int k = 1; k < symbols.size(); ++k) sum += k * symbols[k];
    symbols.append(sum % 103);
    symbols.append(kStop);
    QList<int> out;
    // Each symbol expands to its digit widths, alternating bar and space.
    for (int s : symbols)
        for (const char* e = kCode128[s]; *e; ++e) out.append(*e - '0');
    return out;
}

}  // namespace

ReportBarCode::ReportBarCode() { setClassName(QStringLiteral("TppBarCode")); }

QList<int> ReportBarCode::modules(const QString& type, const QString& data, bool checkDigit)
{
    // The type is lowercased. Code 39 must match exactly, and any type starting with bccode128
    // uses Code 128.
    const QString t = type.toLower();
    if (t == u"bccode39") return code39(data, checkDigit);
    if (t.startsWith(u"bccode128")) return code128(data);
    return {};
}

void ReportBarCode::load(const StreamObject& n)
{
    ReportComponent::load(n);
    dbBarCode = dbBarCode || n.className.compare(u"TppDBBarCode", Qt::CaseInsensitive) == 0;
    barCodeType = n.identProp(u"BarCodeType", barCodeType);
    data = n.stringProp(u"Data");
    dataPipelineName = readPipelineName(n);
    dataField = n.stringProp(u"DataField");
    printHumanReadable = n.boolProp(u"PrintHumanReadable", true);
    calcCheckDigit = n.boolProp(u"CalcCheckDigit", false);
    barColor = readColor(n.prop(u"BarColor"), Qt::black);
    font = readFont(n);
    // Encoding "1234" tests whether the type can be drawn at all, and the type is logged once when
    // it cannot.
    if (modules(barCodeType, QStringLiteral("1234"), false).isEmpty())
        logNotAppliedOnce(n.className + QStringLiteral(".BarCodeType = ") + barCodeType);
}

void ReportBarCode::generate(GenerateContext& ctx, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    QString value = data;
    if (dbBarCode) {
        DataPipeline* p = ctx.pipeline(dataPipelineName);
        value = p ? p->value(dataField).toString() : QString();
    }
    const QList<int> bars = modules(barCodeType, value, calcCheckDigit);
    const QRect box = pageRect(origin, h);
    int total = 0;
    for (int m : bars) total += m;
    // A type that draws nothing and data that cannot be encoded both give a frame.
    if (bars.isEmpty() || total <= 0) {
        // Nothing to encode (or a type not drawn): the frame shows where it would be.
        out.append(commandFor(DrawKind::Frame, origin, h));
        return;
    }
    int barHeight = box.height();
    // The readable text takes its measured height but at most a third of the box.
    const int textHeight =
        printHumanReadable ? qMin(box.height() / 3, ctx.textHeight(font, box.width(), value, false)) : 0;
    barHeight -= textHeight;
    // The whole code spread over the box; positions rounded from the exact module width so
    // the bars never drift.
    const double module = double(box.width()) / total;
    double x = box.x();
    for (int k = 0; k < bars.size(); ++k) {
        const double next = x + bars[k] * module;
        // Even indices are bars and odd ones spaces, so only bars emit shapes.
        if (k % 2 == 0) {
            DrawCommand c = commandFor(DrawKind::Shape, origin, h);
            // Every bar is at least one unit wide, even when rounding would make it zero.
            c.rect = QRect(qRound(x), box.y(), qMax(1, qRound(next) - qRound(x)), barHeight);
            c.shape = ShapeKind::Rectangle;
            c.pen.style = PenStyle::Clear;
            c.brush.color = barColor;
            c.brush.style = BrushStyle::Solid;
            out.append(std::move(c));
        }
        x = next;
    }
    if (printHumanReadable) {
        DrawCommand t = commandFor(DrawKind::Text, origin, h);
        t.rect = QRect(box.x(), box.y() + barHeight, box.width(), textHeight);
        t.text = value;
        t.font = font;
        t.alignment = Qt::AlignHCenter | Qt::AlignTop;
        out.append(std::move(t));
    }
}

// ---------------------------------------------------------------- region and subreport

ReportRegion::ReportRegion() { setClassName(QStringLiteral("TppRegion")); }

void ReportRegion::load(const StreamObject& n)
{
    ReportComponent::load(n);
    pen = readPen(n);
    brush = readBrush(n);
}

void ReportRegion::save(StreamObject& n) const
{
    ReportComponent::save(n);
    writePen(n, pen);
    writeBrush(n, brush);
}

void ReportRegion::generate(GenerateContext& ctx, const QPoint& origin, int h, QList<DrawCommand>& out)
{
    // A region draws a shape only when its pen or brush would show.
    if (pen.style != PenStyle::Clear || brush.style != BrushStyle::Clear) {
        DrawCommand c = commandFor(DrawKind::Shape, origin, h);
        c.pen = pen;
        c.brush = brush;
        out.append(std::move(c));
    }
    // Children sit in band coordinates and are printed by the band.
}

ReportSubReport::ReportSubReport() { setClassName(QStringLiteral("TppSubReport")); }
ReportSubReport::~ReportSubReport() = default;

void ReportSubReport::load(const StreamObject& n)
{
    ReportComponent::load(n);
    // ParentPrinterSetup defaults to true.
    parentPrinterSetup = n.boolProp(u"ParentPrinterSetup", true);
}

void ReportSubReport::save(StreamObject& n) const
{
    ReportComponent::save(n);
    // The child report saves into its own tree; the subreport's node keeps only the base
    // properties.
    if (child) child->save();
}

}  // namespace report
