// What the program shows on the in-memory display, for the browser tests
// (browser_test.py) to compare the web page with:
//
//   web_reference frames FOLDER TICKS OUT
//       runs the program on FOLDER's world.bmp and ship01.bmp, then holds the
//       right arrow down for TICKS ticks. Writes OUT.rgba, the window's client
//       area after start-up, after the press and after each tick, one frame
//       after the other as RGBA bytes, rows top to bottom; and OUT.json, the
//       frames' size, the arrow's place and where each frame has the box and
//       the world.
//   web_reference study FOLDER OUT
//       runs the program on FOLDER's bitmaps and presses the learner's keys
//       of kStudyKeyPresses, each down and up. Writes OUT.rgba, the main
//       window's client area then the stages window's, and OUT.json, their
//       sizes and the window's title.
//   web_reference failure FOLDER
//       prints the line the program ends with on FOLDER's bitmaps, or
//       nothing when it starts.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/frm_base.h"
#include "platform/display/headless_display.h"
#include "platform/forms/runtime.h"

namespace {

const std::string kProgram = "sprite-demo";

// The page draws no frame around its canvas; neither does this display.
struct Program {
    explicit Program(const std::string& folder) : runtime(display, folder), form(runtime) {}
    platform::HeadlessDisplay display{1280, 1024, platform::Insets{}};
    platform::Runtime runtime;
    frmBase form;
};

void append_rgba(std::vector<char>& out, const platform::Bitmap& screen) {
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const platform::Color c = screen.pixel(x, y);
            out.insert(out.end(), {static_cast<char>(platform::red_of(c)), static_cast<char>(platform::green_of(c)),
                                   static_cast<char>(platform::blue_of(c)), static_cast<char>(255)});
        }
}

// One frame's line of the JSON: what it shows and where the box and the
// world's offset are.
std::string frame_json(const std::string& what, const SceneState& s) {
    std::ostringstream line;
    line << "{\"what\": \"" << what << "\", \"box_x\": " << s.BoxX << ", \"box_y\": " << s.BoxY
         << ", \"offset_x\": " << s.OffsetX << ", \"offset_y\": " << s.OffsetY << "}";
    return line.str();
}

int frames(const std::string& folder, int ticks, const std::string& out) {
    Program p(folder);
    p.runtime.start(p.form);
    const platform::Bitmap& screen = p.display.screen();
    std::vector<char> rgba;
    std::vector<std::string> lines;
    append_rgba(rgba, screen);
    lines.push_back(frame_json("start-up", p.form.state()));

    const platform::Rect arrow = p.form.btnGo[2].outer_rect();
    const int cx = arrow.x + arrow.w / 2, cy = arrow.y + arrow.h / 2;
    p.display.press(cx, cy);
    p.runtime.process_pending(p.form);
    append_rgba(rgba, screen);
    lines.push_back(frame_json("pressed", p.form.state()));
    for (int k = 1; k <= ticks; ++k) {
        p.display.advance(p.form.timeMover.Interval());
        p.runtime.process_pending(p.form);
        append_rgba(rgba, screen);
        lines.push_back(frame_json("tick " + std::to_string(k), p.form.state()));
    }

    std::ofstream(out + ".rgba", std::ios::binary).write(rgba.data(), static_cast<std::streamsize>(rgba.size()));
    std::ofstream json(out + ".json");
    json << "{\"width\": " << screen.width() << ", \"height\": " << screen.height() << ",\n \"arrow\": {\"x\": "
         << arrow.x << ", \"y\": " << arrow.y << ", \"w\": " << arrow.w << ", \"h\": " << arrow.h
         << ", \"centre_x\": " << cx << ", \"centre_y\": " << cy << "},\n \"frames\": [\n";
    for (std::size_t i = 0; i < lines.size(); ++i) json << "  " << lines[i] << (i + 1 < lines.size() ? ",\n" : "\n");
    json << " ]}\n";
    return json ? 0 : 1;
}

// The keys the study case presses, in order: stop the tick, show the
// stages, one step right, the XOR method.
constexpr int kStudyKeyPresses[] = {platform::kKeySpace, platform::kKeyS, platform::kKeyRight, platform::kKeyX};

int study(const std::string& folder, const std::string& out) {
    Program p(folder);
    p.runtime.start(p.form);
    for (const int key : kStudyKeyPresses) {
        p.display.key_down(key);
        p.runtime.process_pending(p.form);
        p.display.key_up(key);
        p.runtime.process_pending(p.form);
    }
    const platform::Bitmap& main_window = p.display.screen();
    const platform::Bitmap& stages = p.display.others().at(0)->screen();
    std::vector<char> rgba;
    append_rgba(rgba, main_window);
    append_rgba(rgba, stages);
    std::ofstream(out + ".rgba", std::ios::binary).write(rgba.data(), static_cast<std::streamsize>(rgba.size()));
    std::ofstream json(out + ".json");
    json << "{\"width\": " << main_window.width() << ", \"height\": " << main_window.height()
         << ", \"stages_width\": " << stages.width() << ", \"stages_height\": " << stages.height()
         << ", \"title\": \"" << p.display.window().title << "\"}\n";
    return json ? 0 : 1;
}

int failure(const std::string& folder) {
    try {
        Program p(folder);
        p.runtime.start(p.form);
    } catch (const platform::RuntimeError& e) {
        std::cout << platform::failure_line(kProgram, e) << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "frames") return frames(args[1], std::stoi(args[2]), args[3]);
    if (args.size() == 3 && args[0] == "study") return study(args[1], args[2]);
    if (args.size() == 2 && args[0] == "failure") return failure(args[1]);
    std::cerr << "usage: web_reference frames FOLDER TICKS OUT | study FOLDER OUT | failure FOLDER\n";
    return 2;
}
