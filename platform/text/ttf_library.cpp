/*
 * Pairs loading SDL2_ttf with initialising it: open() returns an object only once both succeed,
 * and the destructor undoes them in reverse order.
 */
#include "platform/text/ttf_library.h"

namespace platform {

std::unique_ptr<TtfLibrary> TtfLibrary::open(std::string& why) {
    TtfFunctions functions;
    void* handle = nullptr;
    if (!load_ttf_functions(functions, handle, why)) return nullptr;
    if (functions.TTF_Init() != 0) {
        why = SDL_GetError();
        // No object exists yet whose destructor would let the library go.
        unload_ttf_functions(handle);
        return nullptr;
    }
    std::unique_ptr<TtfLibrary> library(new TtfLibrary);
    library->functions_ = functions;
    library->handle_ = handle;
    return library;
}

TtfLibrary::~TtfLibrary() {
    functions_.TTF_Quit();  // SDL_ttf counts its users; each hold is one
    unload_ttf_functions(handle_);
}

}  // namespace platform
