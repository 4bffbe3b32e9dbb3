// SDL2_image's loaders and giflib's functions on Windows, where the
// libraries are linked into the program: one .exe, with no DLL beside it.

#include <SDL_image.h>

#include "platform/picture/gif_library.h"
#include "platform/picture/image_library.h"

namespace platform {

ImageLoader image_loader(picture_header::Kind kind, const std::string&) {
    using picture_header::Kind;
    switch (kind) {
        case Kind::Jpeg: return IMG_LoadJPG_RW;
        case Kind::Ico: return IMG_LoadICO_RW;
        case Kind::Cur: return IMG_LoadCUR_RW;
        case Kind::Webp: return IMG_LoadWEBP_RW;
        case Kind::Tiff: return IMG_LoadTIF_RW;
        case Kind::Qoi: return IMG_LoadQOI_RW;
        case Kind::Pnm: return IMG_LoadPNM_RW;
        case Kind::Pcx: return IMG_LoadPCX_RW;
        case Kind::Lbm: return IMG_LoadLBM_RW;
        case Kind::Png:  // through libpng itself: png_reader.cpp
        case Kind::Gif:  // through giflib: gif_reader.cpp
        case Kind::Bmp: break;
    }
    return nullptr;
}

const GifFunctions& gif_functions(const std::string&) {
    static const GifFunctions functions{DGifOpen,         DGifGetRecordType,    DGifGetImageDesc, DGifGetLine,
                                        DGifGetExtension, DGifGetExtensionNext, DGifCloseFile,    GifErrorString};
    return functions;
}

}  // namespace platform
