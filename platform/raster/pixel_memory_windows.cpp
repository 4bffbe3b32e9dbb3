#include "platform/raster/pixel_memory.h"

#include <new>

// Pixel memory on Windows: the ordinary heap for every size. Large pages
// there need a privilege that a desktop program does not hold.

namespace platform {

void* allocate_pixels(std::size_t bytes) { return ::operator new(bytes); }

void free_pixels(void* p, std::size_t) noexcept { ::operator delete(p); }

}  // namespace platform
