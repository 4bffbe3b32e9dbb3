#include "app/study.h"

#include <algorithm>
#include <cmath>

#include "app/frm_base.h"
#include "app/study_keys.h"
#include "platform/core/arith.h"
#include "platform/raster/raster.h"

namespace {

constexpr int kSlowest = 16;

}  // namespace

Study::Study(frmBase& form)
    : form_(form),
      recorder_([this](const platform::Picture& source) { return name_of(source); },
                [this](const Composition& c) { composed(c); }) {}

Study::~Study() { form_.picSave.watch(nullptr); }

bool Study::key_down(int key) {
    // The list of keys goes at the next key, which then does what it does.
    if (help_ && key != platform::kKeyF1) {
        help_ = false;
        show_overlay();
    }
    if (key >= platform::kKeyDigit1 && key <= platform::kKeyDigit8) {
        magnify(key - platform::kKeyDigit1 + 1);
        return true;
    }
    switch (key) {
        case platform::kKeySpace: toggle_pause(); return true;
        case platform::kKeyPeriod: step(); return true;
        case platform::kKeyMinus: slow_down(); return true;
        case platform::kKeyPlus: speed_up(); return true;
        case platform::kKeyS: toggle_stages(); return true;
        case platform::kKeyX: toggle_method(); return true;
        case platform::kKeyO:
            outlines_ = !outlines_;
            watch_compositions();
            show_overlay();
            return true;
        case platform::kKeyF1:
            help_ = !help_;
            show_overlay();
            return true;
        default: return false;
    }
}

void Study::arrow_pressed() {
    // The press set the direction (it is the latest press still held) and
    // enabled the held timer; the one tick it asks for runs now. A release
    // that hands the direction back to an arrow still held is no press.
    if (paused_) form_.timeMover_Timer();
}

void Study::key_handled(int key) {
    if (key == platform::kKeyLeft || key == platform::kKeyUp || key == platform::kKeyRight || key == platform::kKeyDown)
        arrow_pressed();
}

void Study::toggle_pause() {
    paused_ = !paused_;
    form_.timeMover.hold(paused_);
    show_in_title();
}

// One tick in the last direction. Pressed while the tick runs, it stops it
// first: a step is only seen as one when nothing else moves.
void Study::step() {
    if (!paused_) toggle_pause();
    form_.timeMover_Timer();
}

void Study::slow_down() {
    if (slowness_ < kSlowest) set_slowness(slowness_ * 2);
}

void Study::speed_up() {
    if (slowness_ > 1) set_slowness(slowness_ / 2);
}

void Study::set_slowness(int slowness) {
    if (slowness_ == 1) own_interval_ = form_.timeMover.Interval();
    slowness_ = slowness;
    form_.timeMover.Interval(own_interval_ * slowness_);
    show_in_title();
}

void Study::show_in_title() {
    if (!caption_kept_) {
        own_caption_ = form_.Caption();
        caption_kept_ = true;
    }
    std::string notes;
    const auto add = [&notes](const std::string& note) { notes += (notes.empty() ? "" : ", ") + note; };
    if (paused_) add("paused");
    if (slowness_ > 1) add("×" + std::to_string(slowness_) + " slower");
    if (xor_method_) add("XOR method");
    form_.Caption(notes.empty() ? own_caption_ : own_caption_ + " — " + notes);
}

void Study::toggle_stages() {
    if (stages_ && stages_->shown()) {
        stages_->Hide();  // stages_hidden() follows
        return;
    }
    if (!stages_) {
        stages_ = std::make_unique<frmStages>(form_.environment());
        // Its keys are the main window's.
        stages_->OnKeyDown = [this](int key, int shift) { form_.on_key_down(key, shift); };
        stages_->OnKeyUp = [this](int key, int shift) { form_.on_key_up(key, shift); };
        stages_->OnHidden = [this] { stages_hidden(); };
        stages_->OnPointerMoved = [this](int x, int y) {
            stages_pixel_ = stages_->BoxPixelAt(x, y);
            tell_pixels();
        };
        // Beside the main window, tops aligned.
        stages_->Move(platform::chk(form_.Left() + form_.Width() + 8 * form_.Screen.TwipsPerPixelX()), form_.Top());
    }
    stages_->Show();
    watch_compositions();
    // The box drawn again, as it is: the stages of what the view shows.
    form_.DrawVimo();
}

// Hidden by S or by the window manager: the study stops following the
// compositions for it, and the view's story goes.
void Study::stages_hidden() {
    watch_compositions();
    stages_pixel_.reset();
    view_pixel_.reset();
    show_overlay();
}

void Study::watch_compositions() {
    const bool follow = outlines_ || (stages_ && stages_->shown());
    form_.picSave.watch(follow ? &recorder_ : nullptr);
}

void Study::composed(const Composition& c) {
    last_ = c;
    show_stages();
    if (outlines_ || view_pixel_ || stages_pixel_) tell_pixels();
}

void Study::pointer_moved(int x, int y) {
    if (!stages_ || !stages_->shown()) return;
    const SceneState& s = form_.state();
    const platform::Rect view = form_.picGameWindow.client_rect();
    const int bx = x - view.x - static_cast<int>(std::ceil(s.BoxX - 0.5f));
    const int by = y - view.y - static_cast<int>(std::ceil(s.BoxY - 0.5f));
    const bool on_box = view.contains(x, y) && bx >= 0 && by >= 0 && bx < static_cast<int>(s.BoxWidth) &&
                        by < static_cast<int>(s.BoxHeight);
    const std::optional<platform::Point> at = on_box ? std::optional(platform::Point{bx, by}) : std::nullopt;
    if (at == view_pixel_) return;
    view_pixel_ = at;
    tell_pixels();
}

std::string Study::story_of(std::optional<platform::Point> at) const {
    if (!at || last_.passes.empty()) return "";
    return pixel_story(last_, *form_.imgVimo.Picture().bitmap(), KeyColor, at->x, at->y);
}

// Each window tells the story of the pixel pointed at in it.
void Study::tell_pixels() {
    if (stages_) stages_->lblPixel.Caption(story_of(stages_pixel_));
    show_overlay();
}

void Study::show_overlay() {
    std::vector<platform::Form::OverlayShape> shapes;
    if (outlines_) add_outlines(shapes);
    if (view_pixel_) add_pixel_story(shapes);
    if (help_) add_help(shapes);
    form_.Overlay(std::move(shapes));
}

namespace {

using Shape = platform::Form::OverlayShape;

// A whole view pixel for a coordinate of the logic, as the runtime places
// a copy that starts there: the first pixel whose centre it covers.
int whole(float v) { return static_cast<int>(std::ceil(v - 0.5f)); }

void outline(std::vector<Shape>& shapes, platform::Rect r, platform::Color colour, const std::string& name) {
    shapes.push_back({Shape::Kind::Outline, r, colour});
    shapes.push_back({Shape::Kind::Outline, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, colour});
    shapes.push_back({Shape::Kind::Text, {r.x + 4, r.y + 3, 0, 0}, colour,
                      name + " " + std::to_string(r.w) + "×" + std::to_string(r.h)});
}

}  // namespace

// The pieces DrawWorld copies the world into the view in, by the same
// tests: the main piece from the offset, and where the view reaches past
// the world's right or bottom edge the pieces that follow it.
void Study::add_outlines(std::vector<Shape>& shapes) const {
    const SceneState& s = form_.state();
    const platform::Rect view = form_.picGameWindow.client_rect();
    const bool right = s.OffsetX + s.ViewWidth > s.MapWidth;
    const bool bottom = s.OffsetY + s.ViewHeight > s.MapHeight;
    const int vw = static_cast<int>(s.ViewWidth), vh = static_cast<int>(s.ViewHeight);
    const int seam_x = right ? std::clamp(whole(s.MapWidth - s.OffsetX), 0, vw) : vw;
    const int seam_y = bottom ? std::clamp(whole(s.MapHeight - s.OffsetY), 0, vh) : vh;
    const auto piece = [&](int x0, int y0, int x1, int y1, platform::Color colour, const char* name) {
        if (x1 > x0 && y1 > y0) outline(shapes, {view.x + x0, view.y + y0, x1 - x0, y1 - y0}, colour, name);
    };
    piece(0, 0, seam_x, seam_y, platform::RGB(255, 64, 64), "main");
    if (bottom) piece(0, seam_y, seam_x, vh, platform::RGB(64, 255, 64), "bottom");
    if (right) piece(seam_x, 0, vw, seam_y, platform::RGB(255, 255, 64), "right");
    if (right && bottom) piece(seam_x, seam_y, vw, vh, platform::RGB(255, 64, 255), "corner");
    const int bw = static_cast<int>(s.BoxWidth), bh = static_cast<int>(s.BoxHeight);
    const platform::Rect box{view.x + whole(s.BoxX), view.y + whole(s.BoxY), bw, bh};
    shapes.push_back({Shape::Kind::Outline, box, platform::RGB(64, 255, 255)});
    shapes.push_back({Shape::Kind::Text, {box.x, box.bottom() + 2, 0, 0}, platform::RGB(64, 255, 255),
                      "box " + std::to_string(bw) + "×" + std::to_string(bh)});
}

// The story of the pixel pointed at in the box, over the top of the view,
// light on dark.
void Study::add_pixel_story(std::vector<Shape>& shapes) const {
    const std::string story = story_of(view_pixel_);
    if (story.empty()) return;
    const platform::Rect view = form_.picGameWindow.client_rect();
    constexpr int kLine = 14;
    const int lines = 1 + static_cast<int>(std::count(story.begin(), story.end(), '\n'));
    shapes.push_back({Shape::Kind::Fill, {view.x, view.y, view.w, lines * kLine + 6}, platform::RGB(24, 28, 40)});
    int y = view.y + 3;
    for (std::size_t start = 0; start <= story.size(); y += kLine) {
        const std::size_t end = std::min(story.find('\n', start), story.size());
        shapes.push_back({Shape::Kind::Text, {view.x + 6, y, 0, 0}, platform::kWhite, story.substr(start, end - start)});
        start = end + 1;
    }
}

// The keys, over the view: light on dark, a key and what it does a line.
void Study::add_help(std::vector<Shape>& shapes) const {
    const platform::Rect view = form_.picGameWindow.client_rect();
    shapes.push_back({Shape::Kind::Fill, view, platform::RGB(24, 28, 40)});
    constexpr int kLine = 16;
    int y = view.y + 8;
    for (const StudyKey& k : kStudyKeys) {
        shapes.push_back({Shape::Kind::Text, {view.x + 10, y, 0, 0}, platform::RGB(255, 230, 120), k.key});
        shapes.push_back({Shape::Kind::Text, {view.x + 80, y, 0, 0}, platform::kWhite, k.does});
        y += kLine;
    }
}

void Study::magnify(int factor) {
    magnification_ = factor;
    show_stages();
}

void Study::show_stages() {
    if (!stages_ || last_.passes.empty()) return;
    // The mask stands beside the background where it is not a pass itself.
    const platform::Picture mask = xor_method_ ? platform::Picture() : form_.imgMask.Picture();
    stages_->ShowComposition(last_, mask, magnification_, method_line(last_));
}

void Study::toggle_method() {
    xor_method_ = !xor_method_;
    show_in_title();
    // The box made again the other way: the view shows the same pixels.
    form_.DrawVimo();
}

std::string Study::method_line(const Composition& c) const {
    const std::string mine = xor_method_ ? "XOR method: XOR sprite, AND mask, XOR sprite"
                                         : "mask method: AND sprite on white, OR sprite on black";
    const std::string other = xor_method_ ? "the mask method" : "the XOR method";
    const platform::Bitmap& box = *c.passes.back().result.bitmap();
    const platform::Bitmap theirs = other_method_box(c);
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (box.pixel(x, y) != theirs.pixel(x, y))
                return mine + "\n" + other + " gives a different box, first at (" + std::to_string(x) + ", " +
                       std::to_string(y) + ")";
    return mine + "\n" + other + " gives the same box";
}

platform::Bitmap Study::other_method_box(const Composition& c) const {
    platform::Bitmap box = *c.background.bitmap();
    const auto pass = [&box](const platform::Image& image, std::uint32_t code) {
        const platform::Bitmap& p = *image.Picture().bitmap();
        platform::bit_blt({box, box.bounds()}, {4, 4, p.width(), p.height()}, p, {0, 0},
                          *platform::RasterOp::from_code(code));
    };
    if (xor_method_) {
        pass(form_.imgWhite, platform::SRCAND);
        pass(form_.imgBlack, platform::SRCPAINT);
    } else {
        pass(form_.imgVimo, platform::SRCINVERT);
        pass(form_.imgMask, platform::SRCAND);
        pass(form_.imgVimo, platform::SRCINVERT);
    }
    return box;
}

std::string Study::name_of(const platform::Picture& source) const {
    const platform::Bitmap* b = source.bitmap();
    if (b == form_.imgWhite.Picture().bitmap()) return "sprite on white";
    if (b == form_.imgBlack.Picture().bitmap()) return "sprite on black";
    if (b == form_.imgMask.Picture().bitmap()) return "mask";
    if (b == form_.imgVimo.Picture().bitmap()) return "sprite";
    return "picture";
}
