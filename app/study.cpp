#include "app/study.h"

#include "app/frm_base.h"

namespace {

constexpr int kSlowest = 16;

}  // namespace

bool Study::key_down(int key) {
    switch (key) {
        case platform::kKeySpace: toggle_pause(); return true;
        case platform::kKeyPeriod: step(); return true;
        case platform::kKeyMinus: slow_down(); return true;
        case platform::kKeyPlus: speed_up(); return true;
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
