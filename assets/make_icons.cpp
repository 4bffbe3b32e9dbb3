// Makes the program's icons from the sample ship: the desktop's icons in
// the sizes of the hicolor theme, and the window's icon as a C++ header for
// the program.
//
// Usage: make_icons <icon-folder> <header-file>
//   writes sprite-demo-<side>.png into the folder for each side of 16, 32,
//   48, 64, 128 and 256.
// Exit status: 0 on success, 1 when a file cannot be written, 2 on misuse.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "icon_art.h"
#include "ship_art.h"

namespace {

// The sizes of the desktop's icons, and the window's.
constexpr int kIconSides[] = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSide = 48;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_icons <icon-folder> <header-file>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path header = argv[2];
    try {
        const assets::RgbImage ship = assets::paint_ship();
        for (const int side : kIconSides)
            assets::write_file_atomically(folder / ("sprite-demo-" + std::to_string(side) + ".png"),
                                          assets::encode_png(assets::icon_from_sprite(ship, side)));
        const std::string text = assets::icon_header(assets::icon_from_sprite(ship, kWindowIconSide));
        assets::write_file_atomically(header, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const std::exception& error) {
        std::cerr << "make_icons: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
