#include "app/study.h"

#include "app/frm_base.h"
#include "platform/core/arith.h"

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
    if (paused_) notes = "paused";
    if (slowness_ > 1) notes += (notes.empty() ? "×" : ", ×") + std::to_string(slowness_) + " slower";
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
    stages_->ShowComposition(last_, form_.imgMask.Picture(), magnification_, "the mask method: AND, then OR");
}

std::string Study::name_of(const platform::Picture& source) const {
    const platform::Bitmap* b = source.bitmap();
    if (b == form_.imgWhite.Picture().bitmap()) return "sprite on white";
    if (b == form_.imgBlack.Picture().bitmap()) return "sprite on black";
    if (b == form_.imgMask.Picture().bitmap()) return "mask";
    if (b == form_.imgVimo.Picture().bitmap()) return "sprite";
    return "picture";
}
