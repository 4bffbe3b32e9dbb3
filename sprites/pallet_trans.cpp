#include "sprites/pallet_trans.h"

#include <optional>
#include <string>

#include "platform/core/arith.h"
#include "platform/core/error.h"
#include "platform/picture/picture.h"
#include "platform/raster/gdi.h"
#include "platform/raster/raster.h"

namespace PalletTrans {

namespace {

using platform::chk;
using platform::to_i32;
namespace gdi = platform::gdi;

// The state of a borrowed work surface, read at entry before anything changes.
struct SavedSurface {
    float width;
    float height;
    platform::Color back_color;
    bool auto_redraw;

    explicit SavedSurface(const platform::PictureBox& work)
        : width(work.Width()), height(work.Height()), back_color(work.BackColor()), auto_redraw(work.AutoRedraw()) {}

    // Hands the surface back: size, no picture, redraw mode, colour, in this order.
    void restore(platform::PictureBox& work) const {
        work.Width(width);
        work.Height(height);
        work.Picture(platform::LoadPicture());
        work.AutoRedraw(auto_redraw);
        work.BackColor(back_color);
    }
};

// Makes the drawable area of `work` exactly w x h of its own pixels.
void fit_drawable_area(platform::PictureBox& work, float w, float h) {
    work.Width(chk(work.Width() + w - work.ScaleWidth()));
    work.Height(chk(work.Height() + h - work.ScaleHeight()));
}

[[noreturn]] void graphics_failed(const char* what) {
    platform::raise(platform::ErrorNumber::OutOfMemory,
                    std::string("Cannot make the sprite's mask: ") + what + " failed");
}

// The memory device context and monochrome bitmap of one MakeMask call,
// freed in the order the graphics interface needs whatever happens.
struct MonoScratch {
    gdi::HDC dc = 0;
    gdi::HBITMAP bitmap = 0;
    gdi::HGDIOBJ previous = 0;

    ~MonoScratch() {
        if (previous) gdi::SelectObject(dc, previous);
        if (dc) gdi::DeleteDC(dc);
        if (bitmap) gdi::DeleteObject(bitmap);
    }
};

// MakeWhite and MakeBlack: two whole-picture transfers on the work surface,
// the mask with `first` (left out: a plain copy), then the sprite with `second`.
void make_variant(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask,
                  platform::Image& target, std::optional<std::uint32_t> first, std::uint32_t second) {
    const SavedSurface saved(work);
    fit_drawable_area(work, sprite.Width(), sprite.Height());
    work.AutoRedraw(true);
    work.PaintPicture(mask.Picture(), 0, 0, {.opcode = first});
    work.PaintPicture(sprite.Picture(), 0, 0, {.opcode = second});
    target.Picture(work.Image());
    saved.restore(work);
}

}  // namespace

void MakeMask(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask, platform::Color KeyColor) {
    const SavedSurface saved(work);
    const float W = sprite.Width();
    const float H = sprite.Height();
    fit_drawable_area(work, W, H);
    work.Picture(sprite.Picture());

    MonoScratch scratch;
    scratch.dc = gdi::CreateCompatibleDC(0);
    if (!scratch.dc) graphics_failed("creating a memory device context");
    scratch.bitmap = gdi::CreateCompatibleBitmap(scratch.dc, to_i32(W), to_i32(H));
    if (!scratch.bitmap) graphics_failed("creating a monochrome bitmap");
    scratch.previous = gdi::SelectObject(scratch.dc, scratch.bitmap);
    if (!scratch.previous) graphics_failed("selecting the monochrome bitmap");

    // The persistent image shows the sprite; its context's background turns
    // white with BackColor, then briefly the key colour for the transfer into
    // the monochrome bitmap, where exactly the key pixels become 1.
    work.AutoRedraw(true);
    work.BackColor(platform::RGB(255, 255, 255));
    const platform::Color previousBack = gdi::SetBkColor(work.hDC(), KeyColor);
    if (previousBack == gdi::CLR_INVALID) graphics_failed("setting the key colour");
    if (!gdi::BitBlt(scratch.dc, 0, 0, to_i32(W), to_i32(H), work.hDC(), 0, 0, platform::SRCCOPY))
        graphics_failed("copying the sprite into the monochrome bitmap");
    if (gdi::SetBkColor(work.hDC(), previousBack) == gdi::CLR_INVALID) graphics_failed("restoring the background colour");
    // Back to colour: 1 bits become the background (white), 0 bits the text
    // colour, which is the surface's black foreground.
    if (!gdi::BitBlt(work.hDC(), 0, 0, to_i32(W), to_i32(H), scratch.dc, 0, 0, platform::SRCCOPY))
        graphics_failed("copying the mask back");
    mask.Picture(work.Image());

    gdi::SelectObject(scratch.dc, scratch.previous);
    scratch.previous = 0;
    gdi::DeleteDC(scratch.dc);
    scratch.dc = 0;
    gdi::DeleteObject(scratch.bitmap);
    scratch.bitmap = 0;

    saved.restore(work);
}

void MakeWhite(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask, platform::Image& target) {
    make_variant(work, sprite, mask, target, std::nullopt, platform::SRCPAINT);
}

void MakeBlack(platform::PictureBox& work, platform::Image& sprite, platform::Image& mask, platform::Image& target) {
    make_variant(work, sprite, mask, target, platform::NOTSRCCOPY, platform::SRCAND);
}

}  // namespace PalletTrans
