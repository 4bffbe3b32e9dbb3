#include "platform/picture/picture.h"

#include <algorithm>
#include <filesystem>

#include "platform/picture/picture_formats.h"

namespace platform {

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& file) { return LoadPictureFile(host_path(file)); }

Picture LoadPictureFile(const std::string& path) { return Picture(read_picture_file(path)); }

std::string host_path(const std::string& file) {
    // Windows takes either separator and writes its own; elsewhere a
    // backslash is turned into the system's.
    constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string out = file;
    std::replace(out.begin(), out.end(), '\\', kSeparator);
    return out;
}

}  // namespace platform
