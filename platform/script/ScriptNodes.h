#pragma once
// Internal: the expression and statement nodes.
#include "platform/script/ScriptEngine.h"

namespace script {

struct ConstNode : Expr {
    Value v;
    Value eval(Engine&, Frame&) override { return v; }
};

// A variable in a frame slot (`up` frames out) or in a unit's globals (when mod is set).
// A slot holding a reference (var parameter, with on a record) is followed.
struct VarNode : Expr {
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
    Value* ref(Engine&, Frame& f) override { return slot(f); }
    bool isLvalue() const override { return true; }
    void assign(Engine& e, Frame& f, Value v) override
    {
        Value* p = slot(f);
        if (type)
            *p = coerce(e, type, std::move(v), this);
        else
            *p = copyForStore(std::move(v));
    }
    void exec(Engine& e, Frame&) override;
};

struct Lvalueish : Expr {
    bool isLvalue() const override { return true; }
};

}  // namespace script
