#include "platform/report/ReportGenerator.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include "platform/report/ThaiFontMap.h"

namespace report {

namespace {
constexpr double kMeasureDpi = 1200.0;
constexpr int kMaxSubReportDepth = 16;

QImage& measuringDevice()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return i;
    }();
    return img;
}

int pxToMicron(double px) { return int(std::ceil(px * 25400.0 / kMeasureDpi)); }

void gather(ReportComponent& c, QList<ReportDBCalc*>& calcs, QList<ReportVariable*>& vars)
{
    if (auto* calc = dynamic_cast<ReportDBCalc*>(&c)) calcs.append(calc);
    if (auto* var = dynamic_cast<ReportVariable*>(&c)) vars.append(var);
    for (auto& ch : c.children) gather(*ch, calcs, vars);
}

bool matchesName(const QString& name, const ReportGroup& g)
{
    return !name.isEmpty() &&
           (name.compare(g.name, Qt::CaseInsensitive) == 0 || name.compare(g.userName, Qt::CaseInsensitive) == 0);
}

bool matchesBand(const QString& name, const ReportBand& b)
{
    return !name.isEmpty() &&
           (name.compare(b.name, Qt::CaseInsensitive) == 0 || name.compare(b.userName, Qt::CaseInsensitive) == 0 ||
            name.compare(b.defaultUserName(), Qt::CaseInsensitive) == 0);
}

bool isCalcType(const ReportVariable& v, QStringView type) { return v.calcType.compare(type, Qt::CaseInsensitive) == 0; }

// Calculated on each record of its report's traversal (not on the print of one band).
bool calculatedPerRecord(const ReportVariable& v, const ReportDefinition& def)
{
    if (!isCalcType(v, u"veTraversal")) return false;
    for (const ReportBand* b : def.bands())
        if (matchesBand(v.calcComponent, *b)) return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- context

ReportEventHandler::~ReportEventHandler() = default;

GenerateContext::GenerateContext(const PipelineSet& p, ReportEventHandler* e, const QDateTime& t)
    : pipelines(p)
    , events(e)
    , printDateTime(t)
{}

void GenerateContext::fire(const QString& event, ReportBand* band, ReportComponent* component)
{
    if (!events) return;
    ReportEvent e;
    e.context = this;
    e.name = event;
    e.band = band;
    e.component = component;
    if (component) {
        e.handler = component->eventHandlerName(event);
    } else if (band) {
        const StreamValue& stored = band->node ? band->node->prop(event) : StreamValue();
        e.handler =
            stored.type() == StreamValue::Type::Ident || stored.isString() ? stored.text() : band->userName + event;
    }
    events->handle(e);
}

void GenerateContext::fireReport(const QString& event)
{
    if (!events) return;
    ReportEvent e;
    e.context = this;
    e.name = event;
    e.object = QStringLiteral("Report");
    e.report = definition;
    e.handler = e.object + event;
    events->handle(e);
}

void GenerateContext::fireText(ReportComponent& component, QString& text)
{
    if (!events) return;
    ReportEvent e;
    e.context = this;
    e.name = QStringLiteral("OnGetText");
    e.handler = component.eventHandlerName(e.name);
    e.component = &component;
    e.text = &text;
    events->handle(e);
}

void GenerateContext::fireCalc(ReportVariable& variable)
{
    if (!events) return;
    ReportEvent e;
    e.context = this;
    e.name = QStringLiteral("OnCalc");
    e.handler = variable.eventHandlerName(e.name);
    e.component = &variable;
    e.value = &variable.value;
    events->handle(e);
}

DataPipeline* GenerateContext::pipeline(const QString& name) const
{
    const QString& wanted =
        !name.isEmpty() || !definition || definition->dataPipelineName.isEmpty() ? name : definition->dataPipelineName;
    if (wanted.isEmpty()) return pipelines.main();
    // Pipelines are only ever added behind the others, so a pipeline found stays the first of
    // its name.
    if (m_lastPipeline && wanted == m_lastPipelineName) return m_lastPipeline;
    DataPipeline* found = pipelines.find(wanted);
    if (found) {
        m_lastPipelineName = wanted;
        m_lastPipeline = found;
    }
    return found;
}

ReportGroup* GenerateContext::group(const QString& name) const
{
    return definition ? definition->findGroup(name) : nullptr;
}

QFont GenerateContext::measuringFont(const ReportFont& f)
{
    const QString key = f.name + u'|' + QString::number(f.size) + u'|' + QString::number(f.bold) +
                        QString::number(f.italic) + QString::number(f.underline);
    auto it = m_fonts.constFind(key);
    if (it != m_fonts.constEnd()) return *it;
    return *m_fonts.insert(key, ThaiFontMap::qfont(f));
}

int GenerateContext::textHeight(const ReportFont& font, int width, const QString& text, bool wordWrap, bool charWrap)
{
    if (text.isEmpty()) return 0;
    QFontMetricsF fm(measuringFont(font), &measuringDevice());
    const double w = width * kMeasureDpi / 25400.0;
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    if (wordWrap) flags |= Qt::TextWordWrap;
    if (wordWrap && charWrap) flags |= Qt::TextWrapAnywhere;
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e7), flags, text);
    return pxToMicron(r.height());
}

int GenerateContext::textWidth(const ReportFont& font, const QString& text)
{
    QFontMetricsF fm(measuringFont(font), &measuringDevice());
    return pxToMicron(fm.horizontalAdvance(text));
}

int GenerateContext::fitText(const ReportFont& font, int width, const QString& text, int maxHeight, bool charWrap)
{
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);  // same length: offsets stay valid
    QTextLayout layout(laid, measuringFont(font), &measuringDevice());
    QTextOption option;
    option.setWrapMode(charWrap ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double w = width * kMeasureDpi / 25400.0;
    const double maxPx = maxHeight * kMeasureDpi / 25400.0;
    double y = 0;
    int fit = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(w);
        if (y + line.height() > maxPx && fit > 0) break;
        y += line.height();
        fit = line.textStart() + line.textLength();
        if (y > maxPx) break;
    }
    layout.endLayout();
    return fit;
}

// ---------------------------------------------------------------- generator

ReportGenerator::ReportGenerator(const ReportDefinition& report, const PipelineSet& pipelines,
                                 ReportEventHandler* events, const QDateTime& printTime)
    : m_report(report)
    , m_ctx(pipelines, events, printTime)
{}

QList<ReportPage> ReportGenerator::run()
{
    m_ctx.twoPass = m_report.twoPass;
    m_ctx.pass = 1;
    m_ctx.definition = &m_report;
    m_ctx.fireReport(QStringLiteral("BeforePrint"));
    m_ctx.fireReport(QStringLiteral("OnStartFirstPass"));
    runPass();
    m_ctx.fireReport(QStringLiteral("OnEndFirstPass"));
    if (m_report.twoPass) {
        // The first pass's pages are dropped; what it found is drawn by the second.
        m_lookAheadValues.clear();
        m_lookAheadUsed.clear();
        for (const LookAheadSlot& slot : m_slots) m_lookAheadValues[slot.component].append(slot.value);
        m_ctx.pageCount = int(m_pages.size());
        m_pages.clear();
        m_info.clear();
        m_slots.clear();
        m_openSlots.clear();
        m_activeGroups.clear();
        m_breakValues.clear();
        m_calculatedFirst = nullptr;
        m_ctx.pageNo = m_ctx.absolutePage = 0;
        m_ctx.pass = 2;
        m_ctx.fireReport(QStringLiteral("OnStartSecondPass"));
        runPass();
        m_ctx.fireReport(QStringLiteral("OnEndSecondPass"));
    }
    resolvePageCount();
    m_ctx.fireReport(QStringLiteral("AfterPrint"));
    return m_pages;
}

void ReportGenerator::runPass()
{
    m_ctx.definition = &m_report;
    collect(m_report);
    calculate(m_report, u"veReportStart");
    // The first record is traversed before the first page begins: the page header shows it,
    // and the variables calculated on traversal have its values there.
    if (DataPipeline* p = m_report.dataPipelineName.isEmpty() ? nullptr : m_ctx.pipeline(m_report.dataPipelineName)) {
        if (p->isEmpty()) {
            m_ctx.fireReport(QStringLiteral("OnNoData"));
        } else {
            p->first();
            for (ReportVariable* v : m_variables.value(&m_report))
                if (calculatedPerRecord(*v, m_report)) m_ctx.fireCalc(*v);
            m_calculatedFirst = &m_report;
        }
    }
    startPage();
    if (m_report.title) {
        placeBand(m_report.title.get());
        if (m_report.title->newPage && m_report.title->visible) newPage();
    }
    traverse(m_report);
    calculate(m_report, u"veReportEnd");
    if (m_report.summary && m_report.summary->visible) {
        if (m_report.summary->newPage) newPage();
        placeBand(m_report.summary.get());
    }
    finishPage(true);
    completeAllLookAhead();
    m_ctx.definition = &m_report;
}

void ReportGenerator::openLookAhead(std::vector<std::unique_ptr<ReportComponent>>& list,
                                    QList<ReportCalculated*>& shown)
{
    for (auto& c : list) {
        if (!c->children.empty()) openLookAhead(c->children, shown);
        auto* calc = dynamic_cast<ReportCalculated*>(c.get());
        if (!calc || !calc->lookAhead) continue;
        if (m_ctx.pass == 2) {
            int& used = m_lookAheadUsed[calc];
            const QList<QVariant> values = m_lookAheadValues.value(calc);
            if (used < values.size()) {
                calc->lookAheadValue = values[used];
                shown.append(calc);
            }
            ++used;
        } else {
            m_slots.append(LookAheadSlot{calc, QVariant(), -1, -1});
            m_openSlots[calc].append(int(m_slots.size()) - 1);
        }
    }
}

void ReportGenerator::completeLookAhead(ReportCalculated* c)
{
    const auto it = m_openSlots.find(c);
    if (it == m_openSlots.end()) return;
    const QList<int> open = *it;
    m_openSlots.erase(it);
    const QVariant value = c->runningValue();
    for (int i : open) {
        LookAheadSlot& slot = m_slots[i];
        slot.value = value;
        // A one-pass report fills the complete value in where it was drawn; its text handler
        // sees that value.
        if (m_report.twoPass || slot.page < 0 || slot.page >= m_pages.size()) continue;
        QList<DrawCommand>& commands = m_pages[slot.page].commands;
        if (slot.command < 0 || slot.command >= commands.size()) continue;
        QString text = c->formatted(value);
        m_ctx.fireText(*c, text);
        commands[slot.command].text = text;
    }
}

void ReportGenerator::completeAllLookAhead()
{
    const QList<ReportCalculated*> open = m_openSlots.keys();
    for (ReportCalculated* c : open) completeLookAhead(c);
}

void ReportGenerator::calculate(const ReportDefinition& def, QStringView when, const ReportGroup* group)
{
    for (ReportVariable* v : m_variables.value(&def))
        if (isCalcType(*v, when) && (!group || matchesName(v->calcComponent, *group))) m_ctx.fireCalc(*v);
}

void ReportGenerator::calculateAt(ReportBand* band)
{
    if (!m_ctx.definition) return;
    for (ReportVariable* v : m_variables.value(m_ctx.definition))
        if (isCalcType(*v, u"veTraversal") && matchesBand(v->calcComponent, *band)) m_ctx.fireCalc(*v);
}

void ReportGenerator::collect(const ReportDefinition& def)
{
    QList<ReportDBCalc*> calcs;
    QList<ReportVariable*> vars;
    for (ReportBand* b : def.bands())
        for (auto& c : b->components) gather(*c, calcs, vars);
    for (ReportDBCalc* c : calcs) {
        resetCalculated(c);
        m_anyLookAhead = m_anyLookAhead || c->lookAhead;
    }
    for (ReportVariable* v : vars) {
        resetCalculated(v);
        m_anyLookAhead = m_anyLookAhead || v->lookAhead;
    }
    m_calcs.insert(&def, calcs);
    m_variables.insert(&def, vars);
}

void ReportGenerator::startPage()
{
    const PrinterSetup& ps = m_report.printerSetup;
    ReportPage page;
    page.number = int(m_pages.size()) + 1;
    page.paperSize = ps.pageSize();
    m_pages.append(page);
    m_info.append(PageInfo{});
    ++m_ctx.absolutePage;
    ++m_ctx.pageNo;
    m_pageOpen = true;
    m_column = 0;
    m_columnTop = -1;
    m_y = ps.marginTop;
    m_bottom = page.paperSize.height() - ps.marginBottom;
    if (m_report.footer && m_report.footer->visible) m_bottom -= m_report.footer->height;
    m_contentTop = m_y;

    // Page header and column header belong to the main report even while a
    // subreport is being printed.
    const ReportDefinition* saved = m_ctx.definition;
    m_ctx.definition = &m_report;
    m_ctx.fireReport(QStringLiteral("OnStartPage"));
    for (ReportVariable* v : m_variables.value(&m_report))
        if (v->resetType.compare(u"vePageStart", Qt::CaseInsensitive) == 0) resetCalculated(v);
    calculate(m_report, u"vePageStart");
    if (ReportBand* h = m_report.header.get(); h && (m_ctx.absolutePage > 1 || h->printOnFirstPage)) {
        m_info.last().headerBegin = int(m_pages.last().commands.size());
        placeBand(h, true);
        m_info.last().headerEnd = int(m_pages.last().commands.size());
    }
    m_columnHeaderTop = m_y;
    placeBand(m_report.columnHeader.get(), true);
    m_ctx.definition = saved;

    for (ReportGroup* g : m_activeGroups)
        if (g->reprintOnSubsequentPage && g->header) placeBand(g->header.get(), true);
    m_contentTop = m_y;
}

void ReportGenerator::finishPage(bool last)
{
    if (!m_pageOpen) return;
    const ReportDefinition* saved = m_ctx.definition;
    m_ctx.definition = &m_report;
    calculate(m_report, u"vePageEnd");
    placeBand(m_report.columnFooter.get(), true);
    const PrinterSetup& ps = m_report.printerSetup;
    if (ReportBand* f = m_report.footer.get();
        f && (!last || f->printOnLastPage) && (m_ctx.absolutePage > 1 || f->printOnFirstPage || last)) {
        m_y = m_pages.last().paperSize.height() - ps.marginBottom - f->height;
        placeBand(f, true);
    }
    if (ReportBand* h = m_report.header.get(); last && h && !h->printOnLastPage && m_ctx.absolutePage > 1) {
        const PageInfo& info = m_info.last();
        m_pages.last().commands.remove(info.headerBegin, info.headerEnd - info.headerBegin);
        // Look-ahead texts drawn on this page move with the commands after the header.
        for (LookAheadSlot& slot : m_slots) {
            if (slot.page != int(m_pages.size()) - 1 || slot.command < info.headerBegin) continue;
            slot.command = slot.command < info.headerEnd ? -1 : slot.command - (info.headerEnd - info.headerBegin);
        }
    }
    m_ctx.fireReport(QStringLiteral("OnEndPage"));
    m_ctx.definition = saved;
    m_pageOpen = false;
}

void ReportGenerator::newPage()
{
    finishPage(false);
    startPage();
}

namespace {
// Geometry a band print changes for a while (parent width, shifts), put back afterwards so
// the layout model keeps the template's values.
class GeometryGuard {
public:
    ~GeometryGuard() { restore(); }
    void keep(ReportComponent* c)
    {
        for (const Saved& s : m_saved)
            if (s.c == c) return;
        m_saved.append({c, c->left, c->top, c->width});
    }
    int designTop(ReportComponent* c) const
    {
        for (const Saved& s : m_saved)
            if (s.c == c) return s.top;
        return c->top;
    }
    void restore()
    {
        for (const Saved& s : m_saved) {
            s.c->left = s.left;
            s.c->top = s.top;
            s.c->width = s.width;
        }
    }

private:
    struct Saved {
        ReportComponent* c;
        int left, top, width;
    };
    QList<Saved> m_saved;
};
}  // namespace

bool ReportGenerator::isColumnBand(const ReportBand* band)
{
    switch (band->kind) {
    case BandKind::ColumnHeader:
    case BandKind::ColumnFooter:
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
    case BandKind::Detail:
        return true;
    default:
        return false;
    }
}

int ReportGenerator::bandLeft(const ReportBand* band) const
{
    const PrinterSetup& ps = m_report.printerSetup;
    if (m_report.columns <= 1 || !isColumnBand(band)) return ps.marginLeft;
    if (m_column < m_report.columnPositions.size()) return m_report.columnPositions[m_column];
    const int printable = ps.pageSize().width() - ps.marginLeft - ps.marginRight;
    return ps.marginLeft + m_column * (printable / m_report.columns);
}

int ReportGenerator::bandWidth(const ReportBand* band) const
{
    const PrinterSetup& ps = m_report.printerSetup;
    const int printable = ps.pageSize().width() - ps.marginLeft - ps.marginRight;
    if (m_report.columns <= 1 || !isColumnBand(band)) return printable;
    if (m_report.columnWidth > 0) return m_report.columnWidth;
    // Without a stored width a placed column reaches to the next one, the last to the margin.
    const QList<int>& at = m_report.columnPositions;
    if (m_column < at.size()) {
        const int end = m_column + 1 < at.size() ? at[m_column + 1] : ps.pageSize().width() - ps.marginRight;
        if (end > at[m_column]) return end - at[m_column];
    }
    return printable / m_report.columns;
}

void ReportGenerator::nextColumn()
{
    if (m_column + 1 >= m_report.columns) {
        newPage();
        return;
    }
    const ReportDefinition* saved = m_ctx.definition;
    m_ctx.definition = &m_report;
    placeBand(m_report.columnFooter.get(), true);
    ++m_column;
    m_y = m_columnHeaderTop;
    placeBand(m_report.columnHeader.get(), true);
    m_ctx.definition = saved;
    m_y = qMax(m_y, m_columnTop);
    for (ReportGroup* g : m_activeGroups)
        if (g->reprintOnSubsequentPage && g->header) placeBand(g->header.get(), true);
    m_contentTop = m_y;
}

void ReportGenerator::placeBand(ReportBand* band, bool fixed)
{
    if (!band || !band->visible) return;
    // Look-ahead components of the band show their complete value while it prints (second
    // pass), or have it filled in once it is known.
    QList<ReportCalculated*> shown;
    if (m_anyLookAhead) openLookAhead(band->components, shown);
    struct ClearShown {
        QList<ReportCalculated*>& list;
        ~ClearShown()
        {
            for (ReportCalculated* c : list) c->lookAheadValue.reset();
        }
    } clearShown{shown};
    calculateAt(band);
    m_ctx.fire(QStringLiteral("BeforePrint"), band, nullptr);
    if (!band->visible) return;
    m_ctx.fire(QStringLiteral("BeforeGenerate"), band, nullptr);
    if (!band->visible) return;
    QList<ReportComponent*> printed;
    QList<ReportSubReport*> subs;
    printed.reserve(qsizetype(band->components.size()));
    prepareComponents(band->components, printed, subs);
    m_ctx.fire(QStringLiteral("AfterGenerate"), band, nullptr);

    GeometryGuard geometry;
    // Band height on this print; components that shift are moved for it: below a stretching
    // component by as much as it grows, with the band by as much as the band grows. Parent
    // width is the width of the column the band prints in (set again after a column break).
    auto layout = [&] {
        for (ReportComponent* c : printed) {
            if (!c->parentWidth) continue;
            geometry.keep(c);
            c->left = 0;
            c->width = bandWidth(band);
        }
        for (ReportComponent* c : printed)
            if (!c->shiftRelativeTo.isEmpty() || c->shiftWithParent) {
                geometry.keep(c);
                c->top = geometry.designTop(c);
            }
        if (!band->dynamicHeight) return band->height;
        // Nothing that stretches or moves: the band keeps its height.
        if (std::none_of(printed.cbegin(), printed.cend(),
                         [](const ReportComponent* c) { return c->stretch || !c->shiftRelativeTo.isEmpty(); }))
            return band->height;
        auto growth = [&](ReportComponent* c) { return c->stretch ? qMax(0, c->printHeight(m_ctx) - c->height) : 0; };
        QHash<ReportComponent*, int> shifts;
        std::function<int(ReportComponent*, int)> shiftOf = [&](ReportComponent* c, int depth) -> int {
            if (auto it = shifts.constFind(c); it != shifts.constEnd()) return *it;
            int shift = 0;
            if (!c->shiftRelativeTo.isEmpty() && depth < 32)
                for (ReportComponent* anchor : printed)
                    if (anchor != c && (anchor->name.compare(c->shiftRelativeTo, Qt::CaseInsensitive) == 0 ||
                                        anchor->userName.compare(c->shiftRelativeTo, Qt::CaseInsensitive) == 0)) {
                        shift = shiftOf(anchor, depth + 1) + growth(anchor);
                        break;
                    }
            shifts.insert(c, shift);
            return shift;
        };
        for (ReportComponent* c : printed) c->top += shiftOf(c, 0);
        int h = band->height;
        for (ReportComponent* c : printed) {
            if (c->stretch) h = qMax(h, c->top + c->printHeight(m_ctx) + band->bottomOffset);
            if (shifts.value(c) > 0) h = qMax(h, band->height + shifts.value(c));
        }
        for (ReportComponent* c : printed)
            if (c->shiftWithParent && c->shiftRelativeTo.isEmpty()) c->top += h - band->height;
        return h;
    };
    int h = layout();
    if (!fixed && m_y + h > m_bottom) {
        // A stretching text that need not be kept together starts here and goes on over the
        // next page; otherwise the band moves on to the next column or page.
        bool splitHere = false;
        for (ReportComponent* c : printed)
            if (auto* t = dynamic_cast<ReportTextComponent*>(c); t && t->stretch && !t->keepTogether)
                splitHere = band->dynamicHeight;
        if (!splitHere && m_y > m_contentTop) {
            if (isColumnBand(band))
                nextColumn();
            else
                newPage();
            for (ReportComponent* c : printed) c->prepare(m_ctx);  // page numbers may have changed
            h = layout();
        }
    }
    if (isColumnBand(band) && band->kind != BandKind::ColumnHeader && band->kind != BandKind::ColumnFooter &&
        m_columnTop < 0)
        m_columnTop = m_y;
    if (!fixed && m_y + h > m_bottom) {
        splitBand(band, printed);
        geometry.restore();
        m_ctx.fire(QStringLiteral("AfterPrint"), band, nullptr);
        // The band's subreports print below where its last part ended.
        for (ReportSubReport* sub : subs) runSubReport(*sub, m_y - sub->top);
        return;
    }

    placeBandAt(band, m_y, h, printed);
    m_ctx.fire(QStringLiteral("AfterPrint"), band, nullptr);
    // Subreports shift like the other components: below the one they are placed relative to
    // by as much as it moved and grew, or with the band.
    QList<int> subShifts;
    for (ReportSubReport* sub : subs) {
        int shift = 0;
        if (!sub->shiftRelativeTo.isEmpty()) {
            for (ReportComponent* anchor : printed)
                if (anchor->name.compare(sub->shiftRelativeTo, Qt::CaseInsensitive) == 0 ||
                    anchor->userName.compare(sub->shiftRelativeTo, Qt::CaseInsensitive) == 0) {
                    const int grown = anchor->stretch ? qMax(0, anchor->printHeight(m_ctx) - anchor->height) : 0;
                    shift = anchor->top - geometry.designTop(anchor) + grown;
                    break;
                }
        } else if (sub->shiftWithParent) {
            shift = h - band->height;
        }
        subShifts.append(shift);
    }
    geometry.restore();
    const int bandTop = m_y;
    const int pageBefore = int(m_pages.size());
    m_y += h;
    for (int i = 0; i < subs.size(); ++i) {
        ReportSubReport* sub = subs[i];
        const int yAfterBand = m_y;
        runSubReport(*sub, bandTop + subShifts[i]);
        if (int(m_pages.size()) == pageBefore) m_y = qMax(m_y, yAfterBand);
    }
}

void ReportGenerator::prepareComponents(std::vector<std::unique_ptr<ReportComponent>>& list,
                                        QList<ReportComponent*>& printed, QList<ReportSubReport*>& subs)
{
    for (auto& c : list) {
        m_ctx.fire(QStringLiteral("BeforePrint"), nullptr, c.get());
        if (!c->visible) continue;
        if (auto* sub = dynamic_cast<ReportSubReport*>(c.get())) {
            subs.append(sub);
            continue;
        }
        m_ctx.fire(QStringLiteral("BeforeGenerate"), nullptr, c.get());
        c->prepare(m_ctx);
        m_ctx.fire(QStringLiteral("OnPrint"), nullptr, c.get());
        printed.append(c.get());
        if (!c->children.empty()) prepareComponents(c->children, printed, subs);
    }
}

void ReportGenerator::placeBandAt(ReportBand* band, int y, int h, const QList<ReportComponent*>& printed)
{
    const QPoint origin(bandLeft(band), y);
    QList<DrawCommand>& out = m_pages.last().commands;
    for (ReportComponent* c : printed) {
        int ch = c->height;
        if (c->stretch && band->dynamicHeight) ch = qMax(c->height, qMin(c->printHeight(m_ctx), h - c->top));
        if (c->stretchWithParent && band->dynamicHeight) ch = qMax(c->height, h - c->top);
        const qsizetype at = out.size();
        c->generate(m_ctx, origin, ch, out);
        auto* calc = dynamic_cast<ReportCalculated*>(c);
        if (!calc || !calc->lookAhead || out.size() <= at || out[at].kind != DrawKind::Text) continue;
        const QList<int> open = m_openSlots.value(calc);
        if (open.isEmpty()) continue;
        LookAheadSlot& slot = m_slots[open.last()];
        slot.page = int(m_pages.size()) - 1;
        slot.command = int(at);
    }
}

void ReportGenerator::splitBand(ReportBand* band, const QList<ReportComponent*>& printed)
{
    QList<ReportTextComponent*> texts;
    QList<ReportComponent*> reprinted;
    for (ReportComponent* c : printed) {
        if (auto* t = dynamic_cast<ReportTextComponent*>(c); t && t->stretch)
            texts.append(t);
        else if (c->reprintOnOverFlow)
            reprinted.append(c);
    }
    if (texts.isEmpty()) {
        // Nothing that can go on: the band is cut at the page's end.
        placeBandAt(band, m_y, qMax(0, m_bottom - m_y), printed);
        m_y = m_bottom;
        return;
    }
    QHash<ReportTextComponent*, QString> rest;
    // First part: the whole band down to the page's end, texts cut where the page ends.
    for (ReportTextComponent* t : texts) {
        const int room = m_bottom - m_y - t->top - band->bottomOffset;
        const int n = m_ctx.fitText(t->font, t->width, t->currentText, qMax(0, room), t->charWrap);
        rest.insert(t, t->currentText.mid(n));
        t->currentText.truncate(n);
    }
    placeBandAt(band, m_y, m_bottom - m_y, printed);
    // Then the remaining text of each stretching component at the top of the next
    // pages, as long as any is left.
    for (int guard = 0; guard < 10000; ++guard) {
        bool more = false;
        for (auto it = rest.cbegin(); it != rest.cend(); ++it)
            if (!it.value().isEmpty()) more = true;
        if (!more) return;
        if (isColumnBand(band))
            nextColumn();
        else
            newPage();
        int used = 0;
        // Components that ask for it print again with each part, at their place in the band.
        for (ReportComponent* c : reprinted) {
            c->generate(m_ctx, QPoint(bandLeft(band), m_y), c->height, m_pages.last().commands);
            used = qMax(used, c->top + c->height);
        }
        for (ReportTextComponent* t : texts) {
            QString& left = rest[t];
            if (left.isEmpty()) continue;
            const int room = m_bottom - m_y - band->bottomOffset;
            const int n = m_ctx.fitText(t->font, t->width, left, room, t->charWrap);
            t->currentText = left.left(n);
            left = left.mid(n);
            const int h = qMin(room, m_ctx.textHeight(t->font, t->width, t->currentText, true, t->charWrap));
            // Continuations start at the band's top on the new page.
            t->generate(m_ctx, QPoint(bandLeft(band), m_y - t->top), h, m_pages.last().commands);
            used = qMax(used, h + band->bottomOffset);
        }
        m_y += used;
    }
}

void ReportGenerator::runSubReport(ReportSubReport& sub, int bandTop)
{
    if (!sub.child || m_depth >= kMaxSubReportDepth) return;
    const ReportDefinition& def = *sub.child;
    const ReportDefinition* savedDef = m_ctx.definition;
    const QList<QVariant> savedBreaks = m_breakValues;
    const QList<ReportGroup*> savedActive = m_activeGroups;
    ++m_depth;
    m_ctx.definition = &def;
    m_activeGroups.clear();
    m_y = qMax(m_contentTop, bandTop + sub.top);
    collect(def);
    placeBand(def.title.get());
    traverse(def);
    placeBand(def.summary.get());
    --m_depth;
    m_ctx.definition = savedDef;
    m_breakValues = savedBreaks;
    m_activeGroups = savedActive;
}

QVariant ReportGenerator::breakValue(const ReportDefinition& def, const ReportGroup& g) const
{
    DataPipeline* p = m_ctx.pipeline(g.dataPipelineName);
    if (!p) return {};
    if (g.breakOnComponent || !p->hasField(g.breakName)) {
        // Break on a component: its field when it is a DB text.
        if (auto* t = dynamic_cast<ReportDBText*>(def.findComponent(g.breakName)))
            return t->value(const_cast<GenerateContext&>(m_ctx));
    }
    return p->value(g.breakName);
}

void ReportGenerator::traverse(const ReportDefinition& def)
{
    if (def.dataPipelineName.isEmpty()) {
        // A report without a data pipeline prints its detail once.
        printDetail(def);
        return;
    }
    DataPipeline* p = m_ctx.pipeline(def.dataPipelineName);
    if (!p || p->isEmpty()) return;
    m_breakValues = QList<QVariant>(qsizetype(def.groups.size()));
    p->first();
    openGroups(def, 0, true);
    int rec = p->recNo();
    while (true) {
        printDetail(def);
        rec = p->recNo();
        p->next();
        if (p->eof()) break;
        int level = -1;
        for (int i = 0; i < int(def.groups.size()); ++i) {
            if (!sameValue(breakValue(def, *def.groups[i]), m_breakValues[i])) {
                level = i;
                break;
            }
        }
        if (level >= 0) {
            const int next = p->recNo();
            p->setRecNo(rec);  // footers show the group's last record
            closeGroups(def, level);
            p->setRecNo(next);
            openGroups(def, level, false);
        }
    }
    p->setRecNo(rec);
    closeGroups(def, 0);
}

void ReportGenerator::printDetail(const ReportDefinition& def)
{
    for (ReportDBCalc* c : m_calcs.value(&def)) {
        DataPipeline* p = m_ctx.pipeline(c->dataPipelineName);
        c->accumulate(p ? p->value(c->dataField) : QVariant());
    }
    if (m_calculatedFirst == &def)
        m_calculatedFirst = nullptr;  // calculated before the first page
    else
        for (ReportVariable* v : m_variables.value(&def))
            if (calculatedPerRecord(*v, def)) m_ctx.fireCalc(*v);
    placeBand(def.detail.get());
}

void ReportGenerator::openGroups(const ReportDefinition& def, int from, bool first)
{
    for (int i = from; i < int(def.groups.size()); ++i) {
        ReportGroup* g = def.groups[i].get();
        m_breakValues[i] = breakValue(def, *g);
        m_activeGroups.removeAll(g);
        for (ReportDBCalc* c : m_calcs.value(&def))
            if (matchesName(c->resetGroup, *g)) resetCalculated(c);
        for (ReportVariable* v : m_variables.value(&def))
            if (v->resetType.compare(u"veGroupStart", Qt::CaseInsensitive) == 0 && matchesName(v->resetComponent, *g))
                resetCalculated(v);
        calculate(def, u"veGroupStart", g);
        calculate(def, u"veGroupBeforeHeader", g);
        if (g->newPage && m_y > m_contentTop && !(first && m_depth == 0 && m_y == m_contentTop))
            newPage();
        else if (g->newColumn && !first && m_report.columns > 1 && m_columnTop >= 0 && m_y > m_columnTop)
            nextColumn();
        if (g->resetPageNo) m_ctx.pageNo = 1;
        placeBand(g->header.get());
        m_activeGroups.append(g);
    }
}

void ReportGenerator::closeGroups(const ReportDefinition& def, int from)
{
    for (int i = int(def.groups.size()) - 1; i >= from; --i) {
        ReportGroup* g = def.groups[i].get();
        calculate(def, u"veGroupBeforeFooter", g);
        placeBand(g->footer.get());
        calculate(def, u"veGroupEnd", g);
        m_activeGroups.removeAll(g);
    }
}

void ReportGenerator::resolvePageCount()
{
    const QString total = QString::number(m_pages.size());
    for (ReportPage& page : m_pages)
        for (DrawCommand& c : page.commands)
            if (c.pageCountFormat) c.text.replace(QChar(1), total);
}

}  // namespace report
