/*
 * Talks to the X window manager over SDL's own X connection, borrowed through SDL_GetWindowWMInfo.
 * Requests are client messages sent to the root window, or a property set on a window not yet
 * mapped; answers are read back as properties of the window. What asks something of the manager
 * first checks that one runs and lists the request as supported, while the plain readers just find
 * nothing when a property is missing. A window that is not on X11 gives the empty or false result
 * throughout.
 */
#include "platform/display/x_window_border.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace platform {

namespace {

// The 32-bit items of a window's property, or nothing.
template <class Use>
bool read_longs(::Display* d, Window w, Atom property, Atom type, Use use) {
    Atom got_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads from the start, at most 1024 items of 32 bits, and leaves the property in place. A
    // missing property is still Success, with the type None, which the check below turns into
    // false.
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &got_type, &format, &count, &after, &data) != Success)
        return false;
    const bool ok = data && got_type == type && format == 32;
    // Xlib hands over items of format 32 as C longs, 8 bytes each where long is 64 bits, so they
    // must not be read as 32-bit integers. The array is freed right after `use`, which has to copy
    // what it keeps.
    if (ok) use(reinterpret_cast<const long*>(data), count);
    if (data) XFree(data);
    return ok;
}

// Whether a window manager runs that says it answers `request`.
bool manager_answers(::Display* d, Atom request) {
    const Window root = DefaultRootWindow(d);
    // With True an atom is looked up and not created: None means that no client has ever named it,
    // so no manager can have set the property.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", True);
    if (check == None || supported == None) return false;
    bool runs = false;
    // The lambda runs only for a property of the expected type; otherwise `runs` stays false.
    read_longs(d, root, check, XA_WINDOW, [&](const long*, unsigned long count) { runs = count > 0; });
    bool answers = false;
    read_longs(d, root, supported, XA_ATOM, [&](const long* atoms, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i) answers = answers || static_cast<Atom>(atoms[i]) == request;
    });
    return runs && answers;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom.
std::optional<Insets> read_extents(::Display* d, Window window, Atom extents) {
    std::optional<Insets> border;
    read_longs(d, window, extents, XA_CARDINAL, [&](const long* v, unsigned long count) {
        // The order changes on the way: 1, 2, 24, 3 (left, right, top, bottom) becomes Insets{1,
        // 24, 2, 3}. Fewer than four values leave the border empty.
        if (count >= 4)
            border = Insets{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3])};
    });
    return border;
}

// SDL reads the version to know which layout of `info` the caller was built with, so it has to be
// filled in before the call.
bool x_window_of(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

std::optional<Insets> x_border_to_come(SDL_Window* sdl_window, int wait_ms) {
    SDL_SysWMinfo info;
    if (!x_window_of(sdl_window, info)) return std::nullopt;
    ::Display* d = info.info.x11.display;
    const Window window = info.info.x11.window;
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", True);
    // Without a manager that answers, the loop below would use up the whole of `wait_ms` for
    // nothing.
    if (request == None || !manager_answers(d, request)) return std::nullopt;
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    // The window manager is the client that selects SubstructureRedirect on the root window, so
    // these masks bring the message to it.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    // The answer is a property of the window; each look is one round trip.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    // Looks at least once, even with a `wait_ms` of 0. The time is checked only after each sleep,
    // so the wait can run slightly over: with 5, looks come at about 0, 2 and 4 ms.
    do {
        if (const auto border = read_extents(d, window, extents)) return border;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Neither asks the manager nor waits, so it tells only what is already set.
std::optional<Insets> x_border_now(SDL_Window* sdl_window) {
    SDL_SysWMinfo info;
    if (!x_window_of(sdl_window, info)) return std::nullopt;
    ::Display* d = info.info.x11.display;
    return read_extents(d, info.info.x11.window, XInternAtom(d, "_NET_FRAME_EXTENTS", False));
}

// True means that the request was sent or the state set, not that the window fills the screen yet;
// x_shown_fullscreen tells what came of it.
bool x_ask_fullscreen(SDL_Window* sdl_window, bool on, bool mapped) {
    SDL_SysWMinfo info;
    if (!x_window_of(sdl_window, info)) return false;
    ::Display* d = info.info.x11.display;
    const Window window = info.info.x11.window;
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    if (!manager_answers(d, fullscreen)) return false;
    // The property is replaced or deleted as a whole, so other states set on the unmapped window
    // go with it.
    if (!mapped) {
        // The manager reads the state as it maps the window.
        if (on) XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&fullscreen), 1);
        else XDeleteProperty(d, window, state);
        XFlush(d);
        return true;
    }
    constexpr long kRemove = 0, kAdd = 1, kFromAnApplication = 1;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    // l[0] is the action, l[1] the state and l[3] the source of the request. l[2], left at zero by
    // e{}, says that no second state changes along with it.
    e.xclient.data.l[0] = on ? kAdd : kRemove;
    e.xclient.data.l[1] = static_cast<long>(fullscreen);
    e.xclient.data.l[3] = kFromAnApplication;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    return true;
}

// Reads the state as last written on the window, so just after a request to a mapped window it may
// still show the old one.
bool x_shown_fullscreen(SDL_Window* sdl_window) {
    SDL_SysWMinfo info;
    if (!x_window_of(sdl_window, info)) return false;
    ::Display* d = info.info.x11.display;
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    bool shown = false;
    read_longs(d, info.info.x11.window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM,
               [&](const long* atoms, unsigned long count) {
                   for (unsigned long i = 0; i < count; ++i) shown = shown || static_cast<Atom>(atoms[i]) == fullscreen;
               });
    return shown;
}

}  // namespace platform
