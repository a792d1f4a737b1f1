// The parser: types and constant expressions.
#include "platform/script/ScriptParser.h"

namespace script {

// Ownership of every type made here passes to the module's types list. The returned pointer stays
// valid for as long as the module keeps that list, so the types of a parse live and die with their
// module.
Type* Parser::newType(TKind k, const QString& name)
{
    auto t = std::make_unique<Type>();
    t->kind = k;
    t->name = name;
    Type* p = t.get();
    m_mod->types.push_back(std::move(t));
    return p;
}

// Both objects are built once, on the first call, and are shared by every caller for the life of
// the program. They are never added to a module's types list. The record's cell count is set here
// by hand, not summed from its fields as parseType does for script records.
const Type* pointType()
{
    static const std::unique_ptr<Type> integer = [] {
        auto t = std::make_unique<Type>();
        t->kind = TKind::Integer;
        t->name = QStringLiteral("integer");
        return t;
    }();
    static const std::unique_ptr<Type> point = [] {
        auto t = std::make_unique<Type>();
        t->kind = TKind::Record;
        t->name = QStringLiteral("TPoint");
        t->fields = {{QStringLiteral("x"), integer.get()}, {QStringLiteral("y"), integer.get()}};
        t->cells = 3;
        return t;
    }();
    return point.get();
}

// Only a name found in the table below, or "tpoint", gives a type. Any other name gives nullptr,
// which lets parseType go on to search the scopes. Each table name gets its own Type even when
// kinds match: "longint" and "integer" are both Integer, but they are two objects named by their
// own lower-case keys.
const Type* Parser::builtinType(const QString& lower)
{
    if (lower == QLatin1String("tpoint")) return pointType();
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
        // Null-terminated texts are plain strings to scripts.
        {"pchar", TKind::String},
        {"pansichar", TKind::String},
        {"pwidechar", TKind::String},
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
    // Shared by every module for the life of the program, and freed at its end.
    static QHash<QString, std::shared_ptr<Type>> cache;
    // On the first look-up of a name, operator[] inserts an empty pointer, and the type is built
    // just below. Later calls return the same object.
    std::shared_ptr<Type>& t = cache[lower];
    if (!t) {
        t = std::make_shared<Type>();
        t->kind = *it;
        t->name = lower;
    }
    return t.get();
}

// Recursive descent over the type grammar, chosen by the leading keyword or token. Each call
// counts one level through deeper, so deeply nested types such as array of array of ... stop with
// an error once the limit is passed.
const Type* Parser::parseType()
{
    const Token t = cur();
    const auto depth = depthScope();
    deeper(t, "Types");
    unsupportedCheck();
    // The word packed changes nothing: the type after it is parsed as if it stood alone.
    if (acceptWord("packed")) return parseType();
    if (acceptWord("array")) {
        // All dimensions are read first so that the nested array types can be built from the last
        // dimension outward.
        if (acceptSym("[")) {
            std::vector<std::pair<long long, long long>> dims;
            do {
                const Value lo = constExpr();
                long long l, h;
                // A range takes the ordinals of its bounds, so ['a'..'c'] gives 97..99. A single
                // value is a count: [5] gives 0..4.
                if (acceptSym("..")) {
                    const Value hi = constExpr();
                    l = ordOf(lo);
                    h = ordOf(hi);
                } else {
                    l = 0;
                    h = lo.toInt() - 1;
                }
                // h == l - 1 is allowed and gives an empty dimension with no cells, as in [3..2].
                if (h < l - 1) error(t, QStringLiteral("Invalid array bounds"));
                dims.push_back({l, h});
            } while (acceptSym(","));
            expectSym("]");
            expectWord("of");
            const Type* elem = parseType();
            // The walk runs backward, so array[1..2, 0..9] of T becomes array 1..2 of (array 0..9
            // of T). With a one-cell T, the inner array holds 10 cells and the outer one 20.
            for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
                // A variable of the type holds every element at once.
                const __int128 cells = (__int128(it->second) - it->first + 1) * elem->cells;
                if (cells > kMaxScriptBytes / qint64(sizeof(Value)))
                    error(t, QStringLiteral("Array type too large: more than %1 elements")
                                 .arg(kMaxScriptBytes / qint64(sizeof(Value))));
                Type* a = newType(TKind::Array);
                a->low = it->first;
                a->high = it->second;
                a->elem = elem;
                a->cells = (long long)cells;
                elem = a;
            }
            return elem;
        }
        expectWord("of");
        // "array of const" gives a dynamic array whose elem is left unset.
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
        // Field groups are separated by ';', and the last group may leave it out. The loop ends at
        // "end" or at the first group with no ';' after it.
        while (!isWord("end")) {
            if (isWord("case"))
                error(cur(), QStringLiteral("Variant records are not supported by the script language"));
            std::vector<Token> names;
            do names.push_back(expectIdent());
            while (acceptSym(","));
            expectSym(":");
            const Type* ft = parseType();
            for (auto& n : names) {
                if (r->fieldIndex(n.lower) >= 0) error(n, QStringLiteral("Identifier redeclared: '%1'").arg(n.text));
                r->fields.push_back({n.lower, ft});
                // A field with no type counts as one cell. The limit is checked after each name,
                // so the error points at the field that crosses it.
                r->cells += ft ? ft->cells : 1;
                if (r->cells > kMaxScriptBytes / qint64(sizeof(Value)))
                    error(n, QStringLiteral("Record type too large: more than %1 values")
                                 .arg(kMaxScriptBytes / qint64(sizeof(Value))));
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
    // Each name is declared at once as a constant of the new type, numbered from 0. (red, green,
    // blue) declares 0, 1 and 2 and gives low 0, high 2.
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
    // A subrange that opens with a literal or a minus sign. Its kind comes from the low bound:
    // 'a'..'z' gives a Char range 97..122, and -5..5 gives an Integer range.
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
    // The length in string[N] is read and thrown away; the type is the plain string type.
    if (id.lower == QLatin1String("string") && acceptSym("[")) {
        constExpr();
        expectSym("]");
    }
    // Built-in names are looked up before the scopes, so a script's own type named integer or
    // tpoint is never found here.
    if (const Type* b = builtinType(id.lower)) return b;
    if (const Symbol* s = lookupScopes(id.lower)) {
        if (s->kind == Symbol::TypeSym) return s->type;
        // An enumeration constant followed by '..' starts a subrange of that enumeration. With
        // (red, green, blue), green..blue gives 1..2.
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
        // Each use of such a name makes a new HostClass type that keeps the lower-case name for
        // the host to resolve.
        Type* h = newType(TKind::HostClass, id.text);
        h->hostClass = id.lower;
        return h;
    }
    error(id, QStringLiteral("Undeclared identifier: '%1'").arg(id.text));
}

// A one-character string constant counts as its character, so 'a' gives 97 whether it lexed as
// Char or Str. Other values go through toInt.
long long Parser::ordOf(const Value& v)
{
    if (v.type == VType::Char) return v.i;
    if (v.type == VType::Str && v.s.size() == 1) return v.s[0].unicode();
    return v.toInt();
}

// The whole expression is parsed, then evaluated at once in an empty frame. Any Error thrown while
// evaluating becomes a parse error at the token where the expression began.
Value Parser::constExpr()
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

// The array form runs once for each item of the type's default value. A list shorter than the type
// therefore fails with "',' expected", and a longer one fails with "')' expected". Each item is
// parsed recursively against the element type and then coerced to it.
Value Parser::typedConst(const Type* t)
{
    const auto depth = depthScope();
    deeper(cur(), "Constants");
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
    // Record constants name their fields, as in (x: 1; y: 2), in any order. A field that is not
    // named keeps its default, and a repeated name overwrites the earlier value.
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
    // A failed coercion is reported at the first token of the constant, not where parsing stopped.
    try {
        return t ? coerce(m_e, t, v, nullptr) : v;
    } catch (Error& err) {
        error(at0, err.message);
    }
}

}  // namespace script
