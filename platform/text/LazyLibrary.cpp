/*
 * Resolves functions in shared libraries on demand, opening each library once under one lock and
 * keeping its handle for later lookups; any failure ends the program.
 */
#include "platform/text/LazyLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace LazyLibrary {

void* symbol(const char* soname, const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, void*> handles;
    std::lock_guard<std::mutex> lock(mutex);
    // The map entry starts out null, so a library is opened only on its first request.
    void*& handle = handles[soname];
    if (!handle) {
        handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) qFatal("Ravelle: the library %s cannot be loaded: %s", soname, dlerror());
    }
    dlerror();
    void* fn = dlsym(handle, name);
    if (!fn) qFatal("Ravelle: the function %s is missing from %s", name, soname);
    return fn;
}

}  // namespace LazyLibrary
