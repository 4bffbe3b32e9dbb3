/*
 * Lays out the stages of one composition as magnified panels in two columns, with two lines of
 * text blocks below, and fits the window around them. ShowComposition works from the top down,
 * hands each panel to ShowPanel and sizes the window last, when the height is known. It leaves the
 * factor and the insets behind, from which BoxPixelAt turns a pointer position back into a pixel
 * of the box. Keys and pointer moves go on to the callbacks.
 */
#include "app/frm_stages.h"

#include <algorithm>

#include "platform/core/arith.h"
#include "platform/raster/raster.h"

using platform::chk;

namespace {

constexpr float kMargin = 8;
constexpr float kGap = 16;
// The narrowest a column is, so that its captions fit beside each other.
constexpr float kColumnWidth = 200;
// Where a sprite image lies in the box: the sprite is drawn at (4, 4).
constexpr float kSpriteInBox = 4;

}  // namespace

// The initializers list one label and one picture box for each of the kPanels places, so a change
// of kMostPasses must change both lists.
frmStages::frmStages(platform::Environment& environment)
    : platform::Form(environment, OwnWindow{}),
      lblStage{{*this, "lblStage", 0}, {*this, "lblStage", 1}, {*this, "lblStage", 2}, {*this, "lblStage", 3},
               {*this, "lblStage", 4}, {*this, "lblStage", 5}, {*this, "lblStage", 6}, {*this, "lblStage", 7}},
      picStage{{*this, "picStage"}, {*this, "picStage"}, {*this, "picStage"}, {*this, "picStage"},
               {*this, "picStage"}, {*this, "picStage"}, {*this, "picStage"}, {*this, "picStage"}},
      lblStatus(*this, "lblStatus"),
      lblPixel(*this, "lblPixel") {
    Caption("遊戲貼圖範例 — stages");
    KeyPreview(true);
    ScaleMode(3);
    for (platform::PictureBox& pic : picStage) {
        pic.BorderStyle(0);
        pic.ScaleMode(3);
        pic.Visible(false);
    }
    for (platform::Label& label : lblStage) label.Visible(false);
}

void frmStages::on_key_down(int key, int shift) {
    // Calling an empty std::function throws, so a key is dropped while no handler is set.
    if (OnKeyDown) OnKeyDown(key, shift);
}

void frmStages::on_key_up(int key, int shift) {
    if (OnKeyUp) OnKeyUp(key, shift);
}

void frmStages::on_pointer_moved(int x, int y) {
    if (OnPointerMoved) OnPointerMoved(x, y);
}

std::optional<platform::Point> frmStages::BoxPixelAt(int x, int y) const {
    for (int i = 0; i < kPanels; ++i) {
        const platform::Rect r = picStage[i].client_rect();
        // A hidden panel keeps the place it last had, so without the visibility test it could
        // still claim the point.
        if (!picStage[i].Visible() || !r.contains(x, y)) continue;
        // Integer division gives the whole block one pixel: at factor 4, 10 pixels into a sprite
        // image with inset 4 is 10 / 4 + 4 = 6.
        return platform::Point{(x - r.x) / factor_ + inset_[i], (y - r.y) / factor_ + inset_[i]};
    }
    return std::nullopt;
}

void frmStages::ShowComposition(const Composition& c, const platform::Picture& mask, int factor,
                                 const std::string& status) {
    factor_ = factor;
    const float box_w = static_cast<float>(c.background.width() * factor);
    const float box_h = static_cast<float>(c.background.height() * factor);
    const float caption_h = static_cast<float>(lblStatus.line_height());
    // A box 160 pixels wide still gets a column of 200, which puts the right column at 8 + 200 +
    // 16 = 224.
    const float column = std::max(box_w, kColumnWidth);
    const float row = chk(caption_h + box_h + kGap);
    const float inset = kSpriteInBox * static_cast<float>(factor);
    const float right = chk(kMargin + column + kGap);

    ShowPanel(0, kMargin, kMargin, c.background, factor, "background under the box");
    if (mask.empty()) {
        // The empty picture hides a mask left from an earlier composition; unused pass rows below
        // are cleared the same way.
        ShowPanel(1, right, kMargin, {}, factor, "");
    } else {
        ShowPanel(1, right, kMargin, mask, factor, "mask: white where key blue", inset);
    }
    const int passes = std::min<int>(static_cast<int>(c.passes.size()), kMostPasses);
    for (int i = 0; i < kMostPasses; ++i) {
        // Row 0 holds the background, so pass i lies in row i + 1, in panels 2 + 2i and 3 + 2i.
        const float top = chk(kMargin + row * static_cast<float>(i + 1));
        if (i >= passes) {
            ShowPanel(2 + 2 * i, kMargin, top, {}, factor, "");
            ShowPanel(3 + 2 * i, right, top, {}, factor, "");
            continue;
        }
        const StagePass& p = c.passes[static_cast<std::size_t>(i)];
        const std::string op = operation_name(p.opcode);
        const bool last = i + 1 == passes;
        ShowPanel(2 + 2 * i, kMargin, top, p.source, factor, op + " " + p.source_name, inset);
        ShowPanel(3 + 2 * i, right, top, p.result, factor, "after " + op + (last ? " = the box" : ""));
    }
    // Counts only the rows in use, so fewer passes make a shorter window.
    const float status_top = chk(kMargin + row * static_cast<float>(passes + 1));
    lblStatus.Move(kMargin, status_top, chk(right + column - kMargin), chk(caption_h * 2));
    lblStatus.Caption(status);
    const float pixel_top = chk(status_top + caption_h * 2 + kMargin);
    const float pixel_h = chk(caption_h * kPixelLines);
    lblPixel.Move(kMargin, pixel_top, chk(right + column - kMargin), pixel_h);
    SizeClientArea(chk(right + column + kMargin), chk(pixel_top + pixel_h + kMargin));
}

void frmStages::ShowPanel(int i, float x, float y, const platform::Picture& picture, int factor,
                          const std::string& caption, float inset) {
    platform::Label& label = lblStage[i];
    platform::PictureBox& pic = picStage[i];
    const bool shown = !picture.empty();
    label.Visible(shown);
    pic.Visible(shown);
    // The inset comes in screen pixels and is kept in box pixels: 16 at factor 4 is 4.
    inset_[i] = factor > 0 ? static_cast<int>(inset) / factor : 0;
    if (!shown) return;
    const float line = static_cast<float>(label.line_height());
    label.Move(x, y, kColumnWidth, line);
    label.Caption(caption);
    const float w = static_cast<float>(picture.width() * factor);
    const float h = static_cast<float>(picture.height() * factor);
    pic.Move(chk(x + inset), chk(y + line + inset), w, h);
    // Every pixel a block of factor x factor, by the runtime's own stretch.
    pic.AutoRedraw(true);
    pic.PaintPicture(picture, 0, 0, {.width1 = w, .height1 = h});
}

// The client area becomes width x height pixels. The window keeps its
// place, but moves up as far as it must to end above the screen's bottom.
void frmStages::SizeClientArea(float width, float height) {
    // Width() is in twips and ScaleWidth() in pixels, so the difference, once converted, is the
    // frame's share, which the new client size must be added to.
    const float frame_w = Width() - Screen.TwipsPerPixelX() * ScaleWidth();
    const float frame_h = Height() - Screen.TwipsPerPixelY() * ScaleHeight();
    const float w = chk(width * Screen.TwipsPerPixelX() + frame_w);
    const float h = chk(height * Screen.TwipsPerPixelY() + frame_h);
    // On a screen 11520 twips high, a window of 9000 may start at 2520 at most: a top of 3000
    // becomes 2520, while 1000 stays. A window taller than the screen gives a negative limit and
    // starts at 0, so its title stays in reach.
    const float top = std::max(0.0f, std::min(Top(), chk(Screen.Height() - h)));
    Move(Left(), top, w, h);
}
