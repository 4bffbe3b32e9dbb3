/*
 * Opens a bitmap file, measures it through its descriptor and maps it whole for the header check,
 * while pixels are read separately at explicit offsets. Failures are raised as errors that name
 * the path, with the system's reason where a call failed.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/picture/bitmap_file.h"
#include "platform/picture/bmp_header.h"

// A bitmap file on Linux (and in the browser): open, mmap and pread.

namespace platform {

// The destructor does not run when a constructor throws, so each failure after the open must close
// the descriptor itself.
BitmapFile::BitmapFile(const std::string& path) : path_(path) {
    if (const auto fault = bmp::file_length_fault(readable_size(path, path))) refuse(path, *fault);
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle_ < 0) fail_with_system_error("the file cannot be opened");
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) close_and_fail("its size cannot be read");
    size_ = static_cast<std::size_t>(info.st_size);
    // The file may have grown since it was first looked at.
    if (const auto fault = bmp::file_length_fault(size_)) {
        close();
        refuse(path, *fault);
    }
    // mmap refuses a length of zero, so an empty file stays unmapped and mapped() returns an empty
    // span.
    if (size_ > 0) {
        map_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, static_cast<int>(handle_), 0);
        if (map_ == MAP_FAILED) close_and_fail("the file cannot be read");
    }
}

BitmapFile::~BitmapFile() {
    if (size_ > 0) ::munmap(map_, size_);
    close();
}

void BitmapFile::close() const { ::close(static_cast<int>(handle_)); }

void BitmapFile::read_at(std::size_t offset, std::span<std::uint8_t> into) const {
    while (!into.empty()) {
        const ssize_t got = ::pread(static_cast<int>(handle_), into.data(), into.size(), static_cast<off_t>(offset));
        // A signal arrived before any byte was read; the same range is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_with_system_error("the file cannot be read");
        if (got == 0) fail(ErrorNumber::PathFileAccess, path_, "the file could not be read to its end");
        // pread may deliver less than asked: if 4 of 10 bytes arrive, the next round asks for 6 at
        // an offset 4 higher.
        into = into.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::size_t>(got);
    }
}

void BitmapFile::fail_with_system_error(const std::string& what) const {
    const std::string reason = std::strerror(errno);
    fail(ErrorNumber::PathFileAccess, path_, what + " (" + reason + ")");
}

void BitmapFile::close_and_fail(const std::string& what) const {
    // Closing can overwrite errno, so the cause is kept aside for the message.
    const int error = errno;
    close();
    errno = error;
    fail_with_system_error(what);
}

}  // namespace platform
