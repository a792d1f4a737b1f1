#pragma once
// Errors of the data layer become script errors inside script functions (the script can
// catch them, and the interpreter adds where the call stood). Both script hosts use it.
#include "platform/script/ScriptValue.h"

#include <QString>
#include <exception>

template <class F>
auto GuardScriptData(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const script::Error&) {
        throw;
    } catch (const std::exception& e) {
        script::raise(QString::fromUtf8(e.what()));
    }
}
