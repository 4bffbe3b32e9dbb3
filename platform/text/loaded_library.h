#pragma once

// A shared library opened at run time and the functions looked up in it:
// the Linux desktop's way of loading the text libraries only while they
// draw. Private to platform/text.

#include <dlfcn.h>

#include <string>

namespace platform {

// Opens `file` and hands `bind` a lookup of a function by name; `bind`
// stores each function it looks up. Returns the library's handle, or null
// with the reason in `why` when it cannot be opened or lacks a function.
template <typename Bind>
void* open_library(const char* file, std::string& why, Bind bind) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        why = dlerror();
        return nullptr;
    }
    std::string missing;
    bind([&](const char* name) {
        void* f = dlsym(handle, name);
        if (!f && missing.empty()) missing = name;
        return f;
    });
    if (missing.empty()) return handle;
    why = std::string(file) + " has no " + missing;
    dlclose(handle);
    return nullptr;
}

}  // namespace platform
