/*
 * Names a captured frame by program and local time, saves it as a PNG and reports the outcome on
 * one of two streams.
 */
#include "app/window_picture.h"

#include "platform/core/error.h"
#include "platform/picture/png_file.h"

std::string window_picture_stem(std::string_view program, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
    return std::string(program) + "-" + stamp;
}

void save_window_picture(const platform::Bitmap& frame, std::string_view program, const std::string& folder,
                         std::FILE* out, std::FILE* err) {
    // A string_view need not end in a null, which %s requires, hence the copy.
    const std::string p(program);
    try {
        const std::string path = platform::save_new_png(frame, folder, window_picture_stem(program, std::time(nullptr)));
        std::fprintf(out, "%s: saved the window's picture as %s\n", p.c_str(), path.c_str());
        std::fflush(out);
    } catch (const platform::RuntimeError& e) {
        // Other exception types pass through to the caller.
        std::fprintf(err, "%s: cannot save the window's picture: %s\n", p.c_str(), e.what());
    }
}
