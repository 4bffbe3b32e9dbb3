// The sprite demonstration in a web page: the same form on the same runtime
// as the desktop program, with the page's canvas as its window. The page
// preloads the two bitmaps into the program's folder of its file system. The
// browser owns the event loop: start-up runs here, then every animation
// frame of the page handles what has come in and what is due.

#include <cstdio>
#include <new>
#include <string>

#include "app/frm_base.h"
#include "platform/display/canvas_display.h"
#include "platform/forms/runtime.h"

namespace {

const std::string kProgram = "sprite-demo";
// Where the page puts world.bmp and ship01.bmp.
const std::string kProgramFolder = "/sprite-demo";

// Lives from a start to the program's end: main returns while the page goes
// on.
struct Program {
    platform::CanvasDisplay display;
    platform::Runtime runtime{display, kProgramFolder};
    frmBase form{runtime};
};
Program* program = nullptr;

// No more steps, and the program goes: its display stops listening to the
// page, whose keys are the browser's again.
void end_program() {
    platform::stop_running_in_browser();
    delete program;
    program = nullptr;
}

// A failure ends the program as on the desktop, with one line on standard
// error (the browser's console), and the same line takes the canvas's place.
void end_with(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::show_on_page_instead_of_canvas(line, platform::PageNote::Failure);
    end_program();
}

bool start();

// Closing the window (Escape) ends the program. A page cannot close itself,
// so the canvas goes, and the page offers to start the program again.
void end_when_closed() {
    if (!program->runtime.closed()) return;
    platform::show_on_page_instead_of_canvas("The program has ended.", platform::PageNote::Ended, [] { start(); });
    end_program();
}

// Runs `work`; false when a failure ended the program.
template <typename Work>
bool reporting(Work work) {
    try {
        work();
        return true;
    } catch (const platform::RuntimeError& e) {
        end_with(platform::failure_line(kProgram, e));
    } catch (const std::bad_alloc&) {
        end_with(platform::failure_line(kProgram, {platform::ErrorNumber::OutOfMemory, "Out of memory"}));
    }
    return false;
}

void step() {
    if (reporting([] { program->runtime.process_pending(program->form); })) end_when_closed();
}

// Starts the program as the page's first start does: a new form on a new
// runtime, on the bitmaps the page preloaded, which no run changes. False
// when a failure ended it.
bool start() {
    const bool started = reporting([] {
        program = new Program;
        program->runtime.start(program->form);
    });
    if (started) platform::run_in_browser(step);
    return started;
}

}  // namespace

int main() { return start() ? 0 : 1; }
