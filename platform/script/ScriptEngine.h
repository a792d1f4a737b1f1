#pragma once
// Internal: the syntax tree the parser builds and the engine that runs it. Names are
// resolved to vars while parsing; only members of host objects and names the script does
// not declare are looked up by name at run time.
#include "platform/script/ScriptInterpreter.h"
#include "platform/script/ScriptValue.h"

#include <QHash>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace script {

struct Engine;
struct Module;
struct Routine;
struct ClassInfo;
class FileGate;

enum class TKind : unsigned char {
    Variant,
    Integer,
    Float,
    String,
    Char,
    Boolean,
    DateTime,
    Enum,
    Array,
    DynArray,
    Record,
    Set,
    Class,
    HostClass
};

struct Type {
    TKind kind = TKind::Variant;
    QString name;
    long long low = 0, high = 0;                          // array bounds, enum/subrange range
    const Type* elem = nullptr;                           // arrays, sets
    std::vector<std::pair<QString, const Type*>> fields;  // records (lower-case names)
    ClassInfo* cls = nullptr;                             // script classes
    QString hostClass;                                    // lower-case host class name (TStringList, TForm...)
    long long cells = 1;                                  // values a variable of the type holds
    int fieldIndex(const QString& lower) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].first == lower) return int(i);
        return -1;
    }
};

struct Frame {
    Value* vars = nullptr;
    Frame* outer = nullptr;  // frame of the lexically enclosing routine
    Routine* routine = nullptr;
};

enum class Flow { Normal, Break, Continue, Exit };

struct Node {
    int line = 0, col = 0;
    Module* mod = nullptr;
    virtual ~Node() = default;
};

struct Expr : Node {
    const Type* type = nullptr;  // static type when known
    // Constants and variables can be read in place (without a copy) by the operators; see
    // peekValue in ScriptNodes.h.
    enum class Peek : unsigned char { No, Const, Var } peek = Peek::No;
    virtual Value eval(Engine& e, Frame& f) = 0;
    // Lvalues: the address of the stored value, or null when it has none (properties).
    virtual Value* ref(Engine& e, Frame& f) { return nullptr; }
    virtual bool isLvalue() const { return false; }
    virtual void assign(Engine& e, Frame& f, Value v);
    // Called as a statement: procedure calls and methods.
    virtual void exec(Engine& e, Frame& f) { eval(e, f); }
    // Evaluates once: true with `out` when the result is an integer, else false with the
    // result in `other`. Integer arithmetic runs through it without building a value for
    // each intermediate result.
    virtual bool evalInt(Engine& e, Frame& f, long long& out, Value& other)
    {
        other = eval(e, f);
        if (other.type != VType::Int) return false;
        out = other.i;
        return true;
    }
    // Evaluates once for arithmetic: Int with `i` or Float with `d` when the result is such a
    // number, else Other with the result in `other`. Sums of floating-point numbers run
    // through it without building a value for each intermediate result.
    enum class Num : unsigned char { Int, Float, Other };
    virtual Num evalNum(Engine& e, Frame& f, long long& i, double& d, Value& other)
    {
        if (evalInt(e, f, i, other)) return Num::Int;
        return numOf(other, i, d);
    }
    // What kind of number an evaluated value is, with the number taken out of it.
    static Num numOf(const Value& v, long long& i, double& d)
    {
        if (v.type == VType::Int) {
            i = v.i;
            return Num::Int;
        }
        if (v.type == VType::Float) {
            d = v.f;
            return Num::Float;
        }
        return Num::Other;
    }
    // Evaluates a condition (if, while, until). Comparisons of integers answer without
    // building a value.
    virtual bool evalBool(Engine& e, Frame& f)
    {
        const Value c = eval(e, f);
        return c.type == VType::Bool ? c.b : c.toBool();
    }
};
using ExprP = std::unique_ptr<Expr>;

struct Stmt : Node {
    virtual Flow exec(Engine& e, Frame& f) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Param {
    QString name;
    bool byRef = false;
    bool isConst = false;
    const Type* type = nullptr;
    ExprP defaultValue;
};

struct Routine {
    QString name;  // as declared
    QString lowerName;
    std::vector<Param> params;
    const Type* resultType = nullptr;
    bool isFunction = false;
    int frameSize = 0;
    int resultSlot = -1;
    int selfSlot = -1;                                // methods: slot of Self
    int level = 1;                                    // 1 for routines of a unit, deeper for nested ones
    std::vector<std::pair<int, const Type*>> locals;  // vars to initialise (records, arrays, typed)
    std::vector<std::pair<int, Value>> initials;      // initialised variables and typed constants
    StmtP body;
    ClassInfo* ownerClass = nullptr;
    Module* mod = nullptr;
    bool defined = false;
    int line = 0, col = 0;
    // Whether a call's frame is all integers: value parameters and variables of type Integer,
    // no Self and no initialised variables (-1: not yet known). Such a frame is set up
    // without the general conversions.
    signed char intFrame = -1;
};

struct ClassInfo {
    QString name;
    QString lowerName;
    ClassInfo* parent = nullptr;
    QString hostBase;  // lower-case name of the first host ancestor ("tform", "exception", "tobject")
    std::vector<std::pair<QString, const Type*>> fields;  // lower-case names
    QHash<QString, Routine*> methods;                     // lower-case
    int fieldIndex(const QString& lower) const;           // includes parents' fields
    int fieldCount() const;
    Routine* findMethod(const QString& lower) const;
    bool inheritsFrom(const QString& lower) const;
};

// Instances of classes the script declares. A class whose ancestor is a host class
// (TForm, Exception) carries a host object that answers what the script class does not.
class ScriptInstance : public ScriptObject {
public:
    ScriptInstance(Engine* e, ClassInfo* c);
    ~ScriptInstance() override;
    QString className() const override;
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;
    bool inheritsFrom(const QString& lowerClass) const override;
    void release() override;

    Engine* engine;
    ClassInfo* cls;
    std::vector<Value> fields;
    std::shared_ptr<ScriptObject> host;
};

struct Symbol {
    enum Kind { Var, Const, Routine_, TypeSym, Field, Method, Builtin, HostClassSym } kind = Var;
    int level = 0;  // routine nesting level of a variable (0: unit global)
    int index = 0;  // slot, field index, builtin id
    bool byRef = false;
    const Type* type = nullptr;
    Value constValue;
    Routine* routine = nullptr;
    Module* mod = nullptr;
    ClassInfo* cls = nullptr;
};

struct Module {
    QString name;
    QString lowerName;
    bool isProgram = false;
    std::vector<Value> globals;
    std::vector<std::pair<int, const Type*>> globalTypes;
    QHash<QString, Symbol> interfaceSymbols;  // what other units see
    QHash<QString, Symbol> symbols;           // everything at unit level
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<StmtP> ownedStmts;
    StmtP initialization;  // main block of a program / initialization of a unit
    StmtP finalization;
    std::vector<Module*> uses;
    bool initialized = false;
};

// Host registrations shared by every interpreter unless one overrides them.
struct HostClass {
    QString name;
    QString parent;  // lower-case
    std::function<std::shared_ptr<ScriptObject>(Args&)> create;
};

// The values of the frames of calls. Slots are numbered upwards from 0, and a frame takes
// consecutive ones; the storage grows in chunks that never move, so the pointers a frame's
// routine holds to its own slots, var parameters in callers' frames and Frame::outer all
// stay valid while deeper calls grow the stack. A frame that does not fit in the rest of a
// chunk starts at the next one; the slots it skips stay empty.
class ValueStack {
public:
    static constexpr size_t limit = 65536;  // slots; the depth limit keeps within it

    // The frame of `n` slots that starts at `at` (the current top), or at the start of the
    // next chunk when the rest of this one is too short; `at` is set to where it starts.
    Value* frame(size_t& at, size_t n)
    {
        if (at >= curStart && at + n <= curEnd) return curData + (at - curStart);
        return frameSlow(at, n);
    }
    // Empties the slots [from, to) (those of frames a thrown error left behind).
    void clear(size_t from, size_t to);

private:
    struct Chunk {
        size_t start;
        size_t size;
        std::unique_ptr<Value[]> values;
    };
    Value* frameSlow(size_t& at, size_t n);
    void select(size_t k);
    std::vector<Chunk> chunks;
    size_t cur = 0;
    size_t curStart = 0, curEnd = 0;
    Value* curData = nullptr;
};

struct Engine {
    Interpreter* owner = nullptr;
    std::vector<std::unique_ptr<Module>> modules;
    QHash<QString, Interpreter::HostFunction> functions;
    // Host functions whose arguments at these indexes are var parameters (lower-case names).
    QHash<QString, QList<int>> hostVarArgs;
    QHash<QString, HostClass> classes;
    QHash<QString, Value> globals;  // named host values (objects given to scripts)
    Interpreter::ValueCallback valueCallback;
    Interpreter::ValueResolver valueResolver;
    // Changes whenever the named values or functions above change: a call site that found its
    // name only through the value resolver or callback remembers the count and goes there
    // directly.
    unsigned hostNamesVersion = 1;
    QHash<QString, Interpreter::StableWatch> stableNames;  // lower-case names
    Interpreter::SourceCallback unitSource;
    Interpreter::SourceCallback formFile;
    // The files the scripts reach (the gate of every file routine); none: no file at all.
    std::shared_ptr<FileGate> files;
    // Builds a form class's window from its unit's form text when a script creates it
    // (TForm2.Create(nil)); null when the class has no form text.
    std::function<std::shared_ptr<ScriptObject>(ClassInfo*)> createForm;
    std::function<void(const QString&)> output;
    Interpreter::StepHook stepHook;
    std::function<void()> monitor;  // the run monitor's step (keeps the program responsive)
    long long stepInterval = 100000;
    long long stepsLeft = 100000;
    // A run is an outermost entry: an entry point of the interpreter, or a routine the host
    // calls while no script runs (an event handler of a script form).
    bool running = false;
    unsigned long long runSerial = 0;  // counts runs, so a monitor sees a new one start
    qint64 runStartedMs = 0;           // Clock::msecsSinceStart at its start
    std::atomic<bool> stopRequested{false};
    // Runs nobody watches stop by themselves after this long (0: somebody watches).
    qint64 unattendedLimitMs = 0;
    struct RunScope {
        Engine& e;
        bool outermost;
        FileGate* previousGate = nullptr;  // the file gate of the run this one interrupted
        explicit RunScope(Engine& engine);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    };
    std::vector<QString> loading;  // lower-case names of the units being parsed, outermost first
    int depth = 0;
    int maxDepth = 1000;
    const char* stackBase = nullptr;
    size_t stackBudget = 3 * 1024 * 1024;
    const Node* pos = nullptr;  // statement being run, for errors without a place
    ValueStack stack;           // frames of calls
    size_t sp = 0;              // the stack's top
    std::vector<Error> handling;  // exceptions being handled (for a bare "raise")
    std::vector<Args> spareArgs;  // emptied argument lists of host calls, for reuse (see ArgList)
    Args noArgs;                  // what a member without arguments is given (emptied again after)

    Engine();
    Module* findModule(const QString& lowerName);
    Module* loadUnit(const QString& source, const QString& name);  // parse (throws Error)
    void initModule(Module* m);
    Value callRoutine(Routine* r, Frame* outer, Args& args, const Value* self, std::vector<Value*>* refs = nullptr);
    Value callHost(const QString& name, Args& args, const Node* at);
    // As above; `lower` is the name in lower case, and `viaCallback` (when given) is set to
    // hostNamesVersion when the name was found only by the value resolver or callback, with
    // `resolved` set to what the resolver answered (empty for the callback).
    Value callHost(const QString& name, const QString& lower, Args& args, const Node* at, unsigned* viaCallback,
                   Interpreter::HostFunction* resolved = nullptr);
    std::shared_ptr<ScriptObject> construct(const QString& lowerClass, Args& args, const Node* at);
    std::shared_ptr<ScriptObject> constructScript(ClassInfo* c, Args& args);
    Value defaultValue(const Type* t);
    [[noreturn]] void fail(const Node* at, const QString& message, const QString& cls = QStringLiteral("Exception"));
    void locate(Error& err, const Node* at);
    void tick()
    {
        if (--stepsLeft <= 0) stepSlow();
    }
    // Runs the monitor and the step hook; throws the fatal "Script stopped" when a stop was
    // requested or the hook said so.
    void stepSlow();
    // Where the native stack is now. The frame's own address rather than a local's: with
    // stack-use-after-return checking, a sanitizer keeps locals on a stack of its own.
    static const char* stackHere() { return static_cast<const char*>(__builtin_frame_address(0)); }
    void enterCall(const Node* at)
    {
        const char* here = stackHere();
        if (++depth > maxDepth ||
            (stackBase && size_t(stackBase > here ? stackBase - here : here - stackBase) > stackBudget))
            callTooDeep(at);
        tick();
    }
    [[noreturn]] void callTooDeep(const Node* at);
    void leaveCall() { --depth; }
    // The default value of a variable of type t: scalars inline, the rest by defaultValue.
    Value initialValue(const Type* t)
    {
        if (!t) return Value();
        switch (t->kind) {
        case TKind::Integer:
            return Value(0LL);
        case TKind::Float:
            return Value(0.0);
        case TKind::String:
            return Value(QString());
        case TKind::Boolean:
            return Value(false);
        default:
            return defaultValue(t);
        }
    }
};

// The argument list of a call of a host member or function: taken from the engine's spare
// lists and handed back emptied, so calls with arguments in a loop allocate no list.
class ArgList {
public:
    ArgList(Engine& e, size_t n) : m_e(e)
    {
        if (n == 0) return;
        if (!e.spareArgs.empty()) {
            m_args = std::move(e.spareArgs.back());
            e.spareArgs.pop_back();
        }
        m_args.reserve(n);
    }
    ~ArgList()
    {
        if (m_args.capacity() == 0) return;
        m_args.clear();
        if (m_e.spareArgs.size() < 16) m_e.spareArgs.push_back(std::move(m_args));
    }
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
    Args& operator*() { return m_args; }

private:
    Engine& m_e;
    Args m_args;
};

// Coerces a value for storing into a location of the given static type (records and static
// arrays are copied so they keep value semantics).
Value coerce(Engine& e, const Type* t, Value v, const Node* at);
// Whether a value can be stored in a location of type t as it is (what coerce would return
// unchanged): the common case, checked inline before calling coerce.
inline bool storesAsIs(const Type* t, const Value& v)
{
    if (!t) return v.type != VType::Array && v.type != VType::Record && v.type != VType::Ref;
    switch (t->kind) {
    case TKind::Integer:
    case TKind::Enum:
        return v.type == VType::Int;
    case TKind::Float:
        return v.type == VType::Float;
    case TKind::String:
        return v.type == VType::Str;
    case TKind::Boolean:
        return v.type == VType::Bool;
    case TKind::Char:
        return v.type == VType::Char;
    case TKind::DateTime:
        return v.type == VType::Date;
    case TKind::Variant:
        return v.type != VType::Array && v.type != VType::Record && v.type != VType::Ref;
    default:
        return false;
    }
}
Value cloneValue(const Value& v);
Value copyForStore(Value v);

// Operators shared by the tree and the runtime.
enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge, In, Neg, Not, Is };
Value binaryOp(Op op, const Value& a, const Value& b);
bool valuesEqual(const Value& a, const Value& b);
int compareValues(const Value& a, const Value& b, bool& comparable);

// The record type TPoint (X, Y: Integer) of the runtime library, which Point(X, Y) builds.
const Type* pointType();

// Builtin routines (the runtime library): resolved by name while parsing.
int builtinId(const QString& lowerName);  // -1 when unknown
// Evaluates a builtin; some take their argument expressions unevaluated (Inc, SetLength...).
Value callBuiltin(Engine& e, Frame& f, int id, std::vector<ExprP>& args, const Node* at);
bool builtinConstant(const QString& lowerName, Value& out);
// Format('%d %s', [...]) of the runtime library.
QString formatText(const QString& fmt, const Args& args);
// The global Application object (ProcessMessages, MessageBox, Terminate).
void registerApplication(Interpreter& in);
// Whether an error is Application.Terminate: the run ends, and that is no failure.
inline bool isTerminate(const Error& e) { return e.fatal && e.className == QLatin1String("ETerminate"); }
// Creates the host classes every interpreter knows (TStringList, Exception).
void registerStandardClasses(Engine& e);

// Parses one unit or program into a module (throws Error with the place).
std::unique_ptr<Module> parseModule(Engine& e, const QString& source, const QString& fallbackName);

}  // namespace script
