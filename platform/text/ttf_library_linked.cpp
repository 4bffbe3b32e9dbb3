#include "platform/text/ttf_library.h"

// SDL2_ttf linked into the program, as the browser and Windows builds have it.

namespace platform {

bool load_ttf_functions(TtfFunctions& f, void*& handle, std::string&) {
#define CAPTION_TTF_LINK(name) f.name = &::name;
    CAPTION_TTF_FUNCTIONS(CAPTION_TTF_LINK)
#undef CAPTION_TTF_LINK
    handle = nullptr;
    return true;
}

void unload_ttf_functions(void*) {}

}  // namespace platform
