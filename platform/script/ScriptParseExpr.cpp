// The parser: expressions, designators and names.
#include "platform/script/ScriptParser.h"

namespace script {

// Parses a relational expression: a simple expression, then any number of comparison, "in", "is"
// or "as" operators, grouped left to right. So a < b = c becomes (a < b) = c.
ExprP Parser::expression()
{
    const Token t = cur();
    // The depth scope lasts until return. deeper is called with the starting token and again
    // before every right operand, so long operator chains count as nesting too.
    const auto depth = depthScope();
    deeper(t, "Expression");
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
            // "is" and "as" take a class name rather than an expression. They build an IsNode
            // directly and skip the shared binary path below; asCast tells the two apart.
            const bool asCast = isWord("as");
            next();
            const Token ct = expectIdent();
            auto n = make<IsNode>(o);
            n->a = std::move(a);
            n->cls = ct.lower;
            n->asCast = asCast;
            // Only "as" gets a static type, and only when the class name resolves to a type symbol
            // in scope; otherwise the node stays untyped.
            if (asCast) {
                const Symbol* cs = lookupScopes(ct.lower);
                if (cs && cs->kind == Symbol::TypeSym) n->type = cs->type;
            }
            a = std::move(n);
            continue;
        } else
            break;
        // The operator is consumed only after it was recognised. On break the current token, such
        // as "then" or ")", is left for the caller.
        next();
        deeper(o, "Expression");
        ExprP b = simpleExpression();
        a = binary(o, op, std::move(a), std::move(b));
    }
    return a;
}

// Builds a binary node, gives it a static type where one follows from the operands, and replaces
// it with a constant when both operands are constants.
ExprP Parser::binary(const Token& t, Op op, ExprP a, ExprP b)
{
    auto n = make<BinaryNode>(t);
    n->op = op;
    // The operand types are read before the moves below empty a and b.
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
        // Folding runs the node's own evaluator on an empty frame, so the constant matches what
        // run time would give. For example, 2 + 3 becomes a ConstNode holding 5 with the integer
        // type chosen above.
        try {
            Frame f;
            Value v = n->eval(m_e, f);
            auto c = make<ConstNode>(t);
            c->v = v;
            c->type = n->type;
            return c;
        } catch (Error&) {
            // Left for run time, where it reports the error in place.
        }
    }
    return n;
}

// Parses an optional sign and then terms joined by +, -, "or" and "xor", grouped left to right.
ExprP Parser::simpleExpression()
{
    const Token t = cur();
    const auto depth = depthScope();
    ExprP a;
    // The minus binds to the first term only: -a + b negates a, not the sum.
    if (acceptSym("-")) {
        auto n = make<UnaryNode>(t);
        n->op = Op::Neg;
        n->a = term();
        n->type = n->a->type;
        a = std::move(n);
        // A negated constant such as -5 is folded at once, so binary later sees a ConstNode and
        // can fold further. The static_cast holds because a was just set to a UnaryNode.
        if (auto* u = static_cast<UnaryNode*>(a.get()); dynamic_cast<ConstNode*>(u->a.get())) {
            try {
                Frame f;
                auto k = make<ConstNode>(t);
                k->v = u->eval(m_e, f);
                a = std::move(k);
            } catch (Error&) {
                // Left for run time, where it reports the error in place.
            }
        }
    } else {
        // A leading plus is accepted and dropped; it builds no node.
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
        deeper(o, "Expression");
        // The right term is parsed inside the argument list, after the operator token was
        // consumed.
        a = binary(o, op, std::move(a), term());
    }
    return a;
}

// Parses factors joined by the multiplying operators, which include "and", "shl" and "shr". These
// bind tighter than + and "or", so a or b and c parses as a or (b and c).
ExprP Parser::term()
{
    const auto depth = depthScope();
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
        deeper(o, "Expression");
        a = binary(o, op, std::move(a), factor());
    }
    return a;
}

// Wraps a value in a constant node with the given static type.
ExprP Parser::constant(const Token& t, Value v, const Type* type)
{
    auto c = make<ConstNode>(t);
    c->v = std::move(v);
    c->type = type;
    return c;
}

// Parses a literal, a parenthesised expression, a set constructor, "not", nil or a designator. Any
// other token ends in an error.
ExprP Parser::factor()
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
    // A parenthesised expression may still be followed by field, index or member suffixes, as in
    // (x).Name.
    if (acceptSym("(")) {
        ExprP x = expression();
        expectSym(")");
        return postfix(std::move(x));
    }
    // Set constructor: each item is a value or a lo..hi range, and [] gives an empty set. A
    // missing comma ends the items, and expectSym then requires "]".
    if (acceptSym("[")) {
        auto s = make<SetNode>(t);
        bool allConst = true;
        while (!isSym("]")) {
            ExprP lo = expression();
            ExprP hi;
            if (acceptSym("..")) hi = expression();
            // allConst stays true only if every lower bound and every given upper bound is a
            // ConstNode.
            allConst = allConst && dynamic_cast<ConstNode*>(lo.get()) && (!hi || dynamic_cast<ConstNode*>(hi.get()));
            s->items.push_back({std::move(lo), std::move(hi)});
            if (!acceptSym(",")) break;
        }
        expectSym("]");
        // When every bound is constant, the set is evaluated now and replaced by one constant. For
        // example, [1, 3..5] becomes a single set value.
        if (allConst) {
            Frame f;
            Value v = s->eval(m_e, f);
            return constant(t, v);
        }
        return s;
    }
    // "not" applies to a single factor, so not a = b parses as (not a) = b. The result takes its
    // operand's static type.
    if (acceptWord("not")) {
        const auto depth = depthScope();
        deeper(t, "Expression");
        auto n = make<UnaryNode>(t);
        n->op = Op::Not;
        n->a = factor();
        n->type = n->a->type;
        return n;
    }
    if (acceptWord("nil")) return constant(t, Value::nil());
    if (isWord("inherited")) error(t, QStringLiteral("'inherited' is only supported as a statement"));
    // Only identifiers that are not reserved words start a designator; reserved words fall through
    // to the error.
    if (t.kind == Tk::Ident && !isReserved(t.lower)) return designator();
    error(t, QStringLiteral("Expression expected but %1 found").arg(describe(t)));
}

// Parses an optional parenthesised argument list. Without "(" it returns no arguments, so a bare
// name acts as a call with none.
std::vector<ExprP> Parser::callArgs()
{
    std::vector<ExprP> args;
    if (!acceptSym("(")) return args;
    while (!isSym(")")) {
        // An argument starting with "[" is an array constructor unless a ".." at its top level
        // marks it as a set. So F([1, 2]) passes an array and F([1..3]) a set.
        if (isSym("[") && !hasRange()) {
            const Token t = next();
            auto n = make<ArrayCtorNode>(t);
            while (!isSym("]")) {
                n->items.push_back(expression());
                if (!acceptSym(",")) break;
            }
            expectSym("]");
            // Suffixes may follow the constructor. After that only "," or ")" is allowed, so [1] +
            // x is rejected here.
            args.push_back(postfix(std::move(n)));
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

// Looks ahead from the current token without consuming anything, counting bracket and parenthesis
// depth. For [a[1..2], b], the inner ".." is at depth 2 and ignored, the closing "]" brings depth
// back to 0, and the result is false.
bool Parser::hasRange() const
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

// Reads one name, then lets postfix apply any chain of "." and "[" suffixes.
ExprP Parser::designator(bool statementStart)
{
    const Token t = expectIdent();
    return postfix(identifier(t, statementStart));
}

// Resolves a name in this order: unit qualification, assignment to a function result, members of
// enclosing "with" subjects, then ordinary lookup.
ExprP Parser::identifier(const Token& t, bool statementStart)
{
    const QString& name = t.lower;
    // A name qualified by its unit (Unit2.Func, or the unit's own name) is the name itself.
    if (isSym(".") && m_p + 1 < m_toks.size() && m_toks[m_p + 1].kind == Tk::Ident && !lookupScopes(name)) {
        bool unit = m_mod->name.toLower() == name;
        for (const Module* u : m_mod->uses) unit = unit || u->lowerName == name;
        if (unit) {
            next();
            const Token member = next();
            return identifier(member, statementStart);
        }
    }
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
    // Scopes are walked innermost first, and each scope's withs from the last pushed. So in "with
    // a, b do", b is asked before a.
    for (Scope* sc = m_scope; sc; sc = sc->parent) {
        for (auto it = sc->withs.rbegin(); it != sc->withs.rend(); ++it) {
            const WithEntry& we = *it;
            auto tempNode = [&]() {
                auto v = make<VarNode>(t);
                v->global = we.global;
                v->idx = we.idx;
                // up is the number of scope levels between this use and the temporary holding the
                // subject; globals need none.
                v->up = we.global ? 0 : m_scope->level - we.level;
                return v;
            };
            if (we.type && we.type->kind == TKind::Record) {
                const int k = we.type->fieldIndex(name);
                // A record subject is decided statically. Its field is used only if no dynamic
                // subject is nearer, and a record without the field is skipped rather than checked
                // at run time.
                if (k >= 0 && dynamicWiths.empty()) {
                    auto f = make<FieldNode>(t);
                    f->base = tempNode();
                    f->idx = k;
                    f->type = we.type->fields[size_t(k)].second;
                    return f;
                }
                continue;
            }
            // A script class resolves known fields and methods statically. A miss on a class whose
            // host base is tobject skips it; any other subject, including an untyped one, is
            // deferred to run time.
            if (we.type && we.type->kind == TKind::Class && we.type->cls && dynamicWiths.empty()) {
                if (we.type->cls->fieldIndex(name) >= 0 || we.type->cls->findMethod(name))
                    return classMember(we.type->cls, tempNode(), t);
                if (we.type->cls->hostBase == QLatin1String("tobject")) continue;
            }
            dynamicWiths.push_back(&we);
        }
    }
    // The plain resolution is always built. It is the answer when no "with" subject claims the
    // name.
    ExprP base = plainIdentifier(t);
    if (dynamicWiths.empty()) return base;
    // Innermost with is asked first.
    for (auto it = dynamicWiths.rbegin(); it != dynamicWiths.rend(); ++it) {
        // Wrapping starts with the outermost deferred subject, so the last wrapper, which is asked
        // first, belongs to the innermost. Each wrapper falls back to the previous result, ending
        // at the plain resolution.
        const WithEntry& we = **it;
        auto w = make<WithMemberNode>(t);
        auto v = make<VarNode>(t);
        v->global = we.global;
        v->idx = we.idx;
        v->up = we.global ? 0 : m_scope->level - we.level;
        w->temp = std::move(v);
        w->lower = name;
        // fallbackHost points into base, which stays alive as w->fallback below.
        w->fallbackHost = dynamic_cast<HostCallNode*>(base.get());
        if (w->fallbackHost) {
            // Share the arguments: the member gets them evaluated once.
            for (auto& a : w->fallbackHost->args) w->args.push_back(std::make_unique<BorrowExpr>(a.get()));
        } else if (auto* c = dynamic_cast<CallNode*>(base.get())) {
            for (auto& a : c->args) w->args.push_back(std::make_unique<BorrowExpr>(a.get()));
        } else if (auto* b = dynamic_cast<BuiltinNode*>(base.get())) {
            for (auto& a : b->args) w->args.push_back(std::make_unique<BorrowExpr>(a.get()));
        }
        w->fallback = std::move(base);
        base = std::move(w);
    }
    return base;
}

// Resolves t as a field or method of c on the object in self. A field gives an InstanceFieldNode,
// a method gives a virtual call with the arguments that follow, and anything else gives nullptr.
ExprP Parser::classMember(ClassInfo* c, ExprP self, const Token& t)
{
    const int k = c->fieldIndex(t.lower);
    if (k >= 0) {
        auto f = make<InstanceFieldNode>(t);
        f->self = std::move(self);
        f->idx = k;
        int base = 0;
        for (ClassInfo* p = c; p; p = p->parent) {
            (void)p;
        }
        // The field's type is looked up by name through c and its ancestors.
        f->type = fieldType(c, t.lower);
        (void)base;
        return f;
    }
    if (Routine* r = c->findMethod(t.lower)) {
        auto call = make<CallNode>(t);
        call->r = r;
        call->self = std::move(self);
        call->virtualCall = true;
        call->args = callArgs();
        call->type = r->resultType;
        return call;
    }
    return nullptr;
}

// Walks from c up the parent chain and returns the first field with this name, so a subclass field
// hides an ancestor's; null when none matches.
const Type* Parser::fieldType(ClassInfo* c, const QString& lower)
{
    for (ClassInfo* p = c; p; p = p->parent)
        for (auto& [n, ty] : p->fields)
            if (n == lower) return ty;
    return nullptr;
}

// Resolves an unqualified name in this order: Self's members, Self, declared symbols, builtin
// types, builtin constants, builtin routines, host class constructors and casts. Anything left
// becomes a host call.
ExprP Parser::plainIdentifier(const Token& t)
{
    const QString& name = t.lower;
    Scope* found = nullptr;
    const Symbol* s = lookupScopes(name, &found);
    // Members of Self come before unit-level names.
    ClassInfo* cls = currentClass();
    // A name declared in a routine's scope, such as a local or parameter, hides Self's members.
    // Names found in other scopes do not.
    if (cls && (!s || !found || !found->routine)) {
        const int k = cls->fieldIndex(name);
        if (k >= 0) {
            auto f = make<InstanceFieldNode>(t);
            f->up = selfUp();
            f->idx = k;
            f->type = fieldType(cls, name);
            return f;
        }
        if (Routine* r = cls->findMethod(name)) {
            auto call = make<CallNode>(t);
            call->r = r;
            call->selfUp = selfUp();
            call->args = callArgs();
            call->type = r->resultType;
            return call;
        }
    }
    // "self" is recognised only inside a method and only when not declared otherwise. Its type is
    // the module type whose class is the current one.
    if (name == QLatin1String("self") && cls && !s) {
        auto n = make<SelfNode>(t);
        n->up = selfUp();
        for (auto& ty : m_mod->types)
            if (ty->cls == cls) n->type = ty.get();
        return n;
    }
    if (s) {
        switch (s->kind) {
        case Symbol::Var:
            return varNode(*s, t);
        case Symbol::Const:
            return constant(t, s->constValue, s->type);
        case Symbol::Routine_: {
            auto call = make<CallNode>(t);
            call->r = s->routine;
            const int callerLevel = m_scope->level;
            // Routines at level 1 or below get up = -1. Otherwise up is callerLevel - level + 1,
            // so a level-2 routine called from level 3 gets 2.
            call->up = s->routine->level <= 1 ? -1 : callerLevel - s->routine->level + 1;
            call->args = callArgs();
            call->type = s->routine->resultType;
            return call;
        }
        case Symbol::TypeSym: {
            // A type name followed by "(" is a cast, as in TFoo(x). A class type followed by "."
            // is a constructor call, as in TFoo.Create.
            if (isSym("(")) {
                next();
                auto c = make<CastNode>(t);
                c->to = s->type;
                c->type = s->type;
                c->a = expression();
                expectSym(")");
                return c;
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
            auto c = make<CastNode>(t);
            c->to = bt;
            c->type = bt;
            c->a = expression();
            expectSym(")");
            return c;
        }
    }
    Value cv;
    if (builtinConstant(name, cv)) return constant(t, cv);
    // A script function named like a builtin wins: bid is forced to -1, so the builtin is not
    // used.
    const int bid = m_e.functions.contains(name) ? -1 : builtinId(name);
    if (bid >= 0) {
        auto b = make<BuiltinNode>(t);
        b->id = bid;
        b->args = callArgs();
        if (name == QLatin1String("point")) b->type = pointType();
        return b;
    }
    // For host classes, Name.Ctor constructs an object and Name(x) casts.
    if (m_e.classes.contains(name) && isSym(".")) return construct(t, name, nullptr);
    if (m_e.classes.contains(name) && isSym("(")) {
        // A cast to a host class: TButton(Sender).
        next();
        auto n = make<IsNode>(t);
        n->a = expression();
        n->cls = name;
        n->asCast = true;
        expectSym(")");
        return n;
    }
    // Any name still unresolved becomes a host call looked up by name at run time. Inside a method
    // it also carries the distance to Self; elsewhere selfUp is -1.
    auto h = make<HostCallNode>(t);
    h->name = t.text;
    h->lower = name;
    h->selfUp = cls ? selfUp() : -1;
    h->args = callArgs();
    return h;
}

// Requires ".Ctor" after a class name and builds a construction with the arguments that follow.
// The static type is null for host classes.
ExprP Parser::construct(const Token& t, const QString& cls, const Type* type)
{
    expectSym(".");
    const Token ctor = expectIdent();
    auto n = make<ConstructNode>(t);
    n->cls = cls;
    n->ctor = ctor.lower;
    n->args = callArgs();
    n->type = type;
    return n;
}

// Applies field, member and index suffixes to x in a loop, and returns x at the first token that
// starts none of them.
ExprP Parser::postfix(ExprP x)
{
    const auto depth = depthScope();
    for (;;) {
        const Token t = cur();
        if (isSym(".") || isSym("[")) deeper(t, "Expression");
        if (acceptSym(".")) {
            const Token m = expectIdent();
            const Type* bt = x->type;
            // Record fields are checked at parse time, so an unknown field name is an error here.
            if (bt && bt->kind == TKind::Record) {
                const int k = bt->fieldIndex(m.lower);
                if (k < 0) error(m, QStringLiteral("Undeclared identifier: '%1'").arg(m.text));
                auto f = make<FieldNode>(m);
                f->base = std::move(x);
                f->idx = k;
                f->type = bt->fields[size_t(k)].second;
                x = std::move(f);
                continue;
            }
            // Known script class members resolve statically. Otherwise a MemberNode defers the
            // lookup by name to run time and takes any call arguments.
            if (bt && bt->kind == TKind::Class && bt->cls) {
                if (bt->cls->fieldIndex(m.lower) >= 0 || bt->cls->findMethod(m.lower)) {
                    x = classMember(bt->cls, std::move(x), m);
                    continue;
                }
            }
            auto n = make<MemberNode>(m);
            n->base = std::move(x);
            n->name = m.lower;
            n->args = callArgs();
            x = std::move(n);
            continue;
        }
        if (acceptSym("[")) {
            std::vector<ExprP> idx;
            // Several indices, as in a[i, j], go into one IndexNode.
            do idx.push_back(expression());
            while (acceptSym(","));
            expectSym("]");
            // obj.Strings[i]: an indexed property.
            if (auto* m = dynamic_cast<MemberNode*>(x.get()); m && m->args.empty()) {
                // An index on a member that took no "(" arguments becomes its argument list, so
                // obj.Strings[i] reaches the property with i.
                m->args = std::move(idx);
                continue;
            }
            // Strings[i] inside "with", Items[i] of Self's host object: indexed properties.
            if (auto* w = dynamic_cast<WithMemberNode*>(x.get()); w && w->args.empty()) {
                // A "with" member takes the indices only when its host fallback also had no
                // arguments. Both then share them by borrowing, as in identifier.
                if (w->fallbackHost && w->fallbackHost->args.empty()) {
                    w->fallbackHost->args = std::move(idx);
                    for (auto& a : w->fallbackHost->args) w->args.push_back(std::make_unique<BorrowExpr>(a.get()));
                    continue;
                }
            }

            auto n = make<IndexNode>(t);
            const Type* bt = x->type;
            n->base = std::move(x);
            n->idx = std::move(idx);
            // For a string base the result is char. For arrays, the code steps one elem per index,
            // so a[i, j] on an array of arrays of integer gives integer. An untyped base gives
            // null.
            if (bt) {
                if (bt->kind == TKind::String)
                    n->type = builtinType(QStringLiteral("char"));
                else if (bt->kind == TKind::Array || bt->kind == TKind::DynArray) {
                    const Type* el = bt;
                    for (size_t k = 0; k < n->idx.size() && el; ++k) el = el->elem;
                    n->type = el;
                }
            }
            x = std::move(n);
            continue;
        }
        // "(" after an index or variable is rejected. After other nodes the loop returns and
        // leaves "(" to the caller.
        if (isSym("(") && (dynamic_cast<IndexNode*>(x.get()) || dynamic_cast<VarNode*>(x.get()))) {
            error(t, QStringLiteral("Calling procedural values is not supported by the script language"));
        }
        if (isSym("^")) error(t, QStringLiteral("Pointers ('^') are not supported by the script language"));
        return x;
    }
}

}  // namespace script
