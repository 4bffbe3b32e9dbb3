#include "platform/forms/picture_box.h"

#include <cstdio>

#include "platform/core/arith.h"
#include "platform/core/error.h"
#include "platform/forms/image.h"
#include "platform/raster/bevel.h"
#include "platform/raster/gdi.h"
#include "platform/raster/gdi_surface.h"
#include "platform/raster/raster.h"

namespace platform {

namespace {

// Coordinates of an unscaled copy below this size are whole pixels exactly
// when they are whole numbers, and sums of two of them stay inside the range
// that span_by_centres and source_pixel hold coordinates to.
constexpr double kWholeLimit = 1 << 28;

bool whole(double v) { return v > -kWholeLimit && v < kWholeLimit && v == static_cast<double>(static_cast<int>(v)); }

// Where an unscaled copy of the sw x sh part at (sx, sy) lands when drawn at
// (dx, dy): the destination pixels whose centres it covers, and the source
// pixel the first of them reads. Whole-number coordinates, the usual case,
// are their own answer; the rounding is needed only for fractions.
struct Placement {
    Rect to;
    Point from;
};
Placement place_unscaled(double dx, double dy, double sx, double sy, double sw, double sh) {
    if (whole(dx) && whole(dy) && whole(sx) && whole(sy) && whole(sw) && whole(sh))
        return {{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sw), static_cast<int>(sh)},
                {static_cast<int>(sx), static_cast<int>(sy)}};
    const PixelSpan xs = span_by_centres(dx, sw);
    const PixelSpan ys = span_by_centres(dy, sh);
    return {{xs.first, ys.first, xs.count, ys.count}, {source_pixel(xs.first, sx - dx), source_pixel(ys.first, sy - dy)}};
}

}  // namespace

// With AutoRedraw on, drawing goes to the persistent image; otherwise to the
// box's client area in the window's frame, and to nothing while the window
// is not shown or the box is hidden. The box's device context, made at the
// first hDC, draws on the same.
class PictureBox::DrawTarget final : public gdi::Surface {
public:
    explicit DrawTarget(PictureBox& box) : box_(box) {}
    ~DrawTarget() override {
        if (hdc_) gdi::unregister_surface_dc(hdc_);
    }
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    gdi::HDC hdc() {
        if (!hdc_) hdc_ = gdi::register_surface_dc(this, box_.back_color_, box_.fore_color_);
        return hdc_;
    }
    // The device context, or 0 while the box has handed out none.
    gdi::HDC made_hdc() const { return hdc_; }

    gdi::SurfaceView surface_view() override;
    void surface_drawn(Rect drawn) override;

private:
    PictureBox& box_;
    gdi::HDC hdc_ = 0;
    bool drawing_to_image_ = false;  // what the last surface_view() handed out
};

gdi::SurfaceView PictureBox::DrawTarget::surface_view() {
    if (box_.auto_redraw_) {
        drawing_to_image_ = true;
        Bitmap& img = box_.writable_image();
        return {&img, {0, 0}, img.bounds()};
    }
    drawing_to_image_ = false;
    Bitmap* frame = box_.form().frame();
    if (!frame || !box_.Visible()) return {};
    const Rect c = box_.client_rect();
    return {frame, {c.x, c.y}, c.intersected(frame->bounds())};
}

void PictureBox::DrawTarget::surface_drawn(Rect drawn) {
    if (drawing_to_image_) {
        const Rect c = box_.client_rect();
        box_.form().image_drawn(&box_, drawn.translated(c.x, c.y));
    } else {
        box_.form().frame_drawn(drawn);
    }
}

PictureBox::PictureBox(FormHost& form, std::string name)
    : Control(form, std::move(name)), draw_target_(std::make_unique<DrawTarget>(*this)) {}

PictureBox::~PictureBox() = default;

void PictureBox::BorderStyle(int style) {
    if (style != 0 && style != 1)
        raise(ErrorNumber::InvalidPropertyValue, "Invalid property value: a picture box's border style is 0 or 1");
    if (style == border_style_) return;
    border_style_ = style;
    resized();
    form().layout_changed();
}

Rect PictureBox::client_rect() const {
    const Rect o = outer_rect();
    const int b = border();
    return {o.x + b, o.y + b, std::max(0, o.w - 2 * b), std::max(0, o.h - 2 * b)};
}

void PictureBox::AutoSize(bool on) {
    auto_size_ = on;
    if (on) fit_picture();
}

void PictureBox::fit_picture() {
    if (picture_.empty()) return;
    const Rect o = outer_rect();
    set_outer({o.x, o.y, picture_.width() + 2 * border(), picture_.height() + 2 * border()});
}

void PictureBox::Picture(const ::platform::Picture& p) {
    picture_ = p;
    if (auto_size_) fit_picture();
    clear_drawing();
}

void PictureBox::AutoRedraw(bool on) {
    if (on && !image_) image_ = std::make_shared<Bitmap>(background());
    const bool ended = auto_redraw_ && !on;
    auto_redraw_ = on;
    if (ended && watcher_) watcher_->drawing_ended();
}

::platform::Picture PictureBox::Image() {
    if (image_) return ::platform::Picture(std::shared_ptr<const Bitmap>(image_));
    return ::platform::Picture(background());
}

void PictureBox::BackColor(Color c) {
    back_color_ = rgb_part(c);
    if (const gdi::HDC dc = draw_target_->made_hdc()) gdi::SetBkColor(dc, back_color_);
    clear_drawing();
}

void PictureBox::ForeColor(Color c) {
    fore_color_ = rgb_part(c);
    if (const gdi::HDC dc = draw_target_->made_hdc()) gdi::SetTextColor(dc, fore_color_);
}

gdi::HDC PictureBox::hDC() {
    return draw_target_->hdc();
}

void PictureBox::Cls() { clear_drawing(); }

void PictureBox::clear_drawing() {
    if (auto_redraw_)
        image_ = std::make_shared<Bitmap>(background());
    else
        image_.reset();
    form().layout_changed();
}

Bitmap PictureBox::background() const {
    const Rect c = client_rect();
    Bitmap b(c.w, c.h);
    b.fill(back_color_);
    if (const Bitmap* pic = picture_.bitmap())
        bit_blt({b, b.bounds()}, pic->bounds(), *pic, {0, 0}, RasterOp::copy());
    return b;
}

void PictureBox::resized() {
    if (!image_) return;
    // The persistent image follows the client area; what was drawn keeps its
    // place, and new parts show the background.
    auto grown = std::make_shared<Bitmap>(background());
    bit_blt({*grown, grown->bounds()}, image_->bounds(), *image_, {0, 0}, RasterOp::copy());
    image_ = std::move(grown);
}

Bitmap& PictureBox::writable_image() {
    // Pictures taken from Image share the pixels until the box draws again.
    if (image_.use_count() > 1) image_ = std::make_shared<Bitmap>(*image_);
    return *image_;
}

void PictureBox::PaintPicture(const ::platform::Image& image, float x1, float y1, const PaintArgs& args) {
    PaintPicture(image.Picture(), x1, y1, args);
}

void PictureBox::PaintPicture(const ::platform::Picture& picture, float x1, float y1, const PaintArgs& args) {
    const Bitmap* pic = picture.bitmap();
    if (!pic || pic->empty()) raise(ErrorNumber::InvalidPicture, "Invalid picture: there is no picture to draw");
    const std::uint32_t code = args.opcode.value_or(SRCCOPY);
    const std::optional<RasterOp> op = RasterOp::from_code(code);
    if (!op) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", code);
        raise(ErrorNumber::InvalidProcedureCall, std::string("Invalid procedure call: unknown raster operation ") + hex);
    }

    // Everything in pixels of this box from here on.
    const double upp = units_per_pixel();
    const double dx = f64(x1 / upp);
    const double dy = f64(y1 / upp);
    const double sx = f64(args.x2.value_or(0.0f) / upp);
    const double sy = f64(args.y2.value_or(0.0f) / upp);
    const double sw = args.width2 ? f64(*args.width2 / upp) : pic->width() - sx;
    const double sh = args.height2 ? f64(*args.height2 / upp) : pic->height() - sy;
    const double dw = args.width1 ? f64(*args.width1 / upp) : sw;
    const double dh = args.height1 ? f64(*args.height1 / upp) : sh;

    const gdi::SurfaceView v = draw_target_->surface_view();
    if (!v.bitmap) return;
    const BlitTarget target{*v.bitmap, v.clip};
    const ConversionColors colours{back_color_, back_color_, fore_color_};
    Rect drawn;
    if (dw == sw && dh == sh) {
        if (sw <= 0 || sh <= 0) return;
        const Placement at = place_unscaled(dx, dy, sx, sy, sw, sh);
        drawn = bit_blt(target, at.to.translated(v.origin.x, v.origin.y), *pic, at.from, *op, colours);
    } else {
        const ScaledCopy copy{dx + v.origin.x, dy + v.origin.y, dw, dh, sx, sy, sw, sh};
        drawn = stretch_blt(target, copy, *pic, *op, colours);
    }
    if (!drawn.is_empty()) draw_target_->surface_drawn(drawn);
    if (watcher_ && auto_redraw_ && image_) watcher_->painted(picture, code, *image_);
}

void PictureBox::paint(Bitmap& frame) {
    if (!Visible()) return;
    if (border_style_ == 1) draw_bevel(frame, outer_rect(), Bevel::Sunken);
    const Rect c = client_rect();
    const Bitmap shown = image_ ? Bitmap() : background();
    const Bitmap& src = image_ ? *image_ : shown;
    bit_blt({frame, c}, c, src, {0, 0}, RasterOp::copy());
}

void PictureBox::raise_paint() {
    if (Visible() && !auto_redraw_ && OnPaint) OnPaint();
}

// The part of the client area in `r` reaches the screen whenever the box is
// shown, also when no image is left to copy from (AutoRedraw turned off).
Rect PictureBox::refresh_from_image(Bitmap& frame, Rect r) {
    if (!Visible()) return {};
    const Rect c = client_rect();
    const Rect part = r.intersected(c);
    if (image_ && !part.is_empty()) bit_blt({frame, c}, part, *image_, {part.x - c.x, part.y - c.y}, RasterOp::copy());
    return part.intersected(frame.bounds());
}

}  // namespace platform
