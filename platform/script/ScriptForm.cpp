#include "platform/script/ScriptForm.h"

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptFormBuilder.h"
#include "platform/script/ScriptFormControl.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/stream/StreamObject.h"

#include <QDialog>

namespace script {

ScriptForm::~ScriptForm()
{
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

std::shared_ptr<ScriptObject> ScriptForm::object(const QString& name) const { return m_objects.value(name.toLower()); }

Value ScriptForm::instance() const { return Value(std::static_pointer_cast<ScriptObject>(m_instance)); }

int ScriptForm::showModal() { return m_window ? m_window->exec() : 0; }

std::shared_ptr<ScriptForm> Interpreter::createForm(const QString& source, const QString& dfm, const QString& unitName)
{
    m_error = Error();
    std::shared_ptr<ScriptForm> form;
    Engine& e = *m_engine;
    auto fail = [&](const QString& msg) {
        Error err;
        err.message = msg;
        err.unit = unitName;
        m_error = err;
        return nullptr;
    };
    Module* m = nullptr;
    {
        const size_t before = e.modules.size();
        if (!load(source, unitName.isEmpty() ? QStringLiteral("Unit1") : unitName)) return nullptr;
        if (e.modules.size() <= before) return fail(QStringLiteral("The unit did not load"));
        m = e.modules.back().get();
    }
    QString text = dfm;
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
    for (auto& c : m->classes)
        if (c->lowerName == root.className.toLower()) cls = c.get();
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
    const bool ok = [&] {
        bool built = false;
        const bool r = [&] {
            try {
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
    // "var Form1: TForm1" of the unit names the running form.
    auto it = m->symbols.constFind(root.name.toLower());
    if (it != m->symbols.constEnd() && it->kind == Symbol::Var && it->level == 0)
        m->globals[size_t(it->index)] = form->instance();
    return form;
}

std::shared_ptr<ScriptObject> Interpreter::createOwnedForm(ClassInfo* cls)
{
    Engine& e = *m_engine;
    Module* m = nullptr;
    for (auto& mod : e.modules)
        for (auto& c : mod->classes)
            if (c.get() == cls) m = mod.get();
    if (!m || !e.formFile) return nullptr;
    const std::optional<QString> text = e.formFile(m->name);
    if (!text || text->trimmed().isEmpty()) return nullptr;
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
    builder.build(root);
    std::weak_ptr<ScriptForm> weak = form;
    if (auto self = std::dynamic_pointer_cast<ControlObject>(form->m_instance->host))
        self->onRelease = [weak] {
            if (auto f = weak.lock()) {
                f->m_released = true;
                if (f->m_window) f->m_window->hide();
            }
        };
    m_ownedForms.push_back(form);
    return form->m_instance;
}

bool Interpreter::runForm(const QString& source, const QString& dfm, const QString& unitName)
{
    std::shared_ptr<ScriptForm> form = createForm(source, dfm, unitName);
    if (!form) return false;
    form->showModal();
    return true;
}

}  // namespace script
