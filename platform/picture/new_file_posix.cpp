/*
 * Writes the bytes to a file it has just created, reporting a taken name as false. The descriptor
 * passes from create_new to write_all, which closes it. When writing or closing fails, the file is
 * removed before the error is raised.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/error.h"
#include "platform/picture/new_file.h"

// A new file on Linux: open with O_EXCL, write, close.

namespace platform {

namespace {

[[noreturn]] void failed(const std::string& path, int error) {
    raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + std::strerror(error), path);
}

// Makes the file `path`, which must not exist yet; -1 when it does.
int create_new(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken comes back as -1; other failures raise.
    if (fd < 0 && errno != EEXIST) failed(path, errno);
    return fd;
}

void write_all(int fd, const std::vector<unsigned char>& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close and unlink, which can overwrite errno.
            const int error = errno;
            close(fd);
            unlink(path.c_str());
            failed(path, error);
        }
        // write may take only part: after 4 of 10 bytes, the next call asks for 6.
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(path.c_str());
        failed(path, error);
    }
}

}  // namespace

bool write_new_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = create_new(path);
    if (fd < 0) return false;
    write_all(fd, bytes, path);
    return true;
}

}  // namespace platform
