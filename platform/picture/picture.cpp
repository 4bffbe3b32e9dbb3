#include "platform/picture/picture.h"

#include <algorithm>

#include "platform/picture/picture_formats.h"

namespace platform {

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& file) { return LoadPictureFile(host_path(file)); }

Picture LoadPictureFile(const std::string& path) { return Picture(read_picture_file(path)); }

std::string host_path(const std::string& file) {
    std::string out = file;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

}  // namespace platform
