#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/color.h"
#include "platform/core/rect.h"

namespace platform {
class Bitmap;
}

// The graphics device interface the sprite code reaches through handles:
// memory device contexts, bitmaps, background colours and block transfers.
// Every argument and result is a 32-bit value. A handle that names nothing
// (never made, or deleted) is refused: the call does nothing and returns
// 0, or CLR_INVALID from SetBkColor, without touching anything.
namespace platform::gdi {

using HDC = std::uint32_t;
using HBITMAP = std::uint32_t;
using HGDIOBJ = std::uint32_t;

inline constexpr Color CLR_INVALID = 0xFFFFFFFF;

// A new memory device context, compatible with `reference` (0: the screen).
// It starts with a 1 x 1 monochrome bitmap selected, a white background and
// black text colour.
HDC CreateCompatibleDC(HDC reference);
// A bitmap of the format of the one selected in `dc`: monochrome when that
// is monochrome (as in a new memory device context), colour otherwise. The
// new bitmap is black. 0 when the size is not positive or too large.
HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height);
// Selects a bitmap into a memory device context and returns the one
// selected before. A bitmap can be selected into one device context at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Sets the background colour and returns the one before.
Color SetBkColor(HDC dc, Color colour);
Color GetBkColor(HDC dc);
// Sets the text (foreground) colour and returns the one before.
Color SetTextColor(HDC dc, Color colour);
Color GetTextColor(HDC dc);
// Copies the w x h block at (sx, sy) of `src` to (x, y) of `dst` with the
// raster operation `rop`. Between colour and monochrome it converts: a colour
// pixel equal to the source context's background colour becomes 1, any
// other 0; a monochrome 1 becomes the destination context's background
// colour and a 0 its text colour. Nonzero on success.
std::int32_t BitBlt(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
                    std::int32_t sx, std::int32_t sy, std::uint32_t rop);
// Frees a memory device context; the bitmap selected in it is not freed.
std::int32_t DeleteDC(HDC dc);
// Frees a bitmap that no device context has selected.
std::int32_t DeleteObject(HGDIOBJ object);

// ---- For the runtime: device contexts over surfaces owned by controls ----

// What a device context of a control draws on: a bitmap, the part of it
// that belongs to the context, and where the context's (0, 0) is in it.
struct SurfaceView {
    Bitmap* bitmap = nullptr;  // null: nothing to draw on now
    Point origin;
    Rect clip;  // in the bitmap's pixels
};

class Surface {
public:
    virtual ~Surface() = default;
    // The surface as it is now; called at every transfer that uses it.
    virtual SurfaceView surface_view() = 0;
    // Called after a transfer has drawn `drawn` (in the bitmap's pixels).
    virtual void surface_drawn(Rect drawn) = 0;
};

// A device context over `surface`, which must outlive it or unregister it.
HDC register_surface_dc(Surface* surface, Color back, Color text);
void unregister_surface_dc(HDC dc);

// How many device contexts and bitmaps exist, stock objects and surface
// contexts aside: a program that frees what it makes returns to where it was.
std::size_t live_objects();

}  // namespace platform::gdi
