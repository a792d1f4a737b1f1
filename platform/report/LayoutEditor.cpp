/*
 * Makes every layout edit one undoable step over the report's stream tree. Each command goes
 * through run, which snapshots the tree and lets the edit change either the tree itself
 * (structural edits that add, remove or move nodes) or the loaded model objects (geometry and
 * property edits, written back by saving the definition). run then rebuilds the layout from the
 * tree and keeps the before and after trees as one command. Undo and redo copy one of those trees
 * back and reload. Lookups go by name, ignoring case. properties and setProperty share the same
 * property names, choice lists and millimetre conversion, so the property grid can read a value
 * and hand it back.
 */
#include "platform/report/LayoutEditor.h"

#include <QSet>
#include <cmath>

#include "platform/report/BuilderControls.h"
#include "platform/report/ComponentRegistry.h"

namespace report {

namespace {

// Gathers the names of an object and all its descendants in lower case, so uniqueName can test a
// candidate against them without regard to case.
void collectNames(const StreamObject& o, QSet<QString>& names)
{
    names.insert(o.name.toLower());
    for (const auto& c : o.children) collectNames(c, names);
}

// Recognises a band node by its class name alone: any class that starts with "Tpp" and ends with
// "Band", for example "TppGroupHeaderBand".
bool isBandClass(const QString& cls) { return cls.startsWith(u"Tpp") && cls.endsWith(u"Band"); }

// Pairs each band kind with the class name its node is written under; addBand looks up a new
// band's class here.
const QList<QPair<BandKind, QString>>& bandClasses()
{
    static const QList<QPair<BandKind, QString>> classes = {
        {BandKind::Title, QStringLiteral("TppTitleBand")},
        {BandKind::Header, QStringLiteral("TppHeaderBand")},
        {BandKind::ColumnHeader, QStringLiteral("TppColumnHeaderBand")},
        {BandKind::GroupHeader, QStringLiteral("TppGroupHeaderBand")},
        {BandKind::Detail, QStringLiteral("TppDetailBand")},
        {BandKind::GroupFooter, QStringLiteral("TppGroupFooterBand")},
        {BandKind::ColumnFooter, QStringLiteral("TppColumnFooterBand")},
        {BandKind::Summary, QStringLiteral("TppSummaryBand")},
        {BandKind::Footer, QStringLiteral("TppFooterBand")},
    };
    return classes;
}

// Returns the first band of that kind, or null when the definition has none. addBand uses it to
// allow only one band per kind.
ReportBand* bandOfKind(const ReportDefinition& d, BandKind kind)
{
    for (ReportBand* b : d.bands())
        if (b->kind == kind) return b;
    return nullptr;
}

// The user name the engine gives a new object: its name without the "pp" prefix.
QString defaultUserName(const QString& name) { return name.startsWith(u"pp") ? name.mid(2) : name; }

// Converts millimetres to the model's thousandths of a millimetre, rounded to the nearest unit;
// for example 12.5 becomes 12500 and 0.0004 becomes 0.
int mm(double millimetres) { return int(std::lround(millimetres * 1000)); }

// The choice lists below double as encodings. A model enum is shown as the string at its index,
// and a chosen string is stored as its index. The enums read through them (pen, brush, shape, line
// position, calc type) must therefore keep the same order as these lists.
const QStringList kAlignments = {"taLeftJustify", "taCenter", "taRightJustify"};
const QStringList kVarTypes = {"vtDate",     "vtTime",        "vtDateTime",      "vtPrintDateTime", "vtPageNo",
                               "vtPageNoDesc", "vtPageCount", "vtPageSet",       "vtPageSetDesc",   "vtDocumentName"};
const QStringList kDataTypes = {"dtString", "dtInteger", "dtDouble", "dtCurrency", "dtDate", "dtDateTime",
                                "dtBoolean"};
// The leading empty string makes "no reset" a valid choice for ResetType.
const QStringList kResetTypes = {"", "veReportStart", "veReportEnd", "veGroupStart", "veGroupEnd", "vePageStart",
                                 "vePageEnd"};
const QStringList kCalcTypes = {"dcSum", "dcCount", "dcMinimum", "dcMaximum", "dcAverage"};
const QStringList kShapeTypes = {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"};
const QStringList kLinePositions = {"lpTop", "lpBottom", "lpLeft", "lpRight"};
const QStringList kLineStyles = {"lsSingle", "lsDouble"};
const QStringList kPenStyles = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"};
const QStringList kBrushStyles = {"bsSolid", "bsClear"};
const QStringList kOrientations = {"poPortrait", "poLandscape"};

using Kind = LayoutProperty::Kind;

// Builds one property-grid row. readOnly keeps its default here; callers set it on the Name and
// Class rows afterwards.
LayoutProperty prop(const QString& name, Kind kind, const QVariant& value, const QStringList& choices = {})
{
    LayoutProperty p;
    p.name = name;
    p.kind = kind;
    p.value = value;
    p.choices = choices;
    return p;
}

// Lines pass withWidth false because they offer Weight instead of a pen width.
void penProperties(QList<LayoutProperty>& out, const ReportPen& pen, bool withWidth = true)
{
    out << prop("Pen.Color", Kind::Color, pen.color);
    if (withWidth) out << prop("Pen.Width", Kind::Integer, pen.width);
    out << prop("Pen.Style", Kind::Choice, kPenStyles[int(pen.style)], kPenStyles);
}

void brushProperties(QList<LayoutProperty>& out, const ReportBrush& brush)
{
    out << prop("Brush.Color", Kind::Color, brush.color);
    out << prop("Brush.Style", Kind::Choice, kBrushStyles[int(brush.style)], kBrushStyles);
}

// Accepts a QColor held in the variant, or else a colour string that QColor::fromString parses,
// such as "#ff0000". ok reports whether either gave a valid colour.
QColor toColor(const QVariant& v, bool* ok)
{
    QColor c = v.canConvert<QColor>() ? v.value<QColor>() : QColor();
    if (!c.isValid()) c = QColor::fromString(v.toString());
    *ok = c.isValid();
    return c;
}

// Applies a pen or brush property; false when `property` is not one.
bool setPenBrush(ReportPen* pen, ReportBrush* brush, const QString& property, const QVariant& v, bool* ok)
{
    if (pen && property == u"Pen.Color") {
        const QColor c = toColor(v, ok);
        if (*ok) pen->color = c;
    } else if (pen && property == u"Pen.Width") {
        // Pen widths outside 0 to 100 are rejected, leaving the pen unchanged.
        const int w = v.toInt(ok);
        *ok = *ok && w >= 0 && w <= 100;
        if (*ok) pen->width = w;
    } else if (pen && property == u"Pen.Style") {
        const int i = kPenStyles.indexOf(v.toString());
        *ok = i >= 0;
        if (*ok) pen->style = PenStyle(i);
    } else if (brush && property == u"Brush.Color") {
        const QColor c = toColor(v, ok);
        if (*ok) brush->color = c;
    } else if (brush && property == u"Brush.Style") {
        const int i = kBrushStyles.indexOf(v.toString());
        *ok = i >= 0;
        if (*ok) brush->style = BrushStyle(i);
    } else {
        return false;
    }
    return true;
}

// A choice property: the index of the value among the choices (or -1).
int choice(const QVariant& v, const QStringList& choices) { return choices.indexOf(v.toString()); }

}  // namespace

LayoutEditor::LayoutEditor(Report& report) : m_report(report) {}

// Rounds to the nearest multiple of gridSize when snapping is on. With a grid of 1000, 2600
// becomes 3000 and -400 becomes 0. A grid size of 0 or 1 leaves the value alone, which also avoids
// dividing by zero.
int LayoutEditor::snap(int v) const
{
    if (!snapToGrid || gridSize <= 1) return v;
    return int(std::lround(double(v) / gridSize)) * gridSize;
}

// ---------------------------------------------------------------- looking up

ReportComponent* LayoutEditor::component(const QString& name) const
{
    // find's result is kept only when its name matches the asked name exactly, ignoring case. The
    // first band holding such a component wins.
    for (ReportBand* b : m_report.definition().bands())
        if (ReportComponent* c = b->find(name); c && c->name.compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

ReportBand* LayoutEditor::band(const QString& name) const
{
    for (ReportBand* b : m_report.definition().bands())
        if (b->name.compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

ReportGroup* LayoutEditor::group(const QString& name) const
{
    for (const auto& g : m_report.definition().groups)
        if (g->name.compare(name, Qt::CaseInsensitive) == 0) return g.get();
    return nullptr;
}

// Searches each band's node at any depth, so a component nested further down under a band still
// counts as that band's. Bands without a node are skipped.
ReportBand* LayoutEditor::bandOf(const QString& componentName) const
{
    for (ReportBand* b : m_report.definition().bands())
        if (b->node && b->node->findDescendant(componentName)) return b;
    return nullptr;
}

// A group's header and footer are named after the group's break field, or after its user name when
// the break field is empty; for example "Group Header [CustNo]". A group band that belongs to no
// group, and any kind not listed, shows its class name.
QString LayoutEditor::bandCaption(const ReportBand& band, const ReportDefinition& def)
{
    for (const auto& g : def.groups) {
        const QString field = g->breakName.isEmpty() ? g->userName : g->breakName;
        if (g->header.get() == &band) return QStringLiteral("Group Header [%1]").arg(field);
        if (g->footer.get() == &band) return QStringLiteral("Group Footer [%1]").arg(field);
    }
    switch (band.kind) {
    case BandKind::Title:
        return QStringLiteral("Title");
    case BandKind::Header:
        return QStringLiteral("Header");
    case BandKind::ColumnHeader:
        return QStringLiteral("Column Header");
    case BandKind::Detail:
        return QStringLiteral("Detail");
    case BandKind::ColumnFooter:
        return QStringLiteral("Column Footer");
    case BandKind::Summary:
        return QStringLiteral("Summary");
    case BandKind::Footer:
        return QStringLiteral("Footer");
    default:
        return band.className;
    }
}

// Text shown inside a component on the canvas. The first matching type wins. A system variable
// drops the first two letters of its type ("vtPageNo" gives "PageNo"). A DB calc shows its
// calculation and field, e.g. "Sum(Amount)" for dcSum over Amount. Other classes show nothing.
QString LayoutEditor::designText(const ReportComponent& c)
{
    if (auto* l = dynamic_cast<const ReportLabel*>(&c)) return l->caption;
    if (auto* t = dynamic_cast<const ReportDBText*>(&c)) return t->dataField.isEmpty() ? t->userName : t->dataField;
    if (auto* m = dynamic_cast<const ReportMemo*>(&c)) {
        const QString text = m->lines.join(u'\n');
        return text.isEmpty() ? m->userName : text;
    }
    if (auto* s = dynamic_cast<const ReportSystemVariable*>(&c)) return s->varType.mid(2);
    if (auto* d = dynamic_cast<const ReportDBCalc*>(&c))
        return kCalcTypes[int(d->calc)].mid(2) + u'(' + d->dataField + u')';
    if (dynamic_cast<const ReportVariable*>(&c)) return c.userName;
    return {};
}

// Lists the fields of each pipeline that has a data set with at least one field, for the field
// list. Pipelines without data are left out altogether.
QList<LayoutEditor::PipelineFields> LayoutEditor::boundFields() const
{
    QList<PipelineFields> out;
    for (const auto& p : m_report.pipelines().all()) {
        ClientDataSet* ds = p->dataSet();
        if (!ds || ds->fieldCount() == 0) continue;
        PipelineFields f;
        f.pipeline = p->name;
        for (const FieldDef& d : ds->fields()) f.fields.append(d.name);
        out.append(f);
    }
    return out;
}

// Strips a leading 'T' from the class and appends the lowest number whose name is not yet taken in
// any case. For example "TppLabel" gives "ppLabel1", or "ppLabel2" when "PPLABEL1" exists. Names
// are read from fileRoot, so objects added in the same edit before a later call are only counted
// if they are already there.
QString LayoutEditor::uniqueName(const QString& className) const
{
    QSet<QString> names;
    collectNames(m_report.fileRoot(), names);
    const QString base = className.startsWith(u'T') ? className.mid(1) : className;
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!names.contains(candidate.toLower())) return candidate;
    }
}

// The root itself is matched by name first, so the report's own name resolves to the whole tree.
StreamObject* LayoutEditor::nodeOf(const QString& name) const
{
    StreamObject& root = m_report.tree();
    if (root.name.compare(name, Qt::CaseInsensitive) == 0) return &root;
    return root.findDescendant(name);
}

// Depth-first search that compares addresses, not names. Returns the object whose children
// directly hold node, or null when node is the root or not in the tree.
StreamObject* LayoutEditor::parentIn(StreamObject& root, const StreamObject* node)
{
    for (auto& c : root.children) {
        if (&c == node) return &root;
        if (StreamObject* p = parentIn(c, node)) return p;
    }
    return nullptr;
}

StreamObject* LayoutEditor::parentOf(const StreamObject* node) const { return parentIn(m_report.tree(), node); }

// ---------------------------------------------------------------- commands

bool LayoutEditor::run(const QString& text, const std::function<bool()>& edit, bool structural)
{
    // Brings the tree up to date with the model before the snapshot, so before holds everything
    // the user sees. Otherwise an undo would lose edits not yet saved.
    definition().save();
    StreamObject before = m_report.tree();
    bool ok = false;
    // A failed or throwing edit puts the snapshot back and reloads, so the model never stays half
    // changed. The exception still reaches the caller.
    try {
        ok = edit();
    } catch (...) {
        restore(before);
        throw;
    }
    if (!ok) {
        restore(before);
        return false;
    }
    // Either way the model is rebuilt from the tree afterwards.
    if (!structural) definition().save();
    // An edit that changed nothing still reloads the layout and counts as success, but records no
    // command. Setting a property to its current value therefore leaves the undo list as it was.
    if (m_report.tree() == before) {
        m_report.reloadLayout();
        return true;
    }
    m_report.reloadLayout();
    // A new command drops every redoable command after the current position.
    m_commands.resize(size_t(m_done));
    if (m_saved > m_done) m_saved = -1;  // the saved state can no longer be reached
    // A command owns full copies of the trees before and after it, so undo and redo need no
    // knowledge of what the edit did.
    m_commands.push_back(Command{text, std::move(before), m_report.tree()});
    ++m_done;
    // Keeps at most kMaxUndo commands by dropping the oldest. m_done and m_saved shift down with
    // it, so a saved position that falls off the front turns negative and can no longer match.
    if (int(m_commands.size()) > kMaxUndo) {
        m_commands.erase(m_commands.begin());
        --m_done;
        --m_saved;
    }
    notify();
    return true;
}

void LayoutEditor::restore(const StreamObject& tree)
{
    m_report.tree() = tree;
    m_report.reloadLayout();
}

void LayoutEditor::notify()
{
    if (changed) changed();
}

QString LayoutEditor::undoText() const { return canUndo() ? m_commands[size_t(m_done - 1)].text : QString(); }
QString LayoutEditor::redoText() const { return canRedo() ? m_commands[size_t(m_done)].text : QString(); }

// m_done counts the commands currently applied; undo steps back one and puts back that command's
// before tree.
void LayoutEditor::undo()
{
    if (!canUndo()) return;
    --m_done;
    restore(m_commands[size_t(m_done)].before);
    notify();
}

// Redo puts back the after tree of the command at m_done, then counts it as applied.
void LayoutEditor::redo()
{
    if (!canRedo()) return;
    restore(m_commands[size_t(m_done)].after);
    ++m_done;
    notify();
}

// ---------------------------------------------------------------- structure

QString LayoutEditor::addComponent(const QString& className, const QString& bandName, const QRect& rect)
{
    // Fails with an empty name when the class is not registered, or the band is unknown or has no
    // node. The new name is picked before the edit, so the caller gets it back.
    const ComponentClass* cls = ComponentRegistry::instance().find(className);
    ReportBand* target = band(bandName);
    if (!cls || !target || !target->node) return {};
    const QString name = uniqueName(cls->className);
    const QString hint = cls->hint.isEmpty() ? cls->className : cls->hint;
    const bool ok = run(QStringLiteral("Add ") + hint, [&] {
        StreamObject& n = target->node->addChild(cls->className, name);
        const QString user = defaultUserName(name);
        n.setProp(QStringLiteral("UserName"), StreamValue::string(user));
        // A throwaway instance of the class tells which of the default properties below apply to
        // it, by its type.
        auto probe = cls->create();
        if (dynamic_cast<ReportTextComponent*>(probe.get())) {
            n.setProp(QStringLiteral("Font.Charset"), StreamValue::ident(QStringLiteral("DEFAULT_CHARSET")));
            n.setProp(QStringLiteral("Font.Color"), StreamValue::ident(QStringLiteral("clBlack")));
            n.setProp(QStringLiteral("Font.Name"), StreamValue::string(QStringLiteral("Tahoma")));
            n.setProp(QStringLiteral("Font.Size"), StreamValue::integer(10));
            n.setProp(QStringLiteral("Font.Style"), StreamValue::set({}));
            n.setProp(QStringLiteral("Transparent"), StreamValue::boolean(true));
        }
        // A new label's caption starts as its user name, e.g. "Label1" for "ppLabel1".
        if (dynamic_cast<ReportLabel*>(probe.get())) n.setProp(QStringLiteral("Caption"), StreamValue::string(user));
        // Data-aware components (DB text, DB calc and the "TppDBImage" class) start bound to a
        // fixed pipeline name.
        if (dynamic_cast<ReportDBText*>(probe.get()) || dynamic_cast<ReportDBCalc*>(probe.get()) ||
            className.compare(u"TppDBImage", Qt::CaseInsensitive) == 0) {
            n.setProp(QStringLiteral("DataPipeline"), StreamValue::ident(QStringLiteral("ppDBPipeline")));
            n.setProp(QStringLiteral("DataPipelineName"), StreamValue::string(QStringLiteral("ppDBPipeline")));
        }
        if (dynamic_cast<ReportSubReport*>(probe.get())) {
            // A subreport prints its own report: it starts with a detail band.
            StreamObject& child = n.addChild(QStringLiteral("TppChildReport"), uniqueName(QStringLiteral("TppChildReport")));
            child.setProp(QStringLiteral("PrinterSetup.PaperSize"), StreamValue::integer(9));
            StreamObject& detail = child.addChild(QStringLiteral("TppDetailBand"), uniqueName(QStringLiteral("TppDetailBand")));
            detail.setProp(QStringLiteral("mmHeight"), StreamValue::integer(13229));
        }
        // Left and top are snapped and kept at zero or more. Width and height are snapped but at
        // least one grid step, or 1 without snapping. With a 1000 grid, a requested width of 400
        // snaps to 0 and becomes 1000.
        const int grid = snapToGrid ? qMax(1, gridSize) : 1;
        const int l = qMax(0, snap(rect.left())), t = qMax(0, snap(rect.top()));
        const int w = qMax(grid, snap(rect.width())), h = qMax(grid, snap(rect.height()));
        n.setProp(QStringLiteral("mmHeight"), StreamValue::integer(h));
        n.setProp(QStringLiteral("mmLeft"), StreamValue::integer(l));
        n.setProp(QStringLiteral("mmTop"), StreamValue::integer(t));
        n.setProp(QStringLiteral("mmWidth"), StreamValue::integer(w));
        return true;
    }, true);
    return ok ? name : QString();
}

QString LayoutEditor::addField(const QString& pipeline, const QString& field, const QString& bandName,
                               const QPoint& pos)
{
    // The text is 25000 by 5000 thousandths of a millimetre, i.e. 25 mm by 5 mm, with its top-left
    // corner at pos.
    const QString name = addComponent(QStringLiteral("TppDBText"), bandName, QRect(pos, QSize(25000, 5000)));
    if (name.isEmpty()) return {};
    // Part of the same step: the field goes into the command that added the text.
    ReportDBText* t = dynamic_cast<ReportDBText*>(component(name));
    // If the new text cannot be found in the model, the component stays in place without a field,
    // and its name is still returned.
    if (!t || !t->node) return name;
    t->node->setProp(QStringLiteral("DataField"), StreamValue::string(field));
    writePipelineName(*t->node, pipeline);
    // The field is written straight into the tree after run finished. The layout is reloaded by
    // hand, and the command just recorded gets the new after tree and text, so undo removes text
    // and field together. A successful addComponent always records a command, because it adds a
    // node.
    m_report.reloadLayout();
    m_commands[size_t(m_done - 1)].after = m_report.tree();
    m_commands[size_t(m_done - 1)].text = QStringLiteral("Add field ") + field;
    notify();
    return name;
}

void LayoutEditor::remove(const QStringList& names)
{
    // Names that are not components (bands, groups, the report) are skipped. If none of the names
    // was removed, the edit fails and records no step.
    run(names.size() == 1 ? QStringLiteral("Delete ") + names.first() : QStringLiteral("Delete"), [&] {
        bool any = false;
        for (const QString& n : names) {
            if (!component(n)) continue;
            StreamObject* node = nodeOf(n);
            // Each name is looked up in the tree again after the previous erase, because erasing
            // shifts the vector the earlier pointers pointed into. A duplicate name, or a
            // component inside one already erased, then finds no node and is skipped.
            StreamObject* parent = node ? parentOf(node) : nullptr;
            if (!parent) continue;
            auto& kids = parent->children;
            // Turns the pointer into an index with pointer arithmetic, which relies on children
            // being stored contiguously.
            kids.erase(kids.begin() + (node - kids.data()));
            any = true;
        }
        return any;
    }, true);
}

QString LayoutEditor::addBand(BandKind kind)
{
    // Detail and group bands cannot be added here; group bands come with addGroup. Only one band
    // of each other kind may exist, so a second request returns an empty name.
    if (kind == BandKind::Detail || kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) return {};
    if (bandOfKind(definition(), kind)) return {};
    QString cls;
    for (const auto& k : bandClasses())
        if (k.first == kind) cls = k.second;
    const QString name = uniqueName(cls);
    const bool ok = run(QStringLiteral("Add band"), [&] {
        StreamObject& root = m_report.tree();
        // After the last band, so the tree reads in the engine's own order.
        auto at = root.children.begin();
        for (auto it = root.children.begin(); it != root.children.end(); ++it)
            if (isBandClass(it->className)) at = it + 1;
        StreamObject band(cls, name);
        band.setProp(QStringLiteral("mmBottomOffset"), StreamValue::integer(0));
        band.setProp(QStringLiteral("mmHeight"), StreamValue::integer(13229));
        band.setProp(QStringLiteral("mmPrintPosition"), StreamValue::integer(0));
        root.children.insert(at, std::move(band));
        return true;
    }, true);
    return ok ? name : QString();
}

// Detail and group bands cannot be removed on their own; a group's bands go with removeGroup.
bool LayoutEditor::removeBand(const QString& bandName)
{
    ReportBand* b = band(bandName);
    if (!b || b->kind == BandKind::Detail || b->kind == BandKind::GroupHeader || b->kind == BandKind::GroupFooter)
        return false;
    return run(QStringLiteral("Delete band"), [&] {
        StreamObject* node = nodeOf(bandName);
        StreamObject* parent = node ? parentOf(node) : nullptr;
        if (!parent) return false;
        parent->children.erase(parent->children.begin() + (node - parent->children.data()));
        return true;
    }, true);
}

// A blank break field is refused. The group is inserted after the last band or group child of the
// root, or at the end when there is none.
QString LayoutEditor::addGroup(const QString& breakField, const QString& pipeline)
{
    if (breakField.trimmed().isEmpty()) return {};
    const QString name = uniqueName(QStringLiteral("TppGroup"));
    const bool ok = run(QStringLiteral("Add group"), [&] {
        StreamObject& root = m_report.tree();
        auto at = root.children.end();
        for (auto it = root.children.begin(); it != root.children.end(); ++it)
            if (isBandClass(it->className) || it->className.compare(u"TppGroup", Qt::CaseInsensitive) == 0)
                at = it + 1;
        StreamObject g(QStringLiteral("TppGroup"), name);
        g.setProp(QStringLiteral("BreakName"), StreamValue::string(breakField));
        g.setProp(QStringLiteral("DataPipeline"), StreamValue::ident(pipeline));
        g.setProp(QStringLiteral("UserName"), StreamValue::string(defaultUserName(name)));
        g.setProp(QStringLiteral("DataPipelineName"), StreamValue::string(pipeline));
        // Every new group comes with a header and a footer band of 8000, i.e. 8 mm, each with its
        // own unique name.
        for (const char* cls : {"TppGroupHeaderBand", "TppGroupFooterBand"}) {
            StreamObject& b = g.addChild(QString::fromLatin1(cls), uniqueName(QString::fromLatin1(cls)));
            b.setProp(QStringLiteral("mmBottomOffset"), StreamValue::integer(0));
            b.setProp(QStringLiteral("mmHeight"), StreamValue::integer(8000));
            b.setProp(QStringLiteral("mmPrintPosition"), StreamValue::integer(0));
        }
        root.children.insert(at, std::move(g));
        return true;
    }, true);
    return ok ? name : QString();
}

bool LayoutEditor::removeGroup(const QString& groupName)
{
    if (!group(groupName)) return false;
    return run(QStringLiteral("Delete group"), [&] {
        StreamObject* node = nodeOf(groupName);
        StreamObject* parent = node ? parentOf(node) : nullptr;
        if (!parent) return false;
        parent->children.erase(parent->children.begin() + (node - parent->children.data()));
        return true;
    }, true);
}

// ---------------------------------------------------------------- geometry

void LayoutEditor::moveBy(const QStringList& names, int dx, int dy)
{
    // Names that are no longer components are passed over. If none moved, the tree is unchanged
    // and no step is recorded. Example with a 1000 grid: left 2300 moved by 500 snaps to 3000, and
    // the top is left exactly as it was.
    run(QStringLiteral("Move"), [&] {
        for (const QString& n : names)
            if (ReportComponent* c = component(n)) {
                // Only the axis that moves snaps: a sideways move keeps the height on the band.
                if (dx) c->left = qMax(0, snap(c->left + dx));
                if (dy) c->top = qMax(0, snap(c->top + dy));
            }
        return true;
    });
}

// Nothing happens when the component, its band or the target band is unknown.
void LayoutEditor::moveToBand(const QString& name, const QString& bandName, const QPoint& pos)
{
    ReportBand* from = bandOf(name);
    ReportBand* to = band(bandName);
    if (!from || !to || !component(name)) return;
    // Within one band only the position changes, through setGeometry, keeping width and height.
    if (from == to) {
        ReportComponent* c = component(name);
        setGeometry(name, QRect(pos, QSize(c->width, c->height)));
        return;
    }
    run(QStringLiteral("Move"), [&] {
        StreamObject* node = nodeOf(name);
        StreamObject* parent = node ? parentOf(node) : nullptr;
        StreamObject* target = nodeOf(bandName);
        if (!parent || !target) return false;
        // The node is moved out before it is erased, so it keeps its properties and children and
        // then joins the end of the target band's children.
        StreamObject moved = std::move(*node);
        parent->children.erase(parent->children.begin() + (node - parent->children.data()));
        moved.setProp(QStringLiteral("mmLeft"), StreamValue::integer(qMax(0, snap(pos.x()))));
        moved.setProp(QStringLiteral("mmTop"), StreamValue::integer(qMax(0, snap(pos.y()))));
        // The band node may have moved when its sibling was erased: look it up again.
        target = nodeOf(bandName);
        if (!target) return false;
        target->children.push_back(std::move(moved));
        return true;
    }, true);
}

// Each size grows or shrinks by the given amount, snapped, but never below one grid step (or 1
// without snapping).
void LayoutEditor::resizeBy(const QStringList& names, int dw, int dh)
{
    run(QStringLiteral("Size"), [&] {
        const int least = snapToGrid ? qMax(1, gridSize) : 1;
        for (const QString& n : names)
            if (ReportComponent* c = component(n)) {
                if (dw) c->width = qMax(least, snap(c->width + dw));
                if (dh) c->height = qMax(least, snap(c->height + dh));
            }
        return true;
    });
}

// A handle drag passes the whole new rectangle.
void LayoutEditor::setGeometry(const QString& name, const QRect& r)
{
    run(QStringLiteral("Size"), [&] {
        ReportComponent* c = component(name);
        if (!c) return false;
        // Only the edges that moved snap, so a handle dragged sideways leaves top and height.
        const int least = snapToGrid ? qMax(1, gridSize) : 1;
        // Example with a 1000 grid: a component at left 2300, width 5000 (right 7300) whose right
        // edge is dragged to 9400 keeps left 2300 and gets right 9000, so its width becomes 6700.
        const auto edge = [&](int now, int was) { return now == was ? now : snap(now); };
        const int l = qMax(0, edge(r.x(), c->left)), t = qMax(0, edge(r.y(), c->top));
        const int right = edge(r.x() + r.width(), c->left + c->width);
        const int bottom = edge(r.y() + r.height(), c->top + c->height);
        c->left = l;
        c->top = t;
        c->width = qMax(least, right - l);
        c->height = qMax(least, bottom - t);
        return true;
    });
}

void LayoutEditor::setBandHeight(const QString& bandName, int height)
{
    // Band heights are snapped and kept at zero or more; unlike components, a band may be zero
    // high.
    run(QStringLiteral("Band height"), [&] {
        ReportBand* b = band(bandName);
        if (!b) return false;
        b->height = qMax(0, snap(height));
        return true;
    });
}

// The first name is the reference; every other component takes its edge, centre or size from it.
// Fewer than two names does nothing. A missing reference makes the edit fail, and other missing
// names are passed over.
void LayoutEditor::align(const QStringList& names, LayoutAlign how)
{
    if (names.size() < 2) return;
    run(QStringLiteral("Align"), [&] {
        const ReportComponent* first = component(names.first());
        if (!first) return false;
        const int l = first->left, t = first->top, w = first->width, h = first->height;
        for (const QString& n : names.mid(1)) {
            ReportComponent* c = component(n);
            if (!c) continue;
            switch (how) {
            case LayoutAlign::Lefts:
                c->left = l;
                break;
            // Right edges line up: with the reference at left 10000 and width 20000, a component
            // 5000 wide moves to left 25000. A result below zero is clamped to 0, which then
            // breaks the alignment.
            case LayoutAlign::Rights:
                c->left = qMax(0, l + w - c->width);
                break;
            case LayoutAlign::Tops:
                c->top = t;
                break;
            case LayoutAlign::Bottoms:
                c->top = qMax(0, t + h - c->height);
                break;
            // Centres use integer division, so an odd difference in widths leaves the centres half
            // a unit apart.
            case LayoutAlign::HorizontalCentres:
                c->left = qMax(0, l + (w - c->width) / 2);
                break;
            case LayoutAlign::VerticalCentres:
                c->top = qMax(0, t + (h - c->height) / 2);
                break;
            case LayoutAlign::SameWidth:
                c->width = w;
                break;
            case LayoutAlign::SameHeight:
                c->height = h;
                break;
            }
        }
        return true;
    });
}

// ---------------------------------------------------------------- properties

QList<LayoutProperty> LayoutEditor::properties(const QString& name) const
{
    QList<LayoutProperty> out;
    const ReportDefinition& def = m_report.definition();
    if (def.name.compare(name, Qt::CaseInsensitive) == 0) {
        const PrinterSetup& s = def.printerSetup;
        LayoutProperty n = prop("Name", Kind::Text, def.name);
        n.readOnly = true;
        // Orientation is shown as the landscape flag's entry in kOrientations.
        out << n << prop("Orientation", Kind::Choice, kOrientations[s.landscape ? 1 : 0], kOrientations)
            << prop("PaperWidth", Kind::Millimetres, s.paperWidth / 1000.0)
            << prop("PaperHeight", Kind::Millimetres, s.paperHeight / 1000.0)
            << prop("MarginLeft", Kind::Millimetres, s.marginLeft / 1000.0)
            << prop("MarginTop", Kind::Millimetres, s.marginTop / 1000.0)
            << prop("MarginRight", Kind::Millimetres, s.marginRight / 1000.0)
            << prop("MarginBottom", Kind::Millimetres, s.marginBottom / 1000.0)
            << prop("DocumentName", Kind::Text, s.documentName);
        return out;
    }
    if (const ReportBand* b = band(name)) {
        LayoutProperty n = prop("Name", Kind::Text, b->name);
        n.readOnly = true;
        out << n << prop("Height", Kind::Millimetres, b->height / 1000.0) << prop("Visible", Kind::Bool, b->visible);
        return out;
    }
    if (const ReportGroup* g = group(name)) {
        LayoutProperty n = prop("Name", Kind::Text, g->name);
        n.readOnly = true;
        out << n << prop("BreakName", Kind::Text, g->breakName) << prop("NewPage", Kind::Bool, g->newPage);
        return out;
    }
    const ReportComponent* c = component(name);
    if (!c) return out;
    LayoutProperty n = prop("Name", Kind::Text, c->name);
    n.readOnly = true;
    out << n << prop("Class", Kind::Text, c->className());
    out.last().readOnly = true;
    out << prop("UserName", Kind::Text, c->userName) << prop("Left", Kind::Millimetres, c->left / 1000.0)
        << prop("Top", Kind::Millimetres, c->top / 1000.0) << prop("Width", Kind::Millimetres, c->width / 1000.0)
        << prop("Height", Kind::Millimetres, c->height / 1000.0) << prop("Visible", Kind::Bool, c->visible);
    // A component of an unrecognised class offers only the common rows, since its other properties
    // are not modelled.
    if (c->unknown) return out;
    QStringList pipelines;
    for (const auto& p : m_report.pipelines().all()) pipelines << p->name;
    if (auto* t = dynamic_cast<const ReportTextComponent*>(c)) {
        if (auto* l = dynamic_cast<const ReportLabel*>(c)) out << prop("Caption", Kind::Text, l->caption);
        // Rich-text memos get no Lines row; setProperty refuses Lines for them as well.
        if (auto* m = dynamic_cast<const ReportMemo*>(c); m && !m->richText) out << prop("Lines", Kind::Lines, m->lines);
        if (auto* d = dynamic_cast<const ReportDBText*>(c))
            out << prop("DataPipeline", Kind::Choice, d->dataPipelineName, pipelines)
                << prop("DataField", Kind::Text, d->dataField);
        if (auto* d = dynamic_cast<const ReportDBCalc*>(c))
            out << prop("DataPipeline", Kind::Choice, d->dataPipelineName, pipelines)
                << prop("DataField", Kind::Text, d->dataField)
                << prop("DBCalcType", Kind::Choice, kCalcTypes[int(d->calc)], kCalcTypes);
        if (auto* s = dynamic_cast<const ReportSystemVariable*>(c))
            out << prop("VarType", Kind::Choice, s->varType, kVarTypes);
        if (auto* v = dynamic_cast<const ReportVariable*>(c))
            out << prop("DataType", Kind::Choice, v->dataType, kDataTypes)
                << prop("ResetType", Kind::Choice, v->resetType, kResetTypes);
        // Alignment shows right when the right flag is set, else centre when the horizontal-centre
        // flag is set, else left.
        out << prop("Font.Name", Kind::Text, t->font.name) << prop("Font.Size", Kind::Number, t->font.size)
            << prop("Font.Bold", Kind::Bool, t->font.bold) << prop("Font.Italic", Kind::Bool, t->font.italic)
            << prop("Font.Underline", Kind::Bool, t->font.underline) << prop("Font.Color", Kind::Color, t->font.color)
            << prop("Alignment", Kind::Choice,
                    kAlignments[(t->alignment & Qt::AlignRight) ? 2 : (t->alignment & Qt::AlignHCenter) ? 1 : 0],
                    kAlignments)
            << prop("Transparent", Kind::Bool, t->transparent) << prop("Color", Kind::Color, t->color)
            << prop("WordWrap", Kind::Bool, t->wordWrap) << prop("AutoSize", Kind::Bool, t->autoSize)
            << prop("DisplayFormat", Kind::Text, t->displayFormat);
    } else if (auto* i = dynamic_cast<const ReportImage*>(c)) {
        // A DB image shows its data binding instead of a picture, and a plain image only its
        // picture; setProperty keeps the same split.
        if (i->dbImage)
            out << prop("DataPipeline", Kind::Choice, i->dataPipelineName, pipelines)
                << prop("DataField", Kind::Text, i->dataField);
        else
            out << prop("Picture", Kind::Picture, i->picture);
        out << prop("Stretch", Kind::Bool, i->stretchImage)
            << prop("MaintainAspectRatio", Kind::Bool, i->maintainAspectRatio) << prop("Center", Kind::Bool, i->center);
    } else if (auto* s = dynamic_cast<const ReportShape*>(c)) {
        out << prop("Shape", Kind::Choice, kShapeTypes[int(s->shape)], kShapeTypes);
        penProperties(out, s->pen);
        brushProperties(out, s->brush);
    } else if (auto* l = dynamic_cast<const ReportLine*>(c)) {
        out << prop("Position", Kind::Choice, kLinePositions[int(l->position)], kLinePositions)
            << prop("Weight", Kind::Number, l->weight)
            << prop("Style", Kind::Choice, kLineStyles[l->doubleLine ? 1 : 0], kLineStyles);
        // A line shows its pen without a width, since Weight sets its thickness.
        penProperties(out, l->pen, false);
    } else if (auto* r = dynamic_cast<const ReportRegion*>(c)) {
        penProperties(out, r->pen);
        brushProperties(out, r->brush);
    } else if (auto* g = dynamic_cast<const TSimpleGrid*>(c)) {
        out << prop("ColCount", Kind::Integer, g->ColCount()) << prop("RowCount", Kind::Integer, g->RowCount())
            << prop("Transparent", Kind::Bool, g->Transparent);
        penProperties(out, g->Pen);
        brushProperties(out, g->Brush);
    }
    return out;
}

// Every property change is a non-structural edit: it changes the model objects, and run saves them
// into the tree. Any unknown property, value of the wrong kind or value out of range returns
// false, so run restores the tree and records no step.
bool LayoutEditor::setProperty(const QString& name, const QString& property, const QVariant& v)
{
    return run(QStringLiteral("Set ") + property, [&]() -> bool {
        bool ok = true;
        ReportDefinition& def = definition();
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) {
            PrinterSetup& s = def.printerSetup;
            // Parsed up front for the numeric page properties. Orientation and DocumentName return
            // before the result is used.
            const double d = v.toDouble(&ok);
            if (property == u"Orientation") {
                const int i = choice(v, kOrientations);
                if (i < 0) return false;
                s.landscape = i == 1;
                return true;
            }
            if (property == u"DocumentName") {
                s.documentName = v.toString();
                return true;
            }
            // Page sizes and margins must be 0 to 10000 mm. For example 210 is stored as 210000,
            // and an unknown property name is refused after that check.
            if (!ok || d < 0 || d > 10000) return false;
            int* target = property == u"PaperWidth"     ? &s.paperWidth
                          : property == u"PaperHeight"  ? &s.paperHeight
                          : property == u"MarginLeft"   ? &s.marginLeft
                          : property == u"MarginTop"    ? &s.marginTop
                          : property == u"MarginRight"  ? &s.marginRight
                          : property == u"MarginBottom" ? &s.marginBottom
                                                        : nullptr;
            if (!target) return false;
            *target = mm(d);
            return true;
        }
        if (ReportBand* b = band(name)) {
            // A band height has no upper bound here, and is not snapped as it is on the canvas.
            if (property == u"Height") {
                const double d = v.toDouble(&ok);
                if (!ok || d < 0) return false;
                b->height = mm(d);
            } else if (property == u"Visible") {
                b->visible = v.toBool();
            } else {
                return false;
            }
            return true;
        }
        if (ReportGroup* g = group(name)) {
            if (property == u"BreakName")
                g->breakName = v.toString();
            else if (property == u"NewPage")
                g->newPage = v.toBool();
            else
                return false;
            return true;
        }
        ReportComponent* c = component(name);
        if (!c) return false;
        if (property == u"UserName") {
            // User names are stored trimmed; a blank one is refused.
            const QString u = v.toString().trimmed();
            if (u.isEmpty()) return false;
            c->userName = u;
            return true;
        }
        // Geometry typed into the grid must be 0 to 10000 mm and is stored without snapping, so it
        // can sit off the grid.
        if (property == u"Left" || property == u"Top" || property == u"Width" || property == u"Height") {
            const double d = v.toDouble(&ok);
            if (!ok || d < 0 || d > 10000) return false;
            int& target = property == u"Left" ? c->left : property == u"Top" ? c->top : property == u"Width" ? c->width : c->height;
            target = mm(d);
            return true;
        }
        if (property == u"Visible") {
            c->visible = v.toBool();
            return true;
        }
        // Unrecognised classes accept only the common properties above.
        if (c->unknown) return false;
        if (auto* t = dynamic_cast<ReportTextComponent*>(c)) {
            if (auto* l = dynamic_cast<ReportLabel*>(c); l && property == u"Caption") {
                l->caption = v.toString();
                return true;
            }
            if (auto* m = dynamic_cast<ReportMemo*>(c); m && property == u"Lines" && !m->richText) {
                // Lines come either as a string list or as one string split on newlines, so "a\nb"
                // becomes two lines.
                m->lines = v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(u'\n');
                return true;
            }
            QString* pipeline = nullptr;
            QString* field = nullptr;
            if (auto* d = dynamic_cast<ReportDBText*>(c)) {
                pipeline = &d->dataPipelineName;
                field = &d->dataField;
            } else if (auto* d = dynamic_cast<ReportDBCalc*>(c)) {
                pipeline = &d->dataPipelineName;
                field = &d->dataField;
            }
            // The pipeline and field names are stored as given, without checking them against the
            // pipelines or their fields.
            if (pipeline && property == u"DataPipeline") {
                *pipeline = v.toString();
                return true;
            }
            if (field && property == u"DataField") {
                *field = v.toString();
                return true;
            }
            if (auto* d = dynamic_cast<ReportDBCalc*>(c)) {
                if (property == u"DBCalcType") {
                    const int i = choice(v, kCalcTypes);
                    if (i < 0) return false;
                    d->calc = ReportDBCalc::Calc(i);
                    return true;
                }
            }
            if (auto* s = dynamic_cast<ReportSystemVariable*>(c); s && property == u"VarType") {
                if (choice(v, kVarTypes) < 0) return false;
                s->varType = v.toString();
                return true;
            }
            if (auto* var = dynamic_cast<ReportVariable*>(c)) {
                if (property == u"DataType") {
                    if (choice(v, kDataTypes) < 0) return false;
                    var->dataType = v.toString();
                    return true;
                }
                if (property == u"ResetType") {
                    if (choice(v, kResetTypes) < 0) return false;
                    var->resetType = v.toString();
                    return true;
                }
            }
            if (property == u"Font.Name") {
                if (v.toString().trimmed().isEmpty()) return false;
                t->font.name = v.toString().trimmed();
            } else if (property == u"Font.Size") {
                const double d = v.toDouble(&ok);
                // Font sizes must be 1 to 500, and fractions are kept.
                if (!ok || d < 1 || d > 500) return false;
                t->font.size = d;
            } else if (property == u"Font.Bold") {
                t->font.bold = v.toBool();
            } else if (property == u"Font.Italic") {
                t->font.italic = v.toBool();
            } else if (property == u"Font.Underline") {
                t->font.underline = v.toBool();
            } else if (property == u"Font.Color") {
                const QColor col = toColor(v, &ok);
                if (!ok) return false;
                t->font.color = col;
            } else if (property == u"Alignment") {
                const int i = choice(v, kAlignments);
                if (i < 0) return false;
                // Only the horizontal alignment is written, replacing whatever flags the alignment
                // held.
                t->alignment = i == 2 ? Qt::AlignRight : i == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
            } else if (property == u"Transparent") {
                t->transparent = v.toBool();
            } else if (property == u"Color") {
                const QColor col = toColor(v, &ok);
                if (!ok) return false;
                t->color = col;
            } else if (property == u"WordWrap") {
                t->wordWrap = v.toBool();
            } else if (property == u"AutoSize") {
                t->autoSize = v.toBool();
            } else if (property == u"DisplayFormat") {
                t->displayFormat = v.toString();
            } else {
                return false;
            }
            return true;
        }
        if (auto* i = dynamic_cast<ReportImage*>(c)) {
            // Picture, DataPipeline and DataField are refused for the wrong kind of image,
            // matching the rows properties offers.
            if (property == u"Picture" && !i->dbImage) {
                // A value that holds no image gives a null QImage, which clears the picture.
                i->picture = v.value<QImage>();
            } else if (property == u"DataPipeline" && i->dbImage) {
                i->dataPipelineName = v.toString();
            } else if (property == u"DataField" && i->dbImage) {
                i->dataField = v.toString();
            } else if (property == u"Stretch") {
                i->stretchImage = v.toBool();
            } else if (property == u"MaintainAspectRatio") {
                i->maintainAspectRatio = v.toBool();
            } else if (property == u"Center") {
                i->center = v.toBool();
            } else {
                return false;
            }
            return true;
        }
        if (auto* s = dynamic_cast<ReportShape*>(c)) {
            if (property == u"Shape") {
                const int i = choice(v, kShapeTypes);
                if (i < 0) return false;
                s->shape = ShapeKind(i);
                return true;
            }
            return setPenBrush(&s->pen, &s->brush, property, v, &ok) && ok;
        }
        if (auto* l = dynamic_cast<ReportLine*>(c)) {
            if (property == u"Position") {
                const int i = choice(v, kLinePositions);
                if (i < 0) return false;
                l->position = ReportLine::Position(i);
                return true;
            }
            if (property == u"Weight") {
                const double d = v.toDouble(&ok);
                // A line weight must be above 0 and at most 100.
                if (!ok || d <= 0 || d > 100) return false;
                l->weight = d;
                return true;
            }
            if (property == u"Style") {
                const int i = choice(v, kLineStyles);
                if (i < 0) return false;
                l->doubleLine = i == 1;
                return true;
            }
            // Brush properties are unrecognised for a line because no brush is passed, so they
            // fail.
            return setPenBrush(&l->pen, nullptr, property, v, &ok) && ok;
        }
        if (auto* r = dynamic_cast<ReportRegion*>(c)) return setPenBrush(&r->pen, &r->brush, property, v, &ok) && ok;
        if (auto* g = dynamic_cast<TSimpleGrid*>(c)) {
            if (property == u"ColCount" || property == u"RowCount") {
                // Any whole number is passed on to the grid; the grid's own setter decides what it
                // accepts.
                const int n = v.toInt(&ok);
                if (!ok) return false;
                property == u"ColCount" ? g->setColCount(n) : g->setRowCount(n);
                return true;
            }
            if (property == u"Transparent") {
                g->Transparent = v.toBool();
                return true;
            }
            return setPenBrush(&g->Pen, &g->Brush, property, v, &ok) && ok;
        }
        // Reached for a component class with no editable properties of its own, so the property is
        // refused.
        return false;
    });
}

}  // namespace report
