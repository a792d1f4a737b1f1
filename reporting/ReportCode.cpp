#include "reporting/ReportCode.h"

#include "core/Hooks.h"
#include "platform/report/ReportComponent.h"
#include "platform/script/ScriptDataBridge.h"
#include "reporting/ReportFunctions.h"

#include <QRegularExpression>

namespace {

using script::Args;
using script::Value;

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

// Positions are thousandths of a millimetre inside; code sees millimetres.
Value mm(int v) { return Value(v / 1000.0); }
int fromMm(const Value& v) { return int(qRound(v.toFloat() * 1000.0)); }

class ComponentObject : public script::ScriptObject {
public:
    explicit ComponentObject(report::ReportComponent* c) : m_c(c) {}
    QString className() const override { return m_c->className(); }
    bool get(const QString& name, Args&, Value& out) override
    {
        auto* text = dynamic_cast<report::ReportTextComponent*>(m_c);
        if (name == u"caption" || name == u"text") {
            if (auto* label = dynamic_cast<report::ReportLabel*>(m_c); label && name == u"caption")
                out = Value(label->caption);
            else if (auto* memo = dynamic_cast<report::ReportMemo*>(m_c))
                out = Value(memo->lines.join(QStringLiteral("\r\n")));
            else if (text)
                out = Value(text->currentText);
            else
                return false;
            return true;
        }
        if (name == u"value") {
            if (auto* var = dynamic_cast<report::ReportVariable*>(m_c)) {
                out = script::variantToValue(var->value);
                return true;
            }
            return false;
        }
        if (name == u"visible") return out = Value(m_c->visible), true;
        if (name == u"left") return out = mm(m_c->left), true;
        if (name == u"top") return out = mm(m_c->top), true;
        if (name == u"width") return out = mm(m_c->width), true;
        if (name == u"height") return out = mm(m_c->height), true;
        if (name == u"name") return out = Value(m_c->name), true;
        if (name == u"username") return out = Value(m_c->userName), true;
        return false;
    }
    bool set(const QString& name, Args&, const Value& v) override
    {
        if (name == u"caption" || name == u"text") {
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
            if (auto* var = dynamic_cast<report::ReportVariable*>(m_c)) {
                var->value = toVariant(v);
                return true;
            }
            return false;
        }
        if (name == u"visible") return m_c->visible = v.toBool(), true;
        if (name == u"left") return m_c->left = fromMm(v), true;
        if (name == u"top") return m_c->top = fromMm(v), true;
        if (name == u"width") return m_c->width = fromMm(v), true;
        if (name == u"height") return m_c->height = fromMm(v), true;
        return false;
    }

private:
    report::ReportComponent* m_c;
};

class BandObject : public script::ScriptObject {
public:
    explicit BandObject(report::ReportBand* b) : m_b(b) {}
    QString className() const override { return m_b->className; }
    bool get(const QString& name, Args&, Value& out) override
    {
        if (name == u"visible") return out = Value(m_b->visible), true;
        if (name == u"height") return out = mm(m_b->height), true;
        return false;
    }
    bool set(const QString& name, Args&, const Value& v) override
    {
        if (name == u"visible") return m_b->visible = v.toBool(), true;
        if (name == u"height") return m_b->height = fromMm(v), true;
        return false;
    }

private:
    report::ReportBand* m_b;
};

// A pipeline as code reads it: the current record's fields by name.
class PipelineObject : public script::ScriptObject {
public:
    explicit PipelineObject(report::DataPipeline* p) : m_p(p) {}
    QString className() const override { return QStringLiteral("TppDBPipeline"); }
    bool get(const QString& name, Args& args, Value& out) override
    {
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

void collectComponents(report::ReportComponent* c, QList<report::ReportComponent*>& out)
{
    out << c;
    for (auto& child : c->children) collectComponents(child.get(), out);
}

}  // namespace

QString ReportCode::codeModuleSource(const StreamObject& root) { return report::CodeModule(root).unitSource(); }

namespace {

// Events compare without their "On" ("OnCalc" and "Calc" are one event).
QString eventKey(const QString& object, const QString& event)
{
    QString e = event.toLower();
    if (e.startsWith(u"on")) e.remove(0, 2);
    return object.toLower() + QLatin1Char('\n') + e;
}

const QString kUnitHead = QStringLiteral("unit ReportCode; interface implementation ");

}  // namespace

QString ReportCode::unitText(const QString& source) { return kUnitHead + source + QStringLiteral("\r\nend.\r\n"); }

int ReportCode::unitHeadLength() { return int(kUnitHead.size()); }

ReportCode::ReportCode(report::Report& report) : m_report(report)
{
    const report::CodeModule module(report.fileRoot());
    for (const QString& p : module.problems()) problem(p);
    m_source = module.unitSource();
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
    static const QRegularExpression routine(QStringLiteral(R"(\b(?:procedure|function)\s+([A-Za-z_][A-Za-z0-9_]*))"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = routine.globalMatch(m_source); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (m_in.hasRoutine(name)) m_handlers.insert(name.toLower());
    }
    // Programs stored with their object and event run for that event, whatever the routine
    // is called.
    for (const report::CodeProgram& p : module.programs()) {
        if (p.objectName.isEmpty() || p.eventName.isEmpty()) continue;
        QString name = m_in.hasRoutine(p.programName) ? p.programName : report::CodeModule::routineName(p.source);
        if (name.isEmpty() || !m_in.hasRoutine(name)) continue;
        m_bound.insert(eventKey(p.objectName, p.eventName), name);
        // It runs for its own object only, not for another that its name would fit.
        m_handlers.remove(name.toLower());
    }
}

ReportCode::~ReportCode() = default;

void ReportCode::bindObjects()
{
    for (const auto& p : m_report.pipelines().all()) {
        auto obj = std::make_shared<PipelineObject>(p.get());
        m_in.setGlobal(p->name, Value(obj));
        if (!p->userName.isEmpty()) m_in.setGlobal(p->userName, Value(obj));
    }
    for (report::ReportBand* band : m_report.definition().bands()) {
        auto obj = std::make_shared<BandObject>(band);
        if (!band->name.isEmpty()) m_in.setGlobal(band->name, Value(obj));
        if (!band->userName.isEmpty()) m_in.setGlobal(band->userName, Value(obj));
        QList<report::ReportComponent*> all;
        for (auto& c : band->components) collectComponents(c.get(), all);
        for (report::ReportComponent* c : all) {
            auto comp = std::make_shared<ComponentObject>(c);
            if (!c->name.isEmpty()) m_in.setGlobal(c->name, Value(comp));
            if (!c->userName.isEmpty()) m_in.setGlobal(c->userName, Value(comp));
        }
    }
}

void ReportCode::problem(const QString& text)
{
    if (m_problems.contains(text)) return;
    m_problems << text;
    qWarning("%s", qPrintable(text));
    if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(text);
}

QString ReportCode::routineFor(const report::ReportEvent& event) const
{
    if (!m_bound.isEmpty()) {
        QStringList names;
        if (event.component) names << event.component->name << event.component->userName;
        else if (event.band) names << event.band->name << event.band->userName;
        for (const QString& n : names) {
            if (n.isEmpty()) continue;
            const auto it = m_bound.constFind(eventKey(n, event.name));
            if (it != m_bound.constEnd()) return *it;
        }
    }
    if (!event.handler.isEmpty() && m_handlers.contains(event.handler.toLower())) return event.handler;
    return {};
}

void ReportCode::handle(report::ReportEvent& event)
{
    if (!m_loaded) return;
    const QString routine = routineFor(event);
    if (routine.isEmpty()) return;
    Args args;
    if (event.text)
        args.push_back(Value(*event.text));
    else if (event.value)
        args.push_back(script::variantToValue(*event.value));
    if (!m_in.call(routine, args)) {
        problem(QStringLiteral("Report code %1 (%2): %3").arg(routine, event.name, m_in.errorText()));
        return;
    }
    if (event.text && !args.empty()) *event.text = args[0].toString();
    if (event.value && !args.empty()) *event.value = toVariant(args[0]);
}
