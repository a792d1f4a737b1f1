#include "platform/script/ScriptEngine.h"
#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptRunMonitor.h"

#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <cmath>

namespace script {

// ---------------------------------------------------------------- classes

int ClassInfo::fieldCount() const { return (parent ? parent->fieldCount() : 0) + int(fields.size()); }

// Indices are flat across the class chain with the parent's fields first, so own field i sits at
// parent->fieldCount() + i: with two parent fields and own fields x and y, "y" is 3. Own fields
// are searched before the parent's, so a field that a subclass declares again hides the parent's
// one; -1 when no class in the chain has it. Names are compared as given, so callers pass them in
// lower case.
int ClassInfo::fieldIndex(const QString& lower) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].first == lower) return (parent ? parent->fieldCount() : 0) + int(i);
    return parent ? parent->fieldIndex(lower) : -1;
}

// The first class from this one up to the root that has the name wins, so a subclass method hides
// the parent's method of the same name.
Routine* ClassInfo::findMethod(const QString& lower) const
{
    for (const ClassInfo* c = this; c; c = c->parent)
        if (Routine* r = c->methods.value(lower)) return r;
    return nullptr;
}

// Only looks at script classes; host ancestry is answered by ScriptInstance::inheritsFrom.
bool ClassInfo::inheritsFrom(const QString& lower) const
{
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c->lowerName == lower) return true;
    return false;
}

ScriptInstance::ScriptInstance(Engine* e, ClassInfo* c) : engine(e), cls(c)
{
    // The chain is built root first (each parent inserted at the front) so the slots are filled in
    // the same parent-first order that fieldIndex numbers them in, each with the default of its
    // declared type.
    fields.resize(size_t(c->fieldCount()));
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* p = c; p; p = p->parent) chain.insert(chain.begin(), p);
    size_t k = 0;
    for (const ClassInfo* p : chain)
        for (auto& [n, t] : p->fields) fields[k++] = e->defaultValue(t);
}

ScriptInstance::~ScriptInstance()
{
    releaseNested(fields);
    // The host object is moved into a one-value vector so that it goes through releaseNested like
    // the fields do, after them.
    if (host) {
        std::vector<Value> last(1);
        last[0].o = std::move(host);
        releaseNested(last);
    }
}

QString ScriptInstance::className() const { return cls->name; }

bool ScriptInstance::inheritsFrom(const QString& lowerClass) const
{
    if (cls->inheritsFrom(lowerClass)) return true;
    // With a host object present, the host alone decides about host classes; hostBase and
    // "tobject" are checked only for instances without one.
    if (host) return host->inheritsFrom(lowerClass);
    return lowerClass == cls->hostBase || lowerClass == QLatin1String("tobject");
}

bool ScriptInstance::get(const QString& name, Args& args, Value& out)
{
    const int k = cls->fieldIndex(name);
    // Lookup order is field, then method, then "classname", then the host object, so a script
    // field or method hides a host property of the same name.
    if (k >= 0) {
        out = fields[size_t(k)];
        // Arguments on a field are taken as an index into the object the field holds, through its
        // default property (the empty name); a field that holds no object, or an object that
        // refuses, gives false.
        if (!args.empty()) {
            // A field holding an object with a default property: Items[i].
            if (out.type == VType::Object && out.o) {
                Value r;
                if (out.o->get(QString(), args, r)) {
                    out = r;
                    return true;
                }
            }
            return false;
        }
        return true;
    }
    if (Routine* r = cls->findMethod(name)) {
        // shared_from_this needs the instance to be owned by a shared_ptr, as constructScript
        // makes it.
        Value self(std::static_pointer_cast<ScriptObject>(shared_from_this()));
        out = engine->callRoutine(r, nullptr, args, &self);
        return true;
    }
    if (name == QLatin1String("classname")) {
        out = Value(cls->name);
        return true;
    }
    return host && host->get(name, args, out);
}

bool ScriptInstance::set(const QString& name, Args& args, const Value& v)
{
    const int k = cls->fieldIndex(name);
    // Only plain assignment to a field is handled here; an indexed assignment, or a name that is
    // not a field, goes to the host object, and without one the assignment is refused.
    if (k >= 0 && args.empty()) {
        const ClassInfo* owner = cls;
        const Type* t = nullptr;
        // Finds the declared type of the field the same way fieldIndex does, subclass first, so
        // the value is converted to the type of the field that index actually refers to.
        for (const ClassInfo* p = owner; p && !t; p = p->parent)
            for (auto& [n, ty] : p->fields)
                if (n == name) t = ty;
        fields[size_t(k)] = coerce(*engine, t, v, nullptr);
        return true;
    }
    return host && host->set(name, args, v);
}

void ScriptInstance::release()
{
    // Only the host object is released here; the fields are dropped by the destructor.
    if (host) host->release();
}

// ---------------------------------------------------------------- engine

// ---------------------------------------------------------------- value stack

void ValueStack::select(size_t k)
{
    // Caches the bounds and storage of chunk k so that frame requests can be checked against
    // curStart and curEnd without indexing the chunks.
    cur = k;
    curStart = chunks[k].start;
    curEnd = curStart + chunks[k].size;
    curData = chunks[k].values.get();
}

// Returns room for n contiguous values starting at `at`, moving `at` forward when the frame would
// not fit in the chunk it starts in: a frame never spans two chunks. The caller must take back the
// updated `at` as the frame base.
Value* ValueStack::frameSlow(size_t& at, size_t n)
{
    // Most programs never leave the first chunk: it is small so making an engine is cheap.
    if (chunks.empty()) {
        chunks.push_back({0, 1024, std::make_unique<Value[]>(1024)});
        select(0);
    }
    while (cur > 0 && at < curStart) select(cur - 1);
    while (at >= curEnd && cur + 1 < chunks.size()) select(cur + 1);
    // Example: with one chunk of 1024, at = 1000 and n = 50, the frame would end at 1050; a chunk
    // of max(50, 2048) values is added starting at 1024, at becomes 1024 and slots 1000 to 1023
    // stay unused.
    while (at + n > curEnd) {
        if (cur + 1 == chunks.size()) {
            // Each new chunk is at least twice the size of the current one, and never smaller than
            // the frame asked for.
            const size_t size = std::max(n, chunks[cur].size * 2);
            chunks.push_back({curEnd, size, std::make_unique<Value[]>(size)});
        }
        select(cur + 1);
        at = curStart;
    }
    return curData + (at - curStart);
}

void ValueStack::clear(size_t from, size_t to)
{
    // Positions in [from, to) are cleared chunk by chunk, intersecting the range with each chunk's
    // own span, so slack left unused at the end of a chunk is cleared as well.
    for (const Chunk& c : chunks) {
        const size_t lo = std::max(from, c.start), hi = std::min(to, c.start + c.size);
        for (size_t k = lo; k < hi; ++k) c.values[k - c.start] = Value();
    }
}

// ---------------------------------------------------------------- engine

Engine::Engine()
{
    // The standard host classes exist before any unit is loaded.
    registerStandardClasses(*this);
}

Module* Engine::findModule(const QString& lowerName)
{
    // Linear search; with the same unit loaded twice, the first copy is the one found.
    for (auto& m : modules)
        if (m->lowerName == lowerName) return m.get();
    return nullptr;
}

Module* Engine::loadUnit(const QString& source, const QString& name)
{
    // The name stays on `loading` only while the unit is parsed; Pop removes it on every exit,
    // including when parseModule throws.
    loading.push_back(name.toLower());
    struct Pop {
        std::vector<QString>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading};
    std::unique_ptr<Module> m = parseModule(*this, source, name);
    if (Module* old = findModule(m->lowerName)) {
        // A unit loaded again replaces nothing: its first copy stays in use.
        (void)old;
    }
    // Both copies of a unit loaded again stay in modules: findModule finds the earlier one, while
    // Interpreter::call searches from the last module back and so finds the later one's routines.
    Module* p = m.get();
    modules.push_back(std::move(m));
    return p;
}

void Engine::initModule(Module* m)
{
    // The flag is set before the used units are initialized, so units that use each other in a
    // cycle do not recurse forever.
    if (m->initialized) return;
    m->initialized = true;
    for (Module* u : m->uses) initModule(u);
    // Used units are initialized first, depth first; a program's own main block is not run here
    // but by runProgram.
    if (m->initialization && !m->isProgram) {
        Frame f;
        // pos is pointed at the block so errors raised in it are located there.
        pos = m->initialization.get();
        m->initialization->exec(*this, f);
    }
}

void Engine::locate(Error& err, const Node* at)
{
    // The first location an error gets is kept, so the innermost node stays in the message as the
    // error passes outward.
    if (err.located() || !at) return;
    err.line = at->line;
    err.column = at->col;
    err.unit = at->mod ? at->mod->name : QString();
}

void Engine::fail(const Node* at, const QString& message, const QString& cls)
{
    Error err;
    err.message = message;
    err.className = cls;
    // Never returns; with no node given, the error is placed at the node the engine was last
    // executing.
    locate(err, at ? at : pos);
    throw err;
}

Engine::RunScope::RunScope(Engine& engine) : e(engine), outermost(!engine.running)
{
    // Only the outermost scope starts a run; a handler called while a script already runs shares
    // that run's clock, step count and stop request.
    if (!outermost) return;
    e.running = true;
    ++e.runSerial;
    e.runStartedMs = Clock::instance().msecsSinceStart();
    e.stepsLeft = e.stepInterval;
    e.stopRequested = false;  // a request made while nothing ran is not for this run
    // File routines ask the gate of the run on top; picks last as long as the run.
    previousGate = FileGate::setCurrent(e.files.get());
    if (e.files) e.files->beginRun();
}

Engine::RunScope::~RunScope()
{
    // Clearing the stop request here means a stop that arrives at the end of one run does not
    // abort the next.
    if (!outermost) return;
    e.running = false;
    e.stopRequested = false;
    if (e.files) e.files->endRun();
    FileGate::setCurrent(previousGate);
}

void Engine::stepSlow()
{
    // Called when the step countdown runs out: it refills the countdown, then runs the monitor,
    // the step hook (a false answer requests a stop) and the unattended time limit, and last
    // throws if a stop was requested.
    stepsLeft = stepInterval;
    if (monitor && !stopRequested.load(std::memory_order_relaxed)) monitor();
    if (stepHook && !stopRequested.load(std::memory_order_relaxed) && !stepHook()) stopRequested = true;
    // Example: with unattendedLimitMs = 30000, the first check made 30 s or more after the run
    // started stops the script with "30 seconds" in the message.
    if (unattendedLimitMs > 0 && !stopRequested.load(std::memory_order_relaxed) &&
        Clock::instance().msecsSinceStart() - runStartedMs >= unattendedLimitMs) {
        // Nobody is there to be asked whether to go on: the script stops and says so in the
        // log, where whoever runs the schedule or batch finds it.
        Error err;
        err.message = QStringLiteral("Script stopped: it ran longer than %1 seconds with nobody to answer")
                          .arg(unattendedLimitMs / 1000);
        err.className = QStringLiteral("EAbort");
        err.fatal = true;
        locate(err, pos);
        qWarning("%s", qPrintable(err.text()));
        stopRequested = true;
        // A countdown of 1 brings the next counted step back here, so the stop is raised again if
        // anything goes on running.
        stepsLeft = 1;
        throw err;
    }
    if (stopRequested.load(std::memory_order_relaxed)) {
        // The request stays until the run ends: a handler that the monitor ran in between
        // must not swallow the stop of the loop it interrupted.
        stepsLeft = 1;
        Error err;
        err.message = QStringLiteral("Script stopped");
        err.className = QStringLiteral("EAbort");
        err.fatal = true;
        locate(err, pos);
        throw err;
    }
}

void Engine::callTooDeep(const Node* at)
{
    {
        // enterCall has already counted the level, and no Guard exists to take it back, so it is
        // undone before throwing.
        --depth;
        Error err;
        err.message = QStringLiteral("Stack overflow: calls nested deeper than %1").arg(maxDepth);
        err.className = QStringLiteral("EStackOverflow");
        err.fatal = true;
        locate(err, at);
        throw err;
    }
}

Value Engine::callRoutine(Routine* r, Frame* outer, Args& args, const Value* self, std::vector<Value*>*)
{
    // A routine declared but never given a body fails before any frame is made.
    if (!r->body) raise(QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(r->name));
    // The RunScope comes before enterCall, so a handler the host calls outside any run still gets
    // the run's counters and file gate.
    RunScope run(*this);  // the host calling a handler while no script runs starts a run
    enterCall(pos);
    const size_t top = sp;
    const size_t n = size_t(r->frameSize);
    struct Guard {
        Engine& e;
        Value* vars;
        size_t top, n;
        ~Guard()
        {
            for (size_t k = 0; k < n; ++k) vars[k].clear();
            e.sp = top;
            e.leaveCall();
        }
    };
    // Checked before the Guard exists, so the depth that enterCall added is taken back by hand;
    // this error carries no location.
    if (top + n > ValueStack::limit) {
        --depth;
        Error err;
        err.message = QStringLiteral("Stack overflow");
        err.fatal = true;
        throw err;
    }
    size_t base = top;
    // frame may move base to the start of a new chunk (see frameSlow), so sp is set from base and
    // not from top.
    Value* vars = stack.frame(base, n);
    sp = base + n;
    // From here on every exit, thrown or not, clears the frame's values and sets sp back to top,
    // which also gives back any chunk slack the frame skipped.
    Guard g{*this, vars, top, n};
    for (size_t k = 0; k < r->params.size(); ++k) {
        const Param& p = r->params[k];
        if (k < args.size()) {
            // A var parameter becomes a reference to the caller's argument slot, so args must stay
            // alive, and unmoved, for the whole call.
            if (p.byRef)
                vars[k] = Value::makeRef(&args[k]);
            else
                vars[k] = coerce(*this, p.type, args[k], nullptr);
        } else if (p.defaultValue) {
            Frame f;
            // Defaults are evaluated with an empty frame, so they cannot refer to other parameters
            // or to locals.
            vars[k] = p.defaultValue->eval(*this, f);
        } else {
            // Example: a routine with params (a, b) and no default for b, called with one
            // argument, fails here.
            raise(QStringLiteral("Not enough actual parameters for '%1'").arg(r->name));
        }
    }
    // Locals get their initial values first, then declared initial values are copied over them,
    // then Self is stored, so nothing later overwrites Self.
    for (auto& [slot, t] : r->locals) vars[slot] = initialValue(t);
    for (auto& [slot, v] : r->initials) vars[slot] = cloneValue(v);
    if (r->selfSlot >= 0 && self) vars[r->selfSlot] = *self;
    Frame f;
    f.vars = vars;
    f.outer = outer;
    f.routine = r;
    // pos is restored only on a normal return; when the body throws it stays on the failing node,
    // where the error is located.
    const Node* saved = pos;
    r->body->exec(*this, f);
    pos = saved;
    // The result is moved out before the Guard clears the frame.
    if (r->resultSlot >= 0) return std::move(vars[r->resultSlot]);
    return Value();
}

Value Engine::callHost(const QString& name, Args& args, const Node* at)
{
    // Convenience form: lowercases the name and records no resolution.
    return callHost(name, name.toLower(), args, at, nullptr);
}

// Resolves a name in a fixed order: globals, registered functions, routines of the calling unit or
// the units it uses directly, the value resolver, then the value callback; the first that answers
// wins, and a name none of them knows fails as undeclared.
Value Engine::callHost(const QString& name, const QString& lower, Args& args, const Node* at, unsigned* viaCallback,
                       Interpreter::HostFunction* resolved)
{
    try {
        auto g = globals.constFind(lower);
        if (g != globals.constEnd()) {
            // A global called with arguments is indexed through its default property; when it is
            // not an object or refuses, the search goes on to functions.
            if (args.empty()) return *g;
            if (g->type == VType::Object && g->o) {
                Value out;
                if (g->o->get(QString(), args, out)) return out;
            }
        }
        auto fn = functions.constFind(lower);
        if (fn != functions.constEnd()) return (*fn)(args);
        // A routine of the calling unit (or a unit it uses) declared after the call: known
        // only once the whole unit is parsed, so it is found here, by name.
        if (at && at->mod) {
            auto late = [&](Module* m) -> Routine* {
                auto s = m->symbols.constFind(lower);
                // Only level-1 routines (declared at unit level) are found this way; nested
                // routines are not.
                return s != m->symbols.constEnd() && s->kind == Symbol::Routine_ && s->routine && s->routine->level == 1
                           ? s->routine
                           : nullptr;
            };
            Routine* r = late(at->mod);
            // Only units the caller uses directly are searched, not the units those use.
            for (size_t k = 0; !r && k < at->mod->uses.size(); ++k) r = late(at->mod->uses[k]);
            if (r) return callRoutine(r, nullptr, args, nullptr);
        }
        if (valueResolver) {
            if (Interpreter::HostFunction fn = valueResolver(lower)) {
                // A resolver's answer is handed back together with the current hostNamesVersion
                // only when the caller asked for both.
                if (viaCallback && resolved) {
                    *resolved = fn;
                    *viaCallback = hostNamesVersion;
                }
                return fn(args);
            }
        }
        if (valueCallback) {
            Value out;
            if (valueCallback(name, args, out)) {
                // A callback answer has no function to hand back, so resolved is cleared while the
                // version is still recorded.
                if (resolved) *resolved = nullptr;
                if (viaCallback) *viaCallback = hostNamesVersion;
                return out;
            }
        }
    } catch (Error& err) {
        // Errors from the host are placed at the calling node unless they already have a place;
        // other C++ exceptions become script errors with their text.
        locate(err, at);
        throw;
    } catch (const std::exception& ex) {
        Error err;
        err.message = QString::fromLocal8Bit(ex.what());
        locate(err, at);
        throw err;
    }
    fail(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

std::shared_ptr<ScriptObject> Engine::constructScript(ClassInfo* c, Args& args)
{
    // Script classes based on TForm are built by the createForm hook when it gives a form;
    // otherwise they become plain instances.
    if (c->hostBase == QLatin1String("tform") && createForm)
        if (auto form = createForm(c)) return form;
    auto inst = std::make_shared<ScriptInstance>(this, c);
    if (c->hostBase != QLatin1String("tobject")) {
        auto it = classes.constFind(c->hostBase);
        // The host object is built from the registered class named by hostBase with the same
        // arguments as the script constructor; an unregistered hostBase leaves the instance
        // without one.
        if (it != classes.constEnd()) inst->host = it->create(args);
    }
    Value self(std::static_pointer_cast<ScriptObject>(inst));
    // Create is looked up through the whole class chain and runs with the new instance as Self,
    // after the host object exists.
    if (Routine* ctor = c->findMethod(QStringLiteral("create"))) callRoutine(ctor, nullptr, args, &self);
    return inst;
}

std::shared_ptr<ScriptObject> Engine::construct(const QString& lowerClass, Args& args, const Node* at)
{
    try {
        // Script classes of any loaded module come before host classes of the same name, and the
        // first module loaded wins among scripts.
        for (auto& m : modules)
            for (auto& c : m->classes)
                if (c->lowerName == lowerClass) return constructScript(c.get(), args);
        auto it = classes.constFind(lowerClass);
        if (it != classes.constEnd()) return it->create(args);
    } catch (Error& err) {
        locate(err, at);
        throw;
    }
    fail(at, QStringLiteral("Class '%1' cannot be created by scripts").arg(lowerClass));
}

Value Engine::defaultValue(const Type* t)
{
    // Values for a declared type: an enum starts at its low bound, an array[1..3] of Integer gets
    // low 1 and three zeros, a record has each field's default, dynamic arrays and sets start
    // empty, and class references start nil.
    if (!t) return Value();
    switch (t->kind) {
    case TKind::Variant:
        return Value();
    case TKind::Integer:
    case TKind::Enum:
        return Value(t->kind == TKind::Enum ? t->low : 0LL);
    case TKind::Float:
        return Value(0.0);
    case TKind::String:
        return Value(QString());
    case TKind::Char:
        return Value::character(0);
    case TKind::Boolean:
        return Value(false);
    case TKind::DateTime:
        return Value::date(0);
    case TKind::Array: {
        auto a = std::make_shared<ArrayData>();
        a->low = t->low;
        a->elemType = t->elem;
        // high - low + 1 is the element count, inclusive of both bounds.
        a->items.reserve(size_t(t->high - t->low + 1));
        for (long long k = t->low; k <= t->high; ++k) a->items.push_back(defaultValue(t->elem));
        Value v;
        v.type = VType::Array;
        v.h = a;
        return v;
    }
    case TKind::DynArray: {
        auto a = std::make_shared<ArrayData>();
        a->dynamic = true;
        a->elemType = t->elem;
        Value v;
        v.type = VType::Array;
        v.h = a;
        return v;
    }
    case TKind::Record: {
        auto r = std::make_shared<RecordData>();
        r->recType = t;
        for (auto& [n, ft] : t->fields) r->fields.push_back(defaultValue(ft));
        Value v;
        v.type = VType::Record;
        v.h = r;
        return v;
    }
    case TKind::Set: {
        Value v;
        v.type = VType::Set;
        v.h = std::make_shared<SetData>();
        return v;
    }
    case TKind::Class:
    case TKind::HostClass:
        return Value::nil();
    }
    return Value();
}

// ---------------------------------------------------------------- values

namespace {
// Records and static arrays in variants can nest without a type saying so ("r.v := r" in a
// loop): copying them is recursive, so their depth is bounded.
constexpr int kMaxValueNesting = 1000;

Value cloneAt(const Value& v, int depth);
}  // namespace

Value cloneValue(const Value& v) { return cloneAt(v, 0); }

namespace {
Value cloneAt(const Value& v, int depth)
{
    // depth counts only nested records and static arrays, so a value that contains itself through
    // variants fails past 1000 levels instead of overflowing the native stack.
    if ((v.type == VType::Record || v.type == VType::Array) && depth > kMaxValueNesting)
        raise(QStringLiteral("Values nested too deeply (records or arrays in variants)"));
    if (v.type == VType::Record) {
        auto* r = static_cast<RecordData*>(v.h.get());
        auto c = std::make_shared<RecordData>();
        c->recType = r->recType;
        c->fields.reserve(r->fields.size());
        for (auto& f : r->fields) c->fields.push_back(cloneAt(f, depth + 1));
        Value out;
        out.type = VType::Record;
        out.h = c;
        return out;
    }
    if (v.type == VType::Array) {
        auto* a = static_cast<ArrayData*>(v.h.get());
        // Dynamic arrays are shared by reference, not copied: two variables then see the same
        // items.
        if (a->dynamic) return v;
        auto c = std::make_shared<ArrayData>();
        c->low = a->low;
        c->elemType = a->elemType;
        c->items.reserve(a->items.size());
        for (auto& f : a->items) c->items.push_back(cloneAt(f, depth + 1));
        Value out;
        out.type = VType::Array;
        out.h = c;
        return out;
    }
    // Following a reference adds no depth.
    if (v.type == VType::Ref) return cloneAt(*v.ref, depth);
    return v;
}
}  // namespace

Value copyForStore(Value v)
{
    // A reference is replaced by a copy of what it points at, so the stored value no longer
    // aliases the referenced variable.
    if (v.type == VType::Ref) return cloneValue(*v.ref);
    if (v.type == VType::Record || v.type == VType::Array) return cloneValue(v);
    return v;
}

Value coerce(Engine& e, const Type* t, Value v, const Node* at)
{
    // A reference is read through first, so conversion never stores a reference; with no type the
    // value is only copied for storing.
    if (v.type == VType::Ref) v = *v.ref;
    if (!t) return copyForStore(std::move(v));
    try {
        switch (t->kind) {
        case TKind::Variant:
            return copyForStore(std::move(v));
        case TKind::Integer:
        case TKind::Enum:
            if (v.type == VType::Int) return v;
            // A Char becomes its code; a Boolean is refused rather than read as 0 or 1.
            if (v.type == VType::Char) return Value(v.i);
            if (v.type == VType::Bool) raise(QStringLiteral("Incompatible types: 'Integer' and 'Boolean'"));
            return Value(v.toInt());
        case TKind::Float:
            if (v.type == VType::Float) return v;
            return Value(v.toFloat());
        case TKind::String:
            if (v.type == VType::Str) return v;
            if (v.type == VType::Empty) return Value(QString());
            return Value(v.toString());
        case TKind::Char:
            if (v.type == VType::Char) return v;
            // Only a one-character string or an empty string (which becomes #0) converts to Char;
            // any other type, integers included, is refused.
            if (v.type == VType::Str && v.s.size() == 1) return Value::character(v.s[0].unicode());
            if (v.type == VType::Str && v.s.isEmpty()) return Value::character(0);
            raise(QStringLiteral("Incompatible types: 'Char' and '%1'").arg(v.typeName()));
        case TKind::Boolean:
            if (v.type == VType::Bool) return v;
            return Value(v.toBool());
        case TKind::DateTime:
            if (v.type == VType::Date) return v;
            return Value::date(v.toDate());
        case TKind::Array:
        case TKind::Record:
            if ((t->kind == TKind::Array && v.type != VType::Array) ||
                (t->kind == TKind::Record && v.type != VType::Record))
                raise(QStringLiteral("Incompatible types: '%1' and '%2'")
                          .arg(t->kind == TKind::Array ? QStringLiteral("Array") : QStringLiteral("Record"),
                               v.typeName()));
            return cloneValue(v);
        case TKind::DynArray:
            // Nil or an empty value gives a new empty array; any other array is shared, not
            // copied.
            if (v.type == VType::Empty || (v.type == VType::Object && !v.o)) return e.defaultValue(t);
            if (v.type != VType::Array) raise(QStringLiteral("Incompatible types: 'Array' and '%1'").arg(v.typeName()));
            return v;
        case TKind::Set:
            if (v.type == VType::Array) {
                auto d = std::make_shared<SetData>();
                for (auto& x : static_cast<ArrayData*>(v.h.get())->items) {
                    // Set elements from an array literal are taken as ordinals, one-character
                    // strings by their code; values outside 0..255 are dropped without an error.
                    const long long o = x.type == VType::Str && x.s.size() == 1 ? x.s[0].unicode() : x.toInt();
                    if (o >= 0 && o < 256) d->bits.set(size_t(o));
                }
                Value sv;
                sv.type = VType::Set;
                sv.h = d;
                return sv;
            }
            if (v.type != VType::Set) raise(QStringLiteral("Incompatible types: 'Set' and '%1'").arg(v.typeName()));
            return v;
        case TKind::Class:
        case TKind::HostClass:
            if (v.type == VType::Object) return v;
            // An empty or null value assigned to a class type becomes nil.
            if (v.type == VType::Empty || v.type == VType::Null) return Value::nil();
            raise(QStringLiteral("Incompatible types: '%1' and '%2'").arg(t->name, v.typeName()));
        }
    } catch (Error& err) {
        if (!err.located()) e.locate(err, at ? at : e.pos);
        // Conversion failures raised as generic exceptions with "not a valid" in the text are
        // renamed EConvertError.
        if (err.className == QLatin1String("Exception") && err.message.contains(QLatin1String("not a valid")))
            err.className = QStringLiteral("EConvertError");
        throw;
    }
    // Only reached for a type kind the switch does not list.
    return v;
}

namespace {
bool isOrdinalLike(const Value& v) { return v.type == VType::Int || v.type == VType::Char || v.type == VType::Bool; }

int cmpNum(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

// Gives -1, 0 or 1 and says whether the values are ordered at all; the order of the checks decides
// which rule applies to mixed types.
int compareValues(const Value& a0, const Value& b0, bool& comparable)
{
    const Value& a = a0.type == VType::Ref ? *a0.ref : a0;
    const Value& b = b0.type == VType::Ref ? *b0.ref : b0;
    comparable = true;
    if (a.type == VType::Int && b.type == VType::Int) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    // Two texts compare as text, case sensitive, so '10' is less than '9'.
    if (a.isStringLike() && b.isStringLike()) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Null is unordered: two Nulls give 0, a Null and anything else give 1, always with comparable
    // false.
    if (a.type == VType::Null || b.type == VType::Null) {
        comparable = false;
        return (a.type == VType::Null) == (b.type == VType::Null) ? 0 : 1;
    }
    if (a.type == VType::Bool && b.type == VType::Bool) return int(a.b) - int(b.b);
    if (a.type == VType::Object || b.type == VType::Object) {
        const ScriptObject* x = a.type == VType::Object ? a.o.get() : nullptr;
        const ScriptObject* y = b.type == VType::Object ? b.o.get() : nullptr;
        // An object compares only with another object or with an empty or null value, and only for
        // identity: equal gives 0, different gives 1.
        if ((a.type != VType::Object && !a.isNullOrEmpty()) || (b.type != VType::Object && !b.isNullOrEmpty()))
            raise(QStringLiteral("Incompatible types: '%1' and '%2'").arg(a.typeName(), b.typeName()));
        return x == y ? 0 : 1;
    }
    if (a.type == VType::Set && b.type == VType::Set) {
        return static_cast<SetData*>(a.h.get())->bits == static_cast<SetData*>(b.h.get())->bits ? 0 : 1;
    }
    // An empty value equals an empty string and is less than any other text.
    if (a.type == VType::Empty && b.isStringLike()) return b.toString().isEmpty() ? 0 : -1;
    if (b.type == VType::Empty && a.isStringLike()) return a.toString().isEmpty() ? 0 : 1;
    if (a.isStringLike() || b.isStringLike()) {
        // A number against a text: the text is read as a number (variant rules).
        return cmpNum(a.toFloat(), b.toFloat());
    }
    // True counts as -1 against an integer: 1 against True compares 1 with -1 and gives 1.
    if (a.type == VType::Int && b.type == VType::Bool) return cmpNum(double(a.i), b.b ? -1 : 0);
    return cmpNum(a.toFloat(), b.toFloat());
}

bool valuesEqual(const Value& a, const Value& b)
{
    // comparable is ignored, so two Nulls count as equal here; this is what `in` over an array
    // uses.
    bool comparable;
    const int c = compareValues(a, b, comparable);
    return c == 0;
}

namespace {
Value makeSet(std::bitset<256> bits)
{
    auto d = std::make_shared<SetData>();
    d->bits = bits;
    Value v;
    v.type = VType::Set;
    v.h = d;
    return v;
}
[[noreturn]] void opError(const char* op, const Value& a, const Value& b)
{
    raise(QStringLiteral("Operator '%1' not applicable to '%2' and '%3'")
              .arg(QLatin1String(op), a.typeName(), b.typeName()));
}
}  // namespace

// Comparisons and `in` are handled first; every other operator gives Null when either side is
// Null, and then works on sets, bits, text or numbers in that order.
Value binaryOp(Op op, const Value& a0, const Value& b0)
{
    const Value& a = a0.type == VType::Ref ? *a0.ref : a0;
    const Value& b = b0.type == VType::Ref ? *b0.ref : b0;
    switch (op) {
    case Op::Eq:
    case Op::Ne: {
        bool comparable;
        const int c = compareValues(a, b, comparable);
        // Null against a non-null value: = gives False and <> gives True, whatever compareValues
        // returned.
        if (!comparable && !(a.type == VType::Null && b.type == VType::Null)) return Value(op == Op::Ne);
        return Value(op == Op::Eq ? c == 0 : c != 0);
    }
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        // For sets, <= is subset and >= superset: [1] <= [1,2] is True.
        if (a.type == VType::Set && b.type == VType::Set && (op == Op::Le || op == Op::Ge)) {
            auto& x = static_cast<SetData*>(a.h.get())->bits;
            auto& y = static_cast<SetData*>(b.h.get())->bits;
            return Value(op == Op::Le ? (x & ~y).none() : (y & ~x).none());
        }
        bool comparable;
        const int c = compareValues(a, b, comparable);
        // Unordered operands make every ordering comparison False.
        if (!comparable) return Value(false);
        switch (op) {
        case Op::Lt:
            return Value(c < 0);
        case Op::Le:
            return Value(c <= 0);
        case Op::Gt:
            return Value(c > 0);
        default:
            return Value(c >= 0);
        }
    }
    case Op::In: {
        if (b.type == VType::Array) {
            for (auto& x : static_cast<ArrayData*>(b.h.get())->items)
                if (valuesEqual(a, x)) return Value(true);
            return Value(false);
        }
        if (b.type != VType::Set) opError("in", a, b);
        long long o;
        // The left side of `in` is reduced to an ordinal: a character or integer as it is, a
        // one-character string by its code, a Boolean as 0 or 1; anything outside 0..255 is never
        // a member.
        if (a.type == VType::Char || a.type == VType::Int)
            o = a.i;
        else if (a.type == VType::Str && a.s.size() == 1)
            o = a.s[0].unicode();
        else if (a.type == VType::Bool)
            o = a.b ? 1 : 0;
        else
            o = a.toInt();
        if (o < 0 || o > 255) return Value(false);
        return Value(static_cast<SetData*>(b.h.get())->bits.test(size_t(o)));
    }
    default:
        break;
    }
    if (a.type == VType::Null || b.type == VType::Null) return Value::null();
    if (a.type == VType::Set && b.type == VType::Set) {
        auto& x = static_cast<SetData*>(a.h.get())->bits;
        auto& y = static_cast<SetData*>(b.h.get())->bits;
        switch (op) {
        case Op::Add:
            // Set + is union, - is difference and * is intersection; other operators on two sets
            // fail.
            return makeSet(x | y);
        case Op::Sub:
            return makeSet(x & ~y);
        case Op::Mul:
            return makeSet(x & y);
        default:
            opError("set", a, b);
        }
    }
    switch (op) {
    case Op::And:
    case Op::Or:
    case Op::Xor:
        // And, or and xor are logical when either side is Boolean, otherwise bitwise on integers:
        // 6 and 3 gives 2.
        if (a.type == VType::Bool || b.type == VType::Bool) {
            const bool x = a.toBool(), y = b.toBool();
            return Value(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
        }
        {
            const long long x = a.toInt(), y = b.toInt();
            return Value(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
        }
    case Op::Shl:
        // The shift count is masked to 0..63; shr shifts as unsigned, so -1 shr 60 gives 15.
        return Value(a.toInt() << (b.toInt() & 63));
    case Op::Shr:
        return Value((long long)((unsigned long long)a.toInt() >> (b.toInt() & 63)));
    default:
        break;
    }
    if (op == Op::Add && (a.isStringLike() || b.isStringLike())) {
        // Text is joined only when both sides are text or empty; '2' + 3 falls through to the
        // numbers below.
        const bool aText = a.isStringLike() || a.type == VType::Empty;
        const bool bText = b.isStringLike() || b.type == VType::Empty;
        if (aText && bText) {
            const QString x = a.toString(), y = b.toString();
            checkStringLength(qint64(x.size()) + y.size());
            return Value(x + y);
        }
    }
    if (a.type == VType::Bool || b.type == VType::Bool) opError(op == Op::Add ? "+" : op == Op::Sub ? "-" : "*", a, b);
    if (a.type == VType::Array || b.type == VType::Array || a.type == VType::Record || b.type == VType::Record ||
        a.type == VType::Object || b.type == VType::Object)
        opError(op == Op::Add ? "+" : "arithmetic", a, b);
    // Numbers (a text operand is read as a number).
    const bool aDate = a.type == VType::Date, bDate = b.type == VType::Date;
    // ints admits strings; the integer path below then excludes strings and characters, so only
    // integers and empty values reach it.
    const bool ints = (isOrdinalLike(a) || a.type == VType::Empty || (a.isStringLike() && a.type == VType::Str)) &&
                      (isOrdinalLike(b) || b.type == VType::Empty || b.type == VType::Str);
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        if (ints && a.type != VType::Str && b.type != VType::Str && a.type != VType::Char && b.type != VType::Char) {
            const long long x = a.toInt(), y = b.toInt();
            return Value(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
        }
        // Characters do no arithmetic, even with each other.
        if (a.type == VType::Char || b.type == VType::Char) opError(op == Op::Add ? "+" : "arithmetic", a, b);
        const double x = a.toFloat(), y = b.toFloat();
        const double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        // A date plus or minus a number gives a date; a date minus a date gives days as a number;
        // multiplying by a date gives a plain number.
        if (op != Op::Mul && (aDate != bDate)) return Value::date(r);  // date +/- days
        if (op == Op::Sub && aDate && bDate) return Value(r);
        // With a text operand and no float operand, a whole result under 9e15 in size becomes an
        // integer when each text reads as a whole number: '2' + 3 gives 5, '2.5' + 3 gives 5.5.
        if ((a.type == VType::Str || b.type == VType::Str) && std::floor(r) == r && std::fabs(r) < 9e15 &&
            a.type != VType::Float && b.type != VType::Float) {
            // '2' + 3 with variant rules gives a whole number when both read as whole.
            bool okA = true, okB = true;
            if (a.type == VType::Str) a.s.trimmed().toLongLong(&okA);
            if (b.type == VType::Str) b.s.trimmed().toLongLong(&okB);
            if (okA && okB) return Value((long long)r);
        }
        return Value(r);
    }
    case Op::Div: {
        const double y = b.toFloat();
        const double x = a.toFloat();
        // / always divides as floats, so 7 / 2 is 3.5, and only an exact zero divisor fails.
        if (y == 0.0) {
            Error err;
            err.message = QStringLiteral("Floating point division by zero");
            err.className = QStringLiteral("EZeroDivide");
            throw err;
        }
        return Value(x / y);
    }
    case Op::IntDiv:
    case Op::Mod: {
        const long long x = a.toInt(), y = b.toInt();
        if (y == 0) {
            Error err;
            err.message = QStringLiteral("Division by zero");
            err.className = QStringLiteral("EDivByZero");
            throw err;
        }
        // div and mod truncate toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
        return Value(op == Op::IntDiv ? x / y : x % y);
    }
    default:
        break;
    }
    opError("?", a, b);
}

// ---------------------------------------------------------------- interpreter

Interpreter::Interpreter() : m_engine(std::make_unique<Engine>())
{
    m_engine->owner = this;
    // Script forms are created through the interpreter so that it owns them; reset drops them.
    m_engine->createForm = [this](ClassInfo* c) { return createOwnedForm(c); };
    // Scripts run in the GUI thread: a long or endless one must not freeze the program.
    // Without windows nobody can be asked whether a long run should go on.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_monitor = std::make_unique<RunMonitor>(*this);
    else
        m_engine->unattendedLimitMs = DefaultUnattendedLimitMs;
    registerApplication(*this);
}

// Negative limits become 0, and 0 turns the limit off: stepSlow then never stops on time, and
// reportEventError shows a dialog instead of logging.
void Interpreter::setUnattended(qint64 limitMs) { m_engine->unattendedLimitMs = std::max<qint64>(0, limitMs); }

qint64 Interpreter::unattendedLimit() const { return m_engine->unattendedLimitMs; }

// The monitor is destroyed first, while the engine it was hooked into still exists.
Interpreter::~Interpreter() { m_monitor.reset(); }

// Only sets the flag; the running script stops at its next counted step, and a request made while
// nothing runs is cleared when the next run starts.
void Interpreter::requestStop() { m_engine->stopRequested = true; }

bool Interpreter::isRunning() const { return m_engine->running; }

qint64 Interpreter::runningFor() const
{
    // 0 when no script runs.
    return m_engine->running ? Clock::instance().msecsSinceStart() - m_engine->runStartedMs : 0;
}

void Interpreter::setRunMonitor(std::unique_ptr<RunMonitor> monitor)
{
    m_monitor.reset();  // its destructor unhooks it
    m_monitor = std::move(monitor);
    if (m_monitor) m_engine->monitor = [m = m_monitor.get()] { m->step(); };
}

// Replaces any function of the same name, in any case, and drops its old variadic-argument list.
void Interpreter::registerFunction(const QString& name, HostFunction fn)
{
    m_engine->functions.insert(name.toLower(), std::move(fn));
    m_engine->hostVarArgs.remove(name.toLower());
    ++m_engine->hostNamesVersion;
}

void Interpreter::registerFunction(const QString& name, HostFunction fn, const QList<int>& varArgs)
{
    registerFunction(name, std::move(fn));
    // An empty list leaves the function with none.
    if (!varArgs.isEmpty()) m_engine->hostVarArgs.insert(name.toLower(), varArgs);
}

// Keyed by lowercase name, replacing a class of the same name; unlike functions and globals this
// does not bump hostNamesVersion.
void Interpreter::registerClass(const QString& name, std::function<std::shared_ptr<ScriptObject>(Args&)> create,
                                const QString& parent)
{
    HostClass c;
    c.name = name;
    c.parent = parent.toLower();
    c.create = std::move(create);
    m_engine->classes.insert(name.toLower(), std::move(c));
}

void Interpreter::setGlobal(const QString& name, const Value& value)
{
    // Globals are found before registered functions in callHost, so a global hides a function of
    // the same name.
    m_engine->globals.insert(name.toLower(), value);
    ++m_engine->hostNamesVersion;
}
void Interpreter::setValueCallback(ValueCallback cb)
{
    m_engine->valueCallback = std::move(cb);
    ++m_engine->hostNamesVersion;
}
void Interpreter::setValueResolver(ValueResolver resolve)
{
    m_engine->valueResolver = std::move(resolve);
    ++m_engine->hostNamesVersion;
}
void Interpreter::setStableName(const QString& lowerName, StableWatch watch)
{
    // A watch is kept only when it has both current and count; anything else removes the name.
    if (watch.current && watch.count)
        m_engine->stableNames.insert(lowerName, watch);
    else
        m_engine->stableNames.remove(lowerName);
    ++m_engine->hostNamesVersion;
}
void Interpreter::setUnitSourceCallback(SourceCallback cb) { m_engine->unitSource = std::move(cb); }
void Interpreter::setFormFileCallback(SourceCallback cb) { m_engine->formFile = std::move(cb); }
void Interpreter::setOutput(std::function<void(const QString&)> writeLine) { m_engine->output = std::move(writeLine); }
void Interpreter::setFileGate(std::shared_ptr<FileGate> gate) { m_engine->files = std::move(gate); }
FileGate* Interpreter::fileGate() const { return m_engine->files.get(); }
void Interpreter::setStepHook(StepHook hook, long long interval)
{
    m_engine->stepHook = std::move(hook);
    // The interval is at least 1, and the countdown restarts at once with the new interval.
    m_engine->stepInterval = std::max(1LL, interval);
    m_engine->stepsLeft = m_engine->stepInterval;
}
void Interpreter::setMaxDepth(int depth) { m_engine->maxDepth = std::max(1, depth); }
void Interpreter::setEventErrorHandler(EventErrorHandler handler) { m_eventErrorHandler = std::move(handler); }

void Interpreter::reportEventError(const Error& e)
{
    // The error is kept even when a handler takes it.
    m_error = e;
    if (m_eventErrorHandler)
        m_eventErrorHandler(e);
    else if (m_engine->unattendedLimitMs > 0)
        qWarning("%s", qPrintable(e.text()));  // nobody would close the box
    else
        DialogService::instance().showError(e.text());
}

void Interpreter::reset()
{
    // Forms go before modules; registered functions, classes and globals stay for the next load.
    m_ownedForms.clear();  // their handlers belong to the units about to go
    m_engine->modules.clear();
    ++m_engine->hostNamesVersion;
    m_error = Error();
}

namespace {
// Runs `body` with the interpreter's guards: errors become m_error, nothing escapes.
template <class F>
bool guarded(Interpreter& in, F&& body)
{
    Engine& e = in.engine();
    // Only the outermost guarded call records the native stack base; a host handler run from
    // inside a script keeps the base of the run it is in.
    const bool outermost = e.stackBase == nullptr;
    if (outermost) {
        e.stackBase = Engine::stackHere();
        e.stepsLeft = e.stepInterval;
    }
    struct Restore {
        Engine& e;
        bool outermost;
        size_t sp;
        int depth;
        // Restore is declared before the RunScope, so it runs after it: values pushed above the
        // saved sp are cleared and sp and depth go back to what they were, even after an error
        // thrown deep inside a call.
        ~Restore()
        {
            if (outermost) e.stackBase = nullptr;
            e.stack.clear(sp, e.sp);
            e.sp = sp;
            e.depth = depth;
        }
    } restore{e, outermost, e.sp, e.depth};
    Engine::RunScope run(e);
    try {
        body();
        return true;
    } catch (Error& err) {
        // Errors that isTerminate accepts count as success.
        if (isTerminate(err)) return true;
        if (!err.located()) e.locate(err, e.pos);
        in.setError(err);
    } catch (const std::exception& ex) {
        Error err;
        err.message = QString::fromLocal8Bit(ex.what());
        e.locate(err, e.pos);
        in.setError(err);
    }
    return false;
}
}  // namespace

bool Interpreter::load(const QString& source, const QString& unitName)
{
    m_error = Error();
    return guarded(*this, [&] {
        // Loading also initializes the unit and the units it uses; an unnamed unit is called
        // Unit1.
        Module* m = m_engine->loadUnit(source, unitName.isEmpty() ? QStringLiteral("Unit1") : unitName);
        m_engine->initModule(m);
    });
}

bool Interpreter::runProgram(const QString& source, const QString& unitName)
{
    m_error = Error();
    return guarded(*this, [&] {
        Module* m = m_engine->loadUnit(source, unitName.isEmpty() ? QStringLiteral("Program1") : unitName);
        m_engine->initModule(m);
        // initModule skips a program's own main block, so it is run here.
        if (m->isProgram && m->initialization) {
            Frame f;
            m_engine->pos = m->initialization.get();
            m->initialization->exec(*m_engine, f);
            return;
        }
        auto it = m->symbols.constFind(QStringLiteral("main"));
        if (it == m->symbols.constEnd() || it->kind != Symbol::Routine_) {
            // A unit that has no main routine is an error, while a program without a main block or
            // main routine only declares things and succeeds.
            if (m->isProgram) return;  // declarations only
            raise(QStringLiteral("Unit '%1' has no procedure main").arg(m->name));
        }
        Args none;
        m_engine->callRoutine(it->routine, nullptr, none, nullptr);
    });
}

bool Interpreter::hasRoutine(const QString& routine) const
{
    // Any module counts, whatever the level of the routine.
    const QString lower = routine.toLower();
    for (const auto& m : m_engine->modules) {
        auto s = m->symbols.constFind(lower);
        if (s != m->symbols.constEnd() && s->kind == Symbol::Routine_) return true;
    }
    return false;
}

bool Interpreter::call(const QString& routine, const Args& args, Value* result)
{
    // Works on a copy, so writes to var parameters are lost to the caller of this overload.
    Args a = args;
    return call(routine, a, result);
}

bool Interpreter::call(const QString& routine, Args& args, Value* result)
{
    m_error = Error();
    return guarded(*this, [&] {
        const QString lower = routine.toLower();
        // Modules are searched from the last loaded back, so a later unit's routine hides an
        // earlier one of the same name.
        for (auto it = m_engine->modules.rbegin(); it != m_engine->modules.rend(); ++it) {
            auto s = (*it)->symbols.constFind(lower);
            if (s != (*it)->symbols.constEnd() && s->kind == Symbol::Routine_) {
                // var parameters point into args, so the caller sees what the routine wrote.
                Value r = m_engine->callRoutine(s->routine, nullptr, args, nullptr);
                // On failure result is left untouched and the error is kept for the caller.
                if (result) *result = r;
                return;
            }
        }
        raise(QStringLiteral("Undeclared identifier: '%1'").arg(routine));
    });
}

}  // namespace script
