#include "app/study.h"

#include "app/frm_base.h"
#include "platform/core/arith.h"
#include "platform/raster/raster.h"

namespace {

constexpr int kSlowest = 16;

}  // namespace

Study::Study(frmBase& form)
    : form_(form),
      recorder_([this](const platform::Picture& source) { return name_of(source); },
                [this](const Composition& c) {
                    last_ = c;
                    show_stages();
                }) {}

Study::~Study() {
    if (stages_) form_.picSave.watch(nullptr);
}

bool Study::key_down(int key) {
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
        default: return false;
    }
}

void Study::arrow_pressed() {
    // The press set the direction and enabled the held timer; the one tick
    // it asks for runs now.
    if (paused_) form_.timeMover_Timer();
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
        form_.picSave.watch(nullptr);
        stages_->Hide();
        return;
    }
    if (!stages_) {
        stages_ = std::make_unique<frmStages>(form_.environment());
        // Its keys are the main window's.
        stages_->OnKeyDown = [this](int key, int shift) { form_.on_key_down(key, shift); };
        stages_->OnKeyUp = [this](int key, int shift) { form_.on_key_up(key, shift); };
        // Beside the main window, tops aligned.
        stages_->Move(platform::chk(form_.Left() + form_.Width() + 8 * form_.Screen.TwipsPerPixelX()), form_.Top());
    }
    form_.picSave.watch(&recorder_);
    // The box drawn again, as it is: the stages of what the view shows.
    form_.DrawVimo();
    stages_->Show();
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
