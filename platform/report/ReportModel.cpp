/*
 * Builds an in-memory model of a report template from its tree of stream objects: bands, groups,
 * components, printer setup, columns and parameters. It also writes edited values back into the
 * same nodes. ReportDefinition::load sorts the root's children into the fixed bands, the groups
 * and the parameter list. Each band loads its components through the component registry, and a
 * subreport component loads a nested ReportDefinition from its child report node. Every model
 * object keeps a pointer to the node it came from, so the tree must outlive the model. The save()
 * methods write a property only when its value differs from what the node already holds or
 * defaults to. Properties that loading does not use are logged once per name, either as not
 * applied or as unknown.
 */
#include "platform/report/ReportModel.h"

#include <cmath>
#include <initializer_list>

#include "platform/report/ComponentRegistry.h"

namespace report {

namespace {

// Class names are matched case-insensitively, as every class lookup in this file is.
bool isClass(const StreamObject& n, const char* cls)
{
    return n.className.compare(QLatin1String(cls), Qt::CaseInsensitive) == 0;
}

// Returns nullopt for any class that is not a band; callers rely on that to tell bands apart from
// groups, parameter lists and other objects.
std::optional<BandKind> bandKindOf(const QString& cls)
{
    // Static, so the table is built once; e.g. "tppdetailband" still maps to Detail because the
    // comparison ignores case.
    static const QList<QPair<QString, BandKind>> kinds = {
        {QStringLiteral("TppTitleBand"), BandKind::Title},
        {QStringLiteral("TppHeaderBand"), BandKind::Header},
        {QStringLiteral("TppColumnHeaderBand"), BandKind::ColumnHeader},
        {QStringLiteral("TppGroupHeaderBand"), BandKind::GroupHeader},
        {QStringLiteral("TppDetailBand"), BandKind::Detail},
        {QStringLiteral("TppGroupFooterBand"), BandKind::GroupFooter},
        {QStringLiteral("TppColumnFooterBand"), BandKind::ColumnFooter},
        {QStringLiteral("TppSummaryBand"), BandKind::Summary},
        {QStringLiteral("TppFooterBand"), BandKind::Footer},
    };
    for (const auto& k : kinds)
        if (cls.compare(k.first, Qt::CaseInsensitive) == 0) return k.second;
    return std::nullopt;
}

// Objects that belong to a report but print nothing (parameters, the template's
// code, design layers, data dictionaries): kept in the tree without comment.
bool isQuietObject(const QString& cls)
{
    static const QStringList quiet = {
        "TppParameterList", "TppParameter",   "TraCodeModule",   "TppDesignLayers", "TppDesignLayer",
        "TppPageStyle",     "TraProgramInfo", "TraEventHandler", "TdaDataModule",   "TppBackgroundPrintSettings"};
    for (const QString& q : quiet)
        if (cls.compare(q, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The code dereferences the registry's result directly, so create() must return a component for
// every class name, including ones it does not know.
std::unique_ptr<ReportComponent> loadComponent(StreamObject& n)
{
    auto c = ComponentRegistry::instance().create(n.className);
    // The node is kept so that save() can later write back into the same object.
    c->node = &n;
    c->load(n);
    // For a subreport, only the first child that is a child report or a report becomes the nested
    // definition, and no child is loaded as a component.
    if (auto* sub = dynamic_cast<ReportSubReport*>(c.get())) {
        for (auto& ch : n.children) {
            if (isClass(ch, "TppChildReport") || isClass(ch, "TppReport")) {
                sub->child = std::make_unique<ReportDefinition>();
                sub->child->load(ch);
                break;
            }
        }
    } else if (!c->unknown) {
        for (auto& ch : n.children) c->children.push_back(loadComponent(ch));
    }
    return c;
}

// Depth-first search by name or user name, ignoring case. For each entry it checks the component,
// then its children, then a subreport's nested report; with duplicate names the first match in
// that order wins.
ReportComponent* findIn(const std::vector<std::unique_ptr<ReportComponent>>& list, const QString& name)
{
    for (const auto& c : list) {
        if (c->name.compare(name, Qt::CaseInsensitive) == 0 || c->userName.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
        if (ReportComponent* inner = findIn(c->children, name)) return inner;
        if (auto* sub = dynamic_cast<ReportSubReport*>(c.get()); sub && sub->child)
            if (ReportComponent* inner = sub->child->findComponent(name)) return inner;
    }
    return nullptr;
}

// Logs what a band or group holds beyond what the engine applies to it (once per name).
void logProperties(const StreamObject& n, std::initializer_list<const char*> applied,
                   std::initializer_list<const char*> notApplied)
{
    // Properties in `applied`, and those of the OutlineSettings and GroupFileSettings families,
    // pass silently. Names in `notApplied` are logged as not applied, and all the rest as unknown.
    // For example, a detail band storing mmPrintPosition logs "TppDetailBand.mmPrintPosition" as
    // not applied.
    for (const auto& p : n.properties()) {
        const auto is = [&](std::initializer_list<const char*> names) {
            for (const char* name : names)
                if (p.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        if (is(applied) || p.name.startsWith(u"OutlineSettings.") || p.name.startsWith(u"GroupFileSettings.")) continue;
        if (is(notApplied))
            logNotAppliedOnce(n.className + u'.' + p.name);
        else
            logUnknownOnce(n.className + u'.' + p.name);
    }
}

// Logs what the report object itself stores beyond what printing applies (once per name).
// Output, preview, export and designer settings change nothing on the page.
void logReportProperties(const StreamObject& n)
{
    static const char* const applied[] = {
        "Units", "PassSetting", "DataPipeline", "DataPipelineName", "Columns", "mmColumnWidth", "ColumnPositions",
        "ColumnPositions.Strings", "BeforePrint", "AfterPrint", "OnStartPage", "OnEndPage", "OnNoData",
        "OnStartFirstPass", "OnEndFirstPass", "OnStartSecondPass", "OnEndSecondPass", "DeviceType", "Version",
        "UserName", "Left", "Top", "LanguageID", "OpenFile", "AllowPrintToFile", "AllowPrintToArchive", "ArchiveFileName", "TextFileName", "TextFileType",
        "ModalPreview", "ModalCancelDialog", "ShowPrintDialog", "ShowCancelDialog", "ShowAutoSearchDialog",
        "SaveAsTemplate", "SavePrinterSetup", "CachePages", "Icon", "Language", "AutoStop", "Template.FileName",
        "Template.Format", "DefaultFileDeviceType", "EmailSettings", "PreviewFormSettings", "OutlineSettings",
        "TextSearchSettings", "XLSSettings", "RTFSettings", "PDFSettings", "ThumbnailSettings", "CloudDriveSettings",
        "OnPreviewFormCreate", "OnPreviewFormClose", "OnPrintDialogCreate", "OnPrintDialogClose",
        "OnCancel", "OnCancelDialogCreate", "OnCancelDialogClose", "OnFileDeviceCreate", "OnOutlineViewerCreate"};
    // Checked before the PrinterSetup family is waved through below, so Copies, Duplex and
    // Collation are still logged even though the rest of PrinterSetup passes.
    static const char* const notApplied[] = {"NoDataBehaviors", "ColumnTraversal", "PrinterSetup.Copies",
                                             "PrinterSetup.Duplex", "PrinterSetup.Collation", "OnPageRequest"};
    for (const auto& p : n.properties()) {
        // The part before the first dot: "EmailSettings.Subject" gives "EmailSettings", which is
        // listed, so every property under it passes. A name without a dot is its own family, and
        // the family test is skipped for it.
        const QString family = p.name.section(u'.', 0, 0);
        const auto is = [&](const auto& names, const QString& what) {
            for (const char* name : names)
                if (what.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        if (is(notApplied, p.name))
            logNotAppliedOnce(n.className + u'.' + p.name);
        else if (family.compare(u"PrinterSetup", Qt::CaseInsensitive) == 0 || is(applied, p.name) ||
                 (family != p.name && is(applied, family)))
            continue;
        else
            logUnknownOnce(n.className + u'.' + p.name);
    }
}

// A missing property reads as `def`, so a value equal to the default adds nothing to a node that
// never stored it.
void setIfDiffers(StreamObject& n, const QString& name, qint64 v, qint64 def)
{
    if (n.intProp(name, def) != v) n.setProp(name, StreamValue::integer(v));
}

}  // namespace

// ---------------------------------------------------------------- band

void ReportBand::load(StreamObject& n)
{
    node = &n;
    className = n.className;
    name = n.name;
    const std::optional<BandKind> known = bandKindOf(n.className);
    // An unknown class loads as a detail band; callers only pass nodes bandKindOf recognised.
    kind = known.value_or(BandKind::Detail);
    // A band stored without a user name has its class's (code names the page header "Header").
    const QString byClass = known ? defaultUserName() : QString();
    // Group bands have no class default, so they fall back to the node name, as unknown classes
    // do. For example, a TppHeaderBand stored without a UserName gets "Header".
    userName = n.stringProp(u"UserName", byClass.isEmpty() ? n.name : byClass);
    // The same default that save() compares against, so a band that never stored a height still
    // stores none after saving.
    height = int(n.intProp(u"mmHeight", 13229));
    bottomOffset = int(n.intProp(u"mmBottomOffset", 0));
    // Any PrintHeight other than phStatic, including a missing one, makes the band grow with its
    // contents.
    dynamicHeight = n.identProp(u"PrintHeight", QStringLiteral("phDynamic")) != u"phStatic";
    visible = n.boolProp(u"Visible", true);
    printOnFirstPage = n.boolProp(u"PrintOnFirstPage", true);
    printOnLastPage = n.boolProp(u"PrintOnLastPage", true);
    newPage = n.boolProp(u"NewPage", false);
    logProperties(n,
                  {"UserName", "mmHeight", "mmBottomOffset", "PrintHeight", "Visible", "PrintOnFirstPage",
                   "PrintOnLastPage", "NewPage", "BeforePrint", "BeforeGenerate", "AfterPrint", "AfterGenerate"},
                  {"mmPrintPosition"});
    // Cleared first so that loading again replaces the components instead of appending to them.
    components.clear();
    for (auto& ch : n.children) components.push_back(loadComponent(ch));
}

QString ReportBand::defaultUserName() const
{
    switch (kind) {
    case BandKind::Title: return QStringLiteral("Title");
    case BandKind::Header: return QStringLiteral("Header");
    case BandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case BandKind::Detail: return QStringLiteral("Detail");
    case BandKind::ColumnFooter: return QStringLiteral("ColumnFooter");
    case BandKind::Summary: return QStringLiteral("Summary");
    case BandKind::Footer: return QStringLiteral("Footer");
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: break;
    }
    return {};
}

void ReportBand::save() const
{
    // A band built without a node has nowhere to write. Only height, visibility and the components
    // are written back.
    if (!node) return;
    setIfDiffers(*node, QStringLiteral("mmHeight"), height, 13229);
    if (node->boolProp(u"Visible", true) != visible)
        node->setProp(QStringLiteral("Visible"), StreamValue::boolean(visible));
    for (const auto& c : components)
        if (c->node) c->save(*c->node);
}

ReportComponent* ReportBand::find(const QString& n) const { return findIn(components, n); }

// ---------------------------------------------------------------- group

void ReportGroup::load(StreamObject& n)
{
    node = &n;
    name = n.name;
    userName = n.stringProp(u"UserName", n.name);
    breakName = n.stringProp(u"BreakName");
    // Only btCustomField sets this; any other BreakType, or none, leaves it false.
    breakOnComponent = n.identProp(u"BreakType") == u"btCustomField";
    dataPipelineName = readPipelineName(n);
    newPage = n.boolProp(u"NewPage", false);
    newColumn = n.boolProp(u"NewColumn", false);
    reprintOnSubsequentPage = n.boolProp(u"ReprintOnSubsequentPage", true);
    resetPageNo = n.boolProp(u"ResetPageNo", false);
    logProperties(n,
                  {"UserName", "BreakName", "BreakType", "DataPipeline", "DataPipelineName", "NewPage", "NewColumn",
                   "ReprintOnSubsequentPage", "ResetPageNo"},
                  {"KeepTogether", "AfterGroupBreak", "BeforeGroupBreak"});
    // Only group header and footer bands are taken from the children, and a second one of a kind
    // replaces the first. Quiet objects are skipped; any other child is logged as "group
    // class/child class".
    for (auto& ch : n.children) {
        auto kind = bandKindOf(ch.className);
        if (kind == BandKind::GroupHeader) {
            header = std::make_unique<ReportBand>();
            header->load(ch);
        } else if (kind == BandKind::GroupFooter) {
            footer = std::make_unique<ReportBand>();
            footer->load(ch);
        } else if (!isQuietObject(ch.className)) {
            logUnknownOnce(n.className + u'/' + ch.className);
        }
    }
}

void ReportGroup::save() const
{
    // Only BreakName and NewPage are written back, each only when it differs from the stored
    // value.
    if (node && node->stringProp(u"BreakName") != breakName)
        node->setProp(QStringLiteral("BreakName"), StreamValue::string(breakName));
    if (node && node->boolProp(u"NewPage", false) != newPage)
        node->setProp(QStringLiteral("NewPage"), StreamValue::boolean(newPage));
    if (header) header->save();
    if (footer) footer->save();
}

// ---------------------------------------------------------------- printer setup

void PrinterSetup::load(const StreamObject& n)
{
    // Printer settings are stored flat on the report node under this prefix. Each read falls back
    // to the member's current value, so stored values are layered over whatever the object already
    // holds.
    const QString p = QStringLiteral("PrinterSetup.");
    printerName = n.stringProp(p + QStringLiteral("PrinterName"), printerName);
    paperName = n.stringProp(p + QStringLiteral("PaperName"), paperName);
    paperSize = int(n.intProp(p + QStringLiteral("PaperSize"), paperSize));
    paperWidth = int(n.intProp(p + QStringLiteral("mmPaperWidth"), paperWidth));
    paperHeight = int(n.intProp(p + QStringLiteral("mmPaperHeight"), paperHeight));
    landscape = n.identProp(p + QStringLiteral("Orientation")) == u"poLandscape";
    marginLeft = int(n.intProp(p + QStringLiteral("mmMarginLeft"), marginLeft));
    marginTop = int(n.intProp(p + QStringLiteral("mmMarginTop"), marginTop));
    marginRight = int(n.intProp(p + QStringLiteral("mmMarginRight"), marginRight));
    marginBottom = int(n.intProp(p + QStringLiteral("mmMarginBottom"), marginBottom));
    // A missing, zero or negative copy count becomes 1.
    copies = qMax(1, int(n.intProp(p + QStringLiteral("Copies"), 1)));
    documentName = n.stringProp(p + QStringLiteral("DocumentName"), documentName);
    binName = n.stringProp(p + QStringLiteral("BinName"), binName);
    // If either side is missing or non-positive, both are replaced with the sides newReportTree
    // writes, so the page never has zero size.
    if (paperWidth <= 0 || paperHeight <= 0) {
        paperWidth = 210079;
        paperHeight = 296863;
    }
}

void PrinterSetup::save(StreamObject& n) const
{
    const QString p = QStringLiteral("PrinterSetup.");
    // Reads what the node holds now, so that every field below is written only when it changed.
    PrinterSetup old;
    old.load(n);
    auto str = [&](const QString& key, const QString& a, const QString& b) {
        if (a != b) n.setProp(p + key, StreamValue::string(a));
    };
    auto num = [&](const QString& key, int a, int b) {
        if (a != b) n.setProp(p + key, StreamValue::integer(a));
    };
    str(QStringLiteral("PrinterName"), printerName, old.printerName);
    str(QStringLiteral("PaperName"), paperName, old.paperName);
    str(QStringLiteral("DocumentName"), documentName, old.documentName);
    num(QStringLiteral("PaperSize"), paperSize, old.paperSize);
    // The sides are stored in the orientation's order: a turned page turns them.
    int w = paperWidth, h = paperHeight;
    // For example, a 210079 × 296863 portrait page turned to landscape is written as width 296863
    // and height 210079. If the orientation did not change, the sides are written exactly as held.
    if (landscape != old.landscape) {
        w = landscape ? qMax(paperWidth, paperHeight) : qMin(paperWidth, paperHeight);
        h = landscape ? qMin(paperWidth, paperHeight) : qMax(paperWidth, paperHeight);
    }
    num(QStringLiteral("mmPaperWidth"), w, old.paperWidth);
    num(QStringLiteral("mmPaperHeight"), h, old.paperHeight);
    num(QStringLiteral("mmMarginLeft"), marginLeft, old.marginLeft);
    num(QStringLiteral("mmMarginTop"), marginTop, old.marginTop);
    num(QStringLiteral("mmMarginRight"), marginRight, old.marginRight);
    num(QStringLiteral("mmMarginBottom"), marginBottom, old.marginBottom);
    num(QStringLiteral("Copies"), copies, old.copies);
    // Written only on a change, so a node that never stored an orientation keeps none while it
    // stays portrait.
    if (landscape != old.landscape)
        n.setProp(p + QStringLiteral("Orientation"),
                  StreamValue::ident(landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait")));
}

// ---------------------------------------------------------------- report

void ReportDefinition::load(StreamObject& n)
{
    node = &n;
    className = n.className;
    name = n.name;
    units = n.identProp(u"Units");
    // Only psTwoPass, in any case, selects two passes; a missing setting means one pass.
    twoPass = n.identProp(u"PassSetting").compare(u"psTwoPass", Qt::CaseInsensitive) == 0;
    logReportProperties(n);
    dataPipelineName = readPipelineName(n);
    printerSetup.load(n);
    // Clamped to the range 1 to 100: a stored 0 gives 1 and 250 gives 100. A negative column width
    // becomes 0.
    columns = qBound(1, int(n.intProp(u"Columns", 1)), 100);
    columnWidth = qMax(0, int(n.intProp(u"mmColumnWidth", 0)));
    columnPositions.clear();
    // The Strings form wins when both are stored. An entry is kept if it is an integer or a string
    // that parses as one after trimming: " 12700 " gives 12700, while "abc" is dropped.
    const StreamValue& positions =
        n.has(u"ColumnPositions.Strings") ? n.prop(u"ColumnPositions.Strings") : n.prop(u"ColumnPositions");
    for (const StreamValue& v : positions.values()) {
        bool ok = false;
        const int x = v.isInteger() ? int(v.toInt()) : v.toString().trimmed().toInt(&ok);
        if (v.isInteger() || ok) columnPositions.append(x);
    }
    // Everything is reset so that reloading from another tree keeps no bands, groups or parameters
    // from the last one.
    title.reset();
    header.reset();
    columnHeader.reset();
    detail.reset();
    columnFooter.reset();
    summary.reset();
    footer.reset();
    groups.clear();
    parameters.clear();
    for (auto& ch : n.children) {
        // A later band of the same kind replaces an earlier one. Group header and footer bands
        // found directly on the report are not placed here; they fall through to the
        // unknown-object log.
        if (auto kind = bandKindOf(ch.className);
            kind && *kind != BandKind::GroupHeader && *kind != BandKind::GroupFooter) {
            auto band = std::make_unique<ReportBand>();
            band->load(ch);
            switch (*kind) {
            case BandKind::Title:
                title = std::move(band);
                break;
            case BandKind::Header:
                header = std::move(band);
                break;
            case BandKind::ColumnHeader:
                columnHeader = std::move(band);
                break;
            case BandKind::Detail:
                detail = std::move(band);
                break;
            case BandKind::ColumnFooter:
                columnFooter = std::move(band);
                break;
            case BandKind::Summary:
                summary = std::move(band);
                break;
            case BandKind::Footer:
                footer = std::move(band);
                break;
            default:
                break;
            }
        } else if (isClass(ch, "TppGroup")) {
            auto g = std::make_unique<ReportGroup>();
            g->load(ch);
            groups.push_back(std::move(g));
        } else if (isClass(ch, "TppParameterList")) {
            // A parameter's name falls back to its node name, and unnamed parameters are dropped.
            // Values that are not integer, float, boolean or string become an invalid QVariant.
            for (const StreamObject& p : ch.children) {
                const QString pname = p.stringProp(u"UserName", p.name);
                const StreamValue& v = p.prop(u"Value");
                QVariant value;
                if (v.isInteger())
                    value = v.toInt();
                else if (v.isFloat())
                    value = v.toDouble();
                else if (v.isBool())
                    value = v.toBool();
                else if (v.isString())
                    value = v.text();
                if (!pname.isEmpty()) parameters.append({pname, value});
            }
        } else if (!isQuietObject(ch.className)) {
            logUnknownOnce(n.className + u'/' + ch.className);
        }
    }
}

void ReportDefinition::save() const
{
    // Printer setup first, then every band in print order, then each group's own properties.
    if (!node) return;
    printerSetup.save(*node);
    for (ReportBand* b : bands()) b->save();
    for (const auto& g : groups) g->save();
}

QList<ReportBand*> ReportDefinition::bands() const
{
    // Order of printing: title, header, column header, group headers outermost first, detail,
    // group footers innermost first, then column footer, summary and footer. For groups A and B
    // the middle runs A header, B header, detail, B footer, A footer. Missing bands are skipped.
    QList<ReportBand*> out;
    for (ReportBand* b : {title.get(), header.get(), columnHeader.get()})
        if (b) out.append(b);
    for (const auto& g : groups)
        if (g->header) out.append(g->header.get());
    if (detail) out.append(detail.get());
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if ((*it)->footer) out.append((*it)->footer.get());
    for (ReportBand* b : {columnFooter.get(), summary.get(), footer.get()})
        if (b) out.append(b);
    return out;
}

ReportComponent* ReportDefinition::findComponent(const QString& n) const
{
    // The first match in band order wins, so a name repeated in two bands resolves to the earlier
    // band.
    for (ReportBand* b : bands())
        if (ReportComponent* c = b->find(n)) return c;
    return nullptr;
}

ReportGroup* ReportDefinition::findGroup(const QString& n) const
{
    for (const auto& g : groups)
        if (g->name.compare(n, Qt::CaseInsensitive) == 0 || g->userName.compare(n, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

double ReportDefinition::toUnits(qint64 microns) const
{
    // Converts thousandths of a millimetre; e.g. 25400 gives 25.4 in utMillimeters and 72 in
    // utPrinterPoints. Any unit not listed, including an empty one, is treated as inches, giving
    // 1.
    const QString u = units.toLower();
    if (u == u"utmillimeters") return microns / 1000.0;
    if (u == u"utmmthousandths") return double(microns);
    if (u == u"utscreenpixels") return microns * 96.0 / 25400.0;
    if (u == u"utprinterpixels") return microns * 600.0 / 25400.0;
    if (u == u"utprinterpoints") return microns * 72.0 / 25400.0;
    return microns / 25400.0;  // inches: what a report that stores no unit is in
}

int ReportDefinition::fromUnits(double v) const
{
    // toUnits(1000) is the number of units per millimetre: in inches 1.0 gives 1000 / (1000 /
    // 25400) = 25400. The result is clamped to ±2^28 before converting, so a huge value cannot
    // overflow int.
    const double microns = v * (1000.0 / toUnits(1000));
    return int(qBound(-double(1 << 28), std::round(microns), double(1 << 28)));
}

QVariant ReportDefinition::parameter(const QString& pname) const
{
    // Case-insensitive, first match. A missing parameter gives an invalid QVariant, and so does
    // one stored with an unsupported type; hasParameter tells the two apart.
    for (const auto& [key, value] : parameters)
        if (key.compare(pname, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool ReportDefinition::hasParameter(const QString& pname) const
{
    for (const auto& p : parameters)
        if (p.first.compare(pname, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void ReportDefinition::setParameter(const QString& pname, const QVariant& value)
{
    // An existing parameter keeps its stored spelling and its place in the list; only an unknown
    // name is appended.
    for (auto& p : parameters)
        if (p.first.compare(pname, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    parameters.append({pname, value});
}

StreamObject newReportTree(const QString& name)
{
    // The margins, paper sides and band height written here match the fallbacks that load() and
    // save() compare against, so a fresh tree saves without spurious changes.
    StreamObject root(QStringLiteral("TppReport"), name);
    root.setProp(QStringLiteral("PrinterSetup.BinName"), StreamValue::string(QStringLiteral("Default")));
    root.setProp(QStringLiteral("PrinterSetup.DocumentName"), StreamValue::string(QStringLiteral("Report")));
    root.setProp(QStringLiteral("PrinterSetup.PaperName"), StreamValue::string(QStringLiteral("A4")));
    root.setProp(QStringLiteral("PrinterSetup.PrinterName"), StreamValue::string(QStringLiteral("Default")));
    for (const char* m : {"PrinterSetup.mmMarginBottom", "PrinterSetup.mmMarginLeft", "PrinterSetup.mmMarginRight",
                          "PrinterSetup.mmMarginTop"})
        root.setProp(QString::fromLatin1(m), StreamValue::integer(6350));
    root.setProp(QStringLiteral("PrinterSetup.mmPaperHeight"), StreamValue::integer(296863));
    root.setProp(QStringLiteral("PrinterSetup.mmPaperWidth"), StreamValue::integer(210079));
    root.setProp(QStringLiteral("PrinterSetup.PaperSize"), StreamValue::integer(9));
    root.setProp(QStringLiteral("Units"), StreamValue::ident(QStringLiteral("utMillimeters")));
    root.setProp(QStringLiteral("DeviceType"), StreamValue::string(QStringLiteral("Screen")));
    root.setProp(QStringLiteral("DataPipelineName"), StreamValue::string(QStringLiteral("ppDBPipeline")));
    for (const char* b : {"TppHeaderBand", "TppDetailBand", "TppFooterBand"}) {
        QString cls = QString::fromLatin1(b);
        // mid(3) drops the "Tpp" prefix, so TppHeaderBand gets the name ppHeaderBand1.
        StreamObject& band = root.addChild(cls, QStringLiteral("pp") + cls.mid(3) + u'1');
        band.setProp(QStringLiteral("mmHeight"), StreamValue::integer(13229));
    }
    return root;
}

}  // namespace report
