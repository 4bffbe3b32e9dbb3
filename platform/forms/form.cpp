#include "platform/forms/form.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/arith.h"
#include "platform/core/error.h"
#include "platform/forms/command_button.h"
#include "platform/forms/control.h"
#include "platform/forms/timer.h"
#include "platform/text/caption_font.h"

namespace platform {

namespace {

// The form's client area before the program sizes it, and the place where
// the window system puts a new window.
constexpr int kDefaultClientWidth = 448;
constexpr int kDefaultClientHeight = 160;
constexpr int kDefaultLeft = 64;
constexpr int kDefaultTop = 64;
constexpr std::size_t kListRoom = 16;

// How many separate rectangles a list of changes keeps; past that they
// become one, their union.
constexpr std::size_t kMostChanged = 16;

// Adds `r` to a list of rectangles, merging it with those it overlaps, in one
// pass over a list that never grows past kMostChanged: a frame that draws
// thousands of small pieces costs no more per piece than one that draws two.
void add_rect(std::vector<Rect>& list, Rect r) {
    if (r.is_empty()) return;
    std::erase_if(list, [&r](const Rect& earlier) {
        if (earlier.intersected(r).is_empty()) return false;
        r = r.united(earlier);
        return true;
    });
    if (list.size() >= kMostChanged) {
        for (const Rect& earlier : list) r = r.united(earlier);
        list.clear();
    }
    list.push_back(r);
}

// Whether a visible control made after `c` overlaps it: repainting `c` alone
// would then draw it over that control.
bool covered_by_later(const std::vector<Control*>& controls, const Control* c) {
    auto it = std::find(controls.begin(), controls.end(), c);
    if (it == controls.end()) return false;
    const Rect r = c->outer_rect();
    return std::any_of(std::next(it), controls.end(), [&r](const Control* later) {
        return later->Visible() && !later->outer_rect().intersected(r).is_empty();
    });
}

}  // namespace

float ScreenInfo::Width() const { return static_cast<float>(environment_.display().screen_width() * kTwipsPerPixel); }
float ScreenInfo::Height() const { return static_cast<float>(environment_.display().screen_height() * kTwipsPerPixel); }

Form::Form(Environment& environment) : Form(environment, nullptr) {}

Form::Form(Environment& environment, OwnWindow) : Form(environment, environment.display().open_another()) {}

Form::Form(Environment& environment, std::unique_ptr<Display> own)
    : Screen(environment),
      App(environment),
      environment_(environment),
      own_display_(std::move(own)),
      display_(own_display_ ? *own_display_ : environment.display()),
      insets_(display_.border()) {
    const Insets in = insets();
    outer_ = {kDefaultLeft, kDefaultTop, kDefaultClientWidth + in.left + in.right,
              kDefaultClientHeight + in.top + in.bottom};
    // The lists of what changed are emptied after every refresh but keep
    // their room, so that a tick allocates nothing; this is room enough for
    // any frame of an ordinary program from the start.
    dirty_.reserve(kListRoom);
    repaint_.reserve(kListRoom);
    image_dirty_.reserve(kListRoom);
}

Form::~Form() {
    // Another form leaves the event loop with its window.
    if (own_display_ && shown_) environment_.hide_form(*this);
}

Insets Form::insets() const { return insets_; }

void Form::follow_border(const Insets& border) {
    if (border == insets_) return;
    const Rect client = client_rect();
    const int w = client.w + border.left + border.right;
    const int h = client.h + border.top + border.bottom;
    // Halves to even, as a place in twips becomes whole pixels.
    const Rect r{static_cast<int>(std::nearbyint(outer_.x + (outer_.w - w) / 2.0)),
                 static_cast<int>(std::nearbyint(outer_.y + (outer_.h - h) / 2.0)), w, h};
    insets_ = border;
    outer_ = r;
    if (shown_) display_.reshape(window_spec());
}

Rect Form::client_rect() const {
    const Insets in = insets();
    return {outer_.x + in.left, outer_.y + in.top, std::max(0, outer_.w - in.left - in.right),
            std::max(0, outer_.h - in.top - in.bottom)};
}

void Form::Caption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    if (shown_) display_.retitle(caption_);
}

int Form::place_to_pixels(float twips, const char* what) const {
    return whole_pixels(twips, kTwipsPerPixel, std::string("the form's ") + what);
}

float Form::place_from_pixels(int pixels) const { return static_cast<float>(pixels * kTwipsPerPixel); }

void Form::move_to(Rect r) {
    // A window is never smaller than its own frame. The size kept is never
    // smaller either, so a size that Move left out stays as it is.
    const Insets in = insets();
    r.w = std::max(r.w, in.left + in.right);
    r.h = std::max(r.h, in.top + in.bottom);
    if (r == outer_) return;
    const bool resized = r.w != outer_.w || r.h != outer_.h;
    outer_ = r;
    if (shown_) {
        display_.reshape(window_spec());
        if (resized) frame_ = Bitmap(client_rect().w, client_rect().h);
        repaint_all_ = true;
    }
}

void Form::BackColor(Color c) {
    back_color_ = rgb_part(c);
    layout_changed();
}

std::uint64_t Form::now_ms() const { return environment_.now_ms(); }

int Form::to_pixels(float value, const char* what) const {
    return whole_pixels(value, units_per_pixel(), what);
}

float Form::from_pixels(int pixels) const { return in_units(pixels); }

void Form::add_control(Control* c) { controls_.push_back(c); }

void Form::remove_control(Control* c) {
    std::erase(controls_, c);
    std::erase(repaint_, c);
    std::erase_if(image_dirty_, [c](const ImageDirty& d) { return d.control == c; });
    if (capture_ == c) capture_ = nullptr;
}

void Form::add_timer(Timer* t) { timers_.push_back(t); }
void Form::remove_timer(Timer* t) { std::erase(timers_, t); }

void Form::frame_drawn(Rect r) { add_rect(dirty_, r); }

void Form::image_drawn(Control* c, Rect r) {
    for (ImageDirty& d : image_dirty_) {
        if (d.control == c) {
            d.rect = d.rect.united(r);
            return;
        }
    }
    image_dirty_.push_back({c, r});
}

void Form::layout_changed() {
    if (shown_) repaint_all_ = true;
}

void Form::repaint_control(Control* c) {
    if (shown_ && std::find(repaint_.begin(), repaint_.end(), c) == repaint_.end()) repaint_.push_back(c);
}

WindowSpec Form::window_spec() const {
    const Rect c = client_rect();
    return {caption_, c.x, c.y, c.w, c.h, back_color_};
}

void Form::Show() {
    if (shown_) return;
    load();
    environment_.show_form(*this);
}

void Form::Hide() {
    if (shown_) environment_.hide_form(*this);
}

void Form::prepare_captions() {
    for (Control* control : controls_) control->prepare_caption();
}

void Form::load() {
    if (loaded_) return;
    loaded_ = true;
    on_load();
}

void Form::mark_hidden() {
    const bool was_shown = shown_;
    shown_ = false;
    frame_ = Bitmap();
    dirty_.clear();
    repaint_.clear();
    image_dirty_.clear();
    capture_ = nullptr;
    buttons_held_ = 0;
    if (was_shown) on_hidden();
}

void Form::mark_shown() {
    const Rect c = client_rect();
    frame_ = Bitmap(c.w, c.h);
    shown_ = true;
    repaint_all_ = true;
}

void Form::repaint_all() {
    repaint_all_ = false;
    repaint_.clear();
    image_dirty_.clear();
    frame_.fill(back_color_);
    for (Control* c : controls_) c->paint(frame_);
    dirty_.clear();
    dirty_.push_back(frame_.bounds());
    // Picture boxes that keep no image of their own are asked to draw again.
    const std::vector<Control*> order = controls_;
    for (Control* c : order) c->raise_paint();
}

Control* Form::control_at(int x, int y) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control* c = *it;
        if (c->Visible() && c->wants_mouse() && c->outer_rect().contains(x, y)) return c;
    }
    return nullptr;
}

void Form::dispatch(const DisplayEvent& e) {
    switch (e.kind) {
        case DisplayEvent::Kind::MouseDown:
            if (buttons_held_ == 0) capture_ = control_at(e.x, e.y);
            buttons_held_ |= e.button;
            if (capture_) capture_->mouse(e.kind, e.button, e.shift, e.x, e.y);
            on_pointer_pressed(e.button, e.x, e.y);
            break;
        case DisplayEvent::Kind::MouseUp: {
            Control* target = capture_;
            buttons_held_ &= ~e.button;
            if (buttons_held_ == 0) capture_ = nullptr;
            if (target) target->mouse(e.kind, e.button, e.shift, e.x, e.y);
            break;
        }
        case DisplayEvent::Kind::MouseMove:
            if (capture_) capture_->mouse(e.kind, e.button, e.shift, e.x, e.y);
            on_pointer_moved(e.x, e.y);
            break;
        case DisplayEvent::Kind::KeyDown:
        case DisplayEvent::Kind::KeyUp:
            if (!key_preview_) break;
            // The handler raises the events of the buttons the key holds
            // down; they keep apart what each device holds.
            key_device_ = e.device;
            if (e.kind == DisplayEvent::Kind::KeyDown) on_key_down(e.key, e.shift);
            else on_key_up(e.key, e.shift);
            key_device_ = 0;
            break;
        case DisplayEvent::Kind::Expose:
            layout_changed();
            break;
        case DisplayEvent::Kind::Close:
            break;
    }
}

std::optional<std::uint64_t> Form::next_deadline() const {
    std::optional<std::uint64_t> next;
    for (const Timer* t : timers_)
        if (const auto d = t->deadline(); d && (!next || *d < *next)) next = d;
    return next;
}

void Form::fire_due_timers(std::uint64_t now) {
    // The timers as they were when the round began, in a list kept from tick
    // to tick, so that a tick allocates nothing.
    firing_.assign(timers_.begin(), timers_.end());
    for (Timer* t : firing_) t->fire_if_due(now);
}

void Form::use_window_memory() {
    const int w = frame_.width();
    const int h = frame_.height();
    // An overlay is drawn over a copy of the frame: the frame then has
    // memory of its own, so that nothing drawn over it is in it.
    Pixel* lent = overlay_.empty() ? display_.lend_frame(w, h) : nullptr;
    if (lent == frame_.borrowed()) return;
    // Moving to other memory keeps nothing of what was drawn.
    frame_ = lent ? Bitmap::over(lent, w, h) : Bitmap(w, h);
    repaint_all_ = true;
}

void Form::flush() {
    if (!shown_) return;
    follow_border(display_.border());
    use_window_memory();
    // Controls keep their order: one under a later control is drawn again
    // with everything, so that the later one stays on top.
    for (const Control* c : repaint_)
        if (covered_by_later(controls_, c)) repaint_all_ = true;
    if (repaint_all_) repaint_all();
    for (Control* c : repaint_) {
        c->paint(frame_);
        add_rect(dirty_, c->outer_rect().intersected(frame_.bounds()));
    }
    repaint_.clear();
    for (const ImageDirty& d : image_dirty_) add_rect(dirty_, d.control->refresh_from_image(frame_, d.rect));
    image_dirty_.clear();
    if (overlay_changed_) {
        overlay_changed_ = false;
        add_rect(dirty_, frame_.bounds());
    }
    if (dirty_.empty()) return;
    if (!overlay_.empty()) {
        present_with_overlay();
    } else {
        display_.present(frame_, dirty_);
    }
    dirty_.clear();
}

void Form::Overlay(std::vector<OverlayShape> shapes) {
    if (shapes.empty() && overlay_.empty()) return;
    overlay_ = std::move(shapes);
    overlay_changed_ = true;
}

// The frame with the overlay over it, in a picture of its own, all of it:
// an overlay is for a person looking, and a whole window is small.
void Form::present_with_overlay() {
    shown_with_overlay_ = frame_;
    for (const OverlayShape& shape : overlay_) draw_shape(shown_with_overlay_, shape);
    const Rect all = shown_with_overlay_.bounds();
    display_.present(shown_with_overlay_, std::span(&all, 1));
}

void Form::draw_shape(Bitmap& target, const OverlayShape& shape) {
    const Rect& r = shape.rect;
    switch (shape.kind) {
        case OverlayShape::Kind::Fill: target.fill_rect(r, shape.colour); break;
        case OverlayShape::Kind::Outline:
            target.fill_rect({r.x, r.y, r.w, 1}, shape.colour);
            target.fill_rect({r.x, r.bottom() - 1, r.w, 1}, shape.colour);
            target.fill_rect({r.x, r.y, 1, r.h}, shape.colour);
            target.fill_rect({r.right() - 1, r.y, 1, r.h}, shape.colour);
            break;
        case OverlayShape::Kind::Text: {
            if (!overlay_font_) overlay_font_ = CaptionFont::find(FontSpec{}.name, FontSpec{}.size, false, "");
            if (!overlay_font_) return;
            // Centred in a box as wide as the text: drawn from its left.
            const Rect box{r.x, r.y, overlay_font_->text_width(shape.text), overlay_font_->line_height()};
            overlay_font_->draw_centred(target, box, shape.text, shape.colour);
            break;
        }
    }
}

}  // namespace platform
