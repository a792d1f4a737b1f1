/*
 * Connects a control's OnXxx properties to methods of the unit's form class. For each property
 * whose name starts with "On", it finds the named method and wraps it in a closure that runs it
 * with Sender plus any extra arguments. It then hooks that closure to a Qt signal, to a slot of an
 * EventFilter on the widget, or, for OnCreate, to m_wires. The closure keeps only weak references
 * to the form instance and the sender, so a handler that fires after either is gone does not keep
 * it alive. Script errors are caught inside the closure and never reach Qt.
 */
#include "platform/script/ScriptFormBuilder.h"

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptFormEventFilter.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/stream/StreamObject.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace script {

void FormBuilder::wireEvents(const StreamObject& o, QWidget* w, std::shared_ptr<ScriptObject> obj)
{
    Interpreter* in = &m_in;
    Value self(std::static_pointer_cast<ScriptObject>(m_form.m_instance));
    std::weak_ptr<ScriptObject> selfWeak = m_form.m_instance;
    std::weak_ptr<ScriptObject> senderWeak = obj;
    EventFilter* filter = nullptr;
    // Creates the filter lazily, so a widget gets at most one filter per call, shared by all its
    // filter-based events.
    auto ensureFilter = [&]() {
        if (!filter && w) {
            filter = new EventFilter(w);
            w->installEventFilter(filter);
        }
        return filter;
    };
    for (const StreamProperty& p : o.properties()) {
        // Any On-prefixed property counts; names not handled below end in the "not supported"
        // warning.
        if (!p.name.startsWith(QLatin1String("On"), Qt::CaseInsensitive)) continue;
        const QString handler = p.value.toString();
        // Handler names are matched in lower case; a missing method is only warned about, and that
        // event stays unwired.
        Routine* r = m_cls->findMethod(handler.toLower());
        if (!r) {
            warn(QStringLiteral("Event handler %1 of %2.%3 is not a method of %4")
                     .arg(handler, o.name, p.name, m_cls->name));
            continue;
        }
        // Runs the handler with Sender and any extra var arguments; errors go to the host.
        auto call = [in, r, selfWeak, senderWeak](Args extra) -> Args {
            auto selfObj = selfWeak.lock();
            // Once the form instance is gone the handler is skipped and the extra arguments come
            // back unchanged. Callers then fall back to their defaults: the typed key passes
            // through, and Action 2 lets the form close.
            if (!selfObj) return extra;
            Value selfV(selfObj);
            Args args;
            auto sender = senderWeak.lock();
            args.push_back(sender ? Value(sender) : Value::nil());
            for (auto& x : extra) args.push_back(x);
            Engine& e = in->engine();
            Error failure;
            bool failed = false;
            {
                // The same guards as the entry points: errors never escape into Qt.
                const bool outermost = e.stackBase == nullptr;
                // Only the outermost call sets stackBase. A handler triggered from inside running
                // script code, such as Click called by a script, keeps the outer base.
                if (outermost) e.stackBase = Engine::stackHere();
                // Saves sp and depth so the engine stack can be unwound to this level even when
                // the routine throws partway through.
                const size_t sp = e.sp;
                const int depth = e.depth;
                try {
                    e.callRoutine(r, nullptr, args, &selfV);
                } catch (Error& err) {
                    if (!err.located()) e.locate(err, e.pos);
                    failure = err;
                    failed = true;
                } catch (const std::exception& ex) {
                    failure.message = QString::fromLocal8Bit(ex.what());
                    failed = true;
                }
                e.stack.clear(sp, e.sp);
                e.sp = sp;
                e.depth = depth;
                if (outermost) e.stackBase = nullptr;
            }
            // A terminate error closes every form instead of being reported as an event error.
            if (failed && isTerminate(failure))
                in->closeForms();
            else if (failed)
                in->reportEventError(failure);
            // Drops Sender and returns the remaining arguments as they stand after the call, so
            // OnKeyPress and OnClose can read back Key and Action.
            Args rest(args.begin() + 1, args.end());
            return rest;
        };
        const QString ev = p.name.toLower();
        // The connection context: when the widget, or for the form the window, is destroyed, Qt
        // drops the connection with it.
        QObject* ctx = w ? static_cast<QObject*>(w) : static_cast<QObject*>(m_form.m_window);
        if (ev == QLatin1String("onclick")) {
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QObject::connect(b, &QAbstractButton::clicked, ctx, [call] { call({}); });
            else if (auto* l = qobject_cast<QListWidget*>(w))
                QObject::connect(l, &QListWidget::itemClicked, ctx, [call] { call({}); });
            else if (auto* c = qobject_cast<QComboBox*>(w))
                QObject::connect(c, QOverload<int>::of(&QComboBox::activated), ctx, [call] { call({}); });
        } else if (ev == QLatin1String("onchange")) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                QObject::connect(e, &QLineEdit::textChanged, ctx, [call] { call({}); });
            else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
                QObject::connect(m, &QPlainTextEdit::textChanged, ctx, [call] { call({}); });
            else if (auto* c = qobject_cast<QComboBox*>(w))
                QObject::connect(c, &QComboBox::currentTextChanged, ctx, [call] { call({}); });
            else if (auto* d = qobject_cast<QDateEdit*>(w))
                QObject::connect(d, &QDateEdit::dateChanged, ctx, [call] { call({}); });
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                QObject::connect(b, &QAbstractButton::toggled, ctx, [call] { call({}); });
        } else if (ev == QLatin1String("ontimer")) {
            // Timers are looked up by the lower-cased component name; with no such timer, OnTimer
            // is silently left unwired.
            if (QTimer* t = m_timers.value(o.name.toLower()))
                QObject::connect(t, &QTimer::timeout, t, [call] { call({}); });
        } else if (ev == QLatin1String("oncreate")) {
            // OnCreate is not run now; it is kept in m_wires with the other deferred work.
            m_wires.push_back([call] { call({}); });
        } else if (ev == QLatin1String("onshow") || ev == QLatin1String("onactivate")) {
            // OnShow and OnActivate share one slot, so if both are set the later property wins.
            ensureFilter()->show = [call] { call({}); };
        } else if (ev == QLatin1String("onenter")) {
            ensureFilter()->enter = [call] { call({}); };
        } else if (ev == QLatin1String("onexit")) {
            ensureFilter()->exit = [call] { call({}); };
        } else if (ev == QLatin1String("ondblclick")) {
            // List boxes double-click per item through the signal; other widgets use the filter's
            // mouse event.
            if (auto* l = qobject_cast<QListWidget*>(w))
                QObject::connect(l, &QListWidget::itemDoubleClicked, ctx, [call] { call({}); });
            else
                ensureFilter()->dblClick = [call] { call({}); };
        } else if (ev == QLatin1String("onkeypress")) {
            ensureFilter()->keyPress = [call](QKeyEvent* k) {
                // Keys with no text, such as arrows or function keys, skip the handler and pass
                // through.
                if (k->text().isEmpty()) return -1;
                const char16_t typed = k->text()[0].unicode();
                Args rest = call({Value::character(typed)});
                if (rest.empty()) return -1;
                // Key := #0 swallows the key; another character replaces it.
                const long long key = rest[0].type == VType::Char    ? rest[0].i
                                      : rest[0].toString().isEmpty() ? 0
                                                                     : rest[0].toString()[0].unicode();
                return key == typed ? -1 : int(key);
            };
        } else if (ev == QLatin1String("onclose")) {
            ensureFilter()->close = [call] {
                // Action starts as 2; if the handler leaves it nonzero, or nothing comes back, the
                // close goes ahead.
                Args rest = call({Value(2LL)});               // caFree
                return rest.empty() || rest[0].toInt() != 0;  // caNone keeps the form open
            };
        } else {
            warn(QStringLiteral("Event %1 of %2 is not supported and is not wired").arg(p.name, o.name));
        }
    }
}

}  // namespace script
