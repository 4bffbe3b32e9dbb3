#include "platform/display/screen_density.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

// The screen's density as X tells it.

namespace platform {

namespace {

struct DisplayCloser {
    void operator()(::Display* d) const { XCloseDisplay(d); }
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

std::optional<double> x_screen_dpi() {
    const std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    if (const char* resources = XResourceManagerString(display.get()))
        if (const auto dpi = xft_dpi(resources)) return dpi;
    const int screen = DefaultScreen(display.get());
    const int millimetres = DisplayWidthMM(display.get(), screen);
    if (millimetres <= 0) return std::nullopt;
    return DisplayWidth(display.get(), screen) * 25.4 / millimetres;
}

}  // namespace platform
