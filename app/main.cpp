// The sprite demonstration: one window, a wrap-around world seen through a
// view, and a sprite moved over it with four arrow buttons.

#include <clocale>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/frm_base.h"
#include "app/window_icon.h"
#include "app/window_picture.h"
#include "platform/display/pictures_folder.h"
#include "platform/display/program_folder.h"
#include "platform/display/program_start.h"
#include "platform/display/sdl_display.h"
#include "platform/display/window_system_failures.h"
#include "platform/forms/runtime.h"

int main(int argc, char** argv) {
    const std::string program = "sprite-demo";
    const std::vector<std::string> words = platform::program_arguments(argc, argv);
    const std::vector<std::string_view> args(words.begin(), words.end());
    const CommandLine line = parse_command_line(args);
    if (const auto status = answer_without_window(line, program, SPRITE_DEMO_VERSION, stdout, stderr)) return *status;
    // The user's character set, so that the window system gets the title as
    // the user's locale writes it; the program formats no numbers or dates.
    std::setlocale(LC_CTYPE, "");
    // What the window system ends from under the program (a refused request,
    // a lost connection) is said in the same one line as any other failure.
    platform::set_failure_report(
        [&program](const platform::RuntimeError& e) { platform::say_failure(platform::failure_line(program, e)); });
    const std::string folder = platform::program_folder();
    int ended_by = 0;
    try {
        platform::SdlDisplay display(line.options.scale);
        display.set_icon(kWindowIcon, kWindowIconSide, kWindowIconSide);
        display.set_fullscreen(line.options.fullscreen);
        display.on_notice([&program](const std::string& line) { std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str()); });
        platform::Runtime runtime(display, folder);
        runtime.on_picture_key([&program](const platform::Bitmap& frame) {
            save_window_picture(frame, program, platform::pictures_folder(), stdout, stderr);
        });
        frmBase form(runtime, line.options.pictures);
        runtime.run(form);
        ended_by = platform::ending_signal();
        if (ended_by)
            std::fprintf(stderr, "%s: ended by %s\n", program.c_str(), platform::signal_description(ended_by).c_str());
    } catch (const platform::RuntimeError& e) {
        platform::say_failure(platform::failure_line(program, e) + missing_bitmap_hint(e, program, folder));
        return 1;
    } catch (const std::bad_alloc&) {
        platform::say_failure(platform::failure_line(program, {platform::ErrorNumber::OutOfMemory, "Out of memory"}));
        return 1;
    }
    // Ended as closing ends it, the window and SDL gone; a signal then ends
    // the process itself, so that a shell loop stops on Ctrl-C.
    if (ended_by) platform::end_by_signal(ended_by);
    return 0;
}
