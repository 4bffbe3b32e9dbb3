#pragma once

// A bound on SDL's allocations while one of SDL2_image's decoders runs.
// Private to platform/picture.

#include <SDL.h>

#include <algorithm>
#include <cstddef>

#include "platform/picture/picture_header.h"

namespace platform {

// SDL2_image's decoders may allocate what a file's later parts claim,
// beyond the header the checks weighed (its GIF decoder, which the program
// no longer uses, took any later byte 0x2C for another image's descriptor,
// so that 40 bytes asked for 200 MB). While a decoder runs, SDL's
// allocations (its surfaces, the decoders' buffers) are bounded by what the
// checked sizes can need: one of 32-bit pixels of the largest, or a copy of
// the file, and some more; a larger one fails as if memory had run out, and
// the decoder with it. Pictures are decoded on one thread at a time.
class BoundedSdlAllocations {
public:
    explicit BoundedSdlAllocations(std::size_t most) {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        most_ = most;
        SDL_SetMemoryFunctions(bounded_malloc, bounded_calloc, bounded_realloc, free_);
    }
    ~BoundedSdlAllocations() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    BoundedSdlAllocations(const BoundedSdlAllocations&) = delete;
    BoundedSdlAllocations& operator=(const BoundedSdlAllocations&) = delete;

    // The bound for a picture of `header`'s sizes read from `file_bytes`.
    static std::size_t bound_for(const picture_header::Header& header, std::size_t file_bytes) {
        std::size_t pixels = 0;
        for (const picture_header::Size& s : header.sizes)
            pixels = std::max(pixels, static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
        constexpr std::size_t kSlack = std::size_t{1} << 20;
        return std::max(pixels * 4, file_bytes) + kSlack;
    }

private:
    static void* bounded_malloc(std::size_t bytes) { return bytes > most_ ? nullptr : malloc_(bytes); }
    static void* bounded_calloc(std::size_t count, std::size_t bytes) {
        return bytes != 0 && count > most_ / bytes ? nullptr : calloc_(count, bytes);
    }
    static void* bounded_realloc(void* p, std::size_t bytes) { return bytes > most_ ? nullptr : realloc_(p, bytes); }

    static inline SDL_malloc_func malloc_ = nullptr;
    static inline SDL_calloc_func calloc_ = nullptr;
    static inline SDL_realloc_func realloc_ = nullptr;
    static inline SDL_free_func free_ = nullptr;
    static inline std::size_t most_ = 0;
};

}  // namespace platform
