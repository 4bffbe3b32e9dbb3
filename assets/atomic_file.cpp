#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace assets {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
    throw WriteError("cannot write " + path.string() + ": " + reason);
}

// Writes the whole of `bytes` to a new file at `path`, or throws.
void write_new_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The narrow form on every system: the build writes these files into its
    // own folder, whose name a build machine writes in its own characters.
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) {
        fail(path, std::strerror(errno));
    }
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    const int write_errno = errno;
    // Closing flushes, so a full disk may only show here.
    const bool closed = std::fclose(file) == 0;
    if (written != bytes.size()) {
        fail(path, std::strerror(write_errno));
    }
    if (!closed) {
        fail(path, std::strerror(errno));
    }
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    try {
        write_new_file(temporary, bytes);
    } catch (const WriteError&) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        fail(path, error.message());
    }
}

}  // namespace assets
