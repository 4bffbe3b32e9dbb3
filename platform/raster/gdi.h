#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/color.h"
#include "platform/raster/gdi_handles.h"

// The graphics device interface the sprite code reaches through handles:
// memory device contexts, bitmaps, background colours and block transfers.
// Every argument and result is a 32-bit value. A handle that names nothing
// (never made, or deleted) is refused: the call does nothing and returns
// 0, or CLR_INVALID from SetBkColor, without touching anything.
namespace platform::gdi {

inline constexpr Color CLR_INVALID{0xFFFFFFFF};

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

// How many device contexts and bitmaps exist, stock objects and surface
// contexts aside: a program that frees what it makes returns to where it was.
std::size_t live_objects();

}  // namespace platform::gdi
