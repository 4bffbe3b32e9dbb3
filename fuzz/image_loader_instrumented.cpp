// The fuzz build's SDL2_image loaders: the decoders SDL2_image writes itself
// (ICO and CUR, QOI, PNM, PCX, IFF), compiled from its source with the
// fuzzer's instrumentation (tools/fuzz-deps.sh) and linked in, so that the
// fuzzer steers into them and the sanitizers see every stray access; JPEG,
// WebP and TIFF from the system's library, opened as the program opens it.

#include <dlfcn.h>

#include "platform/picture/image_library.h"

extern "C" {
SDL_Surface* IMG_LoadICO_RW(SDL_RWops* src);
SDL_Surface* IMG_LoadCUR_RW(SDL_RWops* src);
SDL_Surface* IMG_LoadQOI_RW(SDL_RWops* src);
SDL_Surface* IMG_LoadPNM_RW(SDL_RWops* src);
SDL_Surface* IMG_LoadPCX_RW(SDL_RWops* src);
SDL_Surface* IMG_LoadLBM_RW(SDL_RWops* src);
}

namespace platform {

namespace {

ImageLoader system_loader(const char* symbol, const std::string& name) {
    static void* const library = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) refuse_picture(name, "the system's SDL2_image cannot be loaded");
    auto* load = reinterpret_cast<ImageLoader>(dlsym(library, symbol));
    if (load == nullptr) refuse_picture(name, std::string("this SDL2_image has no ") + symbol);
    return load;
}

}  // namespace

ImageLoader image_loader(picture_header::Kind kind, const std::string& name) {
    using picture_header::Kind;
    switch (kind) {
        case Kind::Ico: return IMG_LoadICO_RW;
        case Kind::Cur: return IMG_LoadCUR_RW;
        case Kind::Qoi: return IMG_LoadQOI_RW;
        case Kind::Pnm: return IMG_LoadPNM_RW;
        case Kind::Pcx: return IMG_LoadPCX_RW;
        case Kind::Lbm: return IMG_LoadLBM_RW;
        case Kind::Jpeg: return system_loader("IMG_LoadJPG_RW", name);
        case Kind::Webp: return system_loader("IMG_LoadWEBP_RW", name);
        case Kind::Tiff: return system_loader("IMG_LoadTIF_RW", name);
        case Kind::Png:
        case Kind::Gif:
        case Kind::Bmp: break;
    }
    return nullptr;
}

}  // namespace platform
