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
    // Huge pages for the whole ones the pixels fill, small pages for the
    // rest: a huge page is resident whole once touched, so the last part
    // would otherwise cost up to 2 MiB the pixels never use (a 1024 x 768
    // world 4 MiB instead of 3). Hints: without huge pages nothing changes.
    const std::size_t whole = bytes / kHugePage * kHugePage;
    madvise(p, whole, MADV_HUGEPAGE);
    madvise(static_cast<char*>(p) + whole, size - whole, MADV_NOHUGEPAGE);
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
