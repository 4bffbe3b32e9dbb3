/*
 * Fills the function table by name from the shared library; if even one listed function is
 * lacking, the load fails as a whole.
 */
#include "platform/text/loaded_library.h"
#include "platform/text/ttf_library.h"

// SDL2_ttf loaded at run time: Debian's libsdl2-ttf-2.0-0.

namespace platform {

bool load_ttf_functions(TtfFunctions& f, void*& handle, std::string& why) {
    handle = open_library("libSDL2_ttf-2.0.so.0", why, [&f](auto lookup) {
// #name makes the looked-up string from the listed name itself.
#define CAPTION_TTF_LOOK_UP(name) f.name = reinterpret_cast<decltype(&::name)>(lookup(#name));
        CAPTION_TTF_FUNCTIONS(CAPTION_TTF_LOOK_UP)
#undef CAPTION_TTF_LOOK_UP
    });
    return handle != nullptr;
}

void unload_ttf_functions(void* handle) { dlclose(handle); }

}  // namespace platform
