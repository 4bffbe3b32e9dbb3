// libFuzzer target for the picture loader as the program reads files: the
// bytes become the contents of a memory file, which is loaded by its name
// the way the program loads world.bmp (LoadPicture; for a bitmap file
// read_bitmap_file:
// the file's size and kind, its mapping for the header check, its pixels
// read all at once or a band at a time; for another kind, read_picture_file
// and that kind's check and decoder), held to the loader's contract
// (loader_contract.h).

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/allocation_limit.h"
#include "fuzz/loader_contract.h"
#include "platform/picture/picture.h"
#include "platform/picture/picture_header.h"

namespace {

// One memory file for the whole run, rewritten for each input.
struct MemoryFile {
    MemoryFile() : fd(memfd_create("fuzz.bmp", MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(fd)) {
        loader_contract::require(fd >= 0, "no memory file");
    }
    void hold(std::span<const std::uint8_t> bytes) const {
        loader_contract::require(ftruncate(fd, 0) == 0, "the memory file cannot be emptied");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            loader_contract::require(n > 0, "the memory file cannot be written");
            done += static_cast<std::size_t>(n);
        }
    }
    int fd;
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace loader_contract;
    static const MemoryFile file;
    static const bool no_file_is_empty = platform::LoadPicture().empty();
    require(no_file_is_empty, "the picture of no file is not empty");
    const std::span<const std::uint8_t> bytes(data, size);
    file.hold(bytes);
    // The program tells a file's kind by its first 16 bytes (read_picture_file).
    // A file that begins as a picture of another kind is read as that kind.
    const auto kind = platform::picture_header::identify(bytes.first(std::min<std::size_t>(bytes.size(), 16)));
    if (kind && *kind != platform::picture_header::Kind::Bmp) {
        check_other_kind(bytes, *kind, file.path, [&] {
            const platform::Picture picture = platform::LoadPicture(file.path);
            require(picture.bitmap() != nullptr, "a file loaded as the empty picture");
            return *picture.bitmap();
        });
        return 0;
    }
    const platform::bmp::HeaderCheck check = checked_header(bytes);
    try {
        const LimitedAllocations limited;
        const platform::Picture picture = platform::LoadPicture(file.path);
        require(picture.bitmap() != nullptr, "a file loaded as the empty picture");
        check_loaded(*picture.bitmap(), check);
    } catch (const platform::RuntimeError& error) {
        // A file of no kind the program reads is refused as such, in one line
        // naming it; an empty one by the bitmap reader.
        if (!kind && !bytes.empty()) {
            const std::string message = error.what();
            require(error.number() == platform::ErrorNumber::InvalidPicture, "a refusal is not InvalidPicture", message);
            require(message == "Cannot load picture \"" + file.path + "\": " + platform::picture_header::unknown_kind_fault(),
                    "a file of no kind is not refused as one", message);
            return 0;
        }
        check_refused(error, check, file.path);
    }
    return 0;
}
