// The program left running for a long time under a random hand on the mouse:
// 100,000 timer ticks of presses and releases of the left and right buttons
// over all four arrows. After every tick the scene must still be sound (the
// box inside the view where it fits, the scroll offset inside the world, the
// box composed by the colour-key rule), and the heap must not grow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "platform/raster/gdi.h"
#include "tests/app/app_harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define LONG_RUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LONG_RUN_ASAN 1
#endif
#endif

#ifdef LONG_RUN_ASAN
// From the sanitizer runtime (GCC ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using platform::Bitmap;
using platform::Color;
using platform::Rect;
using test_support::HeadlessProgram;

constexpr int kTicks = 100'000;
constexpr int kWarmUpTicks = 1'000;  // lets caches and buffers reach their size
constexpr int kFullViewEvery = 1'000;
constexpr int kMargin = 4;
// What the heap may differ by between the end of the warm-up and the end:
// room for a container's capacity to round up, far less than a leak of a
// few bytes a tick would add over 99,000 ticks.
constexpr long long kHeapSlack = 64 * 1024;

// The bytes the program holds on the heap now: glibc's blocks in use plus
// the large ones it maps on their own (a bitmap of the view is one). Under
// AddressSanitizer the allocator is its own and glibc's figures say nothing.
long long heap_in_use() {
#ifdef LONG_RUN_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// A hand on the mouse. Each tick it may, one time in sixteen, move to one of
// the four arrows and press a button that is up or release one that is down,
// the left or the right one, at random from a fixed seed. So holds last
// about thirty ticks: long enough to reach the view's edges and scroll.
class RandomHand {
public:
    explicit RandomHand(HeadlessProgram& program) : program_(program) {}

    void act() {
        if (rng_() % 16 != 0) return;
        const int b = static_cast<int>(rng_() % 2);
        const platform::Point at = program_.centre_of(program_.form->btnGo[rng_() % 4]);
        const int button = b == 0 ? platform::kLeftButton : platform::kRightButton;
        program_.display.move_pointer(at.x, at.y);
        if (held_[b])
            program_.display.release(at.x, at.y, button);
        else
            program_.display.press(at.x, at.y, button);
        held_[b] = !held_[b];
        program_.pump();
    }

private:
    HeadlessProgram& program_;
    std::mt19937 rng_{20240611};
    bool held_[2] = {false, false};
};

// Reads the scene on the in-memory screen against the state that drew it.
class SceneCheck {
public:
    SceneCheck(const HeadlessProgram& program, const Bitmap& world, const Bitmap& sprite)
        : program_(program), world_(world), sprite_(sprite), view_(program.form->picGameWindow.client_rect()) {}

    // What is wrong with the state, or "".
    std::string state_fault() const {
        const SceneState& s = program_.form->state();
        std::ostringstream out;
        if (s.BoxWidth <= s.ViewWidth && (s.BoxX < 0 || s.BoxX + s.BoxWidth > s.ViewWidth))
            out << "the box's x " << s.BoxX << " leaves the view; ";
        if (s.BoxHeight <= s.ViewHeight && (s.BoxY < 0 || s.BoxY + s.BoxHeight > s.ViewHeight))
            out << "the box's y " << s.BoxY << " leaves the view; ";
        if (s.OffsetX < 0 || s.OffsetX > s.MapWidth) out << "OffsetX " << s.OffsetX << " is outside the world; ";
        if (s.OffsetY < 0 || s.OffsetY > s.MapHeight) out << "OffsetY " << s.OffsetY << " is outside the world; ";
        return out.str();
    }

    // The box's part of the view.
    Rect box() const {
        const SceneState& s = program_.form->state();
        return Rect{static_cast<int>(s.BoxX), static_cast<int>(s.BoxY), static_cast<int>(s.BoxWidth),
                    static_cast<int>(s.BoxHeight)}
            .intersected({0, 0, view_.w, view_.h});
    }
    Rect whole_view() const { return {0, 0, view_.w, view_.h}; }

    // The first pixel of `area` (in view pixels) that breaks the composition
    // rule, described, or "". Precondition: the offsets and the box's place
    // are whole pixels, so each view pixel shows exactly one world pixel.
    std::string composition_fault(Rect area) const {
        for (int vy = area.y; vy < area.y + area.h; ++vy)
            for (int vx = area.x; vx < area.x + area.w; ++vx) {
                const Color got = program_.display.screen().pixel(view_.x + vx, view_.y + vy);
                const Color want = expected(vx, vy);
                if (got != want) {
                    std::ostringstream out;
                    out << "view pixel (" << vx << ", " << vy << ") is 0x" << std::hex << value_of(got)
                        << ", expected 0x" << value_of(want);
                    return out.str();
                }
            }
        return "";
    }

private:
    // A sprite pixel that is not the key colour shows itself; the world shows
    // everywhere else: under key pixels, in the margin and outside the box.
    Color expected(int vx, int vy) const {
        const SceneState& s = program_.form->state();
        const int sx = vx - static_cast<int>(s.BoxX) - kMargin;
        const int sy = vy - static_cast<int>(s.BoxY) - kMargin;
        if (sx >= 0 && sy >= 0 && sx < sprite_.width() && sy < sprite_.height() && sprite_.pixel(sx, sy) != KeyColor)
            return sprite_.pixel(sx, sy);
        const int wx = (static_cast<int>(s.OffsetX) + vx) % world_.width();
        const int wy = (static_cast<int>(s.OffsetY) + vy) % world_.height();
        return world_.pixel(wx, wy);
    }

    const HeadlessProgram& program_;
    const Bitmap& world_;
    const Bitmap& sprite_;
    Rect view_;
};

bool whole(float v) { return std::floor(v) == v; }

TEST(LongRun, AHundredThousandTicksOfRandomPressesKeepTheSceneSoundAndTheHeapFlat) {
    // Even sizes keep the offsets and the box on whole pixels; the world is
    // just larger than the view, so the view wraps across both seams often.
    const Bitmap world = test_support::coordinate_world(400, 200);
    const Bitmap sprite = test_support::test_sprite(16, 12);
    HeadlessProgram program(world, sprite);
    program.start();
    const SceneState& s = program.form->state();
    ASSERT_TRUE(whole(s.OffsetX) && whole(s.OffsetY) && whole(s.BoxX) && whole(s.BoxY));
    ASSERT_LE(s.BoxWidth, s.ViewWidth);
    ASSERT_LE(s.BoxHeight, s.ViewHeight);

    const SceneCheck check(program, world, sprite);
    RandomHand hand(program);
    long long heap_after_warm_up = 0;
    std::size_t objects_after_warm_up = 0;
    int scrolls = 0;
    float lowest_x = s.BoxX, highest_x = s.BoxX, lowest_y = s.BoxY, highest_y = s.BoxY;
    for (int tick = 1; tick <= kTicks; ++tick) {
        const float offset_before = s.OffsetX + s.OffsetY;
        hand.act();
        program.tick();
        scrolls += s.OffsetX + s.OffsetY != offset_before;
        lowest_x = std::min(lowest_x, s.BoxX), highest_x = std::max(highest_x, s.BoxX);
        lowest_y = std::min(lowest_y, s.BoxY), highest_y = std::max(highest_y, s.BoxY);
        std::string fault = check.state_fault();
        const Rect area = tick % kFullViewEvery == 0 ? check.whole_view() : check.box();
        if (fault.empty()) fault = check.composition_fault(area);
        if (!fault.empty()) {
            FAIL() << "after tick " << tick << " (box at " << s.BoxX << ", " << s.BoxY << ", offset " << s.OffsetX
                   << ", " << s.OffsetY << "): " << fault;
        }
        if (tick == kWarmUpTicks) {
            heap_after_warm_up = heap_in_use();
            objects_after_warm_up = platform::gdi::live_objects();
        }
    }
    // The hand must have taken the box to every edge and scrolled often, or
    // the checks above saw little.
    EXPECT_LT(lowest_x, 4);
    EXPECT_GT(highest_x + s.BoxWidth, s.ViewWidth - 4);
    EXPECT_LT(lowest_y, 4);
    EXPECT_GT(highest_y + s.BoxHeight, s.ViewHeight - 4);
    EXPECT_GT(scrolls, 1000);
    EXPECT_EQ(platform::gdi::live_objects(), objects_after_warm_up);
    const long long growth = heap_in_use() - heap_after_warm_up;
    EXPECT_LE(growth, kHeapSlack) << "the heap grew by " << growth << " bytes over " << kTicks - kWarmUpTicks
                                  << " ticks";
}

}  // namespace
