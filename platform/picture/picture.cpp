#include "platform/picture/picture.h"

#include <algorithm>
#include <future>
#include <map>
#include <system_error>

#include "platform/picture/picture_formats.h"

namespace platform {

namespace {

// The pictures being read ahead, by path; each is taken once.
std::map<std::string, std::future<Bitmap>>& prefetched() {
    static std::map<std::string, std::future<Bitmap>> pictures;
    return pictures;
}

}  // namespace

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& file) { return LoadPictureFile(host_path(file)); }

Picture LoadPictureFile(const std::string& path) {
    auto& pictures = prefetched();
    if (const auto ahead = pictures.find(path); ahead != pictures.end()) {
        std::future<Bitmap> picture = std::move(ahead->second);
        pictures.erase(ahead);
        return Picture(picture.get());
    }
    return Picture(read_picture_file(path));
}

void PrefetchPictureFile(const std::string& path) {
    auto& pictures = prefetched();
    if (pictures.contains(path)) return;
    try {
        pictures.emplace(path, std::async(std::launch::async, [path] { return read_picture_file(path); }));
    } catch (const std::system_error&) {
        // No thread to spare: LoadPictureFile reads it when it is asked.
    }
}

std::string host_path(const std::string& file) {
    std::string out = file;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

}  // namespace platform
