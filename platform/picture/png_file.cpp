#include "platform/picture/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/pixel.h"

namespace platform {

namespace {

// The bitmap as PNG bytes, by libpng's simplified interface.
std::vector<unsigned char> png_bytes(const Bitmap& bitmap, const std::string& path) {
    const int w = bitmap.width(), h = bitmap.height();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = bitmap.pixel(x, y);
            *out++ = static_cast<unsigned char>(red_of(c));
            *out++ = static_cast<unsigned char>(green_of(c));
            *out++ = static_cast<unsigned char>(blue_of(c));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + image.message, path);
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
        raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + image.message, path);
    bytes.resize(size);
    return bytes;
}

[[noreturn]] void failed(const std::string& path, int error) {
    raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + std::strerror(error), path);
}

// Makes the file `path`, which must not exist yet; -1 when it does.
int create_new(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) failed(path, errno);
    return fd;
}

void write_all(int fd, const std::vector<unsigned char>& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            unlink(path.c_str());
            failed(path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(path.c_str());
        failed(path, error);
    }
}

}  // namespace

std::string save_new_png(const Bitmap& bitmap, const std::string& folder, const std::string& stem) {
    const std::string first = folder + "/" + stem + ".png";
    const std::vector<unsigned char> bytes = png_bytes(bitmap, first);
    for (int n = 1;; ++n) {
        const std::string path = n == 1 ? first : folder + "/" + stem + "-" + std::to_string(n) + ".png";
        const int fd = create_new(path);
        if (fd < 0) continue;
        write_all(fd, bytes, path);
        return path;
    }
}

}  // namespace platform
