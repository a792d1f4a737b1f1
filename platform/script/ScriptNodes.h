#pragma once
// Internal: the nodes of the syntax tree. The parser builds them; their evaluation lives in
// ScriptEvalExpr.cpp (operators, values, casts), ScriptEvalCall.cpp (calls, members, host
// names) and ScriptExecStmt.cpp (statements).
#include "platform/script/ScriptEngine.h"

namespace script {

struct ConstNode : Expr {
    ConstNode() { peek = Peek::Const; }
    Value v;
    Value eval(Engine&, Frame&) override { return v; }
    bool evalInt(Engine&, Frame&, long long& out, Value& other) override
    {
        if (v.type != VType::Int) {
            other = v;
            return false;
        }
        out = v.i;
        return true;
    }
};

// A variable in a frame slot (`up` frames out) or in a unit's globals (when mod is set).
// A slot holding a reference (var parameter, with on a record) is followed.
struct VarNode : Expr {
    VarNode() { peek = Peek::Var; }
    Module* global = nullptr;
    int up = 0;
    int idx = 0;
    Value* slot(Frame& f) const
    {
        Value* p;
        if (global) {
            p = &global->globals[size_t(idx)];
        } else {
            Frame* fr = &f;
            for (int k = 0; k < up; ++k) fr = fr->outer;
            p = &fr->vars[idx];
        }
        if (p->type == VType::Ref) p = p->ref;
        return p;
    }
    Value eval(Engine&, Frame& f) override { return *slot(f); }
    bool evalInt(Engine&, Frame& f, long long& out, Value& other) override
    {
        const Value* p = slot(f);
        if (p->type != VType::Int) {
            other = *p;
            return false;
        }
        out = p->i;
        return true;
    }
    Value* ref(Engine&, Frame& f) override { return slot(f); }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
    {
        Value* p = slot(f);
        if (storesAsIs(type, v))
            *p = std::move(v);
        else if (type)
            *p = coerce(e, type, std::move(v), this);
        else
            *p = copyForStore(std::move(v));
    }
    void exec(Engine& e, Frame&) override;
};

// The stored value of a constant or a variable, read in place; null for other nodes.
inline const Value* peekValue(Expr* x, Frame& f)
{
    switch (x->peek) {
    case Expr::Peek::Const:
        return &static_cast<ConstNode*>(x)->v;
    case Expr::Peek::Var:
        return static_cast<VarNode*>(x)->slot(f);
    default:
        return nullptr;
    }
}

// The integer a constant or a variable holds, read in place without a call or a value;
// false when the node is neither or holds no integer.
inline bool peekInt(Expr* x, Frame& f, long long& out)
{
    const Value* v = peekValue(x, f);
    if (!v || v->type != VType::Int) return false;
    out = v->i;
    return true;
}

struct Lvalueish : Expr {
    bool isLvalue() const override { return true; }
};


inline Frame* frameUp(Frame& f, int up)
{
    Frame* fr = &f;
    for (int k = 0; k < up; ++k) fr = fr->outer;
    return fr;
}

// Borrows another node: an argument that a "with" member and its fallback share is owned
// by the fallback.
struct BorrowExpr : Expr {
    Expr* target;
    explicit BorrowExpr(Expr* t) : target(t) {}
    Value eval(Engine& e, Frame& f) override { return target->eval(e, f); }
};

struct UnaryNode : Expr {
    Op op;
    ExprP a;
    Value eval(Engine& e, Frame& f) override;
    bool evalBool(Engine& e, Frame& f) override;
    Value apply(Value v) const;  // the operator on the evaluated operand
};

struct BinaryNode : Expr {
    Op op;
    ExprP a, b;
    Value eval(Engine& e, Frame& f) override;
    bool evalInt(Engine& e, Frame& f, long long& out, Value& other) override;
    Num evalNum(Engine& e, Frame& f, long long& i, double& d, Value& other) override;
    bool evalBool(Engine& e, Frame& f) override;
    // The operator on evaluated operands.
    Value apply(Engine& e, const Value& x, const Value& y);

private:
    // Comparisons: evaluates both operands; true with both as integers, else false with the
    // comparison's result in `other`.
    bool compareOperands(Engine& e, Frame& f, long long& p, long long& q, Value& other);
    bool compareInts(long long p, long long q) const;
};

struct SetNode : Expr {
    std::vector<std::pair<ExprP, ExprP>> items;  // single values have no second
    Value eval(Engine& e, Frame& f) override;
};

// [a, b, c] passed to a routine: an open array (Format's arguments, button sets).
struct ArrayCtorNode : Expr {
    std::vector<ExprP> items;
    Value eval(Engine& e, Frame& f) override;
};

struct FieldNode : Expr {  // static record field
    ExprP base;
    int idx = 0;
    RecordData* rec(const Value& v);
    Value eval(Engine& e, Frame& f) override;
    Value* ref(Engine& e, Frame& f) override;
    bool isLvalue() const override { return base->isLvalue(); }
    void assign(Engine& e, Frame& f, Value v) override;
};

struct IndexNode : Expr {
    ExprP base;
    std::vector<ExprP> idx;

    Value* element(Engine& e, Value* arr, long long i);
    Value eval(Engine& e, Frame& f) override;
    Value* ref(Engine& e, Frame& f) override;
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override;
};

struct MemberNode : Expr {
    ExprP base;
    QString name;  // lower case
    std::vector<ExprP> args;
    // The member's number among the names of the class of host objects seen last here.
    const MemberNames* knownNames = nullptr;
    int knownMember = -1;
    // The arguments' values when all of them are constants, kept for every call (-1: not yet
    // known, 0: some argument is not a constant).
    signed char allConstant = -1;
    std::vector<Value> constants;
    ConstantsHint hint;  // what the object noted here for the constants
    // The base when it is a host name (-1: not yet known): its kept value is read in place.
    signed char baseIsHost = -1;
    // The base when it is a member with constant arguments of a host name, as in
    // fcds.FieldByName('name').AsFloat (-1: not yet known): the object it names is borrowed
    // from the kept value for a member that only reads.
    signed char baseLends = -1;
    Value eval(Engine& e, Frame& f) override;
    // Numbers read from a field go to the arithmetic without a value moved in between.
    bool evalInt(Engine& e, Frame& f, long long& out, Value& other) override;
    Num evalNum(Engine& e, Frame& f, long long& i, double& d, Value& other) override;
    void evalInto(Engine& e, Frame& f, Value& out);                // the member's value, into `out`
    void evalOn(Engine& e, Frame& f, const Value& b, Value& out);  // ... of `b`, the base's value
    // ... with the arguments evaluated.
    void evalWith(Engine& e, const Value& b, Args& a, Value& out);
    // The object this member (with constant arguments) names of `owner`, lent; null when it
    // lends none.
    ScriptObject* lendFrom(ScriptObject& owner);
    // This member of a lent object, when it only reads; false to take the general way.
    bool evalOnLent(Engine& e, ScriptObject& lent, Value& out);
    bool constantArgs();
    // The member's index in these names, looked up again only when the names change.
    int memberIn(const MemberNames* names);
    Value* ref(Engine& e, Frame& f) override;
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override;
};

struct CallNode : Expr {
    Routine* r = nullptr;
    std::vector<ExprP> args;
    int up = -1;      // static link: frames out from the caller (-1: none)
    ExprP self;       // methods: the instance
    int selfUp = -1;  // methods called on the current Self
    bool virtualCall = false;

    Value eval(Engine& e, Frame& f) override;
    // A function with an integer result hands it over without building a value.
    bool evalInt(Engine& e, Frame& f, long long& out, Value& other) override;

private:
    // Runs the call; `take` reads the result out of the new frame before it is cleared.
    template <class Take>
    auto invoke(Engine& e, Frame& f, Take take);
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
    unsigned viaCallback = 0;            // the host names' version when the value resolver or callback answered
    Interpreter::HostFunction resolved;  // what the resolver answered then (empty: the callback did)
    // The host's var parameters of the name, looked up again only when the host's names change.
    unsigned varArgsVersion = 0;
    QList<int> varArgs;
    // A stable host value (Interpreter::setStableName) kept with the words it was valid for.
    Interpreter::StableWatch watch;
    const void* watchedData = nullptr;
    quint64 watchedCount = 0;
    Value kept;
    // Members running on the kept value read in place: it must stay while they run (a call
    // of this site inside one hands out a new value without keeping it).
    int keptInUse = 0;
    bool keptValid(const Engine& e) const
    {
        return watch.count && viaCallback == e.hostNamesVersion && kept.type != VType::Empty &&
               watch.current() == watchedData && *watch.count == watchedCount;
    }
    Value withArgs(Engine& e, Frame& f, Args& a);
    Value eval(Engine& e, Frame& f) override;
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override;
};

// A name inside "with X do" where X is an object known only at run time: X's member when it
// has one, else what the name means outside.
struct WithMemberNode : Expr {
    ExprP temp;
    QString lower;
    std::vector<ExprP> args;  // evaluated for the member; the fallback has its own
    ExprP fallback;
    HostCallNode* fallbackHost = nullptr;
    Value eval(Engine& e, Frame& f) override;
    Value* ref(Engine& e, Frame& f) override;
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override;
};

struct SelfNode : Expr {
    int up = 0;
    Value eval(Engine&, Frame& f) override;
};

struct InstanceFieldNode : Expr {
    ExprP self;  // null: Self of the frame `up` out
    int up = 0;
    int idx = 0;
    Value* slot(Engine& e, Frame& f);
    Value eval(Engine& e, Frame& f) override { return *slot(e, f); }
    Value* ref(Engine& e, Frame& f) override { return slot(e, f); }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override;
};

struct CastNode : Expr {
    const Type* to = nullptr;
    ExprP a;
    Value eval(Engine& e, Frame& f) override;
};

struct IsNode : Expr {
    ExprP a;
    QString cls;  // lower case
    bool asCast = false;
    Value eval(Engine& e, Frame& f) override;
};

struct ConstructNode : Expr {
    QString cls;   // lower case
    QString ctor;  // lower case
    std::vector<ExprP> args;
    Value eval(Engine& e, Frame& f) override;
};

struct BlockStmt : Stmt {
    std::vector<StmtP> body;
    Flow exec(Engine& e, Frame& f) override;
};

struct AssignStmt : Stmt {
    ExprP target, value;
    VarNode* intVar = nullptr;    // the target when it is an Integer variable
    VarNode* floatVar = nullptr;  // the target when it is a floating-point variable
    Flow exec(Engine& e, Frame& f) override;
};

// "s := s + a + b": appends to the string in place instead of building a copy of it, so
// building a text in a loop takes time in proportion to its length.
struct AppendStmt : Stmt {
    ExprP target;
    ExprP general;                       // s + a + b as written: owns the pieces below
    std::vector<Expr*> pieces;           // a, b
    std::vector<const BinaryNode*> ops;  // the "+" before each piece, for the places of errors
    Flow exec(Engine& e, Frame& f) override;
};

struct ExprStmt : Stmt {
    ExprP x;
    Flow exec(Engine& e, Frame& f) override;
};

struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    Flow exec(Engine& e, Frame& f) override;
};

struct WhileStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Engine& e, Frame& f) override;
};

struct RepeatStmt : Stmt {
    ExprP cond;
    std::vector<StmtP> body;
    Flow exec(Engine& e, Frame& f) override;
};

struct ForStmt : Stmt {
    ExprP var, from, to;
    bool down = false;
    StmtP body;
    Flow exec(Engine& e, Frame& f) override;
};

struct CaseStmt : Stmt {
    ExprP sel;
    struct Branch {
        std::vector<std::pair<Value, Value>> labels;
        StmtP body;
    };
    std::vector<Branch> branches;
    StmtP otherwise;
    Flow exec(Engine& e, Frame& f) override;
};

struct WithStmt : Stmt {
    std::vector<std::pair<ExprP, ExprP>> items;  // expression, temporary variable
    StmtP body;
    Flow exec(Engine& e, Frame& f) override;
};

struct Handler {
    QString cls;  // lower case; empty for the "else" part
    ExprP var;    // E in "on E: Exception do"
    StmtP body;
};

struct TryExceptStmt : Stmt {
    std::vector<StmtP> body;
    std::vector<Handler> handlers;
    StmtP elsePart;
    bool hasHandlers = false;
    Flow exec(Engine& e, Frame& f) override;
};

struct TryFinallyStmt : Stmt {
    std::vector<StmtP> body, fin;
    Flow runFinally(Engine& e, Frame& f);
    Flow exec(Engine& e, Frame& f) override;
};

struct RaiseStmt : Stmt {
    ExprP x;
    Flow exec(Engine& e, Frame& f) override;
};

struct FlowStmt : Stmt {
    Flow flow;
    ExprP value;
    ExprP resultVar;
    Flow exec(Engine& e, Frame& f) override;
};

struct EmptyStmt : Stmt {
    Flow exec(Engine&, Frame&) override { return Flow::Normal; }
};

}  // namespace script
