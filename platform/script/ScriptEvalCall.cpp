// Run time of calls and names: script routines and methods, members of host objects, names
// the script does not declare, "with" members, Self and fields of script class instances.
#include "platform/script/ScriptNodes.h"

namespace script {

namespace {

// Finds the script class instance behind a value, following Ref values until one is not a Ref. It
// gives null for anything else: a non-object, a nil object, or an object of a host class, which
// the dynamic_cast rejects.
ScriptInstance* asInstance(const Value& v)
{
    if (v.type == VType::Object) return dynamic_cast<ScriptInstance*>(v.o.get());
    if (v.type == VType::Ref) return asInstance(*v.ref);
    return nullptr;
}

// Tears down a call's frame on every way out of invoke, thrown errors included. It empties the
// frame's n slots, because a frame's slots must be empty on entry. It resets sp to the top from
// before the call and balances enterCall. sp goes back to `top` and not to where the frame began,
// so slots skipped at the end of a chunk are handed back too.
struct FrameGuard {
    Engine& e;
    Value* vars;
    size_t top;  // the stack's top before the frame
    size_t n;
    ~FrameGuard()
    {
        for (size_t k = 0; k < n; ++k) vars[k].clear();
        e.sp = top;
        e.leaveCall();
    }
};

// A routine qualifies only with no Self slot, no initialised variables, every parameter passed by
// value with type Integer, and every listed local of type Integer. For example, F(a, b: Integer)
// with a local i: Integer qualifies. Adding a var parameter or a String local disqualifies it.
bool isIntFrame(const Routine& r)
{
    if (r.selfSlot >= 0 || !r.initials.empty()) return false;
    for (const Param& p : r.params)
        if (p.byRef || !p.type || p.type->kind != TKind::Integer) return false;
    for (const auto& local : r.locals)
        if (!local.second || local.second->kind != TKind::Integer) return false;
    return true;
}

// The general read of a member by name, used when no member table answers. Records are read by
// field name. A nil object fails with a nil-reference error. Any other non-object fails with the
// type found. If the object's get declines, Free and Destroy release the object and answer empty,
// and ClassName answers the class name. The names compared here are lower case, as record field
// names are.
Value readMember(Engine& e, const Node* at, Value b, const QString& name, Args& args)
{
    if (b.type == VType::Ref) b = *b.ref;
    if (b.type == VType::Record) {
        auto* r = static_cast<RecordData*>(b.h.get());
        const int k = r->recType ? r->recType->fieldIndex(name) : -1;
        if (k < 0) e.fail(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        return r->fields[size_t(k)];
    }
    if (b.type != VType::Object) {
        if (b.type == VType::Empty || b.type == VType::Null)
            e.fail(at, QStringLiteral("Object reference is nil (reading '%1')").arg(name));
        e.fail(at, QStringLiteral("Object expected before '.%1' but %2 found").arg(name, b.typeName()));
    }
    if (!b.o) e.fail(at, QStringLiteral("Object reference is nil (reading '%1')").arg(name));
    Value out;
    try {
        if (b.o->get(name, args, out)) return out;
    } catch (Error& err) {
        if (!err.located()) e.locate(err, at);
        throw;
    }
    // Only reached when get declined the name, so an object's own handling of these names comes
    // first.
    if (name == QLatin1String("free") || name == QLatin1String("destroy")) {
        b.o->release();
        return Value();
    }
    if (name == QLatin1String("classname")) return Value(b.o->className());
    e.fail(at, QStringLiteral("Undeclared identifier: '%1' (%2)").arg(name, b.o->className()));
}

// The general write of a member. Record fields never arrive here, because MemberNode::ref gives
// them an address first. A set that declines means the property cannot be assigned.
void writeMember(Engine& e, const Node* at, Value b, const QString& name, Args& args, const Value& v)
{
    if (b.type == VType::Ref) b = *b.ref;
    if (b.type != VType::Object || !b.o) e.fail(at, QStringLiteral("Object reference is nil (writing '%1')").arg(name));
    try {
        if (b.o->set(name, args, v)) return;
    } catch (Error& err) {
        if (!err.located()) e.locate(err, at);
        throw;
    }
    e.fail(at, QStringLiteral("Property '%1' of %2 cannot be assigned").arg(name, b.o->className()));
}

}  // namespace

namespace {
// Holds a host name's kept value in use for as long as a member runs on it.
struct KeptInUse {
    // While this count is non-zero, HostCallNode::withArgs leaves `kept` in place, so a member
    // evaluated on the kept value by reference keeps a live value.
    HostCallNode* site;
    explicit KeptInUse(HostCallNode* s) : site(s) { ++site->keptInUse; }
    ~KeptInUse() { --site->keptInUse; }
    KeptInUse(const KeptInUse&) = delete;
    KeptInUse& operator=(const KeptInUse&) = delete;
};
}  // namespace

// A one-entry cache of the member's index, keyed by the member table. A node that meets objects
// with the same table looks its name up once; a different table triggers a new find. A negative
// index means the table lacks the name.
int MemberNode::memberIn(const MemberNames* names)
{
    if (names != knownNames) {
        knownMember = names->find(name);
        knownNames = names;
    }
    return knownMember;
}

// Decided once (allConstant: -1 unknown, 1 yes, 0 no). If every argument is a constant, their
// values are copied once into `constants` and passed by pointer on each call. With no arguments
// the answer is yes and `constants` stays empty.
bool MemberNode::constantArgs()
{
    if (allConstant < 0) {
        allConstant = 1;
        for (auto& x : args)
            if (x->peek != Peek::Const) allConstant = 0;
        if (allConstant)
            for (auto& x : args) constants.push_back(static_cast<ConstNode*>(x.get())->v);
    }
    return allConstant;
}

// Asks the owner to lend the member selected by the constant arguments, for example the field
// object behind FieldByName('name'), without a Value made for it. It answers null when the owner
// has no member table or no such member.
ScriptObject* MemberNode::lendFrom(ScriptObject& owner)
{
    const MemberNames* names = owner.members();
    if (!names) return nullptr;
    const int member = memberIn(names);
    return member < 0 ? nullptr : owner.lendMember(member, constants.data(), constants.size(), hint);
}

// It answers false, so the caller takes the general path, when the lent object has no member
// table, lacks the member, or the member is not read-only. Otherwise getMember reads it with the
// shared empty argument list.
bool MemberNode::evalOnLent(Engine& e, ScriptObject& lent, Value& out)
{
    const MemberNames* names = lent.members();
    if (!names) return false;
    const int member = memberIn(names);
    if (member < 0 || !lent.readsOnly(member)) return false;
    if (!e.noArgs.empty()) e.noArgs.clear();
    try {
        return lent.getMember(member, e.noArgs, out);
    } catch (Error& err) {
        if (!err.located()) e.locate(err, this);
        throw;
    }
}

Value MemberNode::eval(Engine& e, Frame& f)
{
    Value out;
    evalInto(e, f, out);
    return out;
}

// Goes through evalInto, so the kept-value and lent-member shortcuts also serve integer
// arithmetic.
bool MemberNode::evalInt(Engine& e, Frame& f, long long& out, Value& other)
{
    evalInto(e, f, other);
    if (other.type != VType::Int) return false;
    out = other.i;
    return true;
}

Expr::Num MemberNode::evalNum(Engine& e, Frame& f, long long& i, double& d, Value& other)
{
    evalInto(e, f, other);
    return numOf(other, i, d);
}

// There are three paths: the member is read on a host name's kept value, on a member lent by such
// a value, or on a freshly evaluated base.
void MemberNode::evalInto(Engine& e, Frame& f, Value& out)
{
    // Members that answer nothing (procedures) leave `out` as it is: it starts empty.
    out.clear();
    // A host name's kept value (a dataset object read on every row) is used where it is kept,
    // without a copy of it: no count of its owners goes up and down on each use.
    if (baseIsHost < 0) baseIsHost = dynamic_cast<HostCallNode*>(base.get()) ? 1 : 0;
    // baseIsHost is computed once per node, so the dynamic_cast is not repeated on each
    // evaluation.
    if (baseIsHost) {
        auto* site = static_cast<HostCallNode*>(base.get());
        if (site->args.empty() && site->keptValid(e)) {
            KeptInUse inUse(site);
            evalOn(e, f, site->kept, out);
            return;
        }
    } else {
        // Also decided once: this node takes no arguments, and its base is a member call with
        // constant arguments on a host name.
        if (baseLends < 0) {
            auto* bm = dynamic_cast<MemberNode*>(base.get());
            baseLends = args.empty() && bm && !bm->args.empty() && bm->constantArgs() &&
                        dynamic_cast<HostCallNode*>(bm->base.get());
        }
        if (baseLends) {
            // fcds.FieldByName('name').AsFloat: the field read from the object the dataset
            // keeps, with no value made for it.
            auto* bm = static_cast<MemberNode*>(base.get());
            auto* site = static_cast<HostCallNode*>(bm->base.get());
            // A shortcut that cannot serve, because the value is not kept, there is nothing to
            // lend, or the member is not read-only, falls through to the general path below.
            if (site->args.empty() && site->keptValid(e) && site->kept.type == VType::Object && site->kept.o) {
                KeptInUse inUse(site);
                if (ScriptObject* lent = bm->lendFrom(*site->kept.o))
                    if (evalOnLent(e, *lent, out)) return;
            }
        }
    }
    // The general path evaluates the whole base expression from the start.
    const Value b = base->eval(e, f);
    evalOn(e, f, b, out);
}

void MemberNode::evalOn(Engine& e, Frame& f, const Value& b, Value& out)
{
    if (args.empty()) {
        // The shared empty list: emptied first, in case a member ever added to it.
        if (!e.noArgs.empty()) e.noArgs.clear();
        evalWith(e, b, e.noArgs, out);
        return;
    }
    // With constant arguments, an object that has a member table may answer from the precomputed
    // constants. If it declines, the argument list is built below and the member is asked again.
    if (constantArgs() && b.type == VType::Object && b.o) {
        if (const MemberNames* names = b.o->members()) {
            const int member = memberIn(names);
            try {
                if (member >= 0 && b.o->getMemberWithConstants(member, constants.data(), constants.size(), hint, out))
                    return;
            } catch (Error& err) {
                if (!err.located()) e.locate(err, this);
                throw;
            }
        }
    }
    // The list comes from the engine's spares and is handed back emptied when `list` goes out of
    // scope.
    ArgList list(e, args.size());
    Args& a = *list;
    for (auto& x : args) a.push_back(x->eval(e, f));
    evalWith(e, b, a, out);
}

// The object's member table, looked up by cached index, is tried first. Whatever it cannot answer
// goes to readMember by name, which also covers records, Ref values, Free, ClassName and the
// errors.
void MemberNode::evalWith(Engine& e, const Value& b, Args& a, Value& out)
{
    if (b.type == VType::Object && b.o) {
        if (const MemberNames* names = b.o->members()) {
            const int member = memberIn(names);
            if (member >= 0) {
                try {
                    if (b.o->getMember(member, a, out)) return;
                } catch (Error& err) {
                    if (!err.located()) e.locate(err, this);
                    throw;
                }
            }
        }
    }
    out = readMember(e, this, b, name, a);
}

// Only a record field read without arguments has an address, and only when the base itself is an
// lvalue. Object members answer null, so assign goes through the object's set.
Value* MemberNode::ref(Engine& e, Frame& f)
{
    Value* b = base->ref(e, f);
    if (!b) return nullptr;
    if (b->type == VType::Ref) b = b->ref;
    if (b->type != VType::Record || !args.empty()) return nullptr;
    auto* r = static_cast<RecordData*>(b->h.get());
    const int k = r->recType ? r->recType->fieldIndex(name) : -1;
    return k < 0 ? nullptr : &r->fields[size_t(k)];
}

// An address means a record field: the value is stored in place through copyForStore. Otherwise
// the base, then the arguments, are evaluated and the object's set is called.
void MemberNode::assign(Engine& e, Frame& f, Value v)
{
    if (Value* p = ref(e, f)) {
        *p = copyForStore(std::move(v));
        return;
    }
    Value b = base->eval(e, f);
    Args a;
    for (auto& x : args) a.push_back(x->eval(e, f));
    writeMember(e, this, std::move(b), name, a, v);
}

// `take` turns the result slot into what the caller wants while the frame is still alive. The
// returned value is built before FrameGuard empties the slots.
template <class Take>
auto CallNode::invoke(Engine& e, Frame& f, Take take)
{
    Routine* target = r;
    Value selfValue;  // stays empty for plain routines
    if (self) {
        selfValue = self->eval(e, f);
        if (selfValue.type == VType::Ref) selfValue = *selfValue.ref;
        ScriptInstance* inst = asInstance(selfValue);
        if (!inst) e.fail(this, QStringLiteral("Object reference is nil (calling '%1')").arg(r->name));
        // A virtual call runs the routine of the same name looked up in the instance's own class,
        // when that class differs from the routine's owner and findMethod finds one.
        if (virtualCall && inst->cls != r->ownerClass)
            if (Routine* o = inst->cls->findMethod(r->lowerName)) target = o;
    } else if (selfUp >= 0) {
        Frame* fr = frameUp(f, selfUp);
        selfValue = fr->vars[fr->routine->selfSlot];
    }
    if (!target->body)
        e.fail(this, QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(target->name));
    // Depth is counted before the slot check, so the overflow path must call leaveCall itself: no
    // FrameGuard exists yet.
    e.enterCall(this);
    const size_t top = e.sp;
    const size_t n = size_t(target->frameSize);
    // For example, with sp at 65530 and a frame of 10 slots, 65540 exceeds 65536, and the fatal
    // EStackOverflow is thrown.
    if (top + n > ValueStack::limit) {
        e.leaveCall();
        Error err;
        err.message = QStringLiteral("Stack overflow");
        err.className = QStringLiteral("EStackOverflow");
        err.fatal = true;
        e.locate(err, this);
        throw err;
    }
    size_t base = top;
    // `base` may move to the start of the next chunk; sp is set past wherever the frame actually
    // starts.
    Value* vars = e.stack.frame(base, n);
    e.sp = base + n;
    FrameGuard guard{e, vars, top, n};
    const size_t np = target->params.size();
    // Decided once per routine and kept in intFrame.
    if (target->intFrame < 0) target->intFrame = isIntFrame(*target);
    // The frame's slots are empty on entry: an integer is written in place.
    const auto intArg = [&](size_t k, const Type* type) {
        long long i = 0;
        Value other;
        if (args[k]->evalInt(e, f, i, other)) {
            vars[k].type = VType::Int;
            vars[k].i = i;
        } else {
            vars[k] = coerce(e, type, std::move(other), args[k].get());
        }
    };
    // The new frame's outer is the lexically enclosing frame, `up` levels out, or null. e.pos is
    // restored only on a normal return; when the body throws, it keeps the statement that failed.
    const auto run = [&] {
        Frame nf;
        nf.vars = vars;
        nf.routine = target;
        nf.outer = up < 0 ? nullptr : frameUp(f, up);
        const Node* saved = e.pos;
        target->body->exec(e, nf);
        e.pos = saved;
        return take(target->resultSlot >= 0 ? &vars[target->resultSlot] : nullptr);
    };
    // The fast path needs every argument given, because defaults are handled only below.
    // isIntFrame already ruled out Self and initialised variables, so nothing else needs setting.
    if (target->intFrame && args.size() == np) {
        for (size_t k = 0; k < np; ++k) intArg(k, target->params[k].type);
        for (auto& local : target->locals) {
            vars[local.first].type = VType::Int;
            vars[local.first].i = 0;
        }
        return run();
    }
    if (args.size() > np) e.fail(this, QStringLiteral("Too many actual parameters for '%1'").arg(target->name));
    for (size_t k = 0; k < np; ++k) {
        const Param& p = target->params[k];
        if (k < args.size()) {
            // The slot holds a Ref to the caller's variable, so the routine's writes reach it. A
            // property has no address and fails here.
            if (p.byRef) {
                Value* ref = args[k]->ref(e, f);
                if (!ref) e.fail(args[k].get(), QStringLiteral("Variable required for var parameter '%1'").arg(p.name));
                vars[k] = Value::makeRef(ref);
            } else if (p.type && p.type->kind == TKind::Integer) {
                intArg(k, p.type);
            } else {
                Value v = args[k]->eval(e, f);
                if (storesAsIs(p.type, v))
                    vars[k] = std::move(v);
                else
                    vars[k] = coerce(e, p.type, std::move(v), args[k].get());
            }
        } else if (p.defaultValue) {
            // A missing argument takes its default, evaluated in the caller's frame.
            vars[k] = p.defaultValue->eval(e, f);
        } else {
            e.fail(this, QStringLiteral("Not enough actual parameters for '%1'").arg(target->name));
        }
    }
    for (auto& [slot, t] : target->locals) {
        if (t && t->kind == TKind::Integer) {
            vars[slot].type = VType::Int;
            vars[slot].i = 0;
        } else {
            vars[slot] = e.initialValue(t);
        }
    }
    // Each call starts from cloneValue of the stored initial value.
    for (auto& [slot, v] : target->initials) vars[slot] = cloneValue(v);
    // For plain routines selfSlot is negative and selfValue stays empty.
    if (target->selfSlot >= 0) vars[target->selfSlot] = std::move(selfValue);
    return run();
}

Value CallNode::eval(Engine& e, Frame& f)
{
    return invoke(e, f, [](Value* result) { return result ? std::move(*result) : Value(); });
}

// An integer result is passed out without moving the Value; any other result is moved into
// `other`.
bool CallNode::evalInt(Engine& e, Frame& f, long long& out, Value& other)
{
    return invoke(e, f, [&](Value* result) {
        if (result && result->type == VType::Int) {
            out = result->i;
            return true;
        }
        other = result ? std::move(*result) : Value();
        return false;
    });
}

// Lookup order: first a member of Self's host object, inside a method; then the shortcut
// remembered from an earlier resolver or callback hit; then the full lookup of callHost.
Value HostCallNode::withArgs(Engine& e, Frame& f, Args& a)
{
    if (selfUp >= 0) {
        Frame* fr = frameUp(f, selfUp);
        const Value& self = fr->vars[fr->routine->selfSlot];
        if (self.type == VType::Object && self.o) {
            Value out;
            try {
                if (self.o->get(lower, a, out)) return out;
            } catch (Error& err) {
                if (!err.located()) e.locate(err, this);
                throw;
            }
        }
    }
    // viaCallback equals the current hostNamesVersion only if an earlier call found the name
    // through the resolver or callback and no host names have changed since.
    if (viaCallback == e.hostNamesVersion) {
        // Nothing the script or the host declares has taken the name since: no need to
        // look it up among the host's values, functions and the unit's routines again.
        Value out;
        try {
            // A watched, stable name: its kept value is returned while keptValid holds. While a
            // member is using `kept`, the fresh value is returned without being kept.
            if (watch.count) {
                if (keptValid(e)) return kept;
                if (!keptInUse) kept = Value();
                out = resolved(a);
                if (keptInUse) return out;
                // The words as the call left them: it may have made the value anew.
                watchedData = watch.current();
                watchedCount = *watch.count;
                kept = out;
                return out;
            }
            // If the value callback also declines, the full lookup below runs.
            if (resolved) return resolved(a);
            if (e.valueCallback && e.valueCallback(name, a, out)) return out;
        } catch (Error& err) {
            e.locate(err, this);
            throw;
        } catch (const std::exception& ex) {
            Error err;
            err.message = QString::fromLocal8Bit(ex.what());
            e.locate(err, this);
            throw err;
        }
    }
    // callHost sets viaCallback and `resolved` for the shortcut above.
    Value out = e.callHost(name, lower, a, this, &viaCallback, &resolved);
    // Found by the resolver: a stable name keeps its value from the next call on.
    if (!keptInUse) kept = Value();
    // The watch is re-armed only for a resolver hit without arguments, outside Self's members,
    // whose name is listed in stableNames.
    watch = {};
    if (viaCallback == e.hostNamesVersion && resolved && a.empty() && selfUp < 0) {
        const auto w = e.stableNames.constFind(lower);
        if (w != e.stableNames.constEnd()) watch = *w;
    }
    return out;
}

Value HostCallNode::eval(Engine& e, Frame& f)
{
    // A watched name without arguments answers from `kept` with no lookup.
    if (args.empty() && keptValid(e)) return kept;
    ArgList list(e, args.size());
    Args& a = *list;
    for (auto& x : args) a.push_back(x->eval(e, f));
    Value out = withArgs(e, f, a);
    // Var parameters of host functions: hand what the function wrote back to the caller.
    if (args.empty()) return out;
    // The var-argument indexes are fetched again only when the host names change.
    if (varArgsVersion != e.hostNamesVersion) {
        varArgs = e.hostVarArgs.value(lower);
        varArgsVersion = e.hostNamesVersion;
    }
    // For example, with indexes [1] and the call F(x, y), a[1] is assigned back to y. Indexes out
    // of range and arguments that are not lvalues are skipped.
    for (int i : varArgs)
        if (i >= 0 && size_t(i) < args.size() && size_t(i) < a.size() && args[size_t(i)]->isLvalue())
            args[size_t(i)]->assign(e, f, a[size_t(i)]);
    return out;
}

// Writing follows the reading order: a property of Self's host object first, then a named host
// value without arguments, which is replaced through copyForStore.
void HostCallNode::assign(Engine& e, Frame& f, Value v)
{
    Args a;
    for (auto& x : args) a.push_back(x->eval(e, f));
    if (selfUp >= 0) {
        Frame* fr = frameUp(f, selfUp);
        const Value& self = fr->vars[fr->routine->selfSlot];
        if (self.type == VType::Object && self.o) {
            try {
                if (self.o->set(lower, a, v)) return;
            } catch (Error& err) {
                if (!err.located()) e.locate(err, this);
                throw;
            }
        }
    }
    auto it = e.globals.find(lower);
    if (it != e.globals.end() && a.empty()) {
        *it = copyForStore(v);
        return;
    }
    e.fail(this, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

// `temp` holds the object of the "with" statement. An object answers by name. If it declines,
// fallbackHost resolves the name as a host name with the same arguments. A record answers by
// field. Anything else goes to `fallback`, the name as resolved outside the "with".
Value WithMemberNode::eval(Engine& e, Frame& f)
{
    Value o = temp->eval(e, f);
    if (o.type == VType::Ref) o = *o.ref;
    Args a;
    const bool needArgs = o.type == VType::Object && o.o;
    if (needArgs) {
        a.reserve(args.size());
        for (auto& x : args) a.push_back(x->eval(e, f));
        Value out;
        try {
            if (o.o->get(lower, a, out)) return out;
        } catch (Error& err) {
            if (!err.located()) e.locate(err, this);
            throw;
        }
        if (fallbackHost) return fallbackHost->withArgs(e, f, a);
    } else if (o.type == VType::Record) {
        auto* r = static_cast<RecordData*>(o.h.get());
        const int k = r->recType ? r->recType->fieldIndex(lower) : -1;
        if (k >= 0) return r->fields[size_t(k)];
    }
    return fallback->eval(e, f);
}

// A record field has an address. An object's member has none, so assign calls set instead;
// otherwise the fallback's address is used.
Value* WithMemberNode::ref(Engine& e, Frame& f)
{
    Value* o = temp->ref(e, f);
    if (o && o->type == VType::Ref) o = o->ref;
    if (o && o->type == VType::Record) {
        auto* r = static_cast<RecordData*>(o->h.get());
        const int k = r->recType ? r->recType->fieldIndex(lower) : -1;
        if (k >= 0) return &r->fields[size_t(k)];
    }
    if (o && o->type == VType::Object && o->o) return nullptr;
    return fallback->ref(e, f);
}

// If the object's set declines, or the with-value is neither an object nor a record with that
// field, the name is assigned as it resolves outside the "with".
void WithMemberNode::assign(Engine& e, Frame& f, Value v)
{
    Value o = temp->eval(e, f);
    if (o.type == VType::Ref) o = *o.ref;
    if (o.type == VType::Object && o.o) {
        Args a;
        for (auto& x : args) a.push_back(x->eval(e, f));
        try {
            if (o.o->set(lower, a, v)) return;
        } catch (Error& err) {
            if (!err.located()) e.locate(err, this);
            throw;
        }
    } else if (Value* p = ref(e, f)) {
        *p = copyForStore(std::move(v));
        return;
    }
    fallback->assign(e, f, std::move(v));
}

// Self is the Self slot of the frame `up` levels out.
Value SelfNode::eval(Engine&, Frame& f)
{
    Frame* fr = frameUp(f, up);
    return fr->vars[fr->routine->selfSlot];
}

// The instance comes from the explicit object expression, or else from Self of the frame `up`
// levels out; a nil or non-script object fails.
Value* InstanceFieldNode::slot(Engine& e, Frame& f)
{
    Value s;
    if (self) {
        s = self->eval(e, f);
    } else {
        Frame* fr = frameUp(f, up);
        s = fr->vars[fr->routine->selfSlot];
    }
    ScriptInstance* inst = asInstance(s);
    if (!inst) e.fail(this, QStringLiteral("Object reference is nil"));
    return &inst->fields[size_t(idx)];
}

// The value is converted to the field's static type before storing.
void InstanceFieldNode::assign(Engine& e, Frame& f, Value v)
{
    Value* p = slot(e, f);
    *p = coerce(e, type, std::move(v), this);
}

Value ConstructNode::eval(Engine& e, Frame& f)
{
    Args a;
    for (auto& x : args) a.push_back(x->eval(e, f));
    // CreateFmt formats its text before construction. For example, CreateFmt('%d items', [3])
    // reaches the constructor as the single argument '3 items'. A second argument that is not an
    // array is used as the only format argument.
    if (ctor == QLatin1String("createfmt") && a.size() >= 2) {
        Args fmtArgs;
        if (a[1].type == VType::Array)
            fmtArgs = static_cast<ArrayData*>(a[1].h.get())->items;
        else
            fmtArgs.push_back(a[1]);
        try {
            a = Args{Value(formatText(a[0].toString(), fmtArgs))};
        } catch (Error& err) {
            e.locate(err, this);
            throw;
        }
    }
    // cls is passed as the lower-case class name construct expects.
    return Value(e.construct(cls, a, this));
}

}  // namespace script
