#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class FormHost;

// A timer: while enabled with a non-zero interval, it raises Timer every
// Interval milliseconds on the user-interface thread. Enabling a running
// timer, or setting Enabled to the value it has, changes nothing; setting the
// interval of a running timer starts the interval anew.
class Timer {
public:
    Timer(FormHost& form, std::string name);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const std::string& Name() const { return name_; }

    // Milliseconds, 0 to 65535; 0 means no ticks.
    std::int32_t Interval() const { return interval_; }
    void Interval(std::int32_t ms);
    bool Enabled() const { return enabled_; }
    void Enabled(bool on);

    // Stops the ticks without touching Enabled or Interval, so that time
    // can stand still while the handlers go on setting them as ever.
    // Letting go starts the interval anew.
    bool held() const { return held_; }
    void hold(bool on);

    // The handler of the Timer event.
    std::function<void()> OnTimer;

    // When the next tick is due, or nothing when none is coming.
    std::optional<std::uint64_t> deadline() const;

private:
    // The form raises the ticks that are due; it is the only caller.
    friend class Form;
    // Raises Timer if a tick is due at `now`, and schedules the next one.
    void fire_if_due(std::uint64_t now);

    void restart();

    FormHost& form_;
    std::string name_;
    std::int32_t interval_ = 0;
    bool enabled_ = true;
    bool held_ = false;
    std::uint64_t due_ = 0;
};

}  // namespace platform
