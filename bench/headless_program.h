#pragma once

#include <string>

#include "app/frm_base.h"
#include "platform/display/headless_display.h"
#include "platform/forms/runtime.h"
#include "tests/support/temp_folder.h"

// The program on the in-memory display, for the benchmarks: its bitmaps in
// a folder of its own, started as the real program starts.
namespace bench {

// The sample bitmaps this build painted.
std::string sample_world_file();
std::string sample_ship_file();

// A folder holding world.bmp and ship01.bmp: the sample ship, and either the
// sample world or a coordinate world of the given size.
class ProgramFiles {
public:
    ProgramFiles();  // the sample world
    ProgramFiles(int world_width, int world_height);
    const std::string& path() const { return folder_.path(); }

private:
    test_support::TempFolder folder_;
};

// A started program. Not movable: the form keeps references to the runtime
// and the runtime to the display.
struct HeadlessProgram {
    explicit HeadlessProgram(const std::string& folder);
    HeadlessProgram(const HeadlessProgram&) = delete;
    HeadlessProgram& operator=(const HeadlessProgram&) = delete;

    // Brings what the form drew to the in-memory screen. Nothing is queued
    // and no timer is due (the arrows are never held), so the runtime only
    // presents.
    void present() { runtime.process_pending(form); }

    platform::HeadlessDisplay display;
    platform::Runtime runtime;
    frmBase form;
};

}  // namespace bench
