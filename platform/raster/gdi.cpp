#include "platform/raster/gdi.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <variant>

#include "platform/core/error.h"
#include "platform/raster/bitmap.h"
#include "platform/raster/gdi_surface.h"
#include "platform/raster/raster.h"

namespace platform::gdi {

namespace {

struct DcObject {
    HBITMAP selected = 0;      // memory contexts
    Surface* surface = nullptr;  // contexts of controls
    Color back = kWhite;
    Color text = kBlack;
};

struct BitmapObject {
    std::unique_ptr<Bitmap> bitmap;
    HDC selected_in = 0;
    bool stock = false;
};

// The handle table. Handles count up and are never given out twice, so a
// stale handle can only miss, never name a newer object.
class Table {
public:
    Table() {
        BitmapObject stock;
        stock.bitmap = std::make_unique<Bitmap>(1, 1, PixelFormat::Mono1);
        stock.stock = true;
        stock_bitmap_ = add(std::move(stock));
    }

    template <typename T>
    std::uint32_t add(T object) {
        const std::uint32_t h = next_++;
        objects_.emplace(h, std::move(object));
        return h;
    }
    template <typename T>
    T* find(std::uint32_t h) {
        if (h == 0) return nullptr;
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : std::get_if<T>(&it->second);
    }
    void erase(std::uint32_t h) { objects_.erase(h); }

    HBITMAP stock_bitmap() const { return stock_bitmap_; }

    std::size_t live() const {
        std::size_t n = 0;
        for (const auto& [h, o] : objects_) {
            if (const auto* dc = std::get_if<DcObject>(&o); dc && dc->surface) continue;
            if (const auto* bm = std::get_if<BitmapObject>(&o); bm && bm->stock) continue;
            ++n;
        }
        return n;
    }

private:
    std::unordered_map<std::uint32_t, std::variant<DcObject, BitmapObject>> objects_;
    std::uint32_t next_ = 0x00010000;
    HBITMAP stock_bitmap_ = 0;
};

Table& table() {
    static Table t;
    return t;
}

// The bitmap a device context draws on, with its origin and clip.
SurfaceView view_of(DcObject& dc) {
    if (dc.surface) return dc.surface->surface_view();
    BitmapObject* bm = table().find<BitmapObject>(dc.selected);
    if (!bm) return {};
    return {bm->bitmap.get(), {0, 0}, bm->bitmap->bounds()};
}

// The part of the w x h block at (x, y) that lies in `clip`, and how far its
// corner moved. Computed in 64 bits: a transfer may be asked for any 32-bit
// position and size, and their sums must not overflow.
struct Clipped {
    Rect part;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
};
Clipped clipped(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const Rect& clip) {
    const std::int64_t l = std::max<std::int64_t>(x, clip.x);
    const std::int64_t t = std::max<std::int64_t>(y, clip.y);
    const std::int64_t r = std::min<std::int64_t>(x + w, clip.right());
    const std::int64_t b = std::min<std::int64_t>(y + h, clip.bottom());
    if (r <= l || b <= t) return {};
    return {{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t)}, l - x, t - y};
}

}  // namespace

HDC CreateCompatibleDC(HDC reference) {
    if (reference != 0 && !table().find<DcObject>(reference)) return 0;
    DcObject dc;
    dc.selected = table().stock_bitmap();
    return table().add(dc);
}

HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) {
    DcObject* d = table().find<DcObject>(dc);
    if (!d || width <= 0 || height <= 0) return 0;
    const SurfaceView v = view_of(*d);
    const PixelFormat format = (v.bitmap && v.bitmap->is_mono()) ? PixelFormat::Mono1 : PixelFormat::Colour32;
    try {
        BitmapObject bm;
        bm.bitmap = std::make_unique<Bitmap>(width, height, format);
        return table().add(std::move(bm));
    } catch (const RuntimeError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DcObject* d = table().find<DcObject>(dc);
    BitmapObject* bm = table().find<BitmapObject>(object);
    if (!d || d->surface || !bm) return 0;
    if (d->selected == object) return object;
    if (!bm->stock && bm->selected_in != 0) return 0;
    const HBITMAP before = d->selected;
    if (BitmapObject* old = table().find<BitmapObject>(before); old && !old->stock) old->selected_in = 0;
    d->selected = object;
    if (!bm->stock) bm->selected_in = dc;
    return before;
}

namespace {

// A device context's background or text colour: set, returning the one
// before, or read; CLR_INVALID for a handle that names no context.
Color exchange_colour(HDC dc, Color DcObject::*which, Color colour) {
    DcObject* d = table().find<DcObject>(dc);
    if (!d) return CLR_INVALID;
    const Color before = d->*which;
    d->*which = rgb_part(colour);
    return before;
}

Color read_colour(HDC dc, Color DcObject::*which) {
    DcObject* d = table().find<DcObject>(dc);
    return d ? d->*which : CLR_INVALID;
}

}  // namespace

Color SetBkColor(HDC dc, Color colour) { return exchange_colour(dc, &DcObject::back, colour); }
Color GetBkColor(HDC dc) { return read_colour(dc, &DcObject::back); }
Color SetTextColor(HDC dc, Color colour) { return exchange_colour(dc, &DcObject::text, colour); }
Color GetTextColor(HDC dc) { return read_colour(dc, &DcObject::text); }

std::int32_t BitBlt(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
                    std::int32_t sx, std::int32_t sy, std::uint32_t rop) {
    DcObject* d = table().find<DcObject>(dst);
    DcObject* s = table().find<DcObject>(src);
    const std::optional<RasterOp> op = RasterOp::from_code(rop);
    if (!d || !s || !op || w < 0 || h < 0) return 0;
    const SurfaceView dv = view_of(*d);
    const SurfaceView sv = view_of(*s);
    if (!dv.bitmap || !sv.bitmap) return 0;

    // The source is limited to its context's part of its bitmap, and the
    // destination to its own; whatever is cut off one side shifts the other
    // by as much. Both then fit the bitmaps' int coordinates.
    const Clipped from = clipped(std::int64_t{sv.origin.x} + sx, std::int64_t{sv.origin.y} + sy, w, h, sv.clip);
    if (from.part.is_empty()) return 1;
    const Clipped to = clipped(std::int64_t{dv.origin.x} + x + from.dx, std::int64_t{dv.origin.y} + y + from.dy,
                               from.part.w, from.part.h, dv.clip.intersected(dv.bitmap->bounds()));
    if (to.part.is_empty()) return 1;
    const Point src_pos{from.part.x + static_cast<int>(to.dx), from.part.y + static_cast<int>(to.dy)};

    const ConversionColors colours{s->back, d->back, d->text};
    const Rect drawn = bit_blt({*dv.bitmap, dv.clip}, to.part, *sv.bitmap, src_pos, *op, colours);
    if (d->surface && !drawn.is_empty()) d->surface->surface_drawn(drawn);
    return 1;
}

std::int32_t DeleteDC(HDC dc) {
    DcObject* d = table().find<DcObject>(dc);
    if (!d || d->surface) return 0;
    if (BitmapObject* bm = table().find<BitmapObject>(d->selected); bm && !bm->stock) bm->selected_in = 0;
    table().erase(dc);
    return 1;
}

std::int32_t DeleteObject(HGDIOBJ object) {
    BitmapObject* bm = table().find<BitmapObject>(object);
    if (!bm || bm->selected_in != 0) return 0;
    if (bm->stock) return 1;  // stock objects outlive every program
    table().erase(object);
    return 1;
}

HDC register_surface_dc(Surface* surface, Color back, Color text) {
    DcObject dc;
    dc.surface = surface;
    dc.back = rgb_part(back);
    dc.text = rgb_part(text);
    return table().add(dc);
}

void unregister_surface_dc(HDC dc) {
    if (DcObject* d = table().find<DcObject>(dc); d && d->surface) table().erase(dc);
}

std::size_t live_objects() { return table().live(); }

}  // namespace platform::gdi
