// The parser: statements.
#include "platform/script/ScriptParser.h"

namespace script {

// Parses statements until the terminator word, or alt, and leaves that word unconsumed for the
// caller. The ";" may be left out only directly before the terminator.
void Parser::statementList(std::vector<StmtP>& out, const char* terminator, const char* alt)
{
    for (;;) {
        if (isWord(terminator) || (alt && isWord(alt))) return;
        if (cur().kind == Tk::End)
            error(cur(),
                  QStringLiteral("'%1' expected but end of file found").arg(QString::fromLatin1(terminator).toUpper()));
        // Null statements are not stored.
        if (StmtP s = statement()) out.push_back(std::move(s));
        if (!acceptSym(";")) {
            if (isWord(terminator) || (alt && isWord(alt))) return;
            error(cur(), QStringLiteral("';' expected but %1 found").arg(describe(cur())));
        }
    }
}

// Parses one statement by its leading word. Otherwise it is an assignment or a call that starts
// with a designator.
StmtP Parser::statement()
{
    const Token t = cur();
    const auto depth = depthScope();
    deeper(t, "Statements");
    unsupportedCheck();
    // These tokens give an empty statement without consuming anything, as in "begin end" or a ";"
    // directly before "end".
    if (isSym(";") || isWord("end") || isWord("until") || isWord("except") || isWord("finally"))
        return make<EmptyStmt>(t);
    if (acceptWord("begin")) {
        auto b = make<BlockStmt>(t);
        statementList(b->body, "end");
        expectWord("end");
        // A block of one statement runs it directly, without the loop around it.
        if (b->body.size() == 1) return std::move(b->body.front());
        return b;
    }
    if (acceptWord("if")) {
        auto s = make<IfStmt>(t);
        s->cond = expression();
        expectWord("then");
        // In "if c then else s" the then-branch stays empty, because parsing stops before "else".
        if (!isWord("else")) s->then = statement();
        if (acceptWord("else")) s->otherwise = statement();
        return s;
    }
    if (acceptWord("while")) {
        auto s = make<WhileStmt>(t);
        s->cond = expression();
        expectWord("do");
        // m_loopDepth counts enclosing loops so break and continue can be checked. It is restored
        // after the body.
        ++m_loopDepth;
        s->body = statement();
        --m_loopDepth;
        return s;
    }
    if (acceptWord("repeat")) {
        auto s = make<RepeatStmt>(t);
        ++m_loopDepth;
        statementList(s->body, "until");
        --m_loopDepth;
        expectWord("until");
        s->cond = expression();
        return s;
    }
    if (acceptWord("for")) {
        auto s = make<ForStmt>(t);
        const Token v = cur();
        s->var = designator();
        // The control variable must resolve to a plain variable or a field of Self, so a[i] is
        // rejected.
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
        return s;
    }
    if (acceptWord("case")) return caseStatement(t);
    if (acceptWord("with")) return withStatement(t);
    if (acceptWord("try")) return tryStatement(t);
    if (acceptWord("raise")) {
        auto s = make<RaiseStmt>(t);
        if (!isSym(";") && !isWord("end") && !isWord("else") && !isWord("except") && !isWord("finally"))
            s->x = expression();
        return s;
    }
    if (acceptWord("inherited")) {
        // The ancestor's method when the ancestor is a class of the script (an inherited
        // form's handler): "inherited;" passes the method's own parameters on.
        Routine* method = nullptr;
        // The nearest enclosing routine that belongs to a class is the method. Its owner class's
        // parent is where the ancestor's method is looked up.
        for (Scope* sc = m_scope; sc && !method; sc = sc->parent)
            if (sc->routine && sc->routine->ownerClass) method = sc->routine;
        ClassInfo* ancestor = method ? method->ownerClass->parent : nullptr;
        const bool named = cur().kind == Tk::Ident && !isReserved(cur().lower);
        // "inherited Foo(...)" looks up Foo, while bare "inherited" looks up the current method's
        // own name.
        Routine* target = ancestor ? ancestor->findMethod(named ? cur().lower : method->lowerName) : nullptr;
        if (target) {
            auto call = make<CallNode>(t);
            call->r = target;
            call->selfUp = selfUp();
            call->type = target->resultType;
            if (named) {
                next();
                call->args = callArgs();
            } else {
                // Bare "inherited" forwards each parameter by looking up its name in scope. A
                // parameter name that is missing or no longer a variable is an error.
                for (const Param& p : method->params) {
                    const Symbol* s = lookupScopes(p.name.toLower());
                    if (!s || s->kind != Symbol::Var) error(t, QStringLiteral("'inherited' cannot pass on %1").arg(p.name));
                    call->args.push_back(varNode(*s, t));
                }
            }
            auto s = make<ExprStmt>(t);
            s->x = std::move(call);
            return s;
        }
        // Inherited handlers of host classes do their own work already.
        if (named) {
            // Skips the method name and a balanced argument list without building anything, so the
            // statement becomes empty.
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
        return make<EmptyStmt>(t);
    }
    if (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
        const QString w = cur().lower;
        // A declared name called break, continue or exit is treated as an ordinary name.
        const bool shadowed = lookupScopes(w) != nullptr;
        if (!shadowed && (w == QLatin1String("break") || w == QLatin1String("continue"))) {
            next();
            if (!m_loopDepth) error(t, QStringLiteral("'%1' outside of a loop").arg(t.text));
            auto s = make<FlowStmt>(t);
            s->flow = w == QLatin1String("break") ? Flow::Break : Flow::Continue;
            return s;
        }
        if (!shadowed && w == QLatin1String("exit")) {
            next();
            auto s = make<FlowStmt>(t);
            s->flow = Flow::Exit;
            // Exit(value) stores the value in the current routine's result slot before leaving.
            // Exit() and bare Exit just leave.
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
            return s;
        }
    }
    if (cur().kind != Tk::Ident && !isSym("(")) {
        unsupportedCheck();
        error(cur(), QStringLiteral("Statement expected but %1 found").arg(describe(cur())));
    }
    ExprP lhs = designator(true);
    if (acceptSym(":=")) {
        // Only an lvalue may be assigned; this is checked before the right side is parsed.
        if (!lhs->isLvalue()) error(t, QStringLiteral("Left side cannot be assigned to"));
        ExprP rhs = expression();
        // s := s + a + b: the chain of "+" whose leftmost operand is the variable itself.
        std::vector<BinaryNode*> chain;
        Expr* leftmost = rhs.get();
        // Collects "+" nodes down the left side. s := s + a + b parses as ((s + a) + b), so chain
        // holds the outer node, then s + a, and leftmost ends at s.
        while (auto* bin = dynamic_cast<BinaryNode*>(leftmost)) {
            if (bin->op != Op::Add) break;
            chain.push_back(bin);
            leftmost = bin->a.get();
        }
        auto* lv = dynamic_cast<VarNode*>(lhs.get());
        auto* rv = dynamic_cast<VarNode*>(leftmost);
        // An append is built only when the leftmost operand is the same slot as the target (same
        // global flag, distance and index) and that target is untyped, string or variant.
        if (!chain.empty() && lv && rv && lv->global == rv->global && lv->up == rv->up && lv->idx == rv->idx &&
            (!lv->type || lv->type->kind == TKind::String || lv->type->kind == TKind::Variant)) {
            auto s = make<AppendStmt>(t);
            // Walking chain backwards gives the pieces in source order: a, then b. pieces and ops
            // point into general, which keeps the whole expression alive.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                s->pieces.push_back((*it)->b.get());
                s->ops.push_back(*it);
            }
            s->general = std::move(rhs);
            s->target = std::move(lhs);
            return s;
        }
        auto s = make<AssignStmt>(t);
        // Integer and float variable targets are also recorded in intVar or floatVar; other
        // targets leave both unset.
        if (auto* vn = dynamic_cast<VarNode*>(lhs.get()); vn && vn->type && vn->type->kind == TKind::Integer)
            s->intVar = vn;
        else if (vn && vn->type && vn->type->kind == TKind::Float)
            s->floatVar = vn;
        s->target = std::move(lhs);
        s->value = std::move(rhs);
        return s;
    }
    // A bare constant or operator expression is not a statement. Calls and other designators are
    // kept as expression statements.
    if (dynamic_cast<ConstNode*>(lhs.get()) || dynamic_cast<BinaryNode*>(lhs.get()))
        error(t, QStringLiteral("Statement expected, but expression found"));
    auto s = make<ExprStmt>(t);
    s->x = std::move(lhs);
    return s;
}

// Parses "case sel of" with branches of constant labels and ranges, then an optional
// else/otherwise list up to "end". Labels are evaluated while parsing by constExpr.
StmtP Parser::caseStatement(const Token& t)
{
    auto s = make<CaseStmt>(t);
    s->sel = expression();
    expectWord("of");
    while (!isWord("else") && !isWord("end")) {
        CaseStmt::Branch br;
        do {
            Value lo = constExpr();
            // hi stays a default Value for a single label.
            Value hi;
            if (acceptSym("..")) hi = constExpr();
            br.labels.push_back({lo, hi});
        } while (acceptSym(","));
        expectSym(":");
        // A branch may have an empty body.
        if (!isSym(";") && !isWord("end") && !isWord("else")) br.body = statement();
        s->branches.push_back(std::move(br));
        // Without ";" after a branch the list ends, so else, otherwise or end must follow.
        if (!acceptSym(";")) break;
    }
    if (acceptWord("else") || acceptWord("otherwise")) {
        auto b = make<BlockStmt>(cur());
        statementList(b->body, "end");
        s->otherwise = std::move(b);
    }
    expectWord("end");
    return s;
}

// Allocates a fresh variable slot for a "with" subject. The symbol keeps the subject's type, but
// the returned node's type is cleared.
ExprP Parser::newTemp(const Token& t, const Type* type)
{
    Symbol s = allocVar(nullptr);
    s.type = type;
    auto x = varNode(s, t);
    x->type = nullptr;  // holds a reference for records
    return x;
}

// Each subject is registered with its temporary in the current scope's withs before the body is
// parsed, so identifier can resolve its members. Exactly as many entries are popped afterwards, so
// nested withs unwind in order.
StmtP Parser::withStatement(const Token& t)
{
    auto s = make<WithStmt>(t);
    size_t pushed = 0;
    do {
        ExprP x = expression();
        const Type* xt = x->type;
        ExprP tmp = newTemp(t, xt);
        WithEntry we;
        we.type = xt;
        auto* vn = static_cast<VarNode*>(tmp.get());
        we.global = vn->global;
        // level is kept only for locals; identifier subtracts it from the current level to get the
        // distance.
        we.level = vn->global ? 0 : m_scope->level;
        we.idx = vn->idx;
        m_scope->withs.push_back(we);
        ++pushed;
        s->items.push_back({std::move(x), std::move(tmp)});
    } while (acceptSym(","));
    expectWord("do");
    s->body = statement();
    for (size_t k = 0; k < pushed; ++k) m_scope->withs.pop_back();
    return s;
}

// Parses the body up to "except" or "finally", then builds a try-finally or a try-except
// statement.
StmtP Parser::tryStatement(const Token& t)
{
    std::vector<StmtP> body;
    statementList(body, "except", "finally");
    if (acceptWord("finally")) {
        auto s = make<TryFinallyStmt>(t);
        s->body = std::move(body);
        statementList(s->fin, "end");
        expectWord("end");
        return s;
    }
    expectWord("except");
    auto s = make<TryExceptStmt>(t);
    s->body = std::move(body);
    // With "on" handlers, each names a class and optionally a variable, and a trailing else takes
    // the rest. Without handlers, the whole except part is stored as elsePart.
    if (isWord("on")) {
        s->hasHandlers = true;
        while (acceptWord("on")) {
            Handler h;
            // In "on Exception do" the single name is the class. In "on E: Exception do" the first
            // name is the variable.
            Token first = expectIdent();
            QString cls = first.lower;
            if (acceptSym(":")) {
                const Token ct = expectIdent();
                cls = ct.lower;
                // E lives in a scope of its own around the handler.
                Symbol var = allocVar(nullptr);
                // The variable goes into the routine's names, or the module's symbols at top
                // level. Any earlier binding is restored after the body, so E is visible only
                // inside the handler.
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
            // The ";" between handlers is optional.
            acceptSym(";");
        }
        if (acceptWord("else")) {
            auto b = make<BlockStmt>(cur());
            statementList(b->body, "end");
            s->elsePart = std::move(b);
        }
    } else {
        auto b = make<BlockStmt>(cur());
        statementList(b->body, "end");
        s->elsePart = std::move(b);
    }
    expectWord("end");
    return s;
}

}  // namespace script
