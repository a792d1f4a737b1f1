/*
 * Turns a unit's source and its form text into a running ScriptForm. createForm loads the unit,
 * takes the form text from its argument or from the engine's formFile, parses it and picks the
 * form class. It resolves ancestor forms with inheritedForm and overlay, then lets FormBuilder
 * build the window. Forms are tracked weakly in m_forms so closeForms can hide them. Forms a
 * script creates from a class (createOwnedForm) are also held strongly in m_ownedForms until the
 * script releases them. runForm wraps createForm and the modal loop in one file-gate run.
 */
#include "platform/script/ScriptForm.h"
#include "platform/script/ConfinedFolder.h"

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptFormBuilder.h"
#include "platform/script/ScriptFormControl.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/stream/StreamObject.h"

#include <QDialog>

namespace script {

ScriptForm::~ScriptForm()
{
    // The instance can outlive the form in script values. Its host and fields are cleared so they
    // stop holding the objects of controls that are deleted with the window next.
    if (m_instance) {
        m_instance->host.reset();
        m_instance->fields.clear();
    }
    delete m_window;
}

QWidget* ScriptForm::widget(const QString& name) const
{
    auto c = std::dynamic_pointer_cast<ControlObject>(object(name));
    return c ? c->widget() : nullptr;
}

// Keys are lower-case, so lookup ignores case. An unknown name gives an empty pointer.
std::shared_ptr<ScriptObject> ScriptForm::object(const QString& name) const { return m_objects.value(name.toLower()); }

Value ScriptForm::instance() const { return Value(std::static_pointer_cast<ScriptObject>(m_instance)); }

namespace {

Module* moduleOf(Engine& e, const ClassInfo* cls)
{
    // Linear search over all loaded modules. Gives null when the class belongs to none.
    for (auto& m : e.modules)
        for (auto& c : m->classes)
            if (c.get() == cls) return m.get();
    return nullptr;
}

// What an inherited form text says over its ancestor's form: its own name, class and
// properties, changes to the ancestor's components ("inherited Button1: TButton") and
// components of its own ("object").
void overlay(StreamObject& base, const StreamObject& derived)
{
    base.className = derived.className;
    base.name = derived.name;
    // The derived form's properties override the ancestor's of the same name. The others stay.
    for (const StreamProperty& p : derived.properties()) base.setProp(p.name, p.value);
    for (const StreamObject& c : derived.children) {
        StreamObject* target = nullptr;
        // Only children marked inherited are matched to the ancestor. Direct children are tried
        // first, then any depth. Example: "inherited Panel1" finds Panel1 nested inside an
        // ancestor GroupBox.
        if (c.flags & StreamObject::Inherited) {
            target = base.child(c.name);
            if (!target) target = base.findDescendant(c.name);
        }
        if (target) {
            overlay(*target, c);
        } else {
            // New components, and inherited ones the ancestor lacks, are appended with the flag
            // cleared.
            base.children.push_back(c);
            base.children.back().flags &= quint8(~StreamObject::Inherited);
        }
    }
    // Clearing the flag makes the result count as a plain form, so inheritedForm returns it as it
    // is.
    base.flags &= quint8(~StreamObject::Inherited);
}

}  // namespace

// The whole form of a class whose form text is inherited: the ancestor class's form (itself
// perhaps inherited) from its unit's form text, with the text's changes over it.
StreamObject Interpreter::inheritedForm(ClassInfo* cls, const StreamObject& root)
{
    // Ends the recursion: a form that is not inherited is already whole.
    if (!(root.flags & StreamObject::Inherited)) return root;
    Engine& e = *m_engine;
    ClassInfo* ancestor = cls ? cls->parent : nullptr;
    // The ancestor form is the form text of the module that declares the parent class.
    Module* m = ancestor ? moduleOf(e, ancestor) : nullptr;
    if (!m) raise(QStringLiteral("The form %1 is inherited, but its class has no ancestor form").arg(root.name));
    const std::optional<QString> text = e.formFile ? e.formFile(m->name) : std::optional<QString>();
    if (!text || text->trimmed().isEmpty())
        raise(QStringLiteral("No form file for unit '%1', whose form %2 inherits").arg(m->name, root.name));
    StreamObject base;
    try {
        base = ObjectStream::readTextString(*text);
    } catch (const StreamError& se) {
        raise(QStringLiteral("Form file of '%1': %2").arg(m->name, se.message()));
    }
    // Chains resolve bottom-up. For TForm3 over TForm2 over TForm1, TForm1's form is read,
    // TForm2's text is laid over it, and then TForm3's.
    base = inheritedForm(ancestor, base);
    overlay(base, root);
    return base;
}

// Gives 0 when no window was built.
int ScriptForm::showModal() { return m_window ? m_window->exec() : 0; }

std::shared_ptr<ScriptForm> Interpreter::createForm(const QString& source, const QString& dfm, const QString& unitName)
{
    // Cleared first so that a failure below leaves only its own error.
    m_error = Error();
    std::shared_ptr<ScriptForm> form;
    Engine& e = *m_engine;
    // Records the message with the unit name and makes the caller return null. The caller reads
    // the reason from m_error.
    auto fail = [&](const QString& msg) {
        Error err;
        err.message = msg;
        err.unit = unitName;
        m_error = err;
        return nullptr;
    };
    Module* m = nullptr;
    {
        // load is expected to append the unit's module. If the count did not grow, there is
        // nothing to take as the unit.
        const size_t before = e.modules.size();
        if (!load(source, unitName.isEmpty() ? QStringLiteral("Unit1") : unitName)) return nullptr;
        if (e.modules.size() <= before) return fail(QStringLiteral("The unit did not load"));
        m = e.modules.back().get();
    }
    QString text = dfm;
    // A non-blank form text passed in wins. Otherwise the engine's formFile is asked for the
    // unit's text.
    if (text.trimmed().isEmpty() && e.formFile) {
        if (std::optional<QString> t = e.formFile(m->name)) text = *t;
    }
    if (text.trimmed().isEmpty()) return fail(QStringLiteral("No form file for unit '%1'").arg(m->name));
    StreamObject root;
    try {
        root = ObjectStream::readTextString(text);
    } catch (const StreamError& se) {
        return fail(QStringLiteral("Form file of '%1': %2").arg(m->name, se.message()));
    }
    ClassInfo* cls = nullptr;
    // Matches the root object's class name case-insensitively. With several matches the last wins,
    // since the loop does not stop.
    for (auto& c : m->classes)
        if (c->lowerName == root.className.toLower()) cls = c.get();
    // Falls back to the first class whose host base is tform.
    if (!cls)
        for (auto& c : m->classes)
            if (c->hostBase == QLatin1String("tform")) {
                cls = c.get();
                break;
            }
    if (!cls) return fail(QStringLiteral("Unit '%1' declares no form class %2").arg(m->name, root.className));
    form = std::make_shared<ScriptForm>();
    form->m_instance = std::make_shared<ScriptInstance>(&e, cls);
    FormBuilder builder(*this, *form, cls);
    // Build errors, script or C++, end up in m_error, and the form is dropped.
    const bool ok = [&] {
        bool built = false;
        const bool r = [&] {
            try {
                root = inheritedForm(cls, root);
                builder.build(root);
                built = true;
            } catch (Error& err) {
                m_error = err;
            } catch (const std::exception& ex) {
                m_error.message = QString::fromLocal8Bit(ex.what());
            }
            return built;
        }();
        return r;
    }();
    if (!ok) return nullptr;
    // Expired entries are pruned before adding, so the list does not keep growing over repeated
    // runs.
    std::erase_if(m_forms, [](const std::weak_ptr<ScriptForm>& f) { return f.expired(); });
    m_forms.push_back(form);
    // "var Form1: TForm1" of the unit names the running form.
    auto it = m->symbols.constFind(root.name.toLower());
    // Only a unit-level variable whose name equals the form's component name is set.
    if (it != m->symbols.constEnd() && it->kind == Symbol::Var && it->level == 0)
        m->globals[size_t(it->index)] = form->instance();
    return form;
}

std::shared_ptr<ScriptObject> Interpreter::createOwnedForm(ClassInfo* cls)
{
    Engine& e = *m_engine;
    Module* m = nullptr;
    // Finds the class's module. With no module, no formFile or blank text, the result is null, not
    // an error.
    for (auto& mod : e.modules)
        for (auto& c : mod->classes)
            if (c.get() == cls) m = mod.get();
    if (!m || !e.formFile) return nullptr;
    const std::optional<QString> text = e.formFile(m->name);
    if (!text || text->trimmed().isEmpty()) return nullptr;
    // Forms the script has released are dropped here, before a new one is built.
    std::erase_if(m_ownedForms, [](const std::shared_ptr<ScriptForm>& f) { return f->m_released; });
    StreamObject root;
    try {
        root = ObjectStream::readTextString(*text);
    } catch (const StreamError& se) {
        raise(QStringLiteral("Form file of '%1': %2").arg(m->name, se.message()));
    }
    auto form = std::make_shared<ScriptForm>();
    form->m_instance = std::make_shared<ScriptInstance>(&e, cls);
    FormBuilder builder(*this, *form, cls);
    builder.build(inheritedForm(cls, root));
    std::weak_ptr<ScriptForm> weak = form;
    // The release callback holds the form weakly, so it does not keep it alive. It marks the form
    // for pruning and hides its window.
    if (auto self = std::dynamic_pointer_cast<ControlObject>(form->m_instance->host))
        self->onRelease = [weak] {
            if (auto f = weak.lock()) {
                f->m_released = true;
                if (f->m_window) f->m_window->hide();
            }
        };
    // Held strongly until released, and weakly for closeForms.
    m_ownedForms.push_back(form);
    m_forms.push_back(form);
    return form->m_instance;
}

void Interpreter::closeForms()
{
    // Hides every form still alive. Forms already destroyed are skipped.
    for (const std::weak_ptr<ScriptForm>& weak : m_forms)
        if (auto f = weak.lock())
            if (f->m_window) f->m_window->hide();  // ends a modal form's exec()
}

bool Interpreter::runForm(const QString& source, const QString& dfm, const QString& unitName)
{
    // The form is one run for the files the user picks: a file picked in one handler may
    // be read in the next, until the form closes.
    struct Hold {
        std::shared_ptr<FileGate> gate;
        // The destructor ends the run on every way out, including the early return and exceptions.
        ~Hold()
        {
            if (gate) gate->endRun();
        }
    } hold{m_engine->files};
    // The run begins before createForm, so handlers that run during the build are already inside
    // it.
    if (hold.gate) hold.gate->beginRun();
    std::shared_ptr<ScriptForm> form = createForm(source, dfm, unitName);
    // A form that could not be built gives false. Its reason is in m_error.
    if (!form) return false;
    form->showModal();
    return true;
}

}  // namespace script
