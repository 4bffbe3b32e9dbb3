// The yardstick of the whole-program benchmark (desktop_cost.sh): the least
// an SDL2 program can do to show what the sprite demo shows. It opens a
// window of the demo's client size, brings one whole frame to it through
// the window surface, and then, while the left button is held in it, copies
// every 36 ms the rectangles that a tick of the demo presents into the
// window surface and presents them:
//
//   held in the left half     the 40 x 40 box going to and fro in the view,
//                             and the 40 x 40 work buffer (the box moving)
//   held in the right half    the whole 350 x 180 view and the work buffer
//                             (the world scrolling)
//
// With nothing held it waits for events, as the demo does. Its pixels come
// from a picture made before the window is shown, so a tick is a row copy
// and the present, as the demo's fast path is. Closing the window ends it.

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The demo's layout on a frameless window: its client size, the view's
// client area, the box's size and first place in the view, and the work
// buffer's client area.
constexpr int kWidth = 386;
constexpr int kHeight = 342;
constexpr SDL_Rect kView{18, 18, 350, 180};
constexpr int kBox = 40;
constexpr int kBoxStartX = 155;
constexpr int kBoxY = 70;
constexpr SDL_Rect kBuffer{147, 254, kBox, kBox};
constexpr Uint32 kInterval = 36;

enum class Mode { Idle, Moving, Scrolling };

// What a press at client x starts.
Mode mode_at(int x) { return x < kWidth / 2 ? Mode::Moving : Mode::Scrolling; }

// The picture the pixels come from: twice the window's width, so that a copy
// shifted by up to a window's width never runs off its rows. Any 32-bit
// value is a pixel of a 32-bit surface, so it needs no format.
constexpr int kPictureWidth = 2 * kWidth;

std::vector<Uint32> make_picture() {
    std::vector<Uint32> picture(static_cast<std::size_t>(kPictureWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            picture[static_cast<std::size_t>(y) * kPictureWidth + x] = (Uint32(x) * 0x010203u + Uint32(y) * 0x030201u) & 0xFFFFFFu;
    return picture;
}

// Copies the rectangle `r` of the picture, taken `shift` pixels further
// right, into the same place of the surface.
void copy_rect(const std::vector<Uint32>& picture, SDL_Rect r, int shift, SDL_Surface* surface) {
    for (int y = 0; y < r.h; ++y) {
        auto* to = static_cast<Uint8*>(surface->pixels) + (r.y + y) * surface->pitch + r.x * 4;
        const Uint32* from = picture.data() + static_cast<std::size_t>(r.y + y) * kPictureWidth + r.x + shift;
        std::memcpy(to, from, static_cast<std::size_t>(r.w) * 4);
    }
}

// The box's left edge in the view, going to and fro in 4-pixel steps.
class Sweep {
public:
    int next() {
        if (x_ + step_ < 0 || x_ + step_ > kView.w - kBox) step_ = -step_;
        x_ += step_;
        return x_;
    }

private:
    int x_ = kBoxStartX;
    int step_ = 4;
};

int run() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "sdl_minimal: %s\n", SDL_GetError()), 1;
    const std::vector<Uint32> picture = make_picture();
    SDL_Window* window = SDL_CreateWindow("sdl_minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4)
        return std::fprintf(stderr, "sdl_minimal: no 32-bit window surface: %s\n", SDL_GetError()), 1;
    copy_rect(picture, {0, 0, kWidth, kHeight}, 0, surface);
    SDL_UpdateWindowSurface(window);

    Sweep sweep;
    int shift = 0;
    Mode mode = Mode::Idle;
    Uint64 due = 0;
    for (;;) {
        SDL_Event event;
        const Uint64 now = SDL_GetTicks64();
        const bool got = mode == Mode::Idle ? SDL_WaitEvent(&event) != 0
                                            : SDL_WaitEventTimeout(&event, now >= due ? 0 : int(due - now)) != 0;
        if (got) {
            if (event.type == SDL_QUIT) break;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                SDL_UpdateWindowSurface(window);
            if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
                mode = mode_at(event.button.x);
                due = SDL_GetTicks64() + kInterval;
            }
            if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) mode = Mode::Idle;
            continue;
        }
        if (mode == Mode::Idle || SDL_GetTicks64() < due) continue;
        due += kInterval;
        SDL_Rect rects[2] = {{kView.x + sweep.next(), kView.y + kBoxY, kBox, kBox}, kBuffer};
        if (mode == Mode::Scrolling) rects[0] = kView;
        shift = (shift + 4) % kWidth;
        for (const SDL_Rect& r : rects) copy_rect(picture, r, shift, surface);
        SDL_UpdateWindowSurfaceRects(window, rects, 2);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main() { return run(); }
