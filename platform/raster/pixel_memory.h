#pragma once

#include <cstddef>

namespace platform {

// Where the pixels of colour bitmaps live (bitmap.cpp's only use). Blocks of
// 2 MiB and more are asked for in whole huge pages where the system has
// them: a large picture then costs a few page faults instead of one for
// every 4 KiB, which is most of what loading it costs. free_pixels takes
// the size that allocate_pixels was given.
void* allocate_pixels(std::size_t bytes);
void free_pixels(void* p, std::size_t bytes) noexcept;

}  // namespace platform
