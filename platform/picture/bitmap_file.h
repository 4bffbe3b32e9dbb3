#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/core/error.h"

// The picture layer's access to a bitmap file, one implementation a system
// (bitmap_file_posix.cpp, bitmap_file_windows.cpp), with the same checks and
// the same errors on each.

namespace platform {

// Raises `number` with the message "Cannot load picture "<name>": <fault>".
[[noreturn]] void fail(ErrorNumber number, const std::string& name, const std::string& fault);
// The same with InvalidPicture.
[[noreturn]] void refuse(const std::string& name, const std::string& fault);

// Finds out whether `file` names a readable ordinary file and how long it is,
// raising the error that fits (naming it `path`) when it does not.
std::uintmax_t readable_size(const std::filesystem::path& file, const std::string& path);

// An open bitmap file. Its header is checked through a read-only mapping of
// the whole file, which reads only the pages the check looks at; its pixels
// are read with ordinary reads, all at once or a band at a time, so that a
// large picture never holds its whole file beside its bitmap, and a file cut
// short while it is read is an error like any other. `path` is UTF-8.
class BitmapFile {
public:
    explicit BitmapFile(const std::string& path);
    ~BitmapFile();
    BitmapFile(const BitmapFile&) = delete;
    BitmapFile& operator=(const BitmapFile&) = delete;

    // The whole file, for the header check; only the pages read are loaded.
    std::span<const std::uint8_t> mapped() const {
        if (size_ == 0) return {};
        return {static_cast<const std::uint8_t*>(map_), size_};
    }

    void read_at(std::size_t offset, std::span<std::uint8_t> into) const;

    std::vector<std::uint8_t> read_all() const {
        std::vector<std::uint8_t> bytes(size_);
        read_at(0, bytes);
        return bytes;
    }

private:
    [[noreturn]] void fail_with_system_error(const std::string& what) const;
    [[noreturn]] void close_and_fail(const std::string& what) const;
    void close() const;

    std::string path_;
    std::intptr_t handle_ = -1;   // the system's handle of the open file
    std::intptr_t mapping_ = 0;   // the mapping's handle, where the system has one
    std::size_t size_ = 0;
    void* map_ = nullptr;
};

}  // namespace platform
