#include "reporting/LayoutCodeLogic.h"

#include "platform/report/ReportComponent.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/text/Cp874.h"
#include "platform/report/CodeModule.h"
#include "reporting/ReportCode.h"

#include <QRegularExpression>
#include <functional>

namespace {

bool isCodeModule(const StreamObject& o) { return o.className.compare(u"TraCodeModule", Qt::CaseInsensitive) == 0; }

QString storedHandler(const StreamObject* node, const QString& event)
{
    if (!node) return {};
    const StreamValue& v = node->prop(event);
    return v.type() == StreamValue::Type::Ident || v.isString() ? v.text() : QString();
}

QRegularExpression routinePattern(const QString& routine)
{
    return QRegularExpression(
        QStringLiteral(R"(\b(?:procedure|function)\s+%1\b)").arg(QRegularExpression::escape(routine)),
        QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

LayoutCodeLogic::LayoutCodeLogic(report::Report& report) : m_report(report) { reload(); }

void LayoutCodeLogic::reload()
{
    // The editor works with "\n"; the template keeps CR LF.
    m_loaded = ReportCode::codeModuleSource(m_report.fileRoot()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_source = m_loaded;
    m_stored = m_loaded;
}

QList<LayoutCodeLogic::CodeObject> LayoutCodeLogic::objects() const
{
    // The report itself first: its events are the report's own.
    QList<CodeObject> out{{QStringLiteral("Report"), QStringLiteral("Report"), m_report.definition().className, 0}};
    std::function<void(const report::ReportComponent*, int)> add = [&](const report::ReportComponent* c, int depth) {
        out.append({c->name, c->userName.isEmpty() ? c->name : c->userName, c->className(), depth});
        for (const auto& child : c->children) add(child.get(), depth + 1);
    };
    for (const report::ReportBand* band : m_report.definition().bands()) {
        out.append({band->name, band->userName.isEmpty() ? band->name : band->userName, band->className, 0});
        for (const auto& c : band->components) add(c.get(), 1);
    }
    return out;
}

namespace {

const report::ReportBand* findBand(report::Report& r, const QString& name)
{
    for (const report::ReportBand* b : r.definition().bands())
        if (b->name.compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

const report::ReportComponent* findComponent(report::Report& r, const QString& name)
{
    std::function<const report::ReportComponent*(const report::ReportComponent*)> in =
        [&](const report::ReportComponent* c) -> const report::ReportComponent* {
        if (c->name.compare(name, Qt::CaseInsensitive) == 0) return c;
        for (const auto& child : c->children)
            if (const auto* found = in(child.get())) return found;
        return nullptr;
    };
    for (const report::ReportBand* b : r.definition().bands())
        for (const auto& c : b->components)
            if (const auto* found = in(c.get())) return found;
    return nullptr;
}

}  // namespace

QStringList LayoutCodeLogic::events(const QString& object) const
{
    if (object == u"Report")
        return {QStringLiteral("BeforePrint"),      QStringLiteral("OnStartFirstPass"), QStringLiteral("OnStartPage"),
                QStringLiteral("OnEndPage"),        QStringLiteral("OnNoData"),         QStringLiteral("OnEndFirstPass"),
                QStringLiteral("AfterPrint")};
    if (findBand(m_report, object))
        return {QStringLiteral("BeforePrint"), QStringLiteral("BeforeGenerate"), QStringLiteral("AfterGenerate"),
                QStringLiteral("AfterPrint")};
    const report::ReportComponent* c = findComponent(m_report, object);
    if (!c) return {};
    // A subreport gets only BeforePrint: it is laid out as a report of its own.
    if (dynamic_cast<const report::ReportSubReport*>(c)) return {QStringLiteral("BeforePrint")};
    QStringList out{QStringLiteral("BeforePrint"), QStringLiteral("BeforeGenerate")};
    if (dynamic_cast<const report::ReportTextComponent*>(c)) out << QStringLiteral("OnGetText");
    if (dynamic_cast<const report::ReportVariable*>(c)) out << QStringLiteral("OnCalc");
    out << QStringLiteral("OnPrint");
    return out;
}

QString LayoutCodeLogic::handlerName(const QString& object, const QString& event) const
{
    if (!events(object).contains(event)) return {};
    if (object == u"Report") return object + event;
    // The same name the engine calls: the one stored on the object, else its user name and
    // the event.
    if (const report::ReportBand* b = findBand(m_report, object)) {
        const QString stored = storedHandler(b->node, event);
        return stored.isEmpty() ? (b->userName.isEmpty() ? b->name : b->userName) + event : stored;
    }
    return findComponent(m_report, object)->eventHandlerName(event);
}

QString LayoutCodeLogic::handlerHeading(const QString& object, const QString& event) const
{
    const QString name = handlerName(object, event);
    if (name.isEmpty()) return {};
    if (event == u"OnGetText") return QStringLiteral("procedure %1(var Text: String);").arg(name);
    if (event == u"OnCalc") return QStringLiteral("procedure %1(var Value: Variant);").arg(name);
    return QStringLiteral("procedure %1;").arg(name);
}

bool LayoutCodeLogic::declares(const QString& routine) const
{
    return !routine.isEmpty() && routinePattern(routine).match(m_source).hasMatch();
}

int LayoutCodeLogic::openHandler(const QString& object, const QString& event)
{
    const QString name = handlerName(object, event);
    if (name.isEmpty()) return -1;
    const QRegularExpressionMatch m = routinePattern(name).match(m_source);
    if (m.hasMatch()) {
        // Just inside its body: after the first "begin" that follows the heading.
        static const QRegularExpression begin(QStringLiteral(R"(\bbegin\b[ \t]*\n?)"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch b = begin.match(m_source, m.capturedEnd());
        return b.hasMatch() ? int(b.capturedEnd()) : int(m.capturedEnd());
    }
    if (!m_source.isEmpty() && !m_source.endsWith(u'\n')) m_source += u'\n';
    if (!m_source.trimmed().isEmpty()) m_source += u'\n';
    m_source += handlerHeading(object, event) + QStringLiteral("\nbegin\n  ");
    const int at = int(m_source.size());
    m_source += QStringLiteral("\nend;\n");
    return at;
}

QStringList LayoutCodeLogic::functionCategories()
{
    QStringList out;
    for (const ReportFunctionInfo& f : ReportFunctionList())
        if (!out.contains(f.category)) out << f.category;
    return out;
}

QList<ReportFunctionInfo> LayoutCodeLogic::functions(const QString& category)
{
    QList<ReportFunctionInfo> out;
    for (const ReportFunctionInfo& f : ReportFunctionList())
        if (f.category == category) out << f;
    return out;
}

QString LayoutCodeLogic::CompileResult::text() const
{
    if (ok) return QStringLiteral("Compiled");
    if (line <= 0) return message;
    return QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(message);
}

LayoutCodeLogic::CompileResult LayoutCodeLogic::compile() const
{
    CompileResult out;
    if (m_source.trimmed().isEmpty()) return out;
    script::Interpreter in;
    RegisterReportFunctions(in);
    // The module's variables lead the text; stored as their `procedure Variables;` they are
    // the unit's globals, as when the report runs (lines stay where they are).
    QString source = m_source;
    if (report::CodeModule::routineName(source).compare(u"Variables", Qt::CaseInsensitive) == 0)
        source = report::CodeModule::moduleDeclarations(source);
    if (in.load(ReportCode::unitText(source), QStringLiteral("ReportCode"))) return out;
    const script::Error& e = in.error();
    out.ok = false;
    out.message = e.message;
    if (!e.located()) return out;
    // The unit's head stands in front of the first line; its tail after the last.
    const QStringList lines = m_source.split(u'\n');
    out.line = qBound(1, e.line, int(lines.size()));
    out.column = e.column;
    if (e.line == 1) out.column = qMax(1, e.column - ReportCode::unitHeadLength());
    if (e.line > lines.size()) out.column = int(lines.last().size()) + 1;
    int at = 0;
    for (int i = 0; i < out.line - 1; ++i) at += int(lines[i].size()) + 1;
    out.position = at + qBound(0, out.column - 1, int(lines[out.line - 1].size()));
    return out;
}

namespace {

QString lf(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString crlf(const QString& text) { return QString(text).replace(u'\n', QStringLiteral("\r\n")); }

// The report's own code module (not a subreport's): one of its direct children.
StreamObject* ownCodeModule(StreamObject& report)
{
    for (StreamObject& c : report.children)
        if (isCodeModule(c)) return &c;
    return nullptr;
}

}  // namespace

void LayoutCodeLogic::store()
{
    if (m_source == m_stored) return;
    // The tab shows the programs as one text (CodeModule::unitSource: the declaring ones
    // first, then the routines, joined by line breaks). The text is matched back to them:
    // the programs found unchanged at its start and at its end keep their stored bytes, the
    // ones between take what lies between, and text that belongs to no program (a handler
    // the tab added) becomes a program of its own. So a program bound to its object and
    // event keeps that binding and the form it is stored in, and the other programs of the
    // template, a subreport's included, are not touched.
    report::CodeModule module(m_report.fileRoot());
    QList<int> shown;  // the programs in the order the text shows them
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < module.programs().size(); ++i) {
            const report::CodeProgram& program = module.programs()[i];
            if (program.source.trimmed().isEmpty()) continue;
            const bool declares = report::CodeModule::isDeclarations(program);
            if ((pass == 0) == declares) shown << i;
        }
    const QString text = m_source;
    const auto piece = [&](qsizetype k) { return lf(module.programs()[shown[k]].source); };
    const qsizetype n = shown.size();
    qsizetype from = 0, front = 0;
    for (; front < n; ++front) {
        const QString p = piece(front);
        if (!QStringView(text).mid(from).startsWith(p)) break;
        const qsizetype after = from + p.size();
        if (after != text.size() && text.at(after) != u'\n') break;
        from = qMin(after + 1, text.size());
    }
    qsizetype to = text.size(), back = 0;
    for (; front + back < n; ++back) {
        const QString p = piece(n - 1 - back);
        if (to - p.size() < from || !QStringView(text).left(to).endsWith(p)) break;
        const qsizetype before = to - p.size();
        if (before != 0 && text.at(before - 1) != u'\n') break;
        to = qMax(before - 1, from);
    }
    const QString middle = text.mid(from, to - from);
    const QList<int> changed = shown.mid(front, n - front - back);

    QString added;  // text of no program
    if (changed.isEmpty()) {
        added = middle;
    } else {
        // Several programs changed: each from its first routine's heading on, so long as
        // they stand in the text in their order; else the first takes the whole.
        QList<qsizetype> starts{0};
        for (qsizetype k = 1; k < changed.size(); ++k) {
            const QString name = report::CodeModule::routineName(module.programs()[changed[k]].source);
            const QRegularExpressionMatch m =
                name.isEmpty() ? QRegularExpressionMatch() : routinePattern(name).match(middle, starts.last());
            if (!m.hasMatch()) {
                starts = {0};
                break;
            }
            starts << m.capturedStart();
        }
        for (qsizetype k = 0; k < changed.size(); ++k) {
            QString part;
            if (k < starts.size()) {
                const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : middle.size();
                part = middle.mid(starts[k], end - starts[k]);
                if (k + 1 < starts.size() && part.endsWith(u'\n')) part.chop(1);
            }
            module.setSource(changed[k], crlf(part));
        }
    }
    module.save(m_report.fileRoot());

    while (added.startsWith(u'\n')) added.remove(0, 1);
    if (!added.trimmed().isEmpty()) {
        const QString source = crlf(added);
        StreamObject* owner = ownCodeModule(m_report.tree());
        const bool newModule = !owner;
        if (newModule)
            owner = &m_report.tree().addChild(QStringLiteral("TraCodeModule"), QStringLiteral("raCodeModule1"));
        QString name;
        for (int i = 1;; ++i) {
            name = QStringLiteral("raProgramInfo%1").arg(i);
            if (!m_report.fileRoot().findDescendant(name)) break;
        }
        qsizetype unmapped = 0;
        Cp874::encode(source, &unmapped);
        StreamObject& program = owner->addChild(QStringLiteral("TraProgramInfo"), name);
        program.setProp(QStringLiteral("SourceCode"),
                        unmapped ? StreamValue::wideString(source) : StreamValue::string(source));
        // A child added to the report moves its other children: the layout's links to them
        // are made again.
        if (newModule) m_report.reloadLayout();
    }
    m_stored = m_source;
}
