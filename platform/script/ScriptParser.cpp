// The parser: turns tokens into the tree of nodes, resolving every declared name to its
// slot, field or routine on the way. It also holds the nodes' run-time behaviour.
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptNodes.h"

#include <cmath>

namespace script {

void Expr::assign(Engine& e, Frame&, Value) { e.fail(this, QStringLiteral("Left side cannot be assigned to")); }

void VarNode::exec(Engine& e, Frame&) { e.fail(this, QStringLiteral("Statement expected, but expression found")); }

namespace {

// ---------------------------------------------------------------- helpers

Frame* frameUp(Frame& f, int up)
{
    Frame* fr = &f;
    for (int k = 0; k < up; ++k) fr = fr->outer;
    return fr;
}

ScriptInstance* asInstance(const Value& v)
{
    if (v.type == VType::Object) return dynamic_cast<ScriptInstance*>(v.o.get());
    if (v.type == VType::Ref) return asInstance(*v.ref);
    return nullptr;
}

struct FrameGuard {
    Engine& e;
    size_t base;
    size_t n;
    ~FrameGuard()
    {
        for (size_t k = 0; k < n; ++k) e.stack[base + k] = Value();
        e.sp = base;
        e.leaveCall();
    }
};

// ---------------------------------------------------------------- expressions

struct UnaryNode : Expr {
    Op op;
    ExprP a;
    Value eval(Engine& e, Frame& f) override
    {
        Value v = a->eval(e, f);
        if (v.type == VType::Ref) v = *v.ref;
        if (op == Op::Neg) {
            if (v.type == VType::Int) return Value(-v.i);
            if (v.type == VType::Null) return v;
            return Value(-v.toFloat());
        }
        if (op == Op::Not) {
            if (v.type == VType::Bool) return Value(!v.b);
            if (v.type == VType::Int) return Value(~v.i);
            if (v.type == VType::Null) return v;
            return Value(!v.toBool());
        }
        return v;
    }
};

struct BinaryNode : Expr {
    Op op;
    ExprP a, b;
    Value eval(Engine& e, Frame& f) override
    {
        Value x = a->eval(e, f);
        if (op == Op::And || op == Op::Or) {
            if (x.type == VType::Bool) {
                if (op == Op::And && !x.b) return Value(false);
                if (op == Op::Or && x.b) return Value(true);
                Value y = b->eval(e, f);
                if (y.type == VType::Bool) return y;
                return Value(y.toBool());
            }
        }
        Value y = b->eval(e, f);
        if (x.type == VType::Int && y.type == VType::Int) {
            const long long p = x.i, q = y.i;
            switch (op) {
            case Op::Add:
                return Value(p + q);
            case Op::Sub:
                return Value(p - q);
            case Op::Mul:
                return Value(p * q);
            case Op::Lt:
                return Value(p < q);
            case Op::Le:
                return Value(p <= q);
            case Op::Gt:
                return Value(p > q);
            case Op::Ge:
                return Value(p >= q);
            case Op::Eq:
                return Value(p == q);
            case Op::Ne:
                return Value(p != q);
            case Op::IntDiv:
                if (q == 0) e.fail(this, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
                return Value(p / q);
            case Op::Mod:
                if (q == 0) e.fail(this, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
                return Value(p % q);
            default:
                break;
            }
        }
        try {
            return binaryOp(op, x, y);
        } catch (Error& err) {
            if (!err.located()) e.locate(err, this);
            throw;
        }
    }
};

struct SetNode : Expr {
    std::vector<std::pair<ExprP, ExprP>> items;  // single values have no second
    Value eval(Engine& e, Frame& f) override
    {
        auto d = std::make_shared<SetData>();
        auto ord = [&](const Value& v) -> long long {
            long long o = (v.type == VType::Str && v.s.size() == 1) ? v.s[0].unicode() : v.toInt();
            if (o < 0 || o > 255) e.fail(this, QStringLiteral("Set element out of range (0..255)"));
            return o;
        };
        for (auto& [lo, hi] : items) {
            const long long a = ord(lo->eval(e, f));
            const long long b = hi ? ord(hi->eval(e, f)) : a;
            for (long long k = a; k <= b; ++k) d->bits.set(size_t(k));
        }
        Value v;
        v.type = VType::Set;
        v.h = d;
        return v;
    }
};

// [a, b, c] passed to a routine: an open array (Format's arguments, button sets).
struct ArrayCtorNode : Expr {
    std::vector<ExprP> items;
    Value eval(Engine& e, Frame& f) override
    {
        auto d = std::make_shared<ArrayData>();
        d->dynamic = true;
        d->items.reserve(items.size());
        for (auto& x : items) {
            Value v = x->eval(e, f);
            if (v.type == VType::Ref) v = *v.ref;
            d->items.push_back(std::move(v));
        }
        Value v;
        v.type = VType::Array;
        v.h = d;
        return v;
    }
};

struct FieldNode : Expr {  // static record field
    ExprP base;
    int idx = 0;
    RecordData* rec(const Value& v)
    {
        const Value& r = v.type == VType::Ref ? *v.ref : v;
        if (r.type != VType::Record) return nullptr;
        return static_cast<RecordData*>(r.h.get());
    }
    Value eval(Engine& e, Frame& f) override
    {
        Value b = base->eval(e, f);
        RecordData* r = rec(b);
        if (!r) e.fail(this, QStringLiteral("Record expected"));
        return r->fields[size_t(idx)];
    }
    Value* ref(Engine& e, Frame& f) override
    {
        Value* b = base->ref(e, f);
        if (!b) return nullptr;
        RecordData* r = rec(*b);
        if (!r) e.fail(this, QStringLiteral("Record expected"));
        return &r->fields[size_t(idx)];
    }
    bool isLvalue() const override { return base->isLvalue(); }
    void assign(Engine& e, Frame& f, Value v) override
    {
        Value* p = ref(e, f);
        if (!p) e.fail(this, QStringLiteral("Left side cannot be assigned to"));
        *p = coerce(e, type, std::move(v), this);
    }
};

struct IndexNode : Expr {
    ExprP base;
    std::vector<ExprP> idx;

    Value* element(Engine& e, Value* arr, long long i)
    {
        if (arr->type == VType::Ref) arr = arr->ref;
        if (arr->type != VType::Array) return nullptr;
        auto* a = static_cast<ArrayData*>(arr->h.get());
        const long long k = i - a->low;
        if (k < 0 || k >= (long long)a->items.size())
            e.fail(this, QStringLiteral("Array index out of bounds (%1)").arg(i), QStringLiteral("ERangeError"));
        return &a->items[size_t(k)];
    }
    Value eval(Engine& e, Frame& f) override
    {
        Value b = base->eval(e, f);
        if (b.type == VType::Ref) b = *b.ref;
        if (b.type == VType::Object) {
            Args args;
            for (auto& x : idx) args.push_back(x->eval(e, f));
            if (!b.o) e.fail(this, QStringLiteral("Object reference is nil"));
            Value out;
            try {
                if (!b.o->get(QString(), args, out))
                    e.fail(this, QStringLiteral("%1 has no default property").arg(b.o->className()));
            } catch (Error& err) {
                if (!err.located()) e.locate(err, this);
                throw;
            }
            return out;
        }
        Value cur = b;
        for (auto& x : idx) {
            const Value iv = x->eval(e, f);
            if (cur.type == VType::Str || cur.type == VType::Char) {
                const QString s = cur.toString();
                const long long i = iv.toInt();
                if (i < 1 || i > s.size())
                    e.fail(this, QStringLiteral("String index out of range (%1)").arg(i),
                           QStringLiteral("ERangeError"));
                cur = Value::character(s[qsizetype(i - 1)].unicode());
                continue;
            }
            Value* el = element(e, &cur, iv.toInt());
            if (!el) e.fail(this, QStringLiteral("Array type required"));
            cur = *el;
        }
        return cur;
    }
    Value* ref(Engine& e, Frame& f) override
    {
        Value* p = base->ref(e, f);
        if (!p) return nullptr;
        for (auto& x : idx) {
            if (p->type == VType::Ref) p = p->ref;
            if (p->type != VType::Array) return nullptr;
            p = element(e, p, x->eval(e, f).toInt());
        }
        return p;
    }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
    {
        Value* p = base->ref(e, f);
        Value holder;
        if (!p) {
            holder = base->eval(e, f);
            p = &holder;
        }
        if (p->type == VType::Ref) p = p->ref;
        if (p->type == VType::Object) {
            Args args;
            for (auto& x : idx) args.push_back(x->eval(e, f));
            if (!p->o) e.fail(this, QStringLiteral("Object reference is nil"));
            try {
                if (!p->o->set(QString(), args, v))
                    e.fail(this, QStringLiteral("%1 has no default property").arg(p->o->className()));
            } catch (Error& err) {
                if (!err.located()) e.locate(err, this);
                throw;
            }
            return;
        }
        for (size_t k = 0; k < idx.size(); ++k) {
            if (p->type == VType::Ref) p = p->ref;
            const long long i = idx[k]->eval(e, f).toInt();
            if (p->type == VType::Str && k + 1 == idx.size()) {
                if (i < 1 || i > p->s.size())
                    e.fail(this, QStringLiteral("String index out of range (%1)").arg(i),
                           QStringLiteral("ERangeError"));
                const QString c = v.toString();
                if (c.size() != 1) e.fail(this, QStringLiteral("Incompatible types: 'Char' and 'String'"));
                p->s[qsizetype(i - 1)] = c[0];
                return;
            }
            Value* el = element(e, p, i);
            if (!el) e.fail(this, QStringLiteral("Array type required"));
            p = el;
        }
        *p = coerce(e, type, std::move(v), this);
    }
};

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
    if (name == QLatin1String("free") || name == QLatin1String("destroy")) {
        b.o->release();
        return Value();
    }
    if (name == QLatin1String("classname")) return Value(b.o->className());
    e.fail(at, QStringLiteral("Undeclared identifier: '%1' (%2)").arg(name, b.o->className()));
}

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

struct MemberNode : Expr {
    ExprP base;
    QString name;  // lower case
    std::vector<ExprP> args;
    Value eval(Engine& e, Frame& f) override
    {
        Value b = base->eval(e, f);
        Args a;
        a.reserve(args.size());
        for (auto& x : args) a.push_back(x->eval(e, f));
        return readMember(e, this, std::move(b), name, a);
    }
    Value* ref(Engine& e, Frame& f) override
    {
        Value* b = base->ref(e, f);
        if (!b) return nullptr;
        if (b->type == VType::Ref) b = b->ref;
        if (b->type != VType::Record || !args.empty()) return nullptr;
        auto* r = static_cast<RecordData*>(b->h.get());
        const int k = r->recType ? r->recType->fieldIndex(name) : -1;
        return k < 0 ? nullptr : &r->fields[size_t(k)];
    }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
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
};

struct CallNode : Expr {
    Routine* r = nullptr;
    std::vector<ExprP> args;
    int up = -1;      // static link: frames out from the caller (-1: none)
    ExprP self;       // methods: the instance
    int selfUp = -1;  // methods called on the current Self
    bool virtualCall = false;

    Value eval(Engine& e, Frame& f) override
    {
        Routine* target = r;
        Value selfValue;
        if (self) {
            selfValue = self->eval(e, f);
            if (selfValue.type == VType::Ref) selfValue = *selfValue.ref;
            ScriptInstance* inst = asInstance(selfValue);
            if (!inst) e.fail(this, QStringLiteral("Object reference is nil (calling '%1')").arg(r->name));
            if (virtualCall && inst->cls != r->ownerClass)
                if (Routine* o = inst->cls->findMethod(r->lowerName)) target = o;
        } else if (selfUp >= 0) {
            Frame* fr = frameUp(f, selfUp);
            selfValue = fr->vars[fr->routine->selfSlot];
        }
        if (!target->body)
            e.fail(this, QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(target->name));
        e.enterCall(this);
        const size_t base = e.sp;
        const size_t n = size_t(target->frameSize);
        if (base + n > e.stack.size()) {
            e.leaveCall();
            Error err;
            err.message = QStringLiteral("Stack overflow");
            err.className = QStringLiteral("EStackOverflow");
            err.fatal = true;
            e.locate(err, this);
            throw err;
        }
        e.sp += n;
        FrameGuard guard{e, base, n};
        Value* vars = &e.stack[base];
        const size_t np = target->params.size();
        if (args.size() > np) e.fail(this, QStringLiteral("Too many actual parameters for '%1'").arg(target->name));
        for (size_t k = 0; k < np; ++k) {
            const Param& p = target->params[k];
            if (k < args.size()) {
                if (p.byRef) {
                    Value* ref = args[k]->ref(e, f);
                    if (!ref)
                        e.fail(args[k].get(), QStringLiteral("Variable required for var parameter '%1'").arg(p.name));
                    vars[k] = Value::makeRef(ref);
                } else {
                    vars[k] = coerce(e, p.type, args[k]->eval(e, f), args[k].get());
                }
            } else if (p.defaultValue) {
                vars[k] = p.defaultValue->eval(e, f);
            } else {
                e.fail(this, QStringLiteral("Not enough actual parameters for '%1'").arg(target->name));
            }
        }
        for (auto& [slot, t] : target->locals) vars[slot] = e.defaultValue(t);
        for (auto& [slot, v] : target->initials) vars[slot] = cloneValue(v);
        if (target->selfSlot >= 0) vars[target->selfSlot] = selfValue;
        Frame nf;
        nf.vars = vars;
        nf.routine = target;
        nf.outer = up < 0 ? nullptr : frameUp(f, up);
        const Node* saved = e.pos;
        target->body->exec(e, nf);
        e.pos = saved;
        if (target->resultSlot >= 0) return std::move(vars[target->resultSlot]);
        return Value();
    }
};

struct BuiltinNode : Expr {
    int id = 0;
    std::vector<ExprP> args;
    Value eval(Engine& e, Frame& f) override { return callBuiltin(e, f, id, args, this); }
};

// A name the script does not declare: Self's host members (inside methods), then the
// host's globals, functions and value callback.
struct HostCallNode : Expr {
    QString name;  // as written
    QString lower;
    std::vector<ExprP> args;
    int selfUp = -1;
    Value withArgs(Engine& e, Frame& f, Args& a)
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
        return e.callHost(name, a, this);
    }
    Value eval(Engine& e, Frame& f) override
    {
        Args a;
        a.reserve(args.size());
        for (auto& x : args) a.push_back(x->eval(e, f));
        return withArgs(e, f, a);
    }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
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
};

// A name inside "with X do" where X is an object known only at run time: X's member when it
// has one, else what the name means outside.
struct WithMemberNode : Expr {
    ExprP temp;
    QString lower;
    std::vector<ExprP> args;  // evaluated for the member; the fallback has its own
    ExprP fallback;
    HostCallNode* fallbackHost = nullptr;
    Value eval(Engine& e, Frame& f) override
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
    Value* ref(Engine& e, Frame& f) override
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
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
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
};

struct SelfNode : Expr {
    int up = 0;
    Value eval(Engine&, Frame& f) override
    {
        Frame* fr = frameUp(f, up);
        return fr->vars[fr->routine->selfSlot];
    }
};

struct InstanceFieldNode : Expr {
    ExprP self;  // null: Self of the frame `up` out
    int up = 0;
    int idx = 0;
    Value* slot(Engine& e, Frame& f)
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
    Value eval(Engine& e, Frame& f) override { return *slot(e, f); }
    Value* ref(Engine& e, Frame& f) override { return slot(e, f); }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
    {
        Value* p = slot(e, f);
        *p = coerce(e, type, std::move(v), this);
    }
};

struct CastNode : Expr {
    const Type* to = nullptr;
    ExprP a;
    Value eval(Engine& e, Frame& f) override
    {
        Value v = a->eval(e, f);
        if (v.type == VType::Ref) v = *v.ref;
        try {
            switch (to->kind) {
            case TKind::Integer:
            case TKind::Enum:
                if (v.type == VType::Bool) return Value((long long)(v.b ? 1 : 0));
                if (v.type == VType::Char) return Value(v.i);
                if (v.type == VType::Str && v.s.size() == 1) return Value((long long)v.s[0].unicode());
                return Value(v.toInt());
            case TKind::Char:
                if (v.type == VType::Int) return Value::character(char16_t(v.i));
                return coerce(e, to, v, this);
            case TKind::Float:
                return Value(v.toFloat());
            case TKind::Boolean:
                return Value(v.type == VType::Int ? v.i != 0 : v.toBool());
            default:
                return coerce(e, to, v, this);
            }
        } catch (Error& err) {
            if (!err.located()) e.locate(err, this);
            throw;
        }
    }
};

struct IsNode : Expr {
    ExprP a;
    QString cls;  // lower case
    bool asCast = false;
    Value eval(Engine& e, Frame& f) override
    {
        Value v = a->eval(e, f);
        if (v.type == VType::Ref) v = *v.ref;
        const bool ok = v.type == VType::Object && v.o && v.o->inheritsFrom(cls);
        if (!asCast) return Value(ok);
        if (!ok && !(v.type == VType::Object && !v.o))
            e.fail(this, QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
        return v;
    }
};

struct ConstructNode : Expr {
    QString cls;   // lower case
    QString ctor;  // lower case
    std::vector<ExprP> args;
    Value eval(Engine& e, Frame& f) override
    {
        Args a;
        for (auto& x : args) a.push_back(x->eval(e, f));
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
        return Value(e.construct(cls, a, this));
    }
};

// ---------------------------------------------------------------- statements

struct BlockStmt : Stmt {
    std::vector<StmtP> body;
    Flow exec(Engine& e, Frame& f) override
    {
        for (auto& s : body) {
            const Flow fl = s->exec(e, f);
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    }
};

struct AssignStmt : Stmt {
    ExprP target, value;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        target->assign(e, f, value->eval(e, f));
        return Flow::Normal;
    }
};

// "s := s + x": appends in place instead of copying the whole string each time.
struct AppendStmt : Stmt {
    ExprP target, rhs;  // rhs is the x
    ExprP general;      // s + x, for values that are not strings
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        Value* p = target->ref(e, f);
        if (p && p->type == VType::Str) {
            Value r = rhs->eval(e, f);
            p = target->ref(e, f);
            if (p->type == VType::Str) {
                if (r.type == VType::Str) {
                    p->s.append(r.s);
                    return Flow::Normal;
                }
                if (r.type == VType::Char) {
                    p->s.append(QChar(char16_t(r.i)));
                    return Flow::Normal;
                }
            }
            Value cur = *p;
            Value res;
            try {
                res = binaryOp(Op::Add, cur, r);
            } catch (Error& err) {
                if (!err.located()) e.locate(err, this);
                throw;
            }
            target->assign(e, f, std::move(res));
            return Flow::Normal;
        }
        target->assign(e, f, general->eval(e, f));
        return Flow::Normal;
    }
};

struct ExprStmt : Stmt {
    ExprP x;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        x->exec(e, f);
        return Flow::Normal;
    }
};

struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        const Value c = cond->eval(e, f);
        const bool yes = c.type == VType::Bool ? c.b : c.toBool();
        if (yes) return then ? then->exec(e, f) : Flow::Normal;
        return otherwise ? otherwise->exec(e, f) : Flow::Normal;
    }
};

struct WhileStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Engine& e, Frame& f) override
    {
        for (;;) {
            e.pos = this;
            const Value c = cond->eval(e, f);
            if (!(c.type == VType::Bool ? c.b : c.toBool())) break;
            e.tick();
            if (body) {
                const Flow fl = body->exec(e, f);
                if (fl == Flow::Break) break;
                if (fl == Flow::Exit) return fl;
            }
        }
        return Flow::Normal;
    }
};

struct RepeatStmt : Stmt {
    ExprP cond;
    std::vector<StmtP> body;
    Flow exec(Engine& e, Frame& f) override
    {
        for (;;) {
            e.tick();
            bool brk = false;
            for (auto& s : body) {
                const Flow fl = s->exec(e, f);
                if (fl == Flow::Exit) return fl;
                if (fl == Flow::Break) {
                    brk = true;
                    break;
                }
                if (fl == Flow::Continue) break;
            }
            if (brk) break;
            e.pos = this;
            const Value c = cond->eval(e, f);
            if (c.type == VType::Bool ? c.b : c.toBool()) break;
        }
        return Flow::Normal;
    }
};

struct ForStmt : Stmt {
    ExprP var, from, to;
    bool down = false;
    StmtP body;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        const Value a = from->eval(e, f);
        const Value b = to->eval(e, f);
        const bool isChar = a.type == VType::Char || (a.type == VType::Str && a.s.size() == 1);
        auto ord = [&](const Value& v) -> long long {
            if (v.type == VType::Char) return v.i;
            if (v.type == VType::Str && v.s.size() == 1) return v.s[0].unicode();
            return v.toInt();
        };
        const long long lo = ord(a), hi = ord(b);
        const bool plainInt =
            !isChar && (!var->type || var->type->kind == TKind::Integer || var->type->kind == TKind::Variant);
        for (long long i = lo; down ? i >= hi : i <= hi; down ? --i : ++i) {
            e.tick();
            Value* p = var->ref(e, f);
            if (plainInt && p) {
                p->type = VType::Int;
                p->i = i;
            } else if (isChar) {
                var->assign(e, f, Value::character(char16_t(i)));
            } else {
                var->assign(e, f, Value(i));
            }
            if (body) {
                const Flow fl = body->exec(e, f);
                if (fl == Flow::Break) break;
                if (fl == Flow::Exit) return fl;
            }
            e.pos = this;
        }
        return Flow::Normal;
    }
};

struct CaseStmt : Stmt {
    ExprP sel;
    struct Branch {
        std::vector<std::pair<Value, Value>> labels;
        StmtP body;
    };
    std::vector<Branch> branches;
    StmtP otherwise;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        Value v = sel->eval(e, f);
        if (v.type == VType::Ref) v = *v.ref;
        for (auto& br : branches) {
            for (auto& [lo, hi] : br.labels) {
                bool hit;
                if (hi.type == VType::Empty) {
                    hit = valuesEqual(v, lo);
                } else {
                    bool c1 = true, c2 = true;
                    hit = compareValues(v, lo, c1) >= 0 && compareValues(v, hi, c2) <= 0 && c1 && c2;
                }
                if (hit) return br.body ? br.body->exec(e, f) : Flow::Normal;
            }
        }
        return otherwise ? otherwise->exec(e, f) : Flow::Normal;
    }
};

struct WithStmt : Stmt {
    std::vector<std::pair<ExprP, ExprP>> items;  // expression, temporary variable
    StmtP body;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        for (auto& [x, tmp] : items) {
            Value* r = x->ref(e, f);
            Value* slot = static_cast<VarNode*>(tmp.get())->slot(f);
            if (r && r->type == VType::Record)
                *slot = Value::makeRef(r);
            else {
                Value v = x->eval(e, f);
                if (v.type == VType::Ref) v = *v.ref;
                *slot = v;
            }
        }
        return body ? body->exec(e, f) : Flow::Normal;
    }
};

struct Handler {
    QString cls;  // lower case; empty for the "else" part
    ExprP var;    // E in "on E: Exception do"
    StmtP body;
};

Value exceptionValue(Engine& e, const Error& err)
{
    if (err.exceptionObject.type == VType::Object && err.exceptionObject.o) return err.exceptionObject;
    Args a{Value(err.message)};
    std::shared_ptr<ScriptObject> o;
    const QString cls = err.className.toLower();
    if (e.classes.contains(cls))
        o = e.classes[cls].create(a);
    else
        o = e.classes[QStringLiteral("exception")].create(a);
    return Value(o);
}

struct TryExceptStmt : Stmt {
    std::vector<StmtP> body;
    std::vector<Handler> handlers;
    StmtP elsePart;
    bool hasHandlers = false;
    Flow exec(Engine& e, Frame& f) override
    {
        const size_t sp = e.sp;
        const int depth = e.depth;
        try {
            for (auto& s : body) {
                const Flow fl = s->exec(e, f);
                if (fl != Flow::Normal) return fl;
            }
            return Flow::Normal;
        } catch (Error& err) {
            if (err.fatal) throw;
            if (!err.located()) e.locate(err, e.pos);
            e.sp = sp;
            e.depth = depth;
            e.pos = this;
            Value ex = exceptionValue(e, err);
            struct Handling {
                Engine& e;
                ~Handling() { e.handling.pop_back(); }
            };
            e.handling.push_back(err);
            Handling h{e};
            if (!hasHandlers) return elsePart ? elsePart->exec(e, f) : Flow::Normal;
            for (auto& hd : handlers) {
                if (ex.o && ex.o->inheritsFrom(hd.cls)) {
                    if (hd.var) hd.var->assign(e, f, ex);
                    return hd.body ? hd.body->exec(e, f) : Flow::Normal;
                }
            }
            if (elsePart) return elsePart->exec(e, f);
            throw;
        }
    }
};

struct TryFinallyStmt : Stmt {
    std::vector<StmtP> body, fin;
    Flow runFinally(Engine& e, Frame& f)
    {
        for (auto& s : fin) {
            const Flow fl = s->exec(e, f);
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    }
    Flow exec(Engine& e, Frame& f) override
    {
        Flow result = Flow::Normal;
        const size_t sp = e.sp;
        const int depth = e.depth;
        try {
            for (auto& s : body) {
                result = s->exec(e, f);
                if (result != Flow::Normal) break;
            }
        } catch (Error& err) {
            if (!err.located()) e.locate(err, e.pos);
            if (err.fatal) throw;
            e.sp = sp;
            e.depth = depth;
            Error saved = err;
            runFinally(e, f);
            throw saved;
        }
        const Flow ff = runFinally(e, f);
        return ff != Flow::Normal ? ff : result;
    }
};

struct RaiseStmt : Stmt {
    ExprP x;
    Flow exec(Engine& e, Frame& f) override
    {
        e.pos = this;
        if (!x) {
            if (e.handling.empty())
                e.fail(this, QStringLiteral("Re-raising an exception only allowed in exception handler"));
            throw e.handling.back();
        }
        Value v = x->eval(e, f);
        if (v.type == VType::Ref) v = *v.ref;
        Error err;
        if (v.type == VType::Object && v.o) {
            Args none;
            Value msg;
            if (v.o->get(QStringLiteral("message"), none, msg)) err.message = msg.toString();
            err.className = v.o->className();
            err.exceptionObject = v;
        } else {
            err.message = v.toString();
        }
        e.locate(err, this);
        throw err;
    }
};

struct FlowStmt : Stmt {
    Flow flow;
    ExprP value;
    ExprP resultVar;
    Flow exec(Engine& e, Frame& f) override
    {
        if (value) {
            e.pos = this;
            resultVar->assign(e, f, value->eval(e, f));
        }
        return flow;
    }
};

struct EmptyStmt : Stmt {
    Flow exec(Engine&, Frame&) override { return Flow::Normal; }
};

// ---------------------------------------------------------------- parser

struct WithEntry {
    const Type* type;
    ExprP (*make)(void*);  // unused
    Module* global = nullptr;
    int level = 0;
    int idx = 0;
};

struct Scope {
    QHash<QString, Symbol> names;
    Scope* parent = nullptr;
    Routine* routine = nullptr;  // null at unit level
    int level = 0;
    std::vector<WithEntry> withs;
};

const char* const kReserved[] = {"and",
                                 "array",
                                 "as",
                                 "begin",
                                 "case",
                                 "class",
                                 "const",
                                 "constructor",
                                 "destructor",
                                 "div",
                                 "do",
                                 "downto",
                                 "else",
                                 "end",
                                 "except",
                                 "finally",
                                 "for",
                                 "function",
                                 "goto",
                                 "if",
                                 "implementation",
                                 "in",
                                 "inherited",
                                 "interface",
                                 "is",
                                 "label",
                                 "mod",
                                 "nil",
                                 "not",
                                 "of",
                                 "or",
                                 "procedure",
                                 "program",
                                 "property",
                                 "raise",
                                 "record",
                                 "repeat",
                                 "set",
                                 "shl",
                                 "shr",
                                 "then",
                                 "to",
                                 "try",
                                 "type",
                                 "unit",
                                 "until",
                                 "uses",
                                 "var",
                                 "while",
                                 "with",
                                 "xor",
                                 "initialization",
                                 "finalization",
                                 "asm",
                                 "object",
                                 "threadvar",
                                 "resourcestring",
                                 "packed",
                                 "out",
                                 "library",
                                 "exports",
                                 "dispinterface",
                                 nullptr};

bool isReserved(const QString& lower)
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (int i = 0; kReserved[i]; ++i) s.insert(QLatin1String(kReserved[i]));
        return s;
    }();
    return set.contains(lower);
}

class Parser {
public:
    Parser(Engine& e, const QString& src, const QString& fallbackName) : m_e(e), m_name(fallbackName)
    {
        m_toks = tokenize(src, fallbackName);
    }

    std::unique_ptr<Module> parse();

private:
    Engine& m_e;
    QString m_name;
    std::vector<Token> m_toks;
    size_t m_p = 0;
    std::unique_ptr<Module> m_mod;
    Scope* m_scope = nullptr;
    Scope m_unitScope;
    bool m_inInterface = false;
    int m_loopDepth = 0;
    int m_nesting = 0;

    // ---- tokens
    const Token& cur() const { return m_toks[m_p]; }
    const Token& peek(size_t k = 1) const { return m_toks[std::min(m_p + k, m_toks.size() - 1)]; }
    Token next() { return m_toks[m_p < m_toks.size() - 1 ? m_p++ : m_p]; }
    bool isSym(const char* s) const { return cur().is(s); }
    bool isWord(const char* w) const { return cur().isWord(w); }
    bool acceptSym(const char* s)
    {
        if (isSym(s)) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool acceptWord(const char* w)
    {
        if (isWord(w)) {
            ++m_p;
            return true;
        }
        return false;
    }
    [[noreturn]] void error(const Token& t, const QString& msg)
    {
        Error err;
        err.message = msg;
        err.unit = m_mod ? m_mod->name : m_name;
        err.line = t.line;
        err.column = t.col;
        throw err;
    }
    QString describe(const Token& t) const
    {
        switch (t.kind) {
        case Tk::End:
            return QStringLiteral("end of file");
        case Tk::Str:
            return QStringLiteral("string constant");
        case Tk::Int:
        case Tk::Float:
            return QStringLiteral("number");
        default:
            return QStringLiteral("'%1'").arg(t.text);
        }
    }
    void expectSym(const char* s)
    {
        if (!acceptSym(s))
            error(cur(), QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), describe(cur())));
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            error(cur(),
                  QStringLiteral("'%1' expected but %2 found").arg(QString::fromLatin1(w).toUpper(), describe(cur())));
    }
    Token expectIdent()
    {
        if (cur().kind != Tk::Ident || isReserved(cur().lower)) {
            unsupportedCheck();
            error(cur(), QStringLiteral("Identifier expected but %1 found").arg(describe(cur())));
        }
        return next();
    }
    void unsupportedCheck()
    {
        static const char* bad[] = {"goto",    "label",   "asm",           "object",   "threadvar",
                                    "library", "exports", "dispinterface", "property", nullptr};
        for (int i = 0; bad[i]; ++i)
            if (isWord(bad[i]))
                error(cur(), QStringLiteral("'%1' is not supported by the script language").arg(cur().text));
        if (isSym("^") || isSym("@"))
            error(cur(), QStringLiteral("Pointers ('%1') are not supported by the script language").arg(cur().text));
    }
    template <class T>
    T* at(T* n, const Token& t)
    {
        n->line = t.line;
        n->col = t.col;
        n->mod = m_mod.get();
        return n;
    }

    // ---- scopes and symbols
    void declare(const Token& t, const Symbol& s)
    {
        QHash<QString, Symbol>& names = m_scope->routine ? m_scope->names : m_mod->symbols;
        if (names.contains(t.lower)) {
            const Symbol& old = names[t.lower];
            const bool forward = old.kind == Symbol::Routine_ && s.kind == Symbol::Routine_;
            if (!forward) error(t, QStringLiteral("Identifier redeclared: '%1'").arg(t.text));
        }
        names.insert(t.lower, s);
        if (!m_scope->routine && m_inInterface) m_mod->interfaceSymbols.insert(t.lower, s);
    }
    int level() const { return m_scope->level; }
    Symbol allocVar(const Type* t)
    {
        Symbol s;
        s.kind = Symbol::Var;
        s.type = t;
        if (m_scope->routine) {
            s.level = m_scope->level;
            s.index = m_scope->routine->frameSize++;
            if (t && t->kind != TKind::Variant) m_scope->routine->locals.push_back({s.index, t});
        } else {
            s.level = 0;
            s.mod = m_mod.get();
            s.index = int(m_mod->globals.size());
            m_mod->globals.push_back(Value());
            m_mod->globalTypes.push_back({s.index, t});
        }
        return s;
    }
    ExprP varNode(const Symbol& s, const Token& t)
    {
        auto* n = at(new VarNode, t);
        n->type = s.type;
        n->idx = s.index;
        if (s.level == 0)
            n->global = s.mod;
        else
            n->up = m_scope->level - s.level;
        return ExprP(n);
    }
    const Symbol* lookupScopes(const QString& lower, Scope** found = nullptr)
    {
        for (Scope* sc = m_scope; sc; sc = sc->parent) {
            const QHash<QString, Symbol>& names = sc->routine ? sc->names : m_mod->symbols;
            auto it = names.constFind(lower);
            if (it != names.constEnd()) {
                if (found) *found = sc;
                return &*it;
            }
        }
        for (Module* u : m_mod->uses) {
            auto it = u->interfaceSymbols.constFind(lower);
            if (it != u->interfaceSymbols.constEnd()) return &*it;
        }
        return nullptr;
    }
    ClassInfo* currentClass() const
    {
        for (Scope* sc = m_scope; sc; sc = sc->parent)
            if (sc->routine && sc->routine->ownerClass) return sc->routine->ownerClass;
        return nullptr;
    }
    // Frames between the current scope and the method that has Self.
    int selfUp() const
    {
        for (Scope* sc = m_scope; sc; sc = sc->parent)
            if (sc->routine && sc->routine->selfSlot >= 0) return m_scope->level - sc->level;
        return -1;
    }

    // ---- types
    Type* newType(TKind k, const QString& name = QString())
    {
        auto t = std::make_unique<Type>();
        t->kind = k;
        t->name = name;
        Type* p = t.get();
        m_mod->types.push_back(std::move(t));
        return p;
    }
    const Type* builtinType(const QString& lower)
    {
        static const QHash<QString, TKind> kinds = {
            {"integer", TKind::Integer},
            {"longint", TKind::Integer},
            {"int64", TKind::Integer},
            {"cardinal", TKind::Integer},
            {"word", TKind::Integer},
            {"byte", TKind::Integer},
            {"smallint", TKind::Integer},
            {"shortint", TKind::Integer},
            {"longword", TKind::Integer},
            {"real", TKind::Float},
            {"double", TKind::Float},
            {"extended", TKind::Float},
            {"single", TKind::Float},
            {"currency", TKind::Float},
            {"string", TKind::String},
            {"ansistring", TKind::String},
            {"widestring", TKind::String},
            {"shortstring", TKind::String},
            {"unicodestring", TKind::String},
            {"char", TKind::Char},
            {"ansichar", TKind::Char},
            {"widechar", TKind::Char},
            {"boolean", TKind::Boolean},
            {"bool", TKind::Boolean},
            {"longbool", TKind::Boolean},
            {"tdatetime", TKind::DateTime},
            {"tdate", TKind::DateTime},
            {"ttime", TKind::DateTime},
            {"variant", TKind::Variant},
            {"olevariant", TKind::Variant},
            // Class library types whose constants (caNone, mrOk, clRed) are plain integers here.
            {"tcloseaction", TKind::Integer},
            {"tmodalresult", TKind::Integer},
            {"tcolor", TKind::Integer},
        };
        auto it = kinds.constFind(lower);
        if (it == kinds.constEnd()) return nullptr;
        static QHash<QString, Type*> cache;
        Type*& t = cache[lower];
        if (!t) {
            t = new Type;  // shared for the life of the program
            t->kind = *it;
            t->name = lower;
        }
        return t;
    }
    const Type* parseType()
    {
        const Token t = cur();
        unsupportedCheck();
        if (acceptWord("packed")) return parseType();
        if (acceptWord("array")) {
            if (acceptSym("[")) {
                std::vector<std::pair<long long, long long>> dims;
                do {
                    const Value lo = constExpr();
                    long long l, h;
                    if (acceptSym("..")) {
                        const Value hi = constExpr();
                        l = ordOf(lo);
                        h = ordOf(hi);
                    } else {
                        l = 0;
                        h = lo.toInt() - 1;
                    }
                    if (h < l - 1 || h - l > 10000000) error(t, QStringLiteral("Invalid array bounds"));
                    dims.push_back({l, h});
                } while (acceptSym(","));
                expectSym("]");
                expectWord("of");
                const Type* elem = parseType();
                for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
                    Type* a = newType(TKind::Array);
                    a->low = it->first;
                    a->high = it->second;
                    a->elem = elem;
                    elem = a;
                }
                return elem;
            }
            expectWord("of");
            if (acceptWord("const")) {
                Type* a = newType(TKind::DynArray);
                return a;
            }
            Type* a = newType(TKind::DynArray);
            a->elem = parseType();
            return a;
        }
        if (acceptWord("record")) {
            Type* r = newType(TKind::Record);
            while (!isWord("end")) {
                if (isWord("case"))
                    error(cur(), QStringLiteral("Variant records are not supported by the script language"));
                std::vector<Token> names;
                do names.push_back(expectIdent());
                while (acceptSym(","));
                expectSym(":");
                const Type* ft = parseType();
                for (auto& n : names) {
                    if (r->fieldIndex(n.lower) >= 0)
                        error(n, QStringLiteral("Identifier redeclared: '%1'").arg(n.text));
                    r->fields.push_back({n.lower, ft});
                }
                if (!acceptSym(";")) break;
            }
            expectWord("end");
            return r;
        }
        if (acceptWord("set")) {
            expectWord("of");
            Type* s = newType(TKind::Set);
            s->elem = parseType();
            return s;
        }
        if (isSym("(")) {  // enumeration
            next();
            Type* en = newType(TKind::Enum);
            long long k = 0;
            do {
                const Token id = expectIdent();
                Symbol s;
                s.kind = Symbol::Const;
                s.type = en;
                s.constValue = Value(k++);
                declare(id, s);
            } while (acceptSym(","));
            expectSym(")");
            en->low = 0;
            en->high = k - 1;
            return en;
        }
        if (t.kind == Tk::Int || t.kind == Tk::Str || isSym("-")) {  // subrange
            const Value lo = constExpr();
            expectSym("..");
            const Value hi = constExpr();
            Type* r = newType(lo.type == VType::Str || lo.type == VType::Char ? TKind::Char : TKind::Integer);
            r->low = ordOf(lo);
            r->high = ordOf(hi);
            return r;
        }
        if (acceptWord("class")) error(t, QStringLiteral("Class types must be declared in a type section"));
        const Token id = expectIdent();
        if (id.lower == QLatin1String("string") && acceptSym("[")) {
            constExpr();
            expectSym("]");
        }
        if (const Type* b = builtinType(id.lower)) return b;
        if (const Symbol* s = lookupScopes(id.lower)) {
            if (s->kind == Symbol::TypeSym) return s->type;
            if (s->kind == Symbol::Const && s->type && s->type->kind == TKind::Enum && acceptSym("..")) {
                const Value hi = constExpr();
                Type* r = newType(TKind::Enum);
                r->low = s->constValue.toInt();
                r->high = hi.toInt();
                return r;
            }
        }
        // Classes of the host (TStringList, TButton, TClientDataSet...): objects.
        if (id.lower.startsWith(QLatin1Char('t')) || id.lower.startsWith(QLatin1Char('e')) ||
            m_e.classes.contains(id.lower)) {
            Type* h = newType(TKind::HostClass, id.text);
            h->hostClass = id.lower;
            return h;
        }
        error(id, QStringLiteral("Undeclared identifier: '%1'").arg(id.text));
    }
    long long ordOf(const Value& v)
    {
        if (v.type == VType::Char) return v.i;
        if (v.type == VType::Str && v.s.size() == 1) return v.s[0].unicode();
        return v.toInt();
    }

    // ---- constant expressions (evaluated while parsing)
    Value constExpr()
    {
        const Token t = cur();
        ExprP x = expression();
        try {
            Frame f;
            return x->eval(m_e, f);
        } catch (Error& err) {
            error(t, QStringLiteral("Constant expression expected (%1)").arg(err.message));
        }
    }
    // A typed constant's value: arrays and records written in parentheses.
    Value typedConst(const Type* t)
    {
        if (t && t->kind == TKind::Array && isSym("(")) {
            next();
            Value v = m_e.defaultValue(t);
            auto* a = static_cast<ArrayData*>(v.h.get());
            for (size_t k = 0; k < a->items.size(); ++k) {
                if (k) expectSym(",");
                a->items[k] = coerce(m_e, t->elem, typedConst(t->elem), nullptr);
            }
            expectSym(")");
            return v;
        }
        if (t && t->kind == TKind::Record && isSym("(")) {
            next();
            Value v = m_e.defaultValue(t);
            auto* r = static_cast<RecordData*>(v.h.get());
            while (!isSym(")")) {
                const Token f = expectIdent();
                const int k = t->fieldIndex(f.lower);
                if (k < 0) error(f, QStringLiteral("Undeclared identifier: '%1'").arg(f.text));
                expectSym(":");
                r->fields[size_t(k)] =
                    coerce(m_e, t->fields[size_t(k)].second, typedConst(t->fields[size_t(k)].second), nullptr);
                if (!acceptSym(";")) break;
            }
            expectSym(")");
            return v;
        }
        const Token at0 = cur();
        Value v = constExpr();
        try {
            return t ? coerce(m_e, t, v, nullptr) : v;
        } catch (Error& err) {
            error(at0, err.message);
        }
    }

    // ---- declarations
    void usesClause()
    {
        do {
            const Token u = expectIdent();
            QString full = u.text;
            while (acceptSym(".")) full += QLatin1Char('.') + expectIdent().text;
            if (acceptWord("in")) next();
            if (Module* m = m_e.findModule(full.toLower())) {
                m_mod->uses.push_back(m);
            } else if (m_e.unitSource) {
                std::optional<QString> src = m_e.unitSource(full);
                if (src && !src->trimmed().isEmpty()) {
                    Module* m = m_e.loadUnit(*src, full);
                    if (m) m_mod->uses.push_back(m);
                }
            }
            // Other units (the class library's) need nothing: their routines are built in.
        } while (acceptSym(","));
        expectSym(";");
    }
    void constSection()
    {
        while (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
            const Token id = next();
            if (acceptSym(":")) {
                const Type* t = parseType();
                expectSym("=");
                Symbol s = allocVar(t);
                const Value v = typedConst(t);
                if (m_scope->routine)
                    m_scope->routine->initials.push_back({s.index, v});
                else
                    initialValues.push_back({s, v});
                declare(id, s);
            } else {
                expectSym("=");
                Symbol s;
                s.kind = Symbol::Const;
                s.constValue = constExpr();
                declare(id, s);
            }
            expectSym(";");
        }
    }
    std::vector<std::pair<Symbol, Value>> initialValues;
    void varSection()
    {
        while (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
            std::vector<Token> names;
            do names.push_back(expectIdent());
            while (acceptSym(","));
            expectSym(":");
            const Type* t = parseType();
            if (acceptSym("=")) {
                if (names.size() != 1) error(cur(), QStringLiteral("Only one variable can be initialised"));
                Symbol s = allocVar(t);
                if (m_scope->routine)
                    m_scope->routine->initials.push_back({s.index, typedConst(t)});
                else
                    initialValues.push_back({s, typedConst(t)});
                declare(names[0], s);
            } else {
                for (auto& n : names) declare(n, allocVar(t));
            }
            expectSym(";");
        }
    }
    void typeSection()
    {
        while (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
            const Token id = next();
            expectSym("=");
            if (isWord("class") && !(peek().isWord("of"))) {
                next();
                classDecl(id);
            } else {
                acceptWord("type");
                const Type* t = parseType();
                Symbol s;
                s.kind = Symbol::TypeSym;
                s.type = t;
                declare(id, s);
            }
            expectSym(";");
        }
    }
    void classDecl(const Token& id)
    {
        auto ci = std::make_unique<ClassInfo>();
        ClassInfo* c = ci.get();
        c->name = id.text;
        c->lowerName = id.lower;
        c->hostBase = QStringLiteral("tobject");
        m_mod->classes.push_back(std::move(ci));
        Type* t = newType(TKind::Class, id.text);
        t->cls = c;
        Symbol s;
        s.kind = Symbol::TypeSym;
        s.type = t;
        s.cls = c;
        declare(id, s);
        if (acceptSym("(")) {
            const Token base = expectIdent();
            const Symbol* bs = lookupScopes(base.lower);
            if (bs && bs->kind == Symbol::TypeSym && bs->type->cls) {
                c->parent = bs->type->cls;
                c->hostBase = c->parent->hostBase;
            } else {
                c->hostBase = base.lower;
            }
            while (acceptSym(",")) expectIdent();  // interfaces: names only
            expectSym(")");
        }
        if (isSym(";")) return;  // forward declaration or "class(TForm);"
        while (!isWord("end")) {
            if (acceptWord("private") || acceptWord("protected") || acceptWord("public") || acceptWord("published") ||
                acceptWord("strict"))
                continue;
            if (isWord("procedure") || isWord("function") || isWord("constructor") || isWord("destructor") ||
                (isWord("class") && (peek().isWord("procedure") || peek().isWord("function")))) {
                acceptWord("class");
                const bool isFunc = isWord("function");
                next();
                const Token mn = expectIdent();
                Routine* r = newRoutine(mn, isFunc);
                r->ownerClass = c;
                parseParams(r);
                if (isFunc) {
                    expectSym(":");
                    r->resultType = parseType();
                }
                expectSym(";");
                skipDirectives();
                c->methods.insert(mn.lower, r);
                continue;
            }
            unsupportedCheck();
            std::vector<Token> names;
            do names.push_back(expectIdent());
            while (acceptSym(","));
            expectSym(":");
            const Type* ft = parseType();
            for (auto& n : names) c->fields.push_back({n.lower, ft});
            expectSym(";");
        }
        expectWord("end");
    }
    void skipDirectives()
    {
        static const char* dirs[] = {"virtual",     "override", "overload", "dynamic", "abstract",
                                     "reintroduce", "stdcall",  "register", "cdecl",   "pascal",
                                     "safecall",    "static",   "inline",   "message", nullptr};
        for (;;) {
            bool hit = false;
            for (int i = 0; dirs[i]; ++i) {
                if (isWord(dirs[i])) {
                    next();
                    if (QLatin1String(dirs[i]) == QLatin1String("message")) constExpr();
                    acceptSym(";");
                    hit = true;
                    break;
                }
            }
            if (!hit) return;
        }
    }
    Routine* newRoutine(const Token& name, bool isFunc)
    {
        auto r = std::make_unique<Routine>();
        r->name = name.text;
        r->lowerName = name.lower;
        r->isFunction = isFunc;
        r->mod = m_mod.get();
        r->line = name.line;
        r->col = name.col;
        r->level = m_scope->level + 1;
        Routine* p = r.get();
        m_mod->routines.push_back(std::move(r));
        return p;
    }
    void parseParams(Routine* r)
    {
        if (!acceptSym("(")) return;
        while (!isSym(")")) {
            bool byRef = false, isConst = false;
            if (acceptWord("var") || acceptWord("out"))
                byRef = true;
            else if (acceptWord("const"))
                isConst = true;
            std::vector<Token> names;
            do names.push_back(expectIdent());
            while (acceptSym(","));
            const Type* t = nullptr;
            if (acceptSym(":")) t = parseType();
            ExprP def;
            if (acceptSym("=")) {
                auto* c = new ConstNode;
                c->v = constExpr();
                def.reset(c);
            }
            for (auto& n : names) {
                Param p;
                p.name = n.text;
                p.byRef = byRef;
                p.isConst = isConst;
                p.type = t;
                if (def) {
                    auto* c = new ConstNode;
                    c->v = static_cast<ConstNode*>(def.get())->v;
                    p.defaultValue.reset(c);
                }
                r->params.push_back(std::move(p));
            }
            if (!acceptSym(";")) break;
        }
        expectSym(")");
    }

    void routineDecl(bool isImplementation)
    {
        const Token kw = next();  // procedure/function/constructor/destructor
        const bool isFunc = kw.lower == QLatin1String("function");
        Token name = expectIdent();
        ClassInfo* owner = nullptr;
        if (acceptSym(".")) {
            const Symbol* cs = lookupScopes(name.lower);
            if (!cs || cs->kind != Symbol::TypeSym || !cs->type->cls)
                error(name, QStringLiteral("Undeclared identifier: '%1'").arg(name.text));
            owner = cs->type->cls;
            name = expectIdent();
        }
        Routine* r = nullptr;
        if (owner) {
            r = owner->methods.value(name.lower);
            if (!r) error(name, QStringLiteral("Method '%1' not found in class '%2'").arg(name.text, owner->name));
            if (r->defined) error(name, QStringLiteral("Method '%1' already defined").arg(name.text));
            if (isSym("(")) {
                r->params.clear();
                parseParams(r);
            }
            if (acceptSym(":")) r->resultType = parseType();
        } else {
            const QHash<QString, Symbol>& names = m_scope->routine ? m_scope->names : m_mod->symbols;
            auto it = names.constFind(name.lower);
            if (it != names.constEnd() && it->kind == Symbol::Routine_ && !it->routine->defined &&
                it->routine->level == m_scope->level + 1) {
                r = it->routine;  // body of a forward or interface declaration
                if (isSym("(")) {
                    r->params.clear();
                    parseParams(r);
                }
                if (acceptSym(":")) r->resultType = parseType();
            } else {
                r = newRoutine(name, isFunc);
                parseParams(r);
                if (isFunc) {
                    expectSym(":");
                    r->resultType = parseType();
                }
                Symbol s;
                s.kind = Symbol::Routine_;
                s.routine = r;
                declare(name, s);
            }
        }
        expectSym(";");
        skipDirectives();
        if (m_inInterface || acceptWord("forward")) {
            if (!m_inInterface) expectSym(";");
            return;
        }
        if (isWord("external"))
            error(cur(), QStringLiteral("External routines are not supported by the script language"));
        routineBody(r, owner);
        expectSym(";");
    }

    void routineBody(Routine* r, ClassInfo* owner)
    {
        Scope sc;
        sc.parent = m_scope;
        sc.routine = r;
        sc.level = r->level;
        m_scope = &sc;
        r->frameSize = 0;
        r->locals.clear();
        r->initials.clear();
        for (auto& p : r->params) {
            Symbol s;
            s.kind = Symbol::Var;
            s.level = r->level;
            s.index = r->frameSize++;
            s.type = p.type;
            s.byRef = p.byRef;
            Token t;
            t.text = p.name;
            t.lower = p.name.toLower();
            if (sc.names.contains(t.lower)) error(cur(), QStringLiteral("Identifier redeclared: '%1'").arg(p.name));
            sc.names.insert(t.lower, s);
        }
        if (r->isFunction || r->resultType) {
            r->isFunction = true;
            Symbol s;
            s.kind = Symbol::Var;
            s.level = r->level;
            s.index = r->frameSize++;
            s.type = r->resultType;
            r->resultSlot = s.index;
            if (r->resultType && r->resultType->kind != TKind::Variant) r->locals.push_back({s.index, r->resultType});
            sc.names.insert(QStringLiteral("result"), s);
        }
        if (owner) {
            r->selfSlot = r->frameSize++;
        }
        declarations(false);
        const Token b = cur();
        expectWord("begin");
        auto* blk = at(new BlockStmt, b);
        statementList(blk->body, "end");
        expectWord("end");
        r->body.reset(blk);
        r->defined = true;
        m_scope = sc.parent;
    }

    void declarations(bool unitLevel)
    {
        for (;;) {
            unsupportedCheck();
            if (acceptWord("var"))
                varSection();
            else if (acceptWord("const") || acceptWord("resourcestring"))
                constSection();
            else if (acceptWord("type"))
                typeSection();
            else if (unitLevel && acceptWord("uses"))
                usesClause();
            else if (isWord("procedure") || isWord("function") || isWord("constructor") || isWord("destructor"))
                routineDecl(!m_inInterface);
            else if (isWord("class") && (peek().isWord("procedure") || peek().isWord("function"))) {
                next();
                routineDecl(!m_inInterface);
            } else
                break;
        }
    }

    // ---- statements
    void statementList(std::vector<StmtP>& out, const char* terminator, const char* alt = nullptr)
    {
        for (;;) {
            if (isWord(terminator) || (alt && isWord(alt))) return;
            if (cur().kind == Tk::End)
                error(cur(), QStringLiteral("'%1' expected but end of file found")
                                 .arg(QString::fromLatin1(terminator).toUpper()));
            if (StmtP s = statement()) out.push_back(std::move(s));
            if (!acceptSym(";")) {
                if (isWord(terminator) || (alt && isWord(alt))) return;
                error(cur(), QStringLiteral("';' expected but %1 found").arg(describe(cur())));
            }
        }
    }
    StmtP statement()
    {
        const Token t = cur();
        if (++m_nesting > 400) error(t, QStringLiteral("Statements nested too deeply"));
        struct Dec {
            int& n;
            ~Dec() { --n; }
        } dec{m_nesting};
        unsupportedCheck();
        if (isSym(";") || isWord("end") || isWord("until") || isWord("except") || isWord("finally"))
            return StmtP(at(new EmptyStmt, t));
        if (acceptWord("begin")) {
            auto* b = at(new BlockStmt, t);
            statementList(b->body, "end");
            expectWord("end");
            return StmtP(b);
        }
        if (acceptWord("if")) {
            auto* s = at(new IfStmt, t);
            s->cond = expression();
            expectWord("then");
            if (!isWord("else")) s->then = statement();
            if (acceptWord("else")) s->otherwise = statement();
            return StmtP(s);
        }
        if (acceptWord("while")) {
            auto* s = at(new WhileStmt, t);
            s->cond = expression();
            expectWord("do");
            ++m_loopDepth;
            s->body = statement();
            --m_loopDepth;
            return StmtP(s);
        }
        if (acceptWord("repeat")) {
            auto* s = at(new RepeatStmt, t);
            ++m_loopDepth;
            statementList(s->body, "until");
            --m_loopDepth;
            expectWord("until");
            s->cond = expression();
            return StmtP(s);
        }
        if (acceptWord("for")) {
            auto* s = at(new ForStmt, t);
            const Token v = cur();
            s->var = designator();
            if (!dynamic_cast<VarNode*>(s->var.get()) && !dynamic_cast<InstanceFieldNode*>(s->var.get()))
                error(v, QStringLiteral("For loop control variable must be a simple variable"));
            expectSym(":=");
            s->from = expression();
            if (acceptWord("downto"))
                s->down = true;
            else
                expectWord("to");
            s->to = expression();
            expectWord("do");
            ++m_loopDepth;
            s->body = statement();
            --m_loopDepth;
            return StmtP(s);
        }
        if (acceptWord("case")) return caseStatement(t);
        if (acceptWord("with")) return withStatement(t);
        if (acceptWord("try")) return tryStatement(t);
        if (acceptWord("raise")) {
            auto* s = at(new RaiseStmt, t);
            if (!isSym(";") && !isWord("end") && !isWord("else") && !isWord("except") && !isWord("finally"))
                s->x = expression();
            return StmtP(s);
        }
        if (acceptWord("inherited")) {
            // Inherited handlers of host classes do their own work already.
            if (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
                next();
                if (acceptSym("(")) {
                    int depth = 1;
                    while (depth && cur().kind != Tk::End) {
                        if (isSym("(")) ++depth;
                        if (isSym(")")) --depth;
                        next();
                    }
                }
            }
            return StmtP(at(new EmptyStmt, t));
        }
        if (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
            const QString w = cur().lower;
            const bool shadowed = lookupScopes(w) != nullptr;
            if (!shadowed && (w == QLatin1String("break") || w == QLatin1String("continue"))) {
                next();
                if (!m_loopDepth) error(t, QStringLiteral("'%1' outside of a loop").arg(t.text));
                auto* s = at(new FlowStmt, t);
                s->flow = w == QLatin1String("break") ? Flow::Break : Flow::Continue;
                return StmtP(s);
            }
            if (!shadowed && w == QLatin1String("exit")) {
                next();
                auto* s = at(new FlowStmt, t);
                s->flow = Flow::Exit;
                if (acceptSym("(")) {
                    if (!isSym(")")) {
                        if (!m_scope->routine || m_scope->routine->resultSlot < 0)
                            error(t, QStringLiteral("Exit with a value outside of a function"));
                        s->value = expression();
                        Symbol rs;
                        rs.kind = Symbol::Var;
                        rs.level = m_scope->level;
                        rs.index = m_scope->routine->resultSlot;
                        rs.type = m_scope->routine->resultType;
                        s->resultVar = varNode(rs, t);
                    }
                    expectSym(")");
                }
                return StmtP(s);
            }
        }
        if (cur().kind != Tk::Ident && !isSym("(")) {
            unsupportedCheck();
            error(cur(), QStringLiteral("Statement expected but %1 found").arg(describe(cur())));
        }
        ExprP lhs = designator(true);
        if (acceptSym(":=")) {
            if (!lhs->isLvalue()) error(t, QStringLiteral("Left side cannot be assigned to"));
            ExprP rhs = expression();
            // s := s + x
            if (auto* bin = dynamic_cast<BinaryNode*>(rhs.get()); bin && bin->op == Op::Add) {
                auto* lv = dynamic_cast<VarNode*>(lhs.get());
                auto* rv = dynamic_cast<VarNode*>(bin->a.get());
                if (lv && rv && lv->global == rv->global && lv->up == rv->up && lv->idx == rv->idx &&
                    (!lv->type || lv->type->kind == TKind::String || lv->type->kind == TKind::Variant)) {
                    auto* s = at(new AppendStmt, t);
                    s->rhs = std::move(bin->b);
                    // The general path re-reads the variable.
                    auto* again = at(new BinaryNode, t);
                    again->op = Op::Add;
                    auto* v2 = at(new VarNode, t);
                    v2->global = lv->global;
                    v2->up = lv->up;
                    v2->idx = lv->idx;
                    v2->type = lv->type;
                    again->a.reset(v2);
                    auto* rv2 = new RefExpr(s->rhs.get());
                    again->b.reset(rv2);
                    s->general.reset(again);
                    s->target = std::move(lhs);
                    return StmtP(s);
                }
            }
            auto* s = at(new AssignStmt, t);
            s->target = std::move(lhs);
            s->value = std::move(rhs);
            return StmtP(s);
        }
        if (dynamic_cast<ConstNode*>(lhs.get()) || dynamic_cast<BinaryNode*>(lhs.get()))
            error(t, QStringLiteral("Statement expected, but expression found"));
        auto* s = at(new ExprStmt, t);
        s->x = std::move(lhs);
        return StmtP(s);
    }
    // Borrows another node (the append statement's right side, evaluated by one of two paths).
    struct RefExpr : Expr {
        Expr* target;
        explicit RefExpr(Expr* t) : target(t) {}
        Value eval(Engine& e, Frame& f) override { return target->eval(e, f); }
    };

    StmtP caseStatement(const Token& t)
    {
        auto* s = at(new CaseStmt, t);
        s->sel = expression();
        expectWord("of");
        while (!isWord("else") && !isWord("end")) {
            CaseStmt::Branch br;
            do {
                Value lo = constExpr();
                Value hi;
                if (acceptSym("..")) hi = constExpr();
                br.labels.push_back({lo, hi});
            } while (acceptSym(","));
            expectSym(":");
            if (!isSym(";") && !isWord("end") && !isWord("else")) br.body = statement();
            s->branches.push_back(std::move(br));
            if (!acceptSym(";")) break;
        }
        if (acceptWord("else") || acceptWord("otherwise")) {
            auto* b = at(new BlockStmt, cur());
            statementList(b->body, "end");
            s->otherwise.reset(b);
        }
        expectWord("end");
        return StmtP(s);
    }

    ExprP newTemp(const Token& t, const Type* type)
    {
        Symbol s = allocVar(nullptr);
        s.type = type;
        auto x = varNode(s, t);
        x->type = nullptr;  // holds a reference for records
        return x;
    }

    StmtP withStatement(const Token& t)
    {
        auto* s = at(new WithStmt, t);
        size_t pushed = 0;
        do {
            ExprP x = expression();
            const Type* xt = x->type;
            ExprP tmp = newTemp(t, xt);
            WithEntry we;
            we.type = xt;
            auto* vn = static_cast<VarNode*>(tmp.get());
            we.global = vn->global;
            we.level = vn->global ? 0 : m_scope->level;
            we.idx = vn->idx;
            m_scope->withs.push_back(we);
            ++pushed;
            s->items.push_back({std::move(x), std::move(tmp)});
        } while (acceptSym(","));
        expectWord("do");
        s->body = statement();
        for (size_t k = 0; k < pushed; ++k) m_scope->withs.pop_back();
        return StmtP(s);
    }

    StmtP tryStatement(const Token& t)
    {
        std::vector<StmtP> body;
        statementList(body, "except", "finally");
        if (acceptWord("finally")) {
            auto* s = at(new TryFinallyStmt, t);
            s->body = std::move(body);
            statementList(s->fin, "end");
            expectWord("end");
            return StmtP(s);
        }
        expectWord("except");
        auto* s = at(new TryExceptStmt, t);
        s->body = std::move(body);
        if (isWord("on")) {
            s->hasHandlers = true;
            while (acceptWord("on")) {
                Handler h;
                Token first = expectIdent();
                QString cls = first.lower;
                if (acceptSym(":")) {
                    const Token ct = expectIdent();
                    cls = ct.lower;
                    // E lives in a scope of its own around the handler.
                    Symbol var = allocVar(nullptr);
                    auto& names = m_scope->routine ? m_scope->names : m_mod->symbols;
                    const bool had = names.contains(first.lower);
                    const Symbol old = names.value(first.lower);
                    names.insert(first.lower, var);
                    h.var = varNode(var, first);
                    expectWord("do");
                    h.body = statement();
                    if (had)
                        names.insert(first.lower, old);
                    else
                        names.remove(first.lower);
                } else {
                    expectWord("do");
                    h.body = statement();
                }
                h.cls = cls;
                s->handlers.push_back(std::move(h));
                acceptSym(";");
            }
            if (acceptWord("else")) {
                auto* b = at(new BlockStmt, cur());
                statementList(b->body, "end");
                s->elsePart.reset(b);
            }
        } else {
            auto* b = at(new BlockStmt, cur());
            statementList(b->body, "end");
            s->elsePart.reset(b);
        }
        expectWord("end");
        return StmtP(s);
    }

    // ---- expressions
    ExprP expression()
    {
        const Token t = cur();
        if (++m_nesting > 400) error(t, QStringLiteral("Expression nested too deeply"));
        struct Dec {
            int& n;
            ~Dec() { --n; }
        } dec{m_nesting};
        ExprP a = simpleExpression();
        for (;;) {
            Op op;
            const Token o = cur();
            if (isSym("="))
                op = Op::Eq;
            else if (isSym("<>"))
                op = Op::Ne;
            else if (isSym("<"))
                op = Op::Lt;
            else if (isSym("<="))
                op = Op::Le;
            else if (isSym(">"))
                op = Op::Gt;
            else if (isSym(">="))
                op = Op::Ge;
            else if (isWord("in"))
                op = Op::In;
            else if (isWord("is") || isWord("as")) {
                const bool asCast = isWord("as");
                next();
                const Token ct = expectIdent();
                auto* n = at(new IsNode, o);
                n->a = std::move(a);
                n->cls = ct.lower;
                n->asCast = asCast;
                if (asCast) {
                    const Symbol* cs = lookupScopes(ct.lower);
                    if (cs && cs->kind == Symbol::TypeSym) n->type = cs->type;
                }
                a.reset(n);
                continue;
            } else
                break;
            next();
            ExprP b = simpleExpression();
            a = binary(o, op, std::move(a), std::move(b));
        }
        return a;
    }
    ExprP binary(const Token& t, Op op, ExprP a, ExprP b)
    {
        auto* n = at(new BinaryNode, t);
        n->op = op;
        const Type* ta = a->type;
        const Type* tb = b->type;
        n->a = std::move(a);
        n->b = std::move(b);
        // Static result type where obvious (keeps records and classes typed through with).
        if (op >= Op::Eq || op == Op::In)
            n->type = builtinType(QStringLiteral("boolean"));
        else if (ta && tb && ta->kind == TKind::Integer && tb->kind == TKind::Integer && op != Op::Div)
            n->type = ta;
        // Fold constants.
        if (dynamic_cast<ConstNode*>(n->a.get()) && dynamic_cast<ConstNode*>(n->b.get())) {
            try {
                Frame f;
                Value v = n->eval(m_e, f);
                auto* c = at(new ConstNode, t);
                c->v = v;
                c->type = n->type;
                delete n;
                return ExprP(c);
            } catch (Error&) {
                // Left for run time, where it reports the error in place.
            }
        }
        return ExprP(n);
    }
    ExprP simpleExpression()
    {
        const Token t = cur();
        ExprP a;
        if (acceptSym("-")) {
            auto* n = at(new UnaryNode, t);
            n->op = Op::Neg;
            n->a = term();
            n->type = n->a->type;
            if (dynamic_cast<ConstNode*>(n->a.get())) {
                Frame f;
                auto* k = at(new ConstNode, t);
                k->v = n->eval(m_e, f);
                delete n;
                a.reset(k);
            } else {
                a.reset(n);
            }
        } else {
            acceptSym("+");
            a = term();
        }
        for (;;) {
            Op op;
            const Token o = cur();
            if (isSym("+"))
                op = Op::Add;
            else if (isSym("-"))
                op = Op::Sub;
            else if (isWord("or"))
                op = Op::Or;
            else if (isWord("xor"))
                op = Op::Xor;
            else
                break;
            next();
            a = binary(o, op, std::move(a), term());
        }
        return a;
    }
    ExprP term()
    {
        ExprP a = factor();
        for (;;) {
            Op op;
            const Token o = cur();
            if (isSym("*"))
                op = Op::Mul;
            else if (isSym("/"))
                op = Op::Div;
            else if (isWord("div"))
                op = Op::IntDiv;
            else if (isWord("mod"))
                op = Op::Mod;
            else if (isWord("and"))
                op = Op::And;
            else if (isWord("shl"))
                op = Op::Shl;
            else if (isWord("shr"))
                op = Op::Shr;
            else
                break;
            next();
            a = binary(o, op, std::move(a), factor());
        }
        return a;
    }
    ExprP constant(const Token& t, Value v, const Type* type = nullptr)
    {
        auto* c = at(new ConstNode, t);
        c->v = std::move(v);
        c->type = type;
        return ExprP(c);
    }
    ExprP factor()
    {
        const Token t = cur();
        unsupportedCheck();
        switch (t.kind) {
        case Tk::Int:
            next();
            return constant(t, Value(t.ival), builtinType(QStringLiteral("integer")));
        case Tk::Float:
            next();
            return constant(t, Value(t.fval), builtinType(QStringLiteral("double")));
        case Tk::Str:
            next();
            return constant(t, Value(t.text), builtinType(QStringLiteral("string")));
        case Tk::End:
            error(t, QStringLiteral("Expression expected but end of file found"));
        default:
            break;
        }
        if (acceptSym("(")) {
            ExprP x = expression();
            expectSym(")");
            return postfix(std::move(x));
        }
        if (acceptSym("[")) {
            auto* s = at(new SetNode, t);
            bool allConst = true;
            while (!isSym("]")) {
                ExprP lo = expression();
                ExprP hi;
                if (acceptSym("..")) hi = expression();
                allConst =
                    allConst && dynamic_cast<ConstNode*>(lo.get()) && (!hi || dynamic_cast<ConstNode*>(hi.get()));
                s->items.push_back({std::move(lo), std::move(hi)});
                if (!acceptSym(",")) break;
            }
            expectSym("]");
            if (allConst) {
                Frame f;
                Value v = s->eval(m_e, f);
                delete s;
                return constant(t, v);
            }
            return ExprP(s);
        }
        if (acceptWord("not")) {
            auto* n = at(new UnaryNode, t);
            n->op = Op::Not;
            n->a = factor();
            n->type = n->a->type;
            return ExprP(n);
        }
        if (acceptWord("nil")) return constant(t, Value::nil());
        if (isWord("inherited")) error(t, QStringLiteral("'inherited' is only supported as a statement"));
        if (t.kind == Tk::Ident && !isReserved(t.lower)) return designator();
        error(t, QStringLiteral("Expression expected but %1 found").arg(describe(t)));
    }

    std::vector<ExprP> callArgs()
    {
        std::vector<ExprP> args;
        if (!acceptSym("(")) return args;
        while (!isSym(")")) {
            if (isSym("[") && !hasRange()) {
                const Token t = next();
                auto* n = at(new ArrayCtorNode, t);
                while (!isSym("]")) {
                    n->items.push_back(expression());
                    if (!acceptSym(",")) break;
                }
                expectSym("]");
                args.push_back(postfix(ExprP(n)));
                if (!isSym(",") && !isSym(")"))
                    error(cur(), QStringLiteral("',' or ')' expected but %1 found").arg(describe(cur())));
            } else {
                args.push_back(expression());
            }
            if (!acceptSym(",")) break;
        }
        expectSym(")");
        return args;
    }

    // Whether the bracket at the cursor holds a range ("[1..5]"): then it is a set.
    bool hasRange() const
    {
        int depth = 0;
        for (size_t k = m_p; k < m_toks.size(); ++k) {
            const Token& t = m_toks[k];
            if (t.kind != Tk::Sym) continue;
            if (t.text == QLatin1String("[") || t.text == QLatin1String("("))
                ++depth;
            else if (t.text == QLatin1String("]") || t.text == QLatin1String(")")) {
                if (--depth == 0) return false;
            } else if (depth == 1 && t.text == QLatin1String(".."))
                return true;
        }
        return false;
    }

    ExprP designator(bool statementStart = false)
    {
        const Token t = expectIdent();
        return postfix(identifier(t, statementStart));
    }

    ExprP identifier(const Token& t, bool statementStart)
    {
        const QString& name = t.lower;
        // Function result by the function's name.
        if (isSym(":=") || (statementStart && false)) {
            for (Scope* sc = m_scope; sc && sc->routine; sc = sc->parent) {
                if (sc->routine->lowerName == name && sc->routine->resultSlot >= 0 && !sc->names.contains(name)) {
                    Symbol rs;
                    rs.kind = Symbol::Var;
                    rs.level = sc->level;
                    rs.index = sc->routine->resultSlot;
                    rs.type = sc->routine->resultType;
                    return varNode(rs, t);
                }
            }
        }
        // Members of the records and objects of enclosing "with" statements.
        std::vector<const WithEntry*> dynamicWiths;
        for (Scope* sc = m_scope; sc; sc = sc->parent) {
            for (auto it = sc->withs.rbegin(); it != sc->withs.rend(); ++it) {
                const WithEntry& we = *it;
                auto tempNode = [&]() {
                    auto* v = at(new VarNode, t);
                    v->global = we.global;
                    v->idx = we.idx;
                    v->up = we.global ? 0 : m_scope->level - we.level;
                    return ExprP(v);
                };
                if (we.type && we.type->kind == TKind::Record) {
                    const int k = we.type->fieldIndex(name);
                    if (k >= 0 && dynamicWiths.empty()) {
                        auto* f = at(new FieldNode, t);
                        f->base = tempNode();
                        f->idx = k;
                        f->type = we.type->fields[size_t(k)].second;
                        return ExprP(f);
                    }
                    continue;
                }
                if (we.type && we.type->kind == TKind::Class && we.type->cls && dynamicWiths.empty()) {
                    if (we.type->cls->fieldIndex(name) >= 0 || we.type->cls->findMethod(name))
                        return classMember(we.type->cls, tempNode(), t);
                    if (we.type->cls->hostBase == QLatin1String("tobject")) continue;
                }
                dynamicWiths.push_back(&we);
            }
        }
        ExprP base = plainIdentifier(t);
        if (dynamicWiths.empty()) return base;
        // Innermost with is asked first.
        for (auto it = dynamicWiths.rbegin(); it != dynamicWiths.rend(); ++it) {
            const WithEntry& we = **it;
            auto* w = at(new WithMemberNode, t);
            auto* v = at(new VarNode, t);
            v->global = we.global;
            v->idx = we.idx;
            v->up = we.global ? 0 : m_scope->level - we.level;
            w->temp.reset(v);
            w->lower = name;
            w->fallbackHost = dynamic_cast<HostCallNode*>(base.get());
            if (w->fallbackHost) {
                // Share the arguments: the member gets them evaluated once.
                for (auto& a : w->fallbackHost->args) w->args.push_back(ExprP(new RefExpr(a.get())));
            } else if (auto* c = dynamic_cast<CallNode*>(base.get())) {
                for (auto& a : c->args) w->args.push_back(ExprP(new RefExpr(a.get())));
            } else if (auto* b = dynamic_cast<BuiltinNode*>(base.get())) {
                for (auto& a : b->args) w->args.push_back(ExprP(new RefExpr(a.get())));
            }
            w->fallback = std::move(base);
            base.reset(w);
        }
        return base;
    }

    // Field or method of a script class, on an instance expression.
    ExprP classMember(ClassInfo* c, ExprP self, const Token& t)
    {
        const int k = c->fieldIndex(t.lower);
        if (k >= 0) {
            auto* f = at(new InstanceFieldNode, t);
            f->self = std::move(self);
            f->idx = k;
            int base = 0;
            for (ClassInfo* p = c; p; p = p->parent) {
                (void)p;
            }
            f->type = fieldType(c, t.lower);
            (void)base;
            return ExprP(f);
        }
        if (Routine* r = c->findMethod(t.lower)) {
            auto* call = at(new CallNode, t);
            call->r = r;
            call->self = std::move(self);
            call->virtualCall = true;
            call->args = callArgs();
            call->type = r->resultType;
            return ExprP(call);
        }
        return nullptr;
    }
    const Type* fieldType(ClassInfo* c, const QString& lower)
    {
        for (ClassInfo* p = c; p; p = p->parent)
            for (auto& [n, ty] : p->fields)
                if (n == lower) return ty;
        return nullptr;
    }

    ExprP plainIdentifier(const Token& t)
    {
        const QString& name = t.lower;
        Scope* found = nullptr;
        const Symbol* s = lookupScopes(name, &found);
        // Members of Self come before unit-level names.
        ClassInfo* cls = currentClass();
        if (cls && (!s || !found || !found->routine)) {
            const int k = cls->fieldIndex(name);
            if (k >= 0) {
                auto* f = at(new InstanceFieldNode, t);
                f->up = selfUp();
                f->idx = k;
                f->type = fieldType(cls, name);
                return ExprP(f);
            }
            if (Routine* r = cls->findMethod(name)) {
                auto* call = at(new CallNode, t);
                call->r = r;
                call->selfUp = selfUp();
                call->args = callArgs();
                call->type = r->resultType;
                return ExprP(call);
            }
        }
        if (name == QLatin1String("self") && cls && !s) {
            auto* n = at(new SelfNode, t);
            n->up = selfUp();
            for (auto& ty : m_mod->types)
                if (ty->cls == cls) n->type = ty.get();
            return ExprP(n);
        }
        if (s) {
            switch (s->kind) {
            case Symbol::Var:
                return varNode(*s, t);
            case Symbol::Const:
                return constant(t, s->constValue, s->type);
            case Symbol::Routine_: {
                auto* call = at(new CallNode, t);
                call->r = s->routine;
                const int callerLevel = m_scope->level;
                call->up = s->routine->level <= 1 ? -1 : callerLevel - s->routine->level + 1;
                call->args = callArgs();
                call->type = s->routine->resultType;
                return ExprP(call);
            }
            case Symbol::TypeSym: {
                if (isSym("(")) {
                    next();
                    auto* c = at(new CastNode, t);
                    c->to = s->type;
                    c->type = s->type;
                    c->a = expression();
                    expectSym(")");
                    return ExprP(c);
                }
                if (s->type->kind == TKind::Class && isSym(".")) return construct(t, s->type->cls->lowerName, s->type);
                return constant(t, Value(), s->type);  // High(TEnum), Low(TEnum)
            }
            default:
                break;
            }
        }
        if (const Type* bt = builtinType(name)) {
            if (!isSym("(")) return constant(t, Value(), bt);  // High(Integer)
            {
                next();
                auto* c = at(new CastNode, t);
                c->to = bt;
                c->type = bt;
                c->a = expression();
                expectSym(")");
                return ExprP(c);
            }
        }
        Value cv;
        if (builtinConstant(name, cv)) return constant(t, cv);
        const int bid = builtinId(name);
        if (bid >= 0) {
            auto* b = at(new BuiltinNode, t);
            b->id = bid;
            b->args = callArgs();
            return ExprP(b);
        }
        if (m_e.classes.contains(name) && isSym(".")) return construct(t, name, nullptr);
        if (m_e.classes.contains(name) && isSym("(")) {
            // A cast to a host class: TButton(Sender).
            next();
            auto* n = at(new IsNode, t);
            n->a = expression();
            n->cls = name;
            n->asCast = true;
            expectSym(")");
            return ExprP(n);
        }
        auto* h = at(new HostCallNode, t);
        h->name = t.text;
        h->lower = name;
        h->selfUp = cls ? selfUp() : -1;
        h->args = callArgs();
        return ExprP(h);
    }

    ExprP construct(const Token& t, const QString& cls, const Type* type)
    {
        expectSym(".");
        const Token ctor = expectIdent();
        auto* n = at(new ConstructNode, t);
        n->cls = cls;
        n->ctor = ctor.lower;
        n->args = callArgs();
        n->type = type;
        return ExprP(n);
    }

    ExprP postfix(ExprP x)
    {
        for (;;) {
            const Token t = cur();
            if (acceptSym(".")) {
                const Token m = expectIdent();
                const Type* bt = x->type;
                if (bt && bt->kind == TKind::Record) {
                    const int k = bt->fieldIndex(m.lower);
                    if (k < 0) error(m, QStringLiteral("Undeclared identifier: '%1'").arg(m.text));
                    auto* f = at(new FieldNode, m);
                    f->base = std::move(x);
                    f->idx = k;
                    f->type = bt->fields[size_t(k)].second;
                    x.reset(f);
                    continue;
                }
                if (bt && bt->kind == TKind::Class && bt->cls) {
                    if (bt->cls->fieldIndex(m.lower) >= 0 || bt->cls->findMethod(m.lower)) {
                        x = classMember(bt->cls, std::move(x), m);
                        continue;
                    }
                }
                auto* n = at(new MemberNode, m);
                n->base = std::move(x);
                n->name = m.lower;
                n->args = callArgs();
                x.reset(n);
                continue;
            }
            if (acceptSym("[")) {
                std::vector<ExprP> idx;
                do idx.push_back(expression());
                while (acceptSym(","));
                expectSym("]");
                // obj.Strings[i]: an indexed property.
                if (auto* m = dynamic_cast<MemberNode*>(x.get()); m && m->args.empty()) {
                    m->args = std::move(idx);
                    continue;
                }
                // Strings[i] inside "with", Items[i] of Self's host object: indexed properties.
                if (auto* w = dynamic_cast<WithMemberNode*>(x.get()); w && w->args.empty()) {
                    if (w->fallbackHost && w->fallbackHost->args.empty()) {
                        w->fallbackHost->args = std::move(idx);
                        for (auto& a : w->fallbackHost->args) w->args.push_back(ExprP(new RefExpr(a.get())));
                        continue;
                    }
                }

                auto* n = at(new IndexNode, t);
                const Type* bt = x->type;
                n->base = std::move(x);
                n->idx = std::move(idx);
                if (bt) {
                    if (bt->kind == TKind::String)
                        n->type = builtinType(QStringLiteral("char"));
                    else if (bt->kind == TKind::Array || bt->kind == TKind::DynArray) {
                        const Type* el = bt;
                        for (size_t k = 0; k < n->idx.size() && el; ++k) el = el->elem;
                        n->type = el;
                    }
                }
                x.reset(n);
                continue;
            }
            if (isSym("(") && (dynamic_cast<IndexNode*>(x.get()) || dynamic_cast<VarNode*>(x.get()))) {
                error(t, QStringLiteral("Calling procedural values is not supported by the script language"));
            }
            if (isSym("^")) error(t, QStringLiteral("Pointers ('^') are not supported by the script language"));
            return x;
        }
    }

    void finishGlobals()
    {
        for (auto& [slot, t] : m_mod->globalTypes)
            if (t) m_mod->globals[size_t(slot)] = m_e.defaultValue(t);
        for (auto& [s, v] : initialValues) {
            if (s.level == 0) m_mod->globals[size_t(s.index)] = v;
        }
    }

public:
    // Local typed constants of routines need their values at each call.
    std::vector<std::pair<Symbol, Value>>& typedConsts() { return initialValues; }

    friend std::unique_ptr<Module> script::parseModule(Engine&, const QString&, const QString&);

    std::unique_ptr<Module> run()
    {
        m_mod = std::make_unique<Module>();
        m_mod->name = m_name;
        m_unitScope.level = 0;
        m_scope = &m_unitScope;
        const Token first = cur();
        if (acceptWord("unit")) {
            const Token n = expectIdent();
            QString full = n.text;
            while (acceptSym(".")) full += QLatin1Char('.') + expectIdent().text;
            m_mod->name = full;
            expectSym(";");
            m_inInterface = false;
            if (acceptWord("interface")) {
                m_inInterface = true;
                declarations(true);
                m_inInterface = false;
                expectWord("implementation");
            }
            declarations(true);
            if (acceptWord("initialization") || acceptWord("begin")) {
                auto* b = at(new BlockStmt, cur());
                statementList(b->body, "end", "finalization");
                m_mod->initialization.reset(b);
                if (acceptWord("finalization")) {
                    auto* fin = at(new BlockStmt, cur());
                    statementList(fin->body, "end");
                    m_mod->finalization.reset(fin);
                }
            }
            expectWord("end");
            expectSym(".");
        } else {
            if (acceptWord("program")) {
                m_mod->name = expectIdent().text;
                if (acceptSym("(")) {
                    while (!isSym(")") && cur().kind != Tk::End) next();
                    expectSym(")");
                }
                expectSym(";");
            }
            m_mod->isProgram = true;
            declarations(true);
            if (acceptWord("begin")) {
                auto* b = at(new BlockStmt, first);
                statementList(b->body, "end");
                expectWord("end");
                expectSym(".");
                m_mod->initialization.reset(b);
            } else if (cur().kind != Tk::End) {
                error(cur(), QStringLiteral("'BEGIN' expected but %1 found").arg(describe(cur())));
            }
        }
        if (cur().kind != Tk::End && !(cur().kind == Tk::Sym && cur().text == QLatin1String("."))) {
            // Text after "end." is ignored, as the compiler does.
        }
        m_mod->lowerName = m_mod->name.toLower();
        for (auto& r : m_mod->routines)
            if (!r->defined && !r->ownerClass) {
                // Declared without a body: reported when called.
            }
        for (auto& c : m_mod->classes)
            for (auto it = c->methods.begin(); it != c->methods.end(); ++it)
                if (!(*it)->defined)
                    error(first, QStringLiteral("Unsatisfied forward or external declaration: '%1.%2'")
                                     .arg(c->name, (*it)->name));
        finishGlobals();
        return std::move(m_mod);
    }
};

std::unique_ptr<Module> Parser::parse() { return run(); }

}  // namespace

std::unique_ptr<Module> parseModule(Engine& e, const QString& source, const QString& fallbackName)
{
    Parser p(e, source, fallbackName);
    return p.parse();
}

}  // namespace script
