#include "platform/display/screen_density.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <xcb/xcb.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

// The screen's density as X tells it.

namespace platform {

namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

struct ReplyFreer {
    void operator()(void* reply) const { std::free(reply); }
};

struct DatabaseDestroyer {
    void operator()(XrmDatabase db) const { XrmDestroyDatabase(db); }
};

// A positive number that fills `text` (leading and trailing blanks aside).
std::optional<double> positive_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> xft_dpi(const std::string& resources) {
    XrmInitialize();
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, DatabaseDestroyer> db(
        XrmGetStringDatabase(resources.c_str()));
    if (!db) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    if (!XrmGetResource(db.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || !value.addr) return std::nullopt;
    return positive_number(std::string_view(value.addr, std::strlen(value.addr)));
}

// A connection of its own, through XCB rather than Xlib: the two requests
// it needs are all it sends (Xlib's XOpenDisplay makes several more round
// trips), which matters at start-up.
std::optional<double> x_screen_dpi() {
    int screen_number = 0;
    const std::unique_ptr<xcb_connection_t, ConnectionCloser> c(xcb_connect(nullptr, &screen_number));
    if (xcb_connection_has_error(c.get())) return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    if (screens.rem == 0) return std::nullopt;
    // The resources xrdb loads are on the first screen's root window, where
    // Xlib's XResourceManagerString reads them, at the length it reads.
    const xcb_get_property_cookie_t cookie = xcb_get_property(c.get(), 0, screens.data->root, XCB_ATOM_RESOURCE_MANAGER,
                                                              XCB_ATOM_STRING, 0, 100000000);
    const std::unique_ptr<xcb_get_property_reply_t, ReplyFreer> reply(xcb_get_property_reply(c.get(), cookie, nullptr));
    if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8) {
        const std::string resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                    static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        if (const auto dpi = xft_dpi(resources)) return dpi;
    }
    for (int i = 0; i < screen_number && screens.rem > 1; ++i) xcb_screen_next(&screens);
    const int millimetres = screens.data->width_in_millimeters;
    if (millimetres <= 0) return std::nullopt;
    return screens.data->width_in_pixels * 25.4 / millimetres;
}

}  // namespace platform
