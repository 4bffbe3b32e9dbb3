// SDL2_image's loaders and giflib's functions on Linux, from the libraries
// opened at run time.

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

ImageLibrary open_library(const char* file) {
    ImageLibrary l;
    l.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) l.fault = dlerror();
    return l;
}

const ImageLibrary& image_library() {
    static const ImageLibrary library = open_library("libSDL2_image-2.0.so.0");
    return library;
}

// giflib, opened for the first GIF file as SDL2_image is for its kinds.
struct GifLibrary {
    GifFunctions functions;
    std::string fault;  // why it could not be loaded, or which function it lacks
};

template <typename Function>
void find(void* handle, const char* symbol, Function& function, std::string& fault) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    if (function == nullptr && fault.empty()) fault = std::string("this giflib has no ") + symbol;
}

const GifLibrary& gif_library() {
    static const GifLibrary library = [] {
        GifLibrary l;
        const ImageLibrary opened = open_library("libgif.so.7");
        if (opened.handle == nullptr) {
            l.fault = "reading a GIF file needs giflib (Debian's libgif7), which cannot be loaded (" + opened.fault + ")";
            return l;
        }
        GifFunctions& f = l.functions;
        find(opened.handle, "DGifOpen", f.open, l.fault);
        find(opened.handle, "DGifGetRecordType", f.record_type, l.fault);
        find(opened.handle, "DGifGetImageDesc", f.image_desc, l.fault);
        find(opened.handle, "DGifGetLine", f.line, l.fault);
        find(opened.handle, "DGifGetExtension", f.extension, l.fault);
        find(opened.handle, "DGifGetExtensionNext", f.extension_next, l.fault);
        find(opened.handle, "DGifCloseFile", f.close, l.fault);
        find(opened.handle, "GifErrorString", f.error_string, l.fault);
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

const GifFunctions& gif_functions(const std::string& name) {
    const GifLibrary& library = gif_library();
    if (!library.fault.empty()) refuse_picture(name, library.fault);
    return library.functions;
}

}  // namespace platform
