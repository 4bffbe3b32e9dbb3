#include "platform/display/canvas_display.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The page's side of the canvases. Module.canvas is the element the page
// gave the program (see web/shell.html), id "canvas"; a display for another
// window makes a canvas of its own beside the last one, "canvas-2" and on.

EM_JS(void, make_canvas, (const char* id), {
    const canvas = document.createElement('canvas');
    canvas.id = UTF8ToString(id);
    const canvases = document.querySelectorAll('canvas');
    canvases[canvases.length - 1].after(canvas);
});

EM_JS(void, size_canvas, (const char* id, int width, int height), {
    const canvas = document.getElementById(UTF8ToString(id));
    canvas.width = width;
    canvas.height = height;
});

EM_JS(void, show_canvas, (const char* id, bool shown), {
    document.getElementById(UTF8ToString(id)).hidden = !shown;
});

EM_JS(void, title_canvas, (const char* id, const char* title), {
    document.getElementById(UTF8ToString(id)).title = UTF8ToString(title);
});

EM_JS(void, title_page, (const char* title), { document.title = UTF8ToString(title); });

// Copies w x h pixels of RGBA bytes from the program's memory to the canvas
// at (x, y), replacing what is there.
EM_JS(void, put_on_canvas, (const char* id, int x, int y, int w, int h, const void* rgba), {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
    document.getElementById(UTF8ToString(id)).getContext('2d').putImageData(new ImageData(pixels, w, h), x, y);
});

// The canvas's top left corner in the page's client coordinates, so that a
// release outside the canvas is placed relative to it too.
EM_JS(void, canvas_origin, (const char* id, int* x, int* y), {
    const r = document.getElementById(UTF8ToString(id)).getBoundingClientRect();
    HEAP32[x >> 2] = Math.round(r.left);
    HEAP32[y >> 2] = Math.round(r.top);
});

EM_JS(void, replace_canvas, (const char* text, const char* kind), {
    const note = document.createElement('p');
    note.className = UTF8ToString(kind);
    note.textContent = UTF8ToString(text);
    const canvas = Module['canvas'];
    if (canvas && canvas.parentNode)
        canvas.replaceWith(note);
    else
        document.body.appendChild(note);
});

// The DOM numbers buttons 0 (main), 1 (middle) and 2 (secondary).
int button_of(unsigned short dom_button) {
    switch (dom_button) {
        case 0: return kLeftButton;
        case 1: return kMiddleButton;
        case 2: return kRightButton;
        default: return 0;  // back and forward mean nothing to the runtime
    }
}

template <typename Event>
int shift_of(const Event& e) {
    return (e.shiftKey ? kShiftMask : 0) | (e.ctrlKey ? kCtrlMask : 0) | (e.altKey ? kAltMask : 0);
}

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

// The program's displays, the first one first: the page's mouse moves and
// releases go to each of them.
std::vector<CanvasDisplay*>& displays() {
    static std::vector<CanvasDisplay*> all;
    return all;
}

std::function<void()>& page_step() {
    static std::function<void()> step;
    return step;
}

void run_page_step() { page_step()(); }

}  // namespace

// The browser's mouse callbacks. A press counts on the canvas only; while a
// button is held the mouse stays the program's, as a desktop window captures
// it, so moves and the release arrive wherever they happen.
struct CanvasEvents {
    // A press on one canvas, `data` its display.
    static EM_BOOL on_press(int type, const EmscriptenMouseEvent* e, void* data) {
        return on_mouse(type, e, *static_cast<CanvasDisplay*>(data));
    }
    // A move or a release anywhere on the page, for every canvas.
    static EM_BOOL on_page_mouse(int type, const EmscriptenMouseEvent* e, void*) {
        EM_BOOL taken = EM_FALSE;
        for (CanvasDisplay* display : displays())
            if (display->shown_ && on_mouse(type, e, *display)) taken = EM_TRUE;
        return taken;
    }
    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, CanvasDisplay& display) {
        int left = 0, top = 0;
        canvas_origin(display.id_.c_str(), &left, &top);
        const int x = static_cast<int>(e->clientX) - left;
        const int y = static_cast<int>(e->clientY) - top;
        const int button = button_of(e->button);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (!button || !display.inside(x, y)) return EM_FALSE;
                display.held_buttons_ |= button;
                display.queue_.push_back({DisplayEvent::Kind::MouseDown, x, y, button, shift_of(*e)});
                return EM_TRUE;  // no text selection or dragging starts on the canvas
            case EMSCRIPTEN_EVENT_MOUSEUP:
                if (!(display.held_buttons_ & button)) return EM_FALSE;
                display.held_buttons_ &= ~button;
                display.queue_.push_back({DisplayEvent::Kind::MouseUp, x, y, button, shift_of(*e)});
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEMOVE:
                if (display.held_buttons_ || display.inside(x, y))
                    display.queue_.push_back({DisplayEvent::Kind::MouseMove, x, y, display.held_buttons_, shift_of(*e)});
                return EM_FALSE;
            default: return EM_FALSE;
        }
    }

    // Keys anywhere on the page. The ones the runtime reports are the
    // program's alone: the arrows do not also scroll the page.
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* data) {
        auto& display = *static_cast<CanvasDisplay*>(data);
        const int key = key_of(e->key);
        if (!key) return EM_FALSE;
        // A held key's auto-repeat is no new press.
        if (!e->repeat)
            display.queue_.push_back({.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? DisplayEvent::Kind::KeyDown
                                                                               : DisplayEvent::Kind::KeyUp,
                                      .shift = shift_of(*e),
                                      .key = key});
        return EM_TRUE;
    }
};

CanvasDisplay::CanvasDisplay() : id_("canvas") {
    emscripten_get_screen_size(&screen_width_, &screen_height_);
    displays().push_back(this);
}

CanvasDisplay::CanvasDisplay(Another, const CanvasDisplay& first)
    : id_("canvas-" + std::to_string(displays().size() + 1)),
      first_(false),
      screen_width_(first.screen_width_),
      screen_height_(first.screen_height_) {
    make_canvas(id_.c_str());
    show_canvas(id_.c_str(), false);
    displays().push_back(this);
}

std::unique_ptr<Display> CanvasDisplay::open_another() {
    return std::unique_ptr<Display>(new CanvasDisplay(Another{}, *displays().front()));
}

CanvasDisplay::~CanvasDisplay() {
    std::erase(displays(), this);
    emscripten_set_mousedown_callback(("#" + id_).c_str(), nullptr, EM_TRUE, nullptr);
    if (!first_) return;
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

void CanvasDisplay::show(const WindowSpec& window) {
    width_ = window.width;
    height_ = window.height;
    size_canvas(id_.c_str(), width_, height_);
    const bool again = shown_before_;
    shown_ = shown_before_ = true;
    if (!first_) {
        title_canvas(id_.c_str(), window.title.c_str());
        show_canvas(id_.c_str(), true);
    } else {
        title_page(window.title.c_str());
    }
    if (again) return;
    emscripten_set_mousedown_callback(("#" + id_).c_str(), this, EM_TRUE, CanvasEvents::on_press);
    // The page's moves, releases and keys are registered once, by the first
    // display: the keys are the first window's.
    if (!first_) return;
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, CanvasEvents::on_page_mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, CanvasEvents::on_page_mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, CanvasEvents::on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, CanvasEvents::on_key);
}

void CanvasDisplay::hide() {
    shown_ = false;
    held_buttons_ = 0;
    queue_.clear();
    show_canvas(id_.c_str(), false);
}

void CanvasDisplay::reshape(const WindowSpec& window) {
    const bool resized = window.width != width_ || window.height != height_;
    width_ = window.width;
    height_ = window.height;
    // Resizing a canvas clears it; the runtime presents the whole frame after
    // a change of size.
    if (resized) size_canvas(id_.c_str(), width_, height_);
}

void CanvasDisplay::retitle(const std::string& title) {
    if (first_) {
        title_page(title.c_str());
    } else {
        title_canvas(id_.c_str(), title.c_str());
    }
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
}

std::optional<DisplayEvent> CanvasDisplay::wait_event(std::optional<std::uint64_t>) {
    // Never waits, so never has to end a wait for another canvas.
    if (queue_.empty()) return std::nullopt;
    const DisplayEvent e = queue_.front();
    queue_.pop_front();
    return e;
}

std::uint64_t CanvasDisplay::now_ms() const { return static_cast<std::uint64_t>(emscripten_get_now()); }

void run_in_browser(std::function<void()> step) {
    page_step() = std::move(step);
    // 0 frames a second: at the page's animation frames, which the browser
    // stops while the page is hidden. The runtime's timers keep their own
    // time, so a 36 ms timer still ticks every 36 ms on average.
    emscripten_set_main_loop(run_page_step, 0, EM_FALSE);
}

void stop_running_in_browser() { emscripten_cancel_main_loop(); }

void show_on_page_instead_of_canvas(const std::string& line, PageNote note) {
    replace_canvas(line.c_str(), note == PageNote::Failure ? "failure" : "ended");
}

}  // namespace platform
