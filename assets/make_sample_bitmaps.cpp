// Paints the program's two sample bitmaps, world.bmp and ship01.bmp, into the
// folder named on the command line. The pictures are computed, not drawn by
// hand, and come out byte for byte the same on every run.
//
// Usage: make_sample_bitmaps <output-folder>
// Exit status: 0 on success, 1 when a file cannot be written, 2 on misuse.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "atomic_file.h"
#include "rgb_image.h"
#include "ship_art.h"
#include "world_art.h"

namespace {

constexpr int kWorldWidth = 1024;
constexpr int kWorldHeight = 768;
// The seed of the world picture; change it to get another archipelago.
constexpr std::uint64_t kWorldSeed = 0x5EA15;

// Checks that `folder` exists and is a folder, so that the failure message
// says what is really wrong rather than naming a temporary file.
void require_folder(const std::filesystem::path& folder) {
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error || !std::filesystem::exists(status)) {
        throw assets::WriteError("cannot write into " + folder.string() +
                                 ": no such folder");
    }
    if (!std::filesystem::is_directory(status)) {
        throw assets::WriteError("cannot write into " + folder.string() + ": not a folder");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample_bitmaps <output-folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        require_folder(folder);
        assets::write_file_atomically(
            folder / "world.bmp",
            assets::encode_bmp24(assets::paint_world(kWorldWidth, kWorldHeight, kWorldSeed)));
        assets::write_file_atomically(folder / "ship01.bmp",
                                      assets::encode_bmp24(assets::paint_ship()));
    } catch (const assets::WriteError& error) {
        std::cerr << "make_sample_bitmaps: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
