#pragma once
// Lays a report out into pages: bands placed down the page, stretching memos,
// group breaks, subreports inline, running totals, and the page count filled in
// by a second pass over the finished pages.

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <functional>

#include "platform/report/DataPipeline.h"
#include "platform/report/DrawCommand.h"
#include "platform/report/ReportModel.h"

namespace report {

// Code a template can hang on its report; the script interpreter fills these later.
struct ReportEvents {
    std::function<void(ReportBand&)> beforeBandPrint;            // may hide the band or its components
    std::function<void(ReportComponent&)> beforeComponentPrint;  // may hide or change the component
    std::function<void(ReportComponent&, QString& text)> onGetText;
    std::function<void(ReportVariable&, QVariant& value)> onCalc;
};

class GenerateContext {
public:
    GenerateContext(const PipelineSet& pipelines, const ReportEvents& events, const QDateTime& printTime);

    const PipelineSet& pipelines;
    const ReportEvents& events;
    QDateTime printDateTime;
    int pageNo = 0;  // as printed (restarts where a group asks for it)
    int absolutePage = 0;
    const ReportDefinition* definition = nullptr;  // the report being traversed (main or child)

    // The pipeline of that name, or the traversed report's own when name is empty.
    DataPipeline* pipeline(const QString& name) const;
    ReportGroup* group(const QString& name) const;

    // Height in thousandths of a millimetre of text set in `width` of them.
    int textHeight(const ReportFont& font, int width, const QString& text, bool wordWrap);
    int textWidth(const ReportFont& font, const QString& text);
    // How many characters of `text`, word-wrapped in `width`, fit in `maxHeight`
    // (at least one line's worth, so a split always moves on).
    int fitText(const ReportFont& font, int width, const QString& text, int maxHeight);

private:
    QFont measuringFont(const ReportFont& font);
    QHash<QString, QFont> m_fonts;
};

class ReportGenerator {
public:
    ReportGenerator(const ReportDefinition& report, const PipelineSet& pipelines, const ReportEvents& events,
                    const QDateTime& printTime);
    QList<ReportPage> run();

private:
    struct PageInfo {
        int headerBegin = 0, headerEnd = 0;  // header band's commands on the page
    };
    void startPage();
    void finishPage(bool last);
    void newPage();
    // Places a band at the current position; breaks the page first when it does
    // not fit (never for page header and footer).
    void placeBand(ReportBand* band, bool fixed = false);
    void placeBandAt(ReportBand* band, int y, int height, const QList<ReportComponent*>& printed);
    // A band taller than the page: its stretching texts go on over the next pages.
    void splitBand(ReportBand* band, const QList<ReportComponent*>& printed);
    void traverse(const ReportDefinition& def);
    void printDetail(const ReportDefinition& def);
    void openGroups(const ReportDefinition& def, int from, bool first);
    void closeGroups(const ReportDefinition& def, int from);
    QVariant breakValue(const ReportDefinition& def, const ReportGroup& g) const;
    void runSubReport(ReportSubReport& sub, int top);
    void collect(const ReportDefinition& def);
    void resolvePageCount();

    const ReportDefinition& m_report;
    GenerateContext m_ctx;
    QList<ReportPage> m_pages;
    QList<PageInfo> m_info;
    int m_y = 0;
    int m_bottom = 0;      // last usable position above the footer
    int m_contentTop = 0;  // below the page header
    bool m_pageOpen = false;
    QList<QVariant> m_breakValues;       // per group of the traversed report
    QList<ReportGroup*> m_activeGroups;  // groups whose header printed on this page run
    QHash<const ReportDefinition*, QList<ReportDBCalc*>> m_calcs;
    QHash<const ReportDefinition*, QList<ReportVariable*>> m_variables;
    int m_depth = 0;
};

}  // namespace report
