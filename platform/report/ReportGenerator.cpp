#include "platform/report/ReportGenerator.h"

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
}  // namespace

// ---------------------------------------------------------------- context

GenerateContext::GenerateContext(const PipelineSet& p, const ReportEvents& e, const QDateTime& t)
    : pipelines(p)
    , events(e)
    , printDateTime(t)
{}

DataPipeline* GenerateContext::pipeline(const QString& name) const
{
    if (!name.isEmpty()) return pipelines.find(name);
    if (definition && !definition->dataPipelineName.isEmpty()) return pipelines.find(definition->dataPipelineName);
    return pipelines.main();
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

int GenerateContext::textHeight(const ReportFont& font, int width, const QString& text, bool wordWrap)
{
    if (text.isEmpty()) return 0;
    QFontMetricsF fm(measuringFont(font), &measuringDevice());
    const double w = width * kMeasureDpi / 25400.0;
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    if (wordWrap) flags |= Qt::TextWordWrap;
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e7), flags, text);
    return pxToMicron(r.height());
}

int GenerateContext::textWidth(const ReportFont& font, const QString& text)
{
    QFontMetricsF fm(measuringFont(font), &measuringDevice());
    return pxToMicron(fm.horizontalAdvance(text));
}

int GenerateContext::fitText(const ReportFont& font, int width, const QString& text, int maxHeight)
{
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);  // same length: offsets stay valid
    QTextLayout layout(laid, measuringFont(font), &measuringDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
                                 const ReportEvents& events, const QDateTime& printTime)
    : m_report(report)
    , m_ctx(pipelines, events, printTime)
{}

QList<ReportPage> ReportGenerator::run()
{
    m_ctx.definition = &m_report;
    collect(m_report);
    startPage();
    if (m_report.title) {
        placeBand(m_report.title.get());
        if (m_report.title->newPage && m_report.title->visible) newPage();
    }
    traverse(m_report);
    if (m_report.summary && m_report.summary->visible) {
        if (m_report.summary->newPage) newPage();
        placeBand(m_report.summary.get());
    }
    finishPage(true);
    resolvePageCount();
    return m_pages;
}

void ReportGenerator::collect(const ReportDefinition& def)
{
    QList<ReportDBCalc*> calcs;
    QList<ReportVariable*> vars;
    for (ReportBand* b : def.bands())
        for (auto& c : b->components) gather(*c, calcs, vars);
    for (ReportDBCalc* c : calcs) c->reset();
    for (ReportVariable* v : vars) v->reset();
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
    m_y = ps.marginTop;
    m_bottom = page.paperSize.height() - ps.marginBottom;
    if (m_report.footer && m_report.footer->visible) m_bottom -= m_report.footer->height;
    m_contentTop = m_y;

    // Page header and column header belong to the main report even while a
    // subreport is being printed.
    const ReportDefinition* saved = m_ctx.definition;
    m_ctx.definition = &m_report;
    if (ReportBand* h = m_report.header.get(); h && (m_ctx.absolutePage > 1 || h->printOnFirstPage)) {
        m_info.last().headerBegin = int(m_pages.last().commands.size());
        placeBand(h, true);
        m_info.last().headerEnd = int(m_pages.last().commands.size());
    }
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
    }
    m_ctx.definition = saved;
    m_pageOpen = false;
}

void ReportGenerator::newPage()
{
    finishPage(false);
    startPage();
}

void ReportGenerator::placeBand(ReportBand* band, bool fixed)
{
    if (!band || !band->visible) return;
    if (m_ctx.events.beforeBandPrint) {
        m_ctx.events.beforeBandPrint(*band);
        if (!band->visible) return;
    }
    QList<ReportComponent*> printed;
    QList<ReportSubReport*> subs;
    std::function<void(std::vector<std::unique_ptr<ReportComponent>>&)> walk =
        [&](std::vector<std::unique_ptr<ReportComponent>>& list) {
            for (auto& c : list) {
                if (m_ctx.events.beforeComponentPrint) m_ctx.events.beforeComponentPrint(*c);
                if (!c->visible) continue;
                if (auto* sub = dynamic_cast<ReportSubReport*>(c.get())) {
                    subs.append(sub);
                    continue;
                }
                c->prepare(m_ctx);
                printed.append(c.get());
                walk(c->children);
            }
        };
    walk(band->components);

    auto bandHeight = [&] {
        int h = band->height;
        if (band->dynamicHeight)
            for (ReportComponent* c : printed)
                if (c->stretch) h = qMax(h, c->top + c->printHeight(m_ctx) + band->bottomOffset);
        return h;
    };
    int h = bandHeight();
    if (!fixed && m_y + h > m_bottom && m_y > m_contentTop) {
        newPage();
        for (ReportComponent* c : printed) c->prepare(m_ctx);  // page numbers may have changed
        h = bandHeight();
    }
    if (!fixed && m_y + h > m_bottom) {
        splitBand(band, printed);
        return;
    }

    placeBandAt(band, m_y, h, printed);
    const int bandTop = m_y;
    const int pageBefore = int(m_pages.size());
    m_y += h;
    for (ReportSubReport* sub : subs) {
        const int yAfterBand = m_y;
        runSubReport(*sub, bandTop);
        if (int(m_pages.size()) == pageBefore) m_y = qMax(m_y, yAfterBand);
    }
}

void ReportGenerator::placeBandAt(ReportBand* band, int y, int h, const QList<ReportComponent*>& printed)
{
    const QPoint origin(m_report.printerSetup.marginLeft, y);
    QList<DrawCommand>& out = m_pages.last().commands;
    for (ReportComponent* c : printed) {
        int ch = c->height;
        if (c->stretch && band->dynamicHeight) ch = qMax(c->height, qMin(c->printHeight(m_ctx), h - c->top));
        c->generate(m_ctx, origin, ch, out);
    }
}

void ReportGenerator::splitBand(ReportBand* band, const QList<ReportComponent*>& printed)
{
    QList<ReportTextComponent*> texts;
    for (ReportComponent* c : printed)
        if (auto* t = dynamic_cast<ReportTextComponent*>(c); t && t->stretch) texts.append(t);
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
        const int n = m_ctx.fitText(t->font, t->width, t->currentText, qMax(0, room));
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
        newPage();
        int used = 0;
        for (ReportTextComponent* t : texts) {
            QString& left = rest[t];
            if (left.isEmpty()) continue;
            const int room = m_bottom - m_y - band->bottomOffset;
            const int n = m_ctx.fitText(t->font, t->width, left, room);
            t->currentText = left.left(n);
            left = left.mid(n);
            const int h = qMin(room, m_ctx.textHeight(t->font, t->width, t->currentText, true));
            // Continuations start at the band's top on the new page.
            t->generate(m_ctx, QPoint(m_report.printerSetup.marginLeft, m_y - t->top), h, m_pages.last().commands);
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
    if (m_ctx.events.onCalc)
        for (ReportVariable* v : m_variables.value(&def)) m_ctx.events.onCalc(*v, v->value);
    placeBand(def.detail.get());
}

void ReportGenerator::openGroups(const ReportDefinition& def, int from, bool first)
{
    for (int i = from; i < int(def.groups.size()); ++i) {
        ReportGroup* g = def.groups[i].get();
        m_breakValues[i] = breakValue(def, *g);
        m_activeGroups.removeAll(g);
        for (ReportDBCalc* c : m_calcs.value(&def))
            if (matchesName(c->resetGroup, *g)) c->reset();
        for (ReportVariable* v : m_variables.value(&def))
            if (v->resetType.compare(u"veGroupStart", Qt::CaseInsensitive) == 0 && matchesName(v->resetComponent, *g))
                v->reset();
        if (g->newPage && m_y > m_contentTop && !(first && m_depth == 0 && m_y == m_contentTop)) newPage();
        if (g->resetPageNo) m_ctx.pageNo = 1;
        placeBand(g->header.get());
        m_activeGroups.append(g);
    }
}

void ReportGenerator::closeGroups(const ReportDefinition& def, int from)
{
    for (int i = int(def.groups.size()) - 1; i >= from; --i) {
        ReportGroup* g = def.groups[i].get();
        placeBand(g->footer.get());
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
