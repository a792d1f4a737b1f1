#pragma once
// C libraries the login does not need (archives, spreadsheets, Access files, SQLite) are
// opened at their first call instead of by the loader before main: each shared library
// mapped and relocated at start costs the program's first window a few milliseconds.
// The forwarders that stand for a library's functions (e.g. platform/archive/
// ArchiveLibrary.cpp) are defined with the signatures of the library's own header, so the
// compiler checks each against it; RAVELLE_LAZY finds the library's function once.
namespace LazyLibrary {
// The address of `symbol` in the shared library `soname`, opened the first time it is
// asked for. A library or function that cannot be found ends the program with a message
// naming both: it is installed with the program, as the loader required before.
void* symbol(const char* soname, const char* symbol);
}  // namespace LazyLibrary

#define RAVELLE_LAZY(soname, name)                                                                 \
    ([]() {                                                                                        \
        static const auto fn = reinterpret_cast<decltype(&name)>(LazyLibrary::symbol(soname, #name)); \
        return fn;                                                                                 \
    }())
