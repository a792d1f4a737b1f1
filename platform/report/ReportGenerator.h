#pragma once
// Lays a report out into pages: bands placed down the page, stretching memos,
// group breaks, subreports inline, running totals, and the page count filled in
// over the finished pages.
//
// A report that asks for two passes (PassSetting = psTwoPass) is laid out twice: the first
// pass counts the pages and completes every look-ahead value, its pages are dropped, and the
// second draws with them (Report.SecondPass is true there, the page count is known). In a
// one-pass report a look-ahead value is filled in on the finished page once its total is
// complete, as the page count is.

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <functional>

#include "platform/report/DataPipeline.h"
#include "platform/report/DrawCommand.h"
#include "platform/report/ReportModel.h"

namespace report {

class GenerateContext;

// One event of the template's code, sent while the report is laid out, in this order:
//   report events:    BeforePrint, OnStartFirstPass, then per page OnStartPage ... OnEndPage,
//                     OnNoData (no record), OnEndFirstPass, and in a two-pass report
//                     OnStartSecondPass, the pages again, OnEndSecondPass; then AfterPrint
//                     (object "Report")
//   band events:      BeforePrint, BeforeGenerate (band set; may hide the band or its parts),
//                     AfterGenerate, AfterPrint (once the band is on the page)
//   component events: BeforePrint, BeforeGenerate, OnPrint (component set),
//                     OnGetText (text: the text about to print, may be changed)
//   variables:        OnCalc when the variable's CalcType says (value: may be changed)
struct ReportEvent {
    QString name;     // the event: "BeforePrint", "OnCalc" ...
    QString handler;  // the handler's name: as stored on the object, else its user name + event
    QString object;   // "Report" for the report's own events
    const ReportDefinition* report = nullptr;  // set with object "Report"
    ReportBand* band = nullptr;
    ReportComponent* component = nullptr;
    QString* text = nullptr;
    QVariant* value = nullptr;
    const GenerateContext* context = nullptr;  // page numbers, print time
};

// Runs the template's code for events (the print pipeline plugs the script interpreter in
// here). Events reach it only when one is set on the report.
class ReportEventHandler {
public:
    virtual ~ReportEventHandler();
    virtual void handle(ReportEvent& event) = 0;
};

class GenerateContext {
public:
    GenerateContext(const PipelineSet& pipelines, ReportEventHandler* events, const QDateTime& printTime);

    const PipelineSet& pipelines;
    ReportEventHandler* events;
    QDateTime printDateTime;
    int pageNo = 0;  // as printed (restarts where a group asks for it)
    int absolutePage = 0;
    int pass = 1;           // 2 in the second pass of a two-pass report
    bool twoPass = false;   // the report is laid out in two passes
    int pageCount = 0;      // the pages of the report: known in the second pass, 0 before
    const ReportDefinition* definition = nullptr;  // the report being traversed (main or child)

    // The pipeline of that name, or the traversed report's own when name is empty.
    DataPipeline* pipeline(const QString& name) const;
    ReportGroup* group(const QString& name) const;

    // Sends an event to the handler, if any.
    void fire(const QString& event, ReportBand* band, ReportComponent* component);
    void fireReport(const QString& event);
    void fireText(ReportComponent& component, QString& text);
    void fireCalc(ReportVariable& variable);

    // Height in thousandths of a millimetre of text set in `width` of them.
    int textHeight(const ReportFont& font, int width, const QString& text, bool wordWrap, bool charWrap = false);
    int textWidth(const ReportFont& font, const QString& text);
    // How many characters of `text`, word-wrapped in `width`, fit in `maxHeight`
    // (at least one line's worth, so a split always moves on).
    int fitText(const ReportFont& font, int width, const QString& text, int maxHeight, bool charWrap = false);

private:
    QFont measuringFont(const ReportFont& font);
    QHash<QString, QFont> m_fonts;
    // The last pipeline found and the name it was asked for: the components of a band ask by
    // the same name row after row.
    mutable QString m_lastPipelineName;
    mutable DataPipeline* m_lastPipeline = nullptr;
};

class ReportGenerator {
public:
    ReportGenerator(const ReportDefinition& report, const PipelineSet& pipelines, ReportEventHandler* events,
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
    // Multi-column reports: detail, group and column bands print in the current column.
    static bool isColumnBand(const ReportBand* band);
    int bandLeft(const ReportBand* band) const;  // x of the band's left edge on the page
    int bandWidth(const ReportBand* band) const;
    // Goes on in the next column, or on a new page after the last one.
    void nextColumn();
    // A band taller than the page: its stretching texts go on over the next pages.
    void splitBand(ReportBand* band, const QList<ReportComponent*>& printed);
    void traverse(const ReportDefinition& def);
    void printDetail(const ReportDefinition& def);
    void openGroups(const ReportDefinition& def, int from, bool first);
    void closeGroups(const ReportDefinition& def, int from);
    QVariant breakValue(const ReportDefinition& def, const ReportGroup& g) const;
    void runSubReport(ReportSubReport& sub, int top);
    // Runs OnCalc of the report's variables calculated at `when` (a CalcType), of those
    // calculated at that group's start or end when a group is given.
    void calculate(const ReportDefinition& def, QStringView when, const ReportGroup* group = nullptr);
    void calculateAt(ReportBand* band);  // variables calculated on the traversal of a band
    void collect(const ReportDefinition& def);
    void resolvePageCount();
    // One pass over the data, its pages into m_pages.
    void runPass();
    // Look-ahead values: each print of a band opens a slot for each look-ahead component in
    // it; the slot is completed when the component's total resets or the report ends.
    void openLookAhead(std::vector<std::unique_ptr<ReportComponent>>& list, QList<ReportCalculated*>& shown);
    // The components of `list` that print (and their children), each prepared; subreports
    // apart.
    void prepareComponents(std::vector<std::unique_ptr<ReportComponent>>& list, QList<ReportComponent*>& printed,
                           QList<ReportSubReport*>& subs);
    void completeLookAhead(ReportCalculated* c);
    void completeAllLookAhead();
    template <class T> void resetCalculated(T* c)
    {
        completeLookAhead(c);
        c->reset();
    }

    const ReportDefinition& m_report;
    GenerateContext m_ctx;
    QList<ReportPage> m_pages;
    QList<PageInfo> m_info;
    int m_y = 0;
    int m_bottom = 0;      // last usable position above the footer
    int m_contentTop = 0;  // below the page header (and the column's repeated headers)
    bool m_pageOpen = false;
    // A look-ahead total among the reports collected so far (the only components that look
    // ahead are calculated ones, all of which collect() finds).
    bool m_anyLookAhead = false;
    int m_column = 0;                    // current column (multi-column reports)
    int m_columnTop = -1;                // where the columns begin on this page; -1 before the first
    int m_columnHeaderTop = 0;           // where the column header prints on this page
    QList<QVariant> m_breakValues;       // per group of the traversed report
    QList<ReportGroup*> m_activeGroups;  // groups whose header printed on this page run
    QHash<const ReportDefinition*, QList<ReportDBCalc*>> m_calcs;
    QHash<const ReportDefinition*, QList<ReportVariable*>> m_variables;
    int m_depth = 0;
    struct LookAheadSlot {
        ReportCalculated* component = nullptr;
        QVariant value;
        int page = -1, command = -1;  // the text drawn for it (one-pass report)
    };
    QList<LookAheadSlot> m_slots;
    QHash<ReportCalculated*, QList<int>> m_openSlots;              // slots not yet complete
    QHash<ReportCalculated*, QList<QVariant>> m_lookAheadValues;   // the first pass's, in order
    QHash<ReportCalculated*, int> m_lookAheadUsed;                 // of them, in the second pass
    // The report whose first record was calculated before its first page began.
    const ReportDefinition* m_calculatedFirst = nullptr;
};

}  // namespace report
