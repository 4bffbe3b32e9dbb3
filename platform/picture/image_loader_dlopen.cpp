// SDL2_image's loaders on Linux, from the library opened at run time.

#include <dlfcn.h>

#include "platform/picture/image_library.h"

namespace platform {

namespace {

// SDL2_image, and with it libjpeg, libtiff, libwebp and the libraries they
// bring, is loaded when a picture of its kinds is first read, not when the
// program starts: the program's own bitmaps, and PNG files, need none of it,
// and loading those libraries would cost every start time and memory.
struct ImageLibrary {
    void* handle = nullptr;
    std::string fault;  // why it could not be loaded
};

const ImageLibrary& image_library() {
    static const ImageLibrary library = [] {
        ImageLibrary l;
        l.handle = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (l.handle == nullptr) l.fault = dlerror();
        return l;
    }();
    return library;
}

const char* loader_name(picture_header::Kind kind) {
    using picture_header::Kind;
    switch (kind) {
        case Kind::Jpeg: return "IMG_LoadJPG_RW";
        case Kind::Ico: return "IMG_LoadICO_RW";
        case Kind::Cur: return "IMG_LoadCUR_RW";
        case Kind::Webp: return "IMG_LoadWEBP_RW";
        case Kind::Tiff: return "IMG_LoadTIF_RW";
        case Kind::Qoi: return "IMG_LoadQOI_RW";
        case Kind::Pnm: return "IMG_LoadPNM_RW";
        case Kind::Pcx: return "IMG_LoadPCX_RW";
        case Kind::Lbm: return "IMG_LoadLBM_RW";
        case Kind::Png:  // through libpng itself: png_reader.cpp
        case Kind::Gif:  // through giflib: gif_reader.cpp
        case Kind::Bmp: break;
    }
    return nullptr;
}

}  // namespace

ImageLoader image_loader(picture_header::Kind kind, const std::string& name) {
    const char* symbol = loader_name(kind);
    if (symbol == nullptr) return nullptr;
    const ImageLibrary& library = image_library();
    if (library.handle == nullptr)
        refuse_picture(name, std::string("reading a ") + picture_header::kind_name(kind) +
                                 " file needs SDL2_image (Debian's libsdl2-image-2.0-0), which cannot be loaded (" +
                                 library.fault + ")");
    auto* load = reinterpret_cast<ImageLoader>(dlsym(library.handle, symbol));
    if (load == nullptr) refuse_picture(name, std::string("this SDL2_image has no ") + symbol);
    return load;
}

}  // namespace platform
