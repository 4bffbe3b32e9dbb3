#pragma once

// giflib as the GIF decoder (gif_reader.cpp) reaches it. Private to
// platform/picture.

#include <gif_lib.h>

#include <string>

namespace platform {

// The giflib functions the GIF decoder calls, reached as SDL2_image's
// loaders are: opened at run time on Linux, linked in on Windows.
struct GifFunctions {
    decltype(&DGifOpen) open = nullptr;
    decltype(&DGifGetRecordType) record_type = nullptr;
    decltype(&DGifGetImageDesc) image_desc = nullptr;
    decltype(&DGifGetLine) line = nullptr;
    decltype(&DGifGetExtension) extension = nullptr;
    decltype(&DGifGetExtensionNext) extension_next = nullptr;
    decltype(&DGifCloseFile) close = nullptr;
    decltype(&GifErrorString) error_string = nullptr;
};

// giflib's functions; raises RuntimeError(InvalidPicture) naming `name`
// when the library cannot be had.
const GifFunctions& gif_functions(const std::string& name);

}  // namespace platform
