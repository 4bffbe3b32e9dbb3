#include "platform/display/canvas_display.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

namespace {

// The page's side of the canvases. Module.canvas is the element the page
// gave the program, named here by "" ; a display for another window makes a
// canvas of its own after the last one ("canvas-2", ...). The page lays
// them out and tells how the program is doing through the hooks it sets on
// Module (see web/page.html): onCanvasSized, onFirstFrame and showNote.

EM_JS(void, make_canvas, (const char* id), {
    const canvas = document.createElement('canvas');
    canvas.id = UTF8ToString(id);
    canvas.hidden = true;
    canvas.oncontextmenu = function(e) { e.preventDefault(); };
    const all = document.querySelectorAll('canvas');
    all[all.length - 1].after(canvas);
});

EM_JS(void, size_canvas, (const char* id, int width, int height), {
    const canvas = UTF8ToString(id) ? document.getElementById(UTF8ToString(id)) : Module['canvas'];
    canvas.width = width;
    canvas.height = height;
    if (Module['onCanvasSized']) Module['onCanvasSized']();
});

EM_JS(void, show_canvas, (const char* id, bool shown), {
    const canvas = document.getElementById(UTF8ToString(id));
    canvas.hidden = !shown;
    if (Module['onCanvasSized']) Module['onCanvasSized']();
});

EM_JS(void, title_canvas, (const char* id, const char* title), {
    document.getElementById(UTF8ToString(id)).title = UTF8ToString(title);
});

EM_JS(void, tell_first_frame, (), {
    if (Module['onFirstFrame']) Module['onFirstFrame']();
});

EM_JS(void, title_page, (const char* title), { document.title = UTF8ToString(title); });

// Copies w x h pixels of RGBA bytes from the program's memory to the canvas
// at (x, y), replacing what is there.
EM_JS(void, put_on_canvas, (const char* id, int x, int y, int w, int h, const void* rgba), {
    const canvas = UTF8ToString(id) ? document.getElementById(UTF8ToString(id)) : Module['canvas'];
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, w, h), x, y);
});

EM_JS(void, show_note, (const char* text, const char* kind), {
    Module['showNote'](UTF8ToString(text), UTF8ToString(kind));
});

EM_JS(int, page_is_fullscreen, (), { return document.fullscreenElement ? 1 : 0; });

// The pointers on the canvas (mouse, pen, fingers) and the page's focus, to
// canvas_display_pointer and canvas_display_lost. A pointer's place is the
// canvas pixel under it: where the page shows each canvas pixel as a whole
// block of device pixels, counted in device pixels from the canvas's
// painted edge, so that every block maps to its own pixel; shrunk, in
// proportion. A press captures the pointer, as a desktop window captures
// the mouse, so that moves and the release arrive wherever they happen.
EM_JS(void, listen_to_page, (void* display, const char* id), {
    const name = UTF8ToString(id);
    const canvas = name ? document.getElementById(name) : Module['canvas'];
    const at = function(e) {
        const r = canvas.getBoundingClientRect();
        const dpr = window.devicePixelRatio || 1;
        const block = r.width * dpr / canvas.width;
        const whole = Math.round(block);
        if (whole >= 1 && Math.abs(block - whole) < 1e-3)
            return [Math.floor((Math.floor(e.clientX * dpr + 1e-3) - Math.round(r.left * dpr)) / whole),
                    Math.floor((Math.floor(e.clientY * dpr + 1e-3) - Math.round(r.top * dpr)) / whole)];
        return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
                Math.floor((e.clientY - r.top) * canvas.height / r.height)];
    };
    const send = function(kind, e) {
        const p = at(e);
        const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
        Module['_canvas_display_pointer'](display, kind, e.pointerId, e.buttons, p[0], p[1], mods);
    };
    const lost = function() { Module['_canvas_display_lost'](display); };
    const on = {
        canvas: {
            'pointerdown': function(e) {
                canvas.setPointerCapture(e.pointerId);
                send(0, e);
                e.preventDefault();  // no text selection or dragging starts on the canvas
            },
            'pointermove': function(e) { send(1, e); },
            'pointerup': function(e) { send(2, e); },
            'pointercancel': function(e) { send(3, e); },
            'lostpointercapture': function(e) { send(3, e); }
        },
        window: {
            'blur': lost,
            'pagehide': lost
        },
        document: {
            'visibilitychange': function() { if (document.hidden) lost(); }
        }
    };
    const targets = {canvas: canvas, window: window, document: document};
    for (const t in on)
        for (const type in on[t]) targets[t].addEventListener(type, on[t][type]);
    Module['canvasListeners' + name] = function() {
        for (const t in on)
            for (const type in on[t]) targets[t].removeEventListener(type, on[t][type]);
    };
});

EM_JS(void, stop_listening_to_page, (const char* id), {
    const name = 'canvasListeners' + UTF8ToString(id);
    if (Module[name]) Module[name]();
    Module[name] = null;
});

// The keys the runtime reports, by the DOM's names of them.
int key_of(const char* dom_key) {
    const std::string_view key(dom_key);
    if (key == "Escape") return kKeyEscape;
    if (key == "ArrowLeft") return kKeyLeft;
    if (key == "ArrowUp") return kKeyUp;
    if (key == "ArrowRight") return kKeyRight;
    if (key == "ArrowDown") return kKeyDown;
    if (key == " ") return kKeySpace;
    if (key == "F1") return kKeyF1;
    if (key == "o" || key == "O") return kKeyO;
    if (key == "s" || key == "S") return kKeyS;
    if (key == "x" || key == "X") return kKeyX;
    if (key == "+" || key == "=") return kKeyPlus;
    if (key == "-") return kKeyMinus;
    if (key == ".") return kKeyPeriod;
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '8') return kKeyDigit1 + (key[0] - '1');
    return 0;  // keys that mean nothing to the runtime
}

PageInput::Modifiers modifiers_of(int bits) {
    return {.shift = (bits & 1) != 0, .ctrl = (bits & 2) != 0, .alt = (bits & 4) != 0, .meta = (bits & 8) != 0};
}

std::function<void()>& page_step() {
    static std::function<void()> step;
    return step;
}

void run_page_step() { page_step()(); }

std::function<void()>& page_start_again() {
    static std::function<void()> start;
    return start;
}

}  // namespace

// The page's events, from listen_to_page and emscripten's key callbacks.
struct CanvasEvents {
    enum PointerKind { kDown, kMove, kUp, kCancel };

    static void on_pointer(CanvasDisplay& display, int kind, int id, int buttons, int x, int y, int mods) {
        PageInput& input = display.input_;
        switch (kind) {
            case kDown:
                if (display.inside(x, y)) input.pointer_down(id, buttons, x, y, modifiers_of(mods));
                break;
            case kMove: input.pointer_move(id, buttons, x, y, modifiers_of(mods)); break;
            case kUp: input.pointer_up(id, buttons, x, y, modifiers_of(mods)); break;
            default: input.pointer_cancel(id); break;
        }
    }

    static void on_lost(CanvasDisplay& display) { display.input_.release_all(); }

    // Keys anywhere on the page. The ones the runtime reports are the
    // program's alone (the arrows do not also scroll the page); with Ctrl,
    // Alt or Meta they are the browser's, and so is Escape in full screen,
    // which leaves it.
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* data) {
        auto& display = *static_cast<CanvasDisplay*>(data);
        const int key = key_of(e->key);
        const PageInput::Modifiers m{.shift = e->shiftKey != 0, .ctrl = e->ctrlKey != 0, .alt = e->altKey != 0,
                                     .meta = e->metaKey != 0};
        if (type == EMSCRIPTEN_EVENT_KEYUP) return display.input_.key_up(key, m);
        if (key == kKeyEscape && page_is_fullscreen()) return EM_FALSE;
        return display.input_.key_down(key, e->repeat != 0, m);
    }
};

}  // namespace platform

extern "C" {

// Called by the page's listeners (listen_to_page).
EMSCRIPTEN_KEEPALIVE void canvas_display_pointer(void* display, int kind, int id, int buttons, int x, int y,
                                                 int mods) {
    platform::CanvasEvents::on_pointer(*static_cast<platform::CanvasDisplay*>(display), kind, id, buttons, x, y,
                                       mods);
}

EMSCRIPTEN_KEEPALIVE void canvas_display_lost(void* display) {
    platform::CanvasEvents::on_lost(*static_cast<platform::CanvasDisplay*>(display));
}

// The page's button beside the line of an ended program.
EMSCRIPTEN_KEEPALIVE void canvas_display_start_again() {
    const std::function<void()> start = std::move(platform::page_start_again());
    platform::page_start_again() = nullptr;
    if (start) start();
}

}  // extern "C"

namespace platform {

CanvasDisplay::CanvasDisplay() { emscripten_get_screen_size(&screen_width_, &screen_height_); }

CanvasDisplay::CanvasDisplay(Another, const CanvasDisplay& first, int number)
    : id_("canvas-" + std::to_string(number)), screen_width_(first.screen_width_), screen_height_(first.screen_height_) {
    make_canvas(id_.c_str());
}

std::unique_ptr<Display> CanvasDisplay::open_another() {
    return std::unique_ptr<Display>(new CanvasDisplay(Another{}, *this, ++others_made_ + 1));
}

CanvasDisplay::~CanvasDisplay() {
    stop_listening_to_page(id_.c_str());
    // The keys are the first canvas's.
    if (!id_.empty()) return;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

void CanvasDisplay::show(const WindowSpec& window) {
    width_ = window.width;
    height_ = window.height;
    size_canvas(id_.c_str(), width_, height_);
    if (!id_.empty()) {
        title_canvas(id_.c_str(), window.title.c_str());
        show_canvas(id_.c_str(), true);
    } else {
        title_page(window.title.c_str());
    }
    if (listening_) return;
    listening_ = true;
    listen_to_page(this, id_.c_str());
    if (!id_.empty()) return;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, CanvasEvents::on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, CanvasEvents::on_key);
}

void CanvasDisplay::hide() {
    input_.release_all();
    while (input_.next()) {
    }
    if (!id_.empty()) show_canvas(id_.c_str(), false);
}

void CanvasDisplay::retitle(const std::string& title) {
    if (id_.empty()) {
        title_page(title.c_str());
    } else {
        title_canvas(id_.c_str(), title.c_str());
    }
}

void CanvasDisplay::reshape(const WindowSpec& window) {
    const bool resized = window.width != width_ || window.height != height_;
    width_ = window.width;
    height_ = window.height;
    // Resizing a canvas clears it; the runtime presents the whole frame after
    // a change of size.
    if (resized) size_canvas(id_.c_str(), width_, height_);
}

void CanvasDisplay::present(const Bitmap& frame, std::span<const Rect> changed) {
    assert(!frame.is_mono());
    const Rect area = frame.bounds().intersected({0, 0, width_, height_});
    for (const Rect& wanted : changed) {
        const Rect r = wanted.intersected(area);
        if (r.is_empty()) continue;
        rgba_.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h) * 4);
        std::uint8_t* out = rgba_.data();
        for (int y = r.y; y < r.bottom(); ++y) {
            const Pixel* row = frame.row32(y) + r.x;
            for (int i = 0; i < r.w; ++i, out += 4) {
                const Color c = color_of(row[i]);
                out[0] = static_cast<std::uint8_t>(red_of(c));
                out[1] = static_cast<std::uint8_t>(green_of(c));
                out[2] = static_cast<std::uint8_t>(blue_of(c));
                out[3] = 255;  // opaque
            }
        }
        put_on_canvas(id_.c_str(), r.x, r.y, r.w, r.h, rgba_.data());
    }
    if (!shown_) {
        shown_ = true;
        if (id_.empty()) tell_first_frame();
    }
}

std::optional<DisplayEvent> CanvasDisplay::wait_event(std::optional<std::uint64_t>) { return input_.next(); }

std::uint64_t CanvasDisplay::now_ms() const { return static_cast<std::uint64_t>(emscripten_get_now()); }

void run_in_browser(std::function<void()> step) {
    page_step() = std::move(step);
    // 0 frames a second: at the page's animation frames, which the browser
    // stops while the page is hidden. The runtime's timers keep their own
    // time, so a 36 ms timer still ticks every 36 ms on average.
    emscripten_set_main_loop(run_page_step, 0, EM_FALSE);
}

void stop_running_in_browser() { emscripten_cancel_main_loop(); }

void show_on_page_instead_of_canvas(const std::string& line, PageNote note, std::function<void()> start_again) {
    page_start_again() = std::move(start_again);
    show_note(line.c_str(), note == PageNote::Failure ? "failure" : "ended");
}

}  // namespace platform
