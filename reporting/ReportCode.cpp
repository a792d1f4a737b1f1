/*
 * Runs the code module stored in a report layout against that report while it generates. The
 * constructor reads the module and loads all its routines into one interpreter unit. It exposes
 * the report's pipelines, bands and components as script globals, works out which routine answers
 * which event, and then fires the global OnCreate once. handle is called for each engine event. It
 * finds the routine through routineFor, lets the Report object see the event's generate context
 * for the length of the call, and passes the event's text or value as the single argument. It then
 * writes back whatever the routine left in that argument. Each distinct problem is reported once,
 * through problem.
 */
#include "reporting/ReportCode.h"

#include "core/Hooks.h"
#include "platform/report/ReportComponent.h"
#include "platform/script/ScriptDataBridge.h"
#include "reporting/ReportFunctions.h"

#include <QRegularExpression>

namespace {

using script::Args;
using script::Value;

// Dates go through their floating-point day count. Empty and Null give an invalid QVariant, and
// any kind not listed becomes its string form.
QVariant toVariant(const Value& v)
{
    switch (v.type) {
    case script::VType::Int:
        return QVariant(v.i);
    case script::VType::Float:
        return QVariant(v.f);
    case script::VType::Bool:
        return QVariant(v.b);
    case script::VType::Date:
        return QVariant(script::doubleToDateTime(v.toFloat()));
    case script::VType::Empty:
    case script::VType::Null:
        return QVariant();
    default:
        return QVariant(v.toString());
    }
}

// Positions are thousandths of a millimetre inside; code reads and sets them in the report's
// own units (inches when the template stores none).
class Units {
public:
    // Holds a reference, so the report definition must outlive every object that copies this
    // Units.
    explicit Units(const report::ReportDefinition& report) : m_report(report) {}
    Value get(int v) const { return Value(m_report.toUnits(v)); }
    int set(const Value& v) const { return m_report.fromUnits(v.toFloat()); }

private:
    const report::ReportDefinition& m_report;
};

class ComponentObject : public script::ScriptObject {
public:
    ComponentObject(report::ReportComponent* c, const Units& units) : m_c(c), m_units(units) {}
    QString className() const override { return m_c->className(); }
    // Returning false tells the interpreter the component has no such property. Names are compared
    // against lower-case literals.
    bool get(const QString& name, Args&, Value& out) override
    {
        auto* text = dynamic_cast<report::ReportTextComponent*>(m_c);
        // A calculated component answers its value whether or not it prints (a hidden total
        // is never drawn, so it has no drawn text).
        auto* calc = dynamic_cast<report::ReportCalculated*>(m_c);
        if (name == u"caption" || name == u"text") {
            // Branch order decides the result. A label's caption is its stored caption, a
            // calculated component gives its formatted current value, a memo joins its lines with
            // CRLF, and any other text component gives its drawn text.
            if (auto* label = dynamic_cast<report::ReportLabel*>(m_c); label && name == u"caption")
                out = Value(label->caption);
            else if (calc)
                out = Value(calc->formatted(calc->currentValue()));
            else if (auto* memo = dynamic_cast<report::ReportMemo*>(m_c))
                out = Value(memo->lines.join(QStringLiteral("\r\n")));
            else if (text)
                out = Value(text->currentText);
            else
                return false;
            return true;
        }
        if (name == u"value") {
            // Only calculated components have a readable value; any other component reports no
            // such property.
            if (!calc) return false;
            out = script::variantToValue(calc->currentValue());
            return true;
        }
        if (name == u"visible") return out = Value(m_c->visible), true;
        // Positions and sizes are read in the report's units. For example, a left of 25400
        // thousandths of a millimetre reads as 1.0 when the report uses inches.
        if (name == u"left") return out = m_units.get(m_c->left), true;
        if (name == u"top") return out = m_units.get(m_c->top), true;
        if (name == u"width") return out = m_units.get(m_c->width), true;
        if (name == u"height") return out = m_units.get(m_c->height), true;
        if (name == u"name") return out = Value(m_c->name), true;
        if (name == u"username") return out = Value(m_c->userName), true;
        return false;
    }
    bool set(const QString& name, Args&, const Value& v) override
    {
        if (name == u"caption" || name == u"text") {
            // Setting a label also sets its drawn text, so the change shows in this print. A memo
            // splits on CRLF or LF. Other text components change only their drawn text.
            if (auto* label = dynamic_cast<report::ReportLabel*>(m_c)) {
                label->caption = v.toString();
                label->currentText = label->caption;
            } else if (auto* memo = dynamic_cast<report::ReportMemo*>(m_c)) {
                memo->lines = v.toString().split(QRegularExpression(QStringLiteral("\r\n|\n")));
            } else if (auto* text = dynamic_cast<report::ReportTextComponent*>(m_c)) {
                text->currentText = v.toString();
            } else {
                return false;
            }
            return true;
        }
        if (name == u"value") {
            // Only report variables accept a value; a calculated component's value can only be
            // read.
            if (auto* var = dynamic_cast<report::ReportVariable*>(m_c)) {
                var->value = toVariant(v);
                return true;
            }
            return false;
        }
        if (name == u"visible") return m_c->visible = v.toBool(), true;
        if (name == u"left") return m_c->left = m_units.set(v), true;
        if (name == u"top") return m_c->top = m_units.set(v), true;
        if (name == u"width") return m_c->width = m_units.set(v), true;
        if (name == u"height") return m_c->height = m_units.set(v), true;
        return false;
    }

private:
    report::ReportComponent* m_c;
    Units m_units;
};

class BandObject : public script::ScriptObject {
public:
    BandObject(report::ReportBand* b, const Units& units) : m_b(b), m_units(units) {}
    QString className() const override { return m_b->className; }
    bool get(const QString& name, Args&, Value& out) override
    {
        if (name == u"visible") return out = Value(m_b->visible), true;
        if (name == u"height") return out = m_units.get(m_b->height), true;
        if (name == u"name") return out = Value(m_b->name), true;
        if (name == u"username") return out = Value(m_b->userName), true;
        return false;
    }
    bool set(const QString& name, Args&, const Value& v) override
    {
        if (name == u"visible") return m_b->visible = v.toBool(), true;
        if (name == u"height") return m_b->height = m_units.set(v), true;
        return false;
    }

private:
    report::ReportBand* m_b;
    Units m_units;
};

// A pipeline as code reads it: the current record's fields by name.
class PipelineObject : public script::ScriptObject {
public:
    explicit PipelineObject(report::DataPipeline* p) : m_p(p) {}
    // Reports the same class name whatever the pipeline's type.
    QString className() const override { return QStringLiteral("TppDBPipeline"); }
    bool get(const QString& name, Args& args, Value& out) override
    {
        // An empty name, fieldvalues and getfieldvalue all read the single field named by the one
        // argument. An unknown field raises a script error and does not give null.
        if (name.isEmpty() || name == u"fieldvalues" || name == u"getfieldvalue") {
            script::requireArgs(args, 1, QStringLiteral("FieldValues"));
            const QString field = args[0].toString();
            if (!m_p->hasField(field)) script::raise(QStringLiteral("Field '%1' not found").arg(field));
            out = script::variantToValue(m_p->value(field));
            return true;
        }
        if (name == u"eof") return out = Value(m_p->eof()), true;
        if (name == u"recordcount") return out = Value(m_p->recordCount()), true;
        if (name == u"recno") return out = Value(m_p->recNo()), true;
        if (name == u"username") return out = Value(m_p->userName), true;
        return false;
    }

private:
    report::DataPipeline* m_p;
};

// The report as code sees it ("Report"): its bands, its page numbers while it prints.
class ReportObject : public script::ScriptObject {
public:
    // The context is held as a reference to ReportCode's pointer, not a copy of it, so this object
    // always sees the context that handle has set for the call in progress.
    ReportObject(report::Report& r, const report::GenerateContext* const& context,
                 const QHash<QString, Value>& bands, const Value& pipeline)
        : m_r(r), m_context(context), m_bands(bands), m_pipeline(pipeline)
    {}
    QString className() const override { return m_r.definition().className; }
    bool get(const QString& name, Args& args, Value& out) override
    {
        if (name == u"parameters") {
            // Report.Parameters['UserID']: the value the print handed the report, else the
            // template's own.
            script::requireArgs(args, 1, QStringLiteral("Parameters"));
            const QString key = args[0].toString();
            if (!m_r.definition().hasParameter(key))
                script::raise(QStringLiteral("Report parameter '%1' not found").arg(key));
            out = script::variantToValue(m_r.definition().parameter(key));
            return true;
        }
        // Without a context, page numbers read 0.
        if (name == u"pageno") return out = Value(m_context ? m_context->pageNo : 0), true;
        if (name == u"absolutepageno") return out = Value(m_context ? m_context->absolutePage : 0), true;
        if (name == u"printdatetime") {
            const QDateTime t = m_context ? m_context->printDateTime : QDateTime::currentDateTime();
            return out = script::variantToValue(t), true;
        }
        // A one-pass report has only its first pass.
        if (name == u"firstpass") return out = Value(!m_context || m_context->pass == 1), true;
        if (name == u"secondpass") return out = Value(m_context && m_context->pass == 2), true;
        // The pages of the report, known once a first pass has counted them; as far as
        // counted before.
        if (name == u"pagecount")
            return out = Value(!m_context ? 0 : m_context->pageCount > 0 ? m_context->pageCount : m_context->absolutePage),
                   true;
        if (name == u"name") return out = Value(m_r.definition().name), true;
        if (name == u"username") return out = Value(QStringLiteral("Report")), true;
        if (name == u"devicetype") return out = Value(m_r.deviceType), true;
        if (name == u"datapipeline") return out = m_pipeline, true;
        // TitleBand, HeaderBand, DetailBand ... and the bands' own names.
        QString band = name;
        // A trailing 'band' is dropped before the lookup, so headerband finds the band stored
        // under header.
        if (band.endsWith(u"band")) band.chop(4);
        if (const auto it = m_bands.constFind(band); it != m_bands.constEnd()) return out = *it, true;
        return false;
    }

private:
    report::Report& m_r;
    const report::GenerateContext* const& m_context;
    QHash<QString, Value> m_bands;
    Value m_pipeline;
};

void collectComponents(report::ReportComponent* c, QList<report::ReportComponent*>& out)
{
    // Depth-first: each component is listed before its children.
    out << c;
    for (auto& child : c->children) collectComponents(child.get(), out);
}

}  // namespace

QString ReportCode::codeModuleSource(const StreamObject& root) { return report::CodeModule(root).unitSource(); }

namespace {

// Events compare without their "On" ("OnCalc" and "Calc" are one event).
QString eventKey(const QString& object, const QString& event)
{
    // Case is ignored and a leading 'on' is dropped. For example, ('Detail','OnBeforePrint') and
    // ('detail','BeforePrint') both give 'detail\nbeforeprint'.
    QString e = event.toLower();
    if (e.startsWith(u"on")) e.remove(0, 2);
    return object.toLower() + QLatin1Char('\n') + e;
}

// A group band stored without a user name is known to code by its name without the "pp"
// the designer puts before it ("GroupHeaderBand1").
QString bandNameWithoutPrefix(const report::ReportBand& band)
{
    // Gives an empty string when there is no pp prefix; callers skip empty names.
    return band.name.startsWith(u"pp") ? band.name.mid(2) : QString();
}

const QString kUnitHead = QStringLiteral("unit ReportCode; interface implementation ");

}  // namespace

QString ReportCode::unitText(const QString& source) { return kUnitHead + source + QStringLiteral("\r\nend.\r\n"); }

int ReportCode::unitHeadLength() { return int(kUnitHead.size()); }

ReportCode::ReportCode(report::Report& report) : m_report(report)
{
    const report::CodeModule module(report.fileRoot());
    // Problems found while reading the module are reported before anything is loaded.
    for (const QString& p : module.problems()) problem(p);
    m_source = module.runSource();
    // Blank code leaves m_loaded false, so handle ignores every event.
    if (m_source.trimmed().isEmpty()) {
        m_source.clear();
        return;
    }
    RegisterReportFunctions(m_in);
    bindObjects();
    // Declarations and routines of every program form one unit; the unit's head shares the
    // first line so that error lines are the code's own.
    if (!m_in.load(unitText(m_source), QStringLiteral("ReportCode"))) {
        problem(QStringLiteral("Report code cannot run: ") + m_in.errorText());
        return;
    }
    m_loaded = true;
    // Each procedure or function name the loaded unit really has becomes a name-matched handler,
    // stored lower-case.
    static const QRegularExpression routine(QStringLiteral(R"(\b(?:procedure|function)\s+([A-Za-z_][A-Za-z0-9_]*))"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = routine.globalMatch(m_source); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (m_in.hasRoutine(name)) m_handlers.insert(name.toLower());
    }
    // Programs stored with their object and event run for that event, whatever the routine
    // is called.
    const auto objectExists = [&](const QString& object) {
        // Report, Global, the report's own name and any component count as existing objects, and
        // so does a band by its name, user name, class name or name without pp.
        if (object.compare(u"Report", Qt::CaseInsensitive) == 0 || object.compare(u"Global", Qt::CaseInsensitive) == 0 ||
            object.compare(m_report.definition().name, Qt::CaseInsensitive) == 0 ||
            m_report.definition().findComponent(object))
            return true;
        for (const report::ReportBand* b : m_report.definition().bands())
            for (const QString& n : {b->name, b->userName, b->defaultUserName(), bandNameWithoutPrefix(*b)})
                if (!n.isEmpty() && n.compare(object, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const report::CodeProgram& p : module.programs()) {
        // Programs that lack an object or an event are left to name matching.
        if (p.objectName.isEmpty() || p.eventName.isEmpty()) continue;
        // The stored program name is used when the unit has it; otherwise the routine name is read
        // from the program's own source.
        QString name = m_in.hasRoutine(p.programName) ? p.programName : report::CodeModule::routineName(p.source);
        if (name.isEmpty() || !m_in.hasRoutine(name)) {
            problem(QStringLiteral("Report code for %1.%2 declares no routine; it never runs")
                        .arg(p.objectName, p.eventName));
            continue;
        }
        // Events the engine never sends (the preview's, clicks on the page ...): kept, said once.
        static const QSet<QString> sent = {
            QStringLiteral("beforeprint"),      QStringLiteral("beforegenerate"),   QStringLiteral("aftergenerate"),
            QStringLiteral("afterprint"),       QStringLiteral("print"),            QStringLiteral("gettext"),
            QStringLiteral("calc"),             QStringLiteral("startpage"),        QStringLiteral("endpage"),
            QStringLiteral("nodata"),           QStringLiteral("startfirstpass"),   QStringLiteral("endfirstpass"),
            QStringLiteral("startsecondpass"),  QStringLiteral("endsecondpass"),    QStringLiteral("create")};
        // With an empty object, eventKey gives a newline plus the event, so mid(1) leaves the bare
        // event; for example, OnCalc becomes calc. An event the engine never sends is logged once,
        // and a program for an unknown object is reported, but both are still bound.
        if (!sent.contains(eventKey(QString(), p.eventName).mid(1)))
            report::logNotAppliedOnce(QStringLiteral("report code for the %1 event").arg(p.eventName));
        else if (!objectExists(p.objectName))
            problem(QStringLiteral("Report code %1 is for %2.%3, which the report does not have; it never runs")
                        .arg(name, p.objectName, p.eventName));
        m_bound.insert(eventKey(p.objectName, p.eventName), name);
        // It runs for its own object only, not for another that its name would fit.
        m_handlers.remove(name.toLower());
    }
    // The module's own event, once its code is loaded.
    report::ReportEvent created;
    // This event goes through routineFor like any other: a bound Global.OnCreate program comes
    // first, then a routine named GlobalOnCreate.
    created.name = QStringLiteral("OnCreate");
    created.object = QStringLiteral("Global");
    created.handler = QStringLiteral("GlobalOnCreate");
    handle(created);
}

ReportCode::~ReportCode() = default;

void ReportCode::bindObjects()
{
    // Stored names first; a band's class name ("Header", "Detail" ...) where nothing else has it.
    QSet<QString> taken;
    // Each bound name is remembered lower-case, so the class names bound later never overwrite a
    // stored name.
    auto bind = [&](const QString& name, const Value& v) {
        if (name.isEmpty()) return;
        m_in.setGlobal(name, v);
        taken.insert(name.toLower());
    };
    const Units units(m_report.definition());
    Value mainPipeline;
    // Every pipeline is bound by its name and user name; the main pipeline is also what
    // Report.DataPipeline answers.
    for (const auto& p : m_report.pipelines().all()) {
        Value obj(std::make_shared<PipelineObject>(p.get()));
        bind(p->name, obj);
        bind(p->userName, obj);
        if (p.get() == m_report.pipelines().main()) mainPipeline = obj;
    }
    QHash<QString, Value> bands;  // lower-case names of the bands, for Report.HeaderBand ...
    QList<QPair<QString, Value>> byClass;
    for (report::ReportBand* band : m_report.definition().bands()) {
        Value obj(std::make_shared<BandObject>(band, units));
        bind(band->name, obj);
        bind(band->userName, obj);
        // Report.<band> lookups use lower-case keys: the band's name, user name and class name.
        for (const QString& n : {band->name, band->userName, band->defaultUserName()})
            if (!n.isEmpty()) bands.insert(n.toLower(), obj);
        byClass.append({band->defaultUserName(), obj});
        QList<report::ReportComponent*> all;
        // Nested children are bound too, not only the band's top-level components.
        for (auto& c : band->components) collectComponents(c.get(), all);
        for (report::ReportComponent* c : all) {
            Value comp(std::make_shared<ComponentObject>(c, units));
            bind(c->name, comp);
            bind(c->userName, comp);
        }
    }
    // Class names are bound only after every stored name. When two bands share a class, the first
    // one wins, because binding it marks the name as taken.
    for (const auto& [name, obj] : byClass)
        if (!name.isEmpty() && !taken.contains(name.toLower())) bind(name, obj);
    // When a pipeline, band or component already uses the name Report, that object keeps it and no
    // report object is bound.
    if (!taken.contains(QStringLiteral("report")))
        m_in.setGlobal(QStringLiteral("Report"),
                       Value(std::make_shared<ReportObject>(m_report, m_context, bands, mainPipeline)));
}

void ReportCode::problem(const QString& text)
{
    // Each distinct message goes once to the log and, when a sink is attached, to its message
    // line.
    if (m_problems.contains(text)) return;
    m_problems << text;
    qWarning("%s", qPrintable(text));
    if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(text);
}

QString ReportCode::routineFor(const report::ReportEvent& event) const
{
    // Bound programs are tried first, under every name the event's source may have. For example, a
    // band named ppGroupHeaderBand1 is tried by that name, its user name, its class name and
    // GroupHeaderBand1.
    if (!m_bound.isEmpty()) {
        QStringList names;
        if (!event.object.isEmpty()) {
            names << event.object;
            if (event.report) names << event.report->name;
        } else if (event.component) {
            names << event.component->name << event.component->userName;
        } else if (event.band) {
            names << event.band->name << event.band->userName << event.band->defaultUserName()
                  << bandNameWithoutPrefix(*event.band);
        }
        for (const QString& n : names) {
            if (n.isEmpty()) continue;
            const auto it = m_bound.constFind(eventKey(n, event.name));
            if (it != m_bound.constEnd()) return *it;
        }
    }
    // Next comes the handler stored on the object, if the unit has that routine and no program has
    // claimed it.
    if (!event.handler.isEmpty() && m_handlers.contains(event.handler.toLower())) return event.handler;
    // A handler stored on the object may name a routine of the host program: the code's own is
    // its user name and the event; a band's also its class's name ("HeaderBeforePrint").
    QStringList names;
    if (event.component) names << event.component->userName << event.component->name;
    else if (event.band) names << event.band->userName << event.band->defaultUserName();
    for (const QString& n : names) {
        if (n.isEmpty()) continue;
        // Last comes the user name or name joined with the event, compared without case; for
        // example, Detail and BeforePrint give DetailBeforePrint.
        const QString routine = n + event.name;
        if (m_handlers.contains(routine.toLower())) return routine;
    }
    return {};
}

void ReportCode::handle(report::ReportEvent& event)
{
    if (!m_loaded) return;
    const QString routine = routineFor(event);
    if (routine.isEmpty()) return;
    // The outer context is saved, and Restore's destructor puts it back on every exit, so a call
    // made during another call leaves the outer context intact.
    const report::GenerateContext* const outer = m_context;
    m_context = event.context;
    struct Restore {
        const report::GenerateContext*& at;
        const report::GenerateContext* was;
        ~Restore() { at = was; }
    } restore{m_context, outer};
    Args args;
    // Text takes precedence over value. An event with neither calls the routine with no arguments,
    // and nothing is written back.
    if (event.text)
        args.push_back(Value(*event.text));
    else if (event.value)
        args.push_back(script::variantToValue(*event.value));
    // A handler that fails (StrToFloat('') raises EConvertError, as in the language's
    // library) stops there; the report goes on, and what it wrote into its var parameter
    // before the failure stays, as it is the caller's variable.
    if (!m_in.call(routine, args))
        problem(QStringLiteral("Report code %1 (%2): %3").arg(routine, event.name, m_in.errorText()));
    // The argument is copied back whether or not the call succeeded, so a change the routine made
    // to its var parameter reaches the event.
    if (event.text && !args.empty()) *event.text = args[0].toString();
    if (event.value && !args.empty()) *event.value = toVariant(args[0]);
}
