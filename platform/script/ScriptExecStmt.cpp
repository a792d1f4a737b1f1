// Run time of the statements.
#include "platform/script/ScriptNodes.h"

namespace script {

namespace {

Value exceptionValue(Engine& e, const Error& err)
{
    // A raised object is handed to the handler as it is. Otherwise an object is built from the
    // class named in the error, looked up in lower case, with the message as its only constructor
    // argument. An unknown class falls back to "exception".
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

}  // namespace

Flow BlockStmt::exec(Engine& e, Frame& f)
{
    // Stops at the first flow that is not Normal and passes it up, so Break, Continue and Exit
    // reach the enclosing loop or routine.
    for (auto& s : body) {
        const Flow fl = s->exec(e, f);
        if (fl != Flow::Normal) return fl;
    }
    return Flow::Normal;
}

Flow AssignStmt::exec(Engine& e, Frame& f)
{
    // Recording the statement lets errors raised below it report this position.
    e.pos = this;
    if (intVar) {
        long long r = 0;
        Value other;
        // An integer result is written straight into the variable's slot. If the slot already
        // holds an Int, only the number changes.
        if (peekInt(value.get(), f, r) || value->evalInt(e, f, r, other)) {
            Value* p = intVar->slot(f);
            if (p->type == VType::Int)
                p->i = r;
            else
                *p = Value(r);
        } else {
            // A non-integer result goes through the variable's assign, which converts it.
            intVar->assign(e, f, std::move(other));
        }
        return Flow::Normal;
    }
    if (floatVar) {
        // A whole number stored in a floating-point variable becomes one, as coerce makes it.
        long long i = 0;
        double d = 0;
        Value other;
        const Expr::Num kind = value->evalNum(e, f, i, d, other);
        if (kind == Expr::Num::Other) {
            floatVar->assign(e, f, std::move(other));
        } else {
            // For example, x := 3 stores the Float 3.0.
            if (kind == Expr::Num::Int) d = double(i);
            Value* p = floatVar->slot(f);
            if (p->type == VType::Float)
                p->f = d;
            else
                *p = Value(d);
        }
        return Flow::Normal;
    }
    // Any other target takes the general route: evaluate, then assign.
    target->assign(e, f, value->eval(e, f));
    return Flow::Normal;
}

Flow AppendStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    Value* p = target->ref(e, f);
    // When the target is not a text variable, the whole expression is evaluated as written.
    if (!p || p->type != VType::Str) {
        target->assign(e, f, general->eval(e, f));
        return Flow::Normal;
    }
    // Holding the text keeps what "s" was when the pieces ran (they may change it).
    QString before = p->s;
    // Up to four pieces use these fixed arrays; more pieces use the vectors.
    Value local[4];
    std::vector<Value> many;
    Value* vals = local;
    const Value* localPiece[4];
    std::vector<const Value*> manyPieces;
    const Value** piece = localPiece;  // each piece's value: in vals, or a constant read in place
    if (pieces.size() > 4) {
        many.resize(pieces.size());
        vals = many.data();
        manyPieces.resize(pieces.size());
        piece = manyPieces.data();
    }
    bool text = true;
    qint64 added = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Constant pieces are pointed to in place instead of being copied.
        if (pieces[k]->peek == Expr::Peek::Const) {
            piece[k] = &static_cast<const ConstNode*>(pieces[k])->v;
        } else {
            vals[k] = pieces[k]->eval(e, f);
            if (vals[k].type == VType::Ref) vals[k] = *vals[k].ref;
            piece[k] = &vals[k];
        }
        const Value& v = *piece[k];
        // Counts the characters to be added. Any piece that is not text turns off the fast path.
        if (v.type == VType::Str)
            added += v.s.size();
        else if (v.type == VType::Char)
            ++added;
        else
            text = false;
    }
    // The address is fetched again, because running the pieces may have replaced the variable's
    // value.
    p = target->ref(e, f);
    // The same buffer and length show that the pieces left s unchanged.
    if (text && p && p->type == VType::Str && p->s.constData() == before.constData() && p->s.size() == before.size()) {
        before = QString();  // the variable's text is not shared any more: no copy on append
        try {
            // The final length is checked before anything is appended, so a failure leaves s as it
            // was.
            checkStringLength(qint64(p->s.size()) + added);
        } catch (Error& err) {
            e.locate(err, this);
            throw;
        }
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (piece[k]->type == VType::Str)
                p->s.append(piece[k]->s);
            else
                p->s.append(QChar(char16_t(piece[k]->i)));
        }
        return Flow::Normal;
    }
    // Not all text (or "s" changed meanwhile): the operators as written, on the values taken.
    Value acc(std::move(before));
    for (size_t k = 0; k < pieces.size(); ++k) {
        try {
            acc = binaryOp(Op::Add, acc, *piece[k]);
        } catch (Error& err) {
            if (!err.located()) e.locate(err, ops[k]);
            throw;
        }
    }
    target->assign(e, f, std::move(acc));
    return Flow::Normal;
}

Flow ExprStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    x->exec(e, f);
    return Flow::Normal;
}

Flow IfStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    // The condition is answered through evalBool, so no Boolean value is built.
    if (cond->evalBool(e, f)) return then ? then->exec(e, f) : Flow::Normal;
    return otherwise ? otherwise->exec(e, f) : Flow::Normal;
}

Flow WhileStmt::exec(Engine& e, Frame& f)
{
    for (;;) {
        e.pos = this;
        // The condition is tested before each pass. Continue simply returns here for the next
        // test, Break ends the loop normally, and Exit is passed up.
        if (!cond->evalBool(e, f)) break;
        e.tick();
        if (body) {
            const Flow fl = body->exec(e, f);
            if (fl == Flow::Break) break;
            if (fl == Flow::Exit) return fl;
        }
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Engine& e, Frame& f)
{
    for (;;) {
        // The body always runs at least once. Continue skips the rest of the body and goes on to
        // the until test, and a true condition ends the loop.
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
        if (cond->evalBool(e, f)) break;
    }
    return Flow::Normal;
}

Flow ForStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    // The bounds are evaluated once, so changing them in the body does not change the number of
    // passes. for i := 1 to 3 runs three times, and a low bound above the high bound runs none.
    const Value a = from->eval(e, f);
    const Value b = to->eval(e, f);
    // The loop counts as a character loop when the start value is a Char or a one-character text,
    // as in for c := 'a' to 'c'.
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
        // An untyped, Integer or Variant variable with an address has the counter written
        // directly, without conversion.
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
        // The position is set again because the body moved it.
        e.pos = this;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    // The selector is evaluated once. Branches and their labels are tried in order, and the first
    // one that matches wins.
    Value v = sel->eval(e, f);
    if (v.type == VType::Ref) v = *v.ref;
    for (auto& br : branches) {
        for (auto& [lo, hi] : br.labels) {
            bool hit;
            if (hi.type == VType::Empty) {
                hit = valuesEqual(v, lo);
            } else {
                bool c1 = true, c2 = true;
                // A range label needs both comparisons to succeed and to place the selector
                // inside, so 5 matches 1..9.
                hit = compareValues(v, lo, c1) >= 0 && compareValues(v, hi, c2) <= 0 && c1 && c2;
            }
            if (hit) return br.body ? br.body->exec(e, f) : Flow::Normal;
        }
    }
    return otherwise ? otherwise->exec(e, f) : Flow::Normal;
}

Flow WithStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    for (auto& [x, tmp] : items) {
        Value* r = x->ref(e, f);
        Value* slot = static_cast<VarNode*>(tmp.get())->slot(f);
        // An addressable record is reached through a reference in the temporary slot, so writing a
        // field changes the original. Any other value is copied into the slot.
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

Flow TryExceptStmt::exec(Engine& e, Frame& f)
{
    // The stack pointer and call depth are saved so a handled error can restore them to where this
    // statement began.
    const size_t sp = e.sp;
    const int depth = e.depth;
    try {
        for (auto& s : body) {
            const Flow fl = s->exec(e, f);
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    } catch (Error& err) {
        // Fatal errors skip every handler.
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
        // The error is pushed so a bare raise can re-raise it. The destructor of h pops it again
        // on every exit, including a rethrow.
        e.handling.push_back(err);
        Handling h{e};
        // Without on handlers, elsePart holds the except block, and it runs for every error.
        if (!hasHandlers) return elsePart ? elsePart->exec(e, f) : Flow::Normal;
        for (auto& hd : handlers) {
            // Handlers are tried in order against the exception object's class. An error that no
            // handler matches and that has no else block is raised again.
            if (ex.o && ex.o->inheritsFrom(hd.cls)) {
                if (hd.var) hd.var->assign(e, f, ex);
                return hd.body ? hd.body->exec(e, f) : Flow::Normal;
            }
        }
        if (elsePart) return elsePart->exec(e, f);
        throw;
    }
}

Flow TryFinallyStmt::runFinally(Engine& e, Frame& f)
{
    for (auto& s : fin) {
        const Flow fl = s->exec(e, f);
        if (fl != Flow::Normal) return fl;
    }
    return Flow::Normal;
}

// Body statements stop at the first flow that is not Normal, and the finally statements still run.
Flow TryFinallyStmt::exec(Engine& e, Frame& f)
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
        // The error is kept by value before the finally statements run, and that copy is what gets
        // raised afterwards. In this case the finally part's own flow is dropped.
        Error saved = err;
        runFinally(e, f);
        throw saved;
    }
    const Flow ff = runFinally(e, f);
    // A non-Normal flow from the finally part wins over the body's, so an Exit there overrides a
    // Break in the body.
    return ff != Flow::Normal ? ff : result;
}

Flow RaiseStmt::exec(Engine& e, Frame& f)
{
    e.pos = this;
    if (!x) {
        // A bare raise throws again the error being handled by the innermost handler that is
        // running.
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
        // The object's message property, if it has one, becomes the error text, and the object
        // itself travels with the error for handlers.
        if (v.o->get(QStringLiteral("message"), none, msg)) err.message = msg.toString();
        err.className = v.o->className();
        err.exceptionObject = v;
    } else {
        // A value that is not an object only supplies its text as the message.
        err.message = v.toString();
    }
    e.locate(err, this);
    throw err;
}

Flow FlowStmt::exec(Engine& e, Frame& f)
{
    if (value) {
        e.pos = this;
        // The value, as in Exit(value), is stored in the result variable before the flow is passed
        // up.
        resultVar->assign(e, f, value->eval(e, f));
    }
    return flow;
}

}  // namespace script
