/*
 * Fills a temporary folder with the two bitmaps, copied or freshly written, and starts the form on
 * a folder given by path.
 */
#include "bench/headless_program.h"

#include <filesystem>

namespace bench {

std::string sample_world_file() { return std::string(SPRITE_DEMO_BUILD_DIR) + "/world.bmp"; }
std::string sample_ship_file() { return std::string(SPRITE_DEMO_BUILD_DIR) + "/ship01.bmp"; }

ProgramFiles::ProgramFiles() {
    std::filesystem::copy_file(sample_world_file(), folder_.file("world.bmp"));
    std::filesystem::copy_file(sample_ship_file(), folder_.file("ship01.bmp"));
}

ProgramFiles::ProgramFiles(int world_width, int world_height) {
    folder_.write_bmp("world.bmp", test_support::coordinate_world(world_width, world_height));
    std::filesystem::copy_file(sample_ship_file(), folder_.file("ship01.bmp"));
}

// Members initialise in declaration order, display, runtime, form, so each is built before the
// next one is given it.
HeadlessProgram::HeadlessProgram(const std::string& folder) : runtime(display, folder), form(runtime) {
    runtime.start(form);
}

}  // namespace bench
