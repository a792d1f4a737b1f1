// The parser: units and programs, declarations and types.
#include "platform/script/ScriptParser.h"

namespace script {

namespace {
// The list ends with nullptr, which stops the loop that reads it in isReserved.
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

}  // namespace

// The set is built on the first call. The match is exact, so callers must pass text that is
// already lower-case.
bool isReserved(const QString& lower)
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (int i = 0; kReserved[i]; ++i) s.insert(QLatin1String(kReserved[i]));
        return s;
    }();
    return set.contains(lower);
}

// The parser moves forward one token only when the symbol matches; on a miss the position stays
// where it was.
bool Parser::acceptSym(const char* s)
{
    if (isSym(s)) {
        ++m_p;
        return true;
    }
    return false;
}

bool Parser::acceptWord(const char* w)
{
    if (isWord(w)) {
        ++m_p;
        return true;
    }
    return false;
}

// Never returns: it always throws. Callers rely on this to fall through no further, as parseType
// and constExpr do after their last error call. The unit name comes from the module once run has
// made it, and from m_name before that.
void Parser::error(const Token& t, const QString& msg)
{
    Error err;
    err.message = msg;
    err.unit = m_mod ? m_mod->name : m_name;
    err.line = t.line;
    err.column = t.col;
    throw err;
}

QString Parser::describe(const Token& t) const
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

void Parser::expectSym(const char* s)
{
    if (!acceptSym(s))
        error(cur(), QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), describe(cur())));
}

// The keyword is shown in upper case in the message, as in "'END' expected but number found".
void Parser::expectWord(const char* w)
{
    if (!acceptWord(w))
        error(cur(),
              QStringLiteral("'%1' expected but %2 found").arg(QString::fromLatin1(w).toUpper(), describe(cur())));
}

// Reserved words are rejected as names. unsupportedCheck runs first, so a word such as goto gets
// its own message instead of the generic one.
Token Parser::expectIdent()
{
    if (cur().kind != Tk::Ident || isReserved(cur().lower)) {
        unsupportedCheck();
        error(cur(), QStringLiteral("Identifier expected but %1 found").arg(describe(cur())));
    }
    return next();
}

// Only the current token is checked and none is consumed; every branch that matches throws.
void Parser::unsupportedCheck()
{
    static const char* bad[] = {"goto",    "label",   "asm",           "object",   "threadvar",
                                "library", "exports", "dispinterface", "property", nullptr};
    for (int i = 0; bad[i]; ++i)
        if (isWord(bad[i]))
            error(cur(), QStringLiteral("'%1' is not supported by the script language").arg(cur().text));
    if (isSym("^") || isSym("@"))
        error(cur(), QStringLiteral("Pointers ('%1') are not supported by the script language").arg(cur().text));
}

// Names in a routine go into that routine's scope, and all other names go into the module's
// symbols. Redeclaring a name is allowed only when both old and new symbols are routines; the new
// one then replaces the old. In a bare-block program, the first global named Result replaces the
// implicit one and clears the flag, so a second Result is an error.
void Parser::declare(const Token& t, const Symbol& s)
{
    QHash<QString, Symbol>& names = m_scope->routine ? m_scope->names : m_mod->symbols;
    if (m_implicitResult && !m_scope->routine && t.lower == QLatin1String("result")) {
        m_implicitResult = false;  // the script's own Result replaces the implicit one
    } else if (names.contains(t.lower)) {
        const Symbol& old = names[t.lower];
        const bool forward = old.kind == Symbol::Routine_ && s.kind == Symbol::Routine_;
        if (!forward) error(t, QStringLiteral("Identifier redeclared: '%1'").arg(t.text));
    }
    names.insert(t.lower, s);
    // Names declared in a unit's interface section are also recorded for other units to find.
    if (!m_scope->routine && m_inInterface) m_mod->interfaceSymbols.insert(t.lower, s);
}

// Inside a routine, each variable takes the next frame slot. Only typed, non-Variant locals are
// listed for setup. A global adds an empty value now, and finishGlobals fills in its default once
// the whole module has been parsed.
Symbol Parser::allocVar(const Type* t)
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

// Globals are reached through their module and index. Locals are reached by how many levels up
// their frame lies: a level-1 variable used inside a level-3 routine gives up = 2.
ExprP Parser::varNode(const Symbol& s, const Token& t)
{
    auto n = make<VarNode>(t);
    n->type = s.type;
    n->idx = s.index;
    if (s.level == 0)
        n->global = s.mod;
    else
        n->up = m_scope->level - s.level;
    return n;
}

// The search goes from the innermost scope outward, and every scope that is not a routine's reads
// the module's symbols. Only then are the interface symbols of used units searched, in uses order,
// and the first match wins. found is set only when a scope holds the name.
const Symbol* Parser::lookupScopes(const QString& lower, Scope** found)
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

// Gives the class of the nearest enclosing method, so routines nested inside a method see that
// class too.
ClassInfo* Parser::currentClass() const
{
    for (Scope* sc = m_scope; sc; sc = sc->parent)
        if (sc->routine && sc->routine->ownerClass) return sc->routine->ownerClass;
    return nullptr;
}

// Returns how many frame levels up the method holding Self lies, or -1 when no enclosing routine
// has a Self slot.
int Parser::selfUp() const
{
    for (Scope* sc = m_scope; sc; sc = sc->parent)
        if (sc->routine && sc->routine->selfSlot >= 0) return m_scope->level - sc->level;
    return -1;
}

void Parser::usesClause()
{
    do {
        // A unit may be named by its file: uses 'Unit2.pas';
        const bool quoted = cur().kind == Tk::Str;
        const Token u = quoted ? next() : expectIdent();
        QString full = u.text;
        if (quoted) {
            // Any path and the .pas ending are dropped, so 'lib/Unit2.pas' names Unit2.
            full = full.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
            if (full.endsWith(QLatin1String(".pas"), Qt::CaseInsensitive)) full.chop(4);
            if (full.isEmpty()) error(u, QStringLiteral("Unit name expected"));
        }
        while (!quoted && acceptSym(".")) full += QLatin1Char('.') + expectIdent().text;
        // The token after "in" (a file name) is skipped unread.
        if (acceptWord("in")) next();
        if (Module* m = m_e.findModule(full.toLower())) {
            m_mod->uses.push_back(m);
        } else if (m_e.unitSource) {
            // Each unit is parsed inside the one that names it: a cycle or a long chain of
            // units would recurse without end.
            if (std::find(m_e.loading.begin(), m_e.loading.end(), full.toLower()) != m_e.loading.end())
                error(u, QStringLiteral("Circular unit reference to '%1'").arg(full));
            if (m_e.loading.size() >= size_t(kMaxUnitNesting)) error(u, QStringLiteral("Units nested too deeply"));
            std::optional<QString> src = m_e.unitSource(full);
            // When no source is found, or the source is blank, the name is skipped without an
            // error.
            if (src && !src->trimmed().isEmpty()) {
                Module* m = m_e.loadUnit(*src, full);
                if (m) m_mod->uses.push_back(m);
            }
        }
        // Other units (the class library's) need nothing: their routines are built in.
    } while (acceptSym(","));
    expectSym(";");
}

// "X: T = v" becomes a variable of type T that starts at v. "X = expr" becomes an untyped
// constant. Each name is declared only after its value has been read, so a constant cannot refer
// to itself.
void Parser::constSection()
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

void Parser::varSection()
{
    while (cur().kind == Tk::Ident && !isReserved(cur().lower)) {
        std::vector<Token> names;
        do names.push_back(expectIdent());
        while (acceptSym(","));
        expectSym(":");
        const Type* t = parseType();
        if (acceptSym("=")) {
            // "a, b: T = v" is rejected; only a single name may take an initial value.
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

// After '=', only "class" not followed by "of" goes to classDecl. Anything else is parsed as a
// type, and a leading "type" is dropped, so "T = type Integer" is a plain alias.
void Parser::typeSection()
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

// The class symbol is declared before the heritage list and body are parsed, so its fields and
// methods can refer to the class itself. A class with no base keeps tobject as its host base.
void Parser::classDecl(const Token& id)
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
        // A base that is a script class gives the parent and its host base. Any other name is
        // taken as the name of the host base.
        if (bs && bs->kind == Symbol::TypeSym && bs->type->cls) {
            c->parent = bs->type->cls;
            c->hostBase = c->parent->hostBase;
            // Field and method look-ups walk the ancestors recursively.
            int ancestors = 0;
            for (const ClassInfo* p = c->parent; p; p = p->parent)
                if (++ancestors > kMaxAncestors) error(base, QStringLiteral("Classes nested too deeply"));
        } else {
            c->hostBase = base.lower;
        }
        while (acceptSym(",")) expectIdent();  // interfaces: names only
        expectSym(")");
    }
    // "TFoo = class;" and "TFoo = class(TForm);" stop here with no members.
    if (isSym(";")) return;  // forward declaration or "class(TForm);"
    // Visibility words are skipped. Methods become routines owned by this class, keyed by
    // lower-case name, so a repeated name replaces the earlier entry. Fields are appended in the
    // order they are declared.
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

// Directives are read one after another until the current word is not one of them. Each may be
// followed by ';', and "message" also takes a constant.
void Parser::skipDirectives()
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

// The new routine sits one level below the current scope, and the module takes ownership of it.
Routine* Parser::newRoutine(const Token& name, bool isFunc)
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

// A group such as "const a, b: integer = 0" shares its modifier, type and default across all its
// names, and each name gets its own ConstNode holding the default. A group with no type leaves the
// parameter's type null.
void Parser::parseParams(Routine* r)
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
        std::optional<Value> def;
        if (acceptSym("=")) def = constExpr();
        for (auto& n : names) {
            Param p;
            p.name = n.text;
            p.byRef = byRef;
            p.isConst = isConst;
            p.type = t;
            if (def) {
                auto c = std::make_unique<ConstNode>();
                c->v = *def;
                p.defaultValue = std::move(c);
            }
            r->params.push_back(std::move(p));
        }
        if (!acceptSym(";")) break;
    }
    expectSym(")");
}

// "TFoo.Bar" finds a method that was declared in the class and still has no body. A routine
// declared earlier at the same nesting level, whether forward or in an interface, gets its body
// here. For both, the parameters and result type are parsed again only when they are written out
// again.
void Parser::routineDecl(bool isImplementation)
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
    // Interface routines and "forward" routines get no body now. The ';' after "forward" is
    // required.
    if (m_inInterface || acceptWord("forward")) {
        if (!m_inInterface) expectSym(";");
        return;
    }
    if (isWord("external")) error(cur(), QStringLiteral("External routines are not supported by the script language"));
    routineBody(r, owner);
    expectSym(";");
}

// Frame layout: parameters come first in order, then the Result slot, then Self, then locals as
// declarations allocate them. For a method F(a, b): integer, a is 0, b is 1, Result is 2, Self is
// 3, and the first local is 4.
void Parser::routineBody(Routine* r, ClassInfo* owner)
{
    const auto depth = depthScope();
    deeper(cur(), "Routines");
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
        // Parameters keep no position, so a duplicate parameter is reported at the current token.
        if (sc.names.contains(t.lower)) error(cur(), QStringLiteral("Identifier redeclared: '%1'").arg(p.name));
        sc.names.insert(t.lower, s);
    }
    // A result type given only on the body still turns the routine into a function.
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
    auto blk = make<BlockStmt>(b);
    statementList(blk->body, "end");
    expectWord("end");
    // A body of one statement runs it directly (a routine with no statements keeps the
    // empty block: a body is what tells a defined routine from a forward declaration).
    if (blk->body.size() == 1)
        r->body = std::move(blk->body.front());
    else
        r->body = std::move(blk);
    r->defined = true;
    // The parent scope is restored only on the normal path.
    m_scope = sc.parent;
}

// Sections are read in any order and any number of times until no section keyword follows. "uses"
// is accepted only at unit level.
void Parser::declarations(bool unitLevel)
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
            // The leading "class" is consumed so that routineDecl sees the procedure or function
            // keyword.
            next();
            routineDecl(!m_inInterface);
        } else
            break;
    }
}

// Defaults are written first, then the declared initial values overwrite them; the other order
// would wipe out every initialised global.
void Parser::finishGlobals()
{
    for (auto& [slot, t] : m_mod->globalTypes)
        if (t) m_mod->globals[size_t(slot)] = m_e.defaultValue(t);
    for (auto& [s, v] : initialValues) {
        if (s.level == 0) m_mod->globals[size_t(s.index)] = v;
    }
}

// A unit parses its interface with m_inInterface set, so routines there get no bodies and their
// names are exported. Its implementation follows, then an optional initialization or begin block,
// then an optional finalization. A program has an optional header. A source with no header gets an
// implicit Result global.
std::unique_ptr<Module> Parser::run()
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
            auto b = make<BlockStmt>(cur());
            statementList(b->body, "end", "finalization");
            m_mod->initialization = std::move(b);
            if (acceptWord("finalization")) {
                auto fin = make<BlockStmt>(cur());
                statementList(fin->body, "end");
                m_mod->finalization = std::move(fin);
            }
        }
        expectWord("end");
        expectSym(".");
    } else {
        const bool header = acceptWord("program");
        if (header) {
            m_mod->name = expectIdent().text;
            if (acceptSym("(")) {
                while (!isSym(")") && cur().kind != Tk::End) next();
                expectSym(")");
            }
            expectSym(";");
        } else {
            // A source that is a bare block ("var ... begin ... end;") gives its value in
            // Result, as a function body would.
            m_mod->symbols.insert(QStringLiteral("result"), allocVar(nullptr));
            m_implicitResult = true;
        }
        m_mod->isProgram = true;
        declarations(true);
        if (acceptWord("begin")) {
            auto b = make<BlockStmt>(first);
            statementList(b->body, "end");
            expectWord("end");
            // A headerless source may end with "end;" as its last token instead of "end.".
            if (!header && isSym(";") && m_p + 1 < m_toks.size() && m_toks[m_p + 1].kind == Tk::End)
                next();
            else
                expectSym(".");
            m_mod->initialization = std::move(b);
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
    // Every class method must have a body by the end of the module, or parsing fails at the first
    // token.
    for (auto& c : m_mod->classes)
        for (auto it = c->methods.begin(); it != c->methods.end(); ++it)
            if (!(*it)->defined)
                error(first,
                      QStringLiteral("Unsatisfied forward or external declaration: '%1.%2'").arg(c->name, (*it)->name));
    finishGlobals();
    return std::move(m_mod);
}

// Counts one level of nesting; once the count passes kMaxNesting, parsing stops with an error
// naming what nested too deeply.
void Parser::deeper(const Token& t, const char* what)
{
    if (++m_nesting > kMaxNesting) error(t, QStringLiteral("%1 nested too deeply").arg(QLatin1String(what)));
}

std::unique_ptr<Module> Parser::parse() { return run(); }

// A new Parser is made for each source, so parser state is never shared between modules.
std::unique_ptr<Module> parseModule(Engine& e, const QString& source, const QString& fallbackName)
{
    Parser p(e, source, fallbackName);
    return p.parse();
}

}  // namespace script
