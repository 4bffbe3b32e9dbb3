#pragma once

// SDL2_ttf as the captions reach it: the functions they call, in a table
// that comes with a hold on the library. On the Linux desktop the library
// (and FreeType and HarfBuzz with it) is loaded when a hold is first taken
// and unloaded when the last one goes (ttf_library_loaded.cpp), so that a
// program that renders its captions at start-up can give those pages back,
// and a start does not load them before main(); the browser and Windows
// builds link it (ttf_library_linked.cpp). Private to platform/text.

#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace platform {

#define CAPTION_TTF_FUNCTIONS(X)                                                                                   \
    X(TTF_Init)                                                                                                    \
    X(TTF_Quit)                                                                                                    \
    X(TTF_OpenFontIndexDPI)                                                                                        \
    X(TTF_CloseFont)                                                                                               \
    X(TTF_SetFontStyle)                                                                                            \
    X(TTF_FontHeight)                                                                                              \
    X(TTF_FontFaceFamilyName)                                                                                      \
    X(TTF_SizeUTF8)                                                                                                \
    X(TTF_RenderUTF8_Blended)

struct TtfFunctions {
#define CAPTION_TTF_MEMBER(name) decltype(&::name) name = nullptr;
    CAPTION_TTF_FUNCTIONS(CAPTION_TTF_MEMBER)
#undef CAPTION_TTF_MEMBER
};

// One hold on SDL2_ttf, initialised (TTF_Init) for as long as it lives.
class TtfLibrary {
public:
    // Null, with the reason in `why`, when the library cannot be loaded or
    // initialised.
    static std::unique_ptr<TtfLibrary> open(std::string& why);

    ~TtfLibrary();
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;

    const TtfFunctions& functions() const { return functions_; }

private:
    TtfLibrary() = default;

    TtfFunctions functions_;
    void* handle_ = nullptr;  // the loaded library; null where it is linked
};

// One file a system: the functions into `f` and a handle to let go, or
// false with the reason in `why`.
bool load_ttf_functions(TtfFunctions& f, void*& handle, std::string& why);
void unload_ttf_functions(void* handle);

}  // namespace platform
