#include "platform/forms/timer.h"

#include "platform/core/error.h"
#include "platform/forms/form_host.h"

namespace platform {

Timer::Timer(FormHost& form, std::string name) : form_(form), name_(std::move(name)) {
    form_.add_timer(this);
    restart();
}

Timer::~Timer() { form_.remove_timer(this); }

void Timer::Interval(std::int32_t ms) {
    if (ms < 0 || ms > 65535)
        raise(ErrorNumber::InvalidPropertyValue,
              "Invalid property value: a timer's interval is 0 to 65535 milliseconds, not " + std::to_string(ms));
    interval_ = ms;
    restart();
}

void Timer::Enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) restart();
}

void Timer::hold(bool on) {
    if (on == held_) return;
    held_ = on;
    if (!on) restart();
}

void Timer::restart() { due_ = form_.now_ms() + static_cast<std::uint64_t>(interval_); }

std::optional<std::uint64_t> Timer::deadline() const {
    if (!enabled_ || held_ || interval_ == 0) return std::nullopt;
    return due_;
}

void Timer::fire_if_due(std::uint64_t now) {
    if (!enabled_ || held_ || interval_ == 0 || now < due_) return;
    // The next tick keeps the cadence; a loop that fell behind by a whole
    // interval does not make up for it with a burst of ticks.
    due_ += static_cast<std::uint64_t>(interval_);
    if (due_ <= now) due_ = now + static_cast<std::uint64_t>(interval_);
    if (OnTimer) OnTimer();
}

}  // namespace platform
