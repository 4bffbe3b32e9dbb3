// How long a program takes from exec to its first complete frame on the
// screen, for the whole-program benchmark (desktop_cost.sh):
//
//   first_frame SETTLE_MS PROGRAM [ARGUMENTS...]
//
// It watches the X server named by DISPLAY (a private one with nothing else
// on it), starts the program, and records when the program's window is
// mapped and every rectangle of the screen that is drawn, with what the
// rectangle shows just after. Once nothing has been drawn for SETTLE_MS the
// screen is taken as complete; the first complete frame is the first moment
// at which the drawn area already looked as it does then. It prints
//
//   pid PID mapped MS complete MS
//
// (milliseconds from just before exec), then waits for the program to end
// and exits with its status. Needs the DAMAGE extension.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    Area united(const Area& o) const {
        if (empty()) return o;
        const int l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(x + w, o.x + o.w) - l, std::max(y + h, o.y + o.h) - t};
    }
};

// The screen's pixels in `a`, one value a pixel.
struct Shot {
    Area area;
    std::vector<unsigned long> pixels;
};

Shot grab(Display* d, Window root, Area a) {
    Shot s{a, {}};
    XImage* image = XGetImage(d, root, a.x, a.y, static_cast<unsigned>(a.w), static_cast<unsigned>(a.h), AllPlanes,
                              ZPixmap);
    if (!image) return s;
    s.pixels.resize(static_cast<std::size_t>(a.w) * a.h);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) s.pixels[static_cast<std::size_t>(y) * a.w + x] = XGetPixel(image, x, y);
    XDestroyImage(image);
    return s;
}

// Pastes `part` into `whole` where their areas overlap.
void paste(Shot& whole, const Shot& part) {
    if (part.pixels.empty()) return;
    for (int y = 0; y < part.area.h; ++y)
        for (int x = 0; x < part.area.w; ++x) {
            const int wx = part.area.x + x - whole.area.x, wy = part.area.y + y - whole.area.y;
            if (wx < 0 || wy < 0 || wx >= whole.area.w || wy >= whole.area.h) continue;
            whole.pixels[static_cast<std::size_t>(wy) * whole.area.w + wx] =
                part.pixels[static_cast<std::size_t>(y) * part.area.w + x];
        }
}

struct Drawn {
    double at_ms;
    Shot shot;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame SETTLE_MS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const int settle_ms = std::atoi(argv[1]);
    Display* d = XOpenDisplay(nullptr);
    int damage_event = 0, damage_error = 0;
    if (!d || !XDamageQueryExtension(d, &damage_event, &damage_error)) {
        std::fprintf(stderr, "first_frame: no X server with DAMAGE at DISPLAY\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    const int screen_w = DisplayWidth(d, DefaultScreen(d)), screen_h = DisplayHeight(d, DefaultScreen(d));
    XSelectInput(d, root, SubstructureNotifyMask);
    XDamageCreate(d, root, XDamageReportRawRectangles);
    // What the screen showed before, to replay the drawing over.
    Shot screen = grab(d, root, {0, 0, screen_w, screen_h});
    XSync(d, False);

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(d));
        execvp(argv[2], argv + 2);
        std::perror("first_frame: exec");
        _exit(127);
    }

    double mapped_ms = -1;
    std::vector<Drawn> drawn;
    Area all;
    Clock::time_point last = Clock::now();
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    while (mapped_ms < 0 || drawn.empty() || ms_since(last, Clock::now()) < settle_ms) {
        if (!XPending(d)) {
            const int left = settle_ms - static_cast<int>(ms_since(last, Clock::now()));
            poll(&p, 1, std::max(1, left));
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                std::fprintf(stderr, "first_frame: %s ended before it settled\n", argv[2]);
                return 1;
            }
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        const Clock::time_point now = Clock::now();
        if (e.type == MapNotify && mapped_ms < 0) mapped_ms = ms_since(t0, now);
        if (e.type == damage_event + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(e);
            const Area a{damage.area.x, damage.area.y, damage.area.width, damage.area.height};
            drawn.push_back({ms_since(t0, now), grab(d, root, a)});
            all = all.united(a);
            last = Clock::now();
        }
    }

    const Shot final_shot = grab(d, root, all);
    Shot replay{all, {}};
    replay.pixels.assign(final_shot.pixels.size(), 0);
    paste(replay, screen);
    double complete_ms = -1;
    for (const Drawn& step : drawn) {
        paste(replay, step.shot);
        if (replay.pixels == final_shot.pixels) {
            complete_ms = step.at_ms;
            break;
        }
    }
    std::printf("pid %d mapped %.2f complete %.2f\n", static_cast<int>(pid), mapped_ms, complete_ms);
    std::fflush(stdout);
    XCloseDisplay(d);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
