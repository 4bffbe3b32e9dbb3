// The browser build has no decoder of the picture kinds beside bitmap
// files: the page gives its user no way to hand it a picture of their own,
// and its download has no room for SDL2_image. Their header is checked as
// on the desktop, and then refused.

#include "platform/picture/image_library.h"

namespace platform {

Bitmap decode_with_image_library(std::span<const std::uint8_t>, const picture_header::Header& header,
                                 const std::string& name) {
    refuse_picture(name, std::string("it is a ") + picture_header::kind_name(header.kind) +
                             " file, and this build reads bitmap files only");
}

}  // namespace platform
