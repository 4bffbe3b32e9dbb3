#include "platform/raster/pixel_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* allocate_pixels(std::size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes);
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, size);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages nothing changes
#endif
    return p;
}

void free_pixels(void* p, std::size_t bytes) noexcept {
    if (bytes < kHugePage)
        ::operator delete(p);
    else
        std::free(p);
}

}  // namespace platform
