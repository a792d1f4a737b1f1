#pragma once
// Internal: the parser turns tokens into the tree of nodes, resolving every declared name to
// its slot, field or routine on the way. ScriptParser.cpp holds units and declarations,
// ScriptParseType.cpp types and constant expressions, ScriptParseStmt.cpp the statements,
// ScriptParseExpr.cpp the expressions.
#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptNodes.h"

namespace script {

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

bool isReserved(const QString& lower);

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
    bool m_implicitResult = false;  // "result" of a bare-block source, not yet redeclared
    int m_loopDepth = 0;
    // Every recursive path of the parser (statements, expressions, types, routines, typed
    // constants) and every operator or member chain adds to one depth, so a text nested
    // deeper than this ends in an error with its place, never in a stack overflow. The tree
    // is no deeper than this, which bounds its evaluation and destruction as well.
    static constexpr int kMaxNesting = 1000;
    static constexpr int kMaxAncestors = 256;   // classes derived from classes
    static constexpr int kMaxUnitNesting = 32;  // units loaded by the "uses" of units
    int m_nesting = 0;
    struct DepthScope {
        int& n;
        int saved;
        ~DepthScope() { n = saved; }
    };
    // Restores the depth when the current parse routine returns.
    [[nodiscard]] DepthScope depthScope() { return DepthScope{m_nesting, m_nesting}; }
    // One level deeper; `what` names the construct in the error ("Expression", "Types").
    void deeper(const Token& t, const char* what);

    // ---- tokens
    const Token& cur() const { return m_toks[m_p]; }
    const Token& peek(size_t k = 1) const { return m_toks[std::min(m_p + k, m_toks.size() - 1)]; }
    Token next() { return m_toks[m_p < m_toks.size() - 1 ? m_p++ : m_p]; }
    bool isSym(const char* s) const { return cur().is(s); }
    bool isWord(const char* w) const { return cur().isWord(w); }
    bool acceptSym(const char* s);
    bool acceptWord(const char* w);
    [[noreturn]] void error(const Token& t, const QString& msg);
    QString describe(const Token& t) const;
    void expectSym(const char* s);
    void expectWord(const char* w);
    Token expectIdent();
    void unsupportedCheck();
    // Every node is owned from its creation, so an error thrown while its parts are parsed
    // frees it.
    template <class T>
    std::unique_ptr<T> make(const Token& t)
    {
        auto n = std::make_unique<T>();
        n->line = t.line;
        n->col = t.col;
        n->mod = m_mod.get();
        return n;
    }

    // ---- scopes and symbols
    void declare(const Token& t, const Symbol& s);
    int level() const { return m_scope->level; }
    Symbol allocVar(const Type* t);
    ExprP varNode(const Symbol& s, const Token& t);
    const Symbol* lookupScopes(const QString& lower, Scope** found = nullptr);
    ClassInfo* currentClass() const;
    // Frames between the current scope and the method that has Self.
    int selfUp() const;

    // ---- types
    Type* newType(TKind k, const QString& name = QString());
    const Type* builtinType(const QString& lower);
    const Type* parseType();
    long long ordOf(const Value& v);

    // ---- constant expressions (evaluated while parsing)
    Value constExpr();
    // A typed constant's value: arrays and records written in parentheses.
    Value typedConst(const Type* t);

    // ---- declarations
    void usesClause();
    void constSection();
    std::vector<std::pair<Symbol, Value>> initialValues;
    void varSection();
    void typeSection();
    void classDecl(const Token& id);
    void skipDirectives();
    Routine* newRoutine(const Token& name, bool isFunc);
    void parseParams(Routine* r);

    void routineDecl(bool isImplementation);

    void routineBody(Routine* r, ClassInfo* owner);

    void declarations(bool unitLevel);

    // ---- statements
    void statementList(std::vector<StmtP>& out, const char* terminator, const char* alt = nullptr);
    StmtP statement();
    StmtP caseStatement(const Token& t);

    ExprP newTemp(const Token& t, const Type* type);

    StmtP withStatement(const Token& t);

    StmtP tryStatement(const Token& t);

    // ---- expressions
    ExprP expression();
    ExprP binary(const Token& t, Op op, ExprP a, ExprP b);
    ExprP simpleExpression();
    ExprP term();
    ExprP constant(const Token& t, Value v, const Type* type = nullptr);
    ExprP factor();

    std::vector<ExprP> callArgs();

    // Whether the bracket at the cursor holds a range ("[1..5]"): then it is a set.
    bool hasRange() const;

    ExprP designator(bool statementStart = false);

    ExprP identifier(const Token& t, bool statementStart);

    // Field or method of a script class, on an instance expression.
    ExprP classMember(ClassInfo* c, ExprP self, const Token& t);
    const Type* fieldType(ClassInfo* c, const QString& lower);

    ExprP plainIdentifier(const Token& t);

    ExprP construct(const Token& t, const QString& cls, const Type* type);

    ExprP postfix(ExprP x);

    void finishGlobals();

public:
    // Local typed constants of routines need their values at each call.
    std::vector<std::pair<Symbol, Value>>& typedConsts() { return initialValues; }

    friend std::unique_ptr<Module> script::parseModule(Engine&, const QString&, const QString&);

    std::unique_ptr<Module> run();
};

}  // namespace script
