// Run time of the expression nodes: operators, sets, open arrays, record fields, indexing
// and casts.
#include "platform/script/ScriptNodes.h"

namespace script {

// Default for expressions that have no storage; nodes that can be written to override this.
void Expr::assign(Engine& e, Frame&, Value) { e.fail(this, QStringLiteral("Left side cannot be assigned to")); }

// A bare variable or other expression used where a statement is expected is rejected only when it
// runs.
void VarNode::exec(Engine& e, Frame&) { e.fail(this, QStringLiteral("Statement expected, but expression found")); }

Value UnaryNode::apply(Value v) const
{
    // A reference is followed once, so the operator sees the value it points at rather than the
    // reference.
    if (v.type == VType::Ref) v = *v.ref;
    if (op == Op::Neg) {
        if (v.type == VType::Int) return Value(-v.i);
        if (v.type == VType::Null) return v;
        // Any other type is negated as a floating-point number, so the result is a Float even for
        // operands that only convert to a number.
        return Value(-v.toFloat());
    }
    if (op == Op::Not) {
        if (v.type == VType::Bool) return Value(!v.b);
        // On an integer, not works bitwise: not 5 gives -6 and not 0 gives -1.
        if (v.type == VType::Int) return Value(~v.i);
        // Null passes through both operators unchanged.
        if (v.type == VType::Null) return v;
        return Value(!v.toBool());
    }
    return v;
}

Value UnaryNode::eval(Engine& e, Frame& f) { return apply(a->eval(e, f)); }

bool UnaryNode::evalBool(Engine& e, Frame& f)
{
    // "while not ds.Eof": the condition answered without a second value.
    Value v = a->eval(e, f);
    // An operand that is already Boolean is answered directly, without building a new value
    // through apply.
    if (op == Op::Not && v.type == VType::Bool) return !v.b;
    const Value c = apply(std::move(v));
    // An integer result of apply, from a bitwise not, becomes a truth value through toBool, so not
    // 1 (which is -2) counts as true.
    return c.type == VType::Bool ? c.b : c.toBool();
}

namespace {
// These are the operators evalInt computes itself. Div is not among them, as it always yields a
// float.
bool integerOp(Op op) { return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::IntDiv || op == Op::Mod; }
// Relies on the comparison operators lying together in Op, from Eq to Ge.
bool comparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }
}  // namespace

// Returns true with the integer result in out; otherwise returns false with the full result in
// other, so the caller can use it without evaluating the operands again.
bool BinaryNode::evalInt(Engine& e, Frame& f, long long& out, Value& other)
{
    // Other operators leave the work to the general version.
    if (!integerOp(op)) return Expr::evalInt(e, f, out, other);
    long long p = 0, q = 0;
    // Integer constants and variables are read in place; the left one's value is taken
    // before the right operand runs, as evaluating it could change the variable.
    const bool xi = peekInt(a.get(), f, p);
    // When both operands are integer constants or variables, the switch below does the work at
    // once.
    if (!(xi && peekInt(b.get(), f, q))) {
        // An integer left operand leaves its value unused, and the right operand takes it:
        // the common case builds one value instead of two.
        Value xv;
        // The left operand is not an integer, so its value sits in xv. An integer right operand is
        // boxed into yv, so apply sees two values.
        if (!xi && !a->evalInt(e, f, p, xv)) {
            Value yv;
            if (b->evalInt(e, f, q, yv)) yv = Value(q);
            other = apply(e, xv, yv);
            // A result that is not an integer, such as a float from a text operand, is left in
            // other for the caller.
            if (other.type != VType::Int) return false;
            out = other.i;
            return true;
        }
        // Here p holds the left integer, whether it was read in place or evaluated. xv receives
        // the right operand's value if that operand is not an integer.
        if (!b->evalInt(e, f, q, xv)) {
            other = apply(e, Value(p), xv);
            if (other.type != VType::Int) return false;
            out = other.i;
            return true;
        }
    }
    // Both operands are integers. C++ division truncates toward zero, so 7 div 2 is 3, -7 div 2 is
    // -3 and -7 mod 2 is -1.
    switch (op) {
    case Op::Add:
        out = p + q;
        return true;
    case Op::Sub:
        out = p - q;
        return true;
    case Op::Mul:
        out = p * q;
        return true;
    default:
        // A zero divisor is reported with the class EDivByZero before any division is made.
        if (q == 0) e.fail(this, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        out = op == Op::IntDiv ? p / q : p % q;
        return true;
    }
}

namespace {
// An operand of evalNum: a constant or a variable holding a number is read in place.
inline Expr::Num numOperand(Engine& e, Frame& f, Expr* x, long long& i, double& d, Value& other)
{
    // peekValue yields the stored value of a constant or variable. numOf splits it into an integer
    // or a float, and a non-number is kept in other for the general path.
    if (const Value* v = peekValue(x, f)) {
        const Expr::Num kind = Expr::numOf(*v, i, d);
        if (kind == Expr::Num::Other) other = *v;
        return kind;
    }
    // Any other node computes its own number.
    return x->evalNum(e, f, i, d, other);
}

// Rebuilds an ordinary value from the split form, so apply receives the same operand it would have
// been given directly.
inline Value numValue(Expr::Num kind, long long i, double d, Value&& other)
{
    if (kind == Expr::Num::Int) return Value(i);
    if (kind == Expr::Num::Float) return Value(d);
    return std::move(other);
}
}  // namespace

Expr::Num BinaryNode::evalNum(Engine& e, Frame& f, long long& i, double& d, Value& other)
{
    // Only +, -, * and / have a numeric fast path here.
    if (op != Op::Add && op != Op::Sub && op != Op::Mul && op != Op::Div) return Expr::evalNum(e, f, i, d, other);
    // Each operand's number is taken before the next one runs, as evaluating it could change
    // a variable read in place.
    long long p = 0, q = 0;
    double x = 0, y = 0;
    Value xv, yv;
    const Num kx = numOperand(e, f, a.get(), p, x, xv);
    const Num ky = numOperand(e, f, b.get(), q, y, yv);
    if (kx != Num::Other && ky != Num::Other) {
        // Integer with integer stays an integer, except for /, which always gives a Float: 7 / 2
        // is 3.5.
        if (kx == Num::Int && ky == Num::Int && op != Op::Div) {
            i = op == Op::Add ? p + q : op == Op::Sub ? p - q : p * q;
            return Num::Int;
        }
        // In a mixed case the integer side is widened to double: 2 + 0.5 becomes 2.0 + 0.5, which
        // is the Float 2.5.
        const double u = kx == Num::Int ? double(p) : x, v = ky == Num::Int ? double(q) : y;
        // A division by zero raises its error the general way.
        if (op != Op::Div || v != 0.0) {
            d = op == Op::Add ? u + v : op == Op::Sub ? u - v : op == Op::Mul ? u * v : u / v;
            return Num::Float;
        }
    }
    // Texts, dates, variants and the rest: the operator's general rules.
    other = apply(e, numValue(kx, p, x, std::move(xv)), numValue(ky, q, y, std::move(yv)));
    // The general result is classified again, so callers always get the same three-way answer.
    return numOf(other, i, d);
}

// Returns true when both operands are integers, held in p and q. Otherwise the comparison has
// already been worked out by apply and its result is in other.
bool BinaryNode::compareOperands(Engine& e, Frame& f, long long& p, long long& q, Value& other)
{
    const bool xi = peekInt(a.get(), f, p);
    if (xi && peekInt(b.get(), f, q)) return true;
    Value xv;  // shared by both operands while the left one is an integer, as above
    if (!xi && !a->evalInt(e, f, p, xv)) {
        Value yv;
        // An integer right operand is boxed so that apply can compare it with the left operand's
        // value.
        if (b->evalInt(e, f, q, yv)) yv = Value(q);
        other = apply(e, xv, yv);
        return false;
    }
    // p holds the left integer. A right operand that is not an integer has its value stored in xv.
    if (!b->evalInt(e, f, q, xv)) {
        other = apply(e, Value(p), xv);
        return false;
    }
    return true;
}

// Only called for comparison operators, so the default branch stands for Ge.
inline bool BinaryNode::compareInts(long long p, long long q) const
{
    switch (op) {
    case Op::Eq:
        return p == q;
    case Op::Ne:
        return p != q;
    case Op::Lt:
        return p < q;
    case Op::Le:
        return p <= q;
    case Op::Gt:
        return p > q;
    default:
        return p >= q;
    }
}

bool BinaryNode::evalBool(Engine& e, Frame& f)
{
    if (!comparison(op)) return Expr::evalBool(e, f);
    long long p = 0, q = 0;
    // Two integer constants or variables are compared here, without a value or a call.
    if (peekInt(a.get(), f, p) && peekInt(b.get(), f, q)) return compareInts(p, q);
    Value other;
    // The first check read the operands in place. This one evaluates them when that was not
    // possible.
    if (compareOperands(e, f, p, q, other)) return compareInts(p, q);
    // A comparison between values other than integers can yield a non-Boolean value, such as a
    // variant, which toBool turns into a truth value.
    return other.type == VType::Bool ? other.b : other.toBool();
}

// The order matters: Add, Sub and Mul are also integer operators, so they must reach evalNum
// first, where a float operand can still be handled.
Value BinaryNode::eval(Engine& e, Frame& f)
{
    if (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div) {
        long long i = 0;
        double d = 0;
        Value other;
        const Num kind = evalNum(e, f, i, d, other);
        if (kind == Num::Int) return Value(i);
        if (kind == Num::Float) return Value(d);
        return other;
    }
    // Only IntDiv and Mod get here.
    if (integerOp(op)) {
        long long r = 0;
        Value other;
        if (evalInt(e, f, r, other)) return Value(r);
        return other;
    }
    if (comparison(op)) {
        long long p = 0, q = 0;
        Value other;
        if (compareOperands(e, f, p, q, other)) return Value(compareInts(p, q));
        return other;
    }
    // Constants and variables are read in place rather than copied; the left operand only
    // when the right one is such a node too, as evaluating it could change the variable.
    Value xv, yv;
    // b->peek being other than No means the right operand is a constant or variable, whose
    // evaluation cannot change the left one.
    const Value* px = b->peek != Peek::No ? peekValue(a.get(), f) : nullptr;
    if (!px) {
        xv = a->eval(e, f);
        px = &xv;
    }
    const Value& x = *px;
    // Short-circuiting applies only to a Boolean left operand. For example, False and X never
    // evaluates X. Any other left operand goes through apply together with the right one.
    if (op == Op::And || op == Op::Or) {
        if (x.type == VType::Bool) {
            if (op == Op::And && !x.b) return Value(false);
            if (op == Op::Or && x.b) return Value(true);
            Value y = b->eval(e, f);
            // A non-Boolean right operand of a Boolean and or or is turned into a Boolean.
            if (y.type == VType::Bool) return y;
            return Value(y.toBool());
        }
    }
    const Value* py = peekValue(b.get(), f);
    if (!py) {
        yv = b->eval(e, f);
        py = &yv;
    }
    return apply(e, x, *py);
}

Value BinaryNode::apply(Engine& e, const Value& x, const Value& y)
{
    // Two integers are combined here directly. Every other pairing, or any other operator, goes to
    // binaryOp.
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
        // An error is given this node's position only if it has none yet, so a position set deeper
        // in the call is kept.
        if (!err.located()) e.locate(err, this);
        throw;
    }
}

Value SetNode::eval(Engine& e, Frame& f)
{
    // A new set is built each time the node runs. A one-character text counts as its character
    // code, so ['A'..'C'] sets bits 65, 66 and 67.
    auto d = std::make_shared<SetData>();
    auto ord = [&](const Value& v) -> long long {
        long long o = (v.type == VType::Str && v.s.size() == 1) ? v.s[0].unicode() : v.toInt();
        if (o < 0 || o > 255) e.fail(this, QStringLiteral("Set element out of range (0..255)"));
        return o;
    };
    for (auto& [lo, hi] : items) {
        const long long a = ord(lo->eval(e, f));
        const long long b = hi ? ord(hi->eval(e, f)) : a;
        // A range whose low end is above its high end, such as [5..3], adds nothing.
        for (long long k = a; k <= b; ++k) d->bits.set(size_t(k));
    }
    Value v;
    v.type = VType::Set;
    v.h = d;
    return v;
}

Value ArrayCtorNode::eval(Engine& e, Frame& f)
{
    auto d = std::make_shared<ArrayData>();
    // An array literal makes a dynamic array. Each item is stored with references followed, so it
    // holds a value rather than a reference.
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

RecordData* FieldNode::rec(const Value& v)
{
    // One reference is followed. Any type other than a record yields null.
    const Value& r = v.type == VType::Ref ? *v.ref : v;
    if (r.type != VType::Record) return nullptr;
    return static_cast<RecordData*>(r.h.get());
}

Value FieldNode::eval(Engine& e, Frame& f)
{
    Value b = base->eval(e, f);
    RecordData* r = rec(b);
    if (!r) e.fail(this, QStringLiteral("Record expected"));
    // The field is read by its position idx in fields, and the value is returned as a Value.
    return r->fields[size_t(idx)];
}

Value* FieldNode::ref(Engine& e, Frame& f)
{
    // A base that cannot be addressed gives null, so assign can report that it cannot be assigned
    // to. A base that is not a record is reported as an error here.
    Value* b = base->ref(e, f);
    if (!b) return nullptr;
    RecordData* r = rec(*b);
    if (!r) e.fail(this, QStringLiteral("Record expected"));
    return &r->fields[size_t(idx)];
}

void FieldNode::assign(Engine& e, Frame& f, Value v)
{
    Value* p = ref(e, f);
    if (!p) e.fail(this, QStringLiteral("Left side cannot be assigned to"));
    *p = coerce(e, type, std::move(v), this);
}

Value* IndexNode::element(Engine& e, Value* arr, long long i)
{
    if (arr->type == VType::Ref) arr = arr->ref;
    if (arr->type != VType::Array) return nullptr;
    auto* a = static_cast<ArrayData*>(arr->h.get());
    // The index is shifted by the array's low bound: with a low bound of 1, index 3 is item 2. An
    // index outside the items is reported with the class ERangeError.
    const long long k = i - a->low;
    if (k < 0 || k >= (long long)a->items.size())
        e.fail(this, QStringLiteral("Array index out of bounds (%1)").arg(i), QStringLiteral("ERangeError"));
    return &a->items[size_t(k)];
}

Value IndexNode::eval(Engine& e, Frame& f)
{
    Value b = base->eval(e, f);
    if (b.type == VType::Ref) b = *b.ref;
    // An object is indexed through its default property, the one with an empty name. All the
    // indexes are evaluated first and passed together.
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
    // The indexes are applied one after another to the current value, so a[i, j] works like
    // a[i][j].
    Value cur = b;
    for (auto& x : idx) {
        const Value iv = x->eval(e, f);
        // Texts are indexed from 1: 'abc'[1] is the Char 'a'.
        if (cur.type == VType::Str || cur.type == VType::Char) {
            const QString s = cur.toString();
            const long long i = iv.toInt();
            if (i < 1 || i > s.size())
                e.fail(this, QStringLiteral("String index out of range (%1)").arg(i), QStringLiteral("ERangeError"));
            cur = Value::character(s[qsizetype(i - 1)].unicode());
            continue;
        }
        // A non-integer index is converted with toInt. A value that is neither an array nor a text
        // is reported.
        Value* el = element(e, &cur, iv.toInt());
        if (!el) e.fail(this, QStringLiteral("Array type required"));
        cur = *el;
    }
    return cur;
}

// Gives null when the base cannot be addressed or a step is not an array, including a text, so
// callers fall back to evaluating.
Value* IndexNode::ref(Engine& e, Frame& f)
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

void IndexNode::assign(Engine& e, Frame& f, Value v)
{
    Value* p = base->ref(e, f);
    Value holder;
    // A base without an address, such as an object returned by a call, is evaluated into holder so
    // that its default property can still be set.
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
        // Only the last index may pick a character in a text. The new value must be exactly one
        // character: s[2] := 'x' replaces the second character.
        if (p->type == VType::Str && k + 1 == idx.size()) {
            if (i < 1 || i > p->s.size())
                e.fail(this, QStringLiteral("String index out of range (%1)").arg(i), QStringLiteral("ERangeError"));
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

// Explicit casts. Integer, Char, Float and Boolean targets are handled here; other types go to
// coerce.
Value CastNode::eval(Engine& e, Frame& f)
{
    Value v = a->eval(e, f);
    if (v.type == VType::Ref) v = *v.ref;
    try {
        switch (to->kind) {
        case TKind::Integer:
        case TKind::Enum:
            // Integer(True) is 1, and a Char or one-character text gives its code, so Integer('A')
            // is 65.
            if (v.type == VType::Bool) return Value((long long)(v.b ? 1 : 0));
            if (v.type == VType::Char) return Value(v.i);
            if (v.type == VType::Str && v.s.size() == 1) return Value((long long)v.s[0].unicode());
            return Value(v.toInt());
        case TKind::Char:
            // An integer becomes a character by truncation to 16 bits: Char(65) is 'A'.
            if (v.type == VType::Int) return Value::character(char16_t(v.i));
            return coerce(e, to, v, this);
        case TKind::Float:
            return Value(v.toFloat());
        case TKind::Boolean:
            // An integer is true when it is nonzero.
            return Value(v.type == VType::Int ? v.i != 0 : v.toBool());
        default:
            return coerce(e, to, v, this);
        }
    } catch (Error& err) {
        if (!err.located()) e.locate(err, this);
        throw;
    }
}

Value IsNode::eval(Engine& e, Frame& f)
{
    Value v = a->eval(e, f);
    if (v.type == VType::Ref) v = *v.ref;
    // When asCast is false this is a type test, and nil gives False. As a cast, nil passes through
    // unchanged, and an object of the wrong class fails with EInvalidCast.
    const bool ok = v.type == VType::Object && v.o && v.o->inheritsFrom(cls);
    if (!asCast) return Value(ok);
    if (!ok && !(v.type == VType::Object && !v.o))
        e.fail(this, QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
    return v;
}

}  // namespace script
