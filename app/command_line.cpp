/*
 * Turns the argument words into a CommandLine and answers those that need no window. The parser
 * goes through the words once, left to right: help, version or a bad option ends it at once, while
 * other options gather in the result and stray words wait until the loop is done. The action then
 * decides in answer_without_window between running, which yields no status, and printing a text
 * with an exit status. The hint about missing bitmaps serves a failure at start-up instead.
 */
#include "app/command_line.h"

#include "app/study_keys.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Links a table row to its case in parse_command_line's switch; a new option needs an enumerator,
// a row in kLongOptions, a case there and a line in usage_text.
enum class Option { Help, Version, World, Sprite, Scale, Fullscreen };

struct LongOption {
    std::string_view name;
    Option option;
    bool takes_argument;
};

constexpr LongOption kLongOptions[] = {
    {"help", Option::Help, false},     {"version", Option::Version, false}, {"world", Option::World, true},
    {"sprite", Option::Sprite, true}, {"scale", Option::Scale, true},     {"fullscreen", Option::Fullscreen, false},
};

std::string quoted(std::string_view s) {
    std::string q(1, '\'');
    q.append(s).push_back('\'');
    return q;
}

// '--name', as the user would write the option.
std::string quoted_option(std::string_view name) {
    std::string q("'--");
    q.append(name).push_back('\'');
    return q;
}

// The options keep their defaults, so whatever was read earlier is dropped: "--scale 2 --help"
// yields Help with no scale.
CommandLine asking(CommandLine::Action action, std::string fault = {}) {
    CommandLine line;
    line.action = action;
    line.fault = std::move(fault);
    return line;
}

CommandLine refused(std::string fault) { return asking(CommandLine::Action::Refuse, std::move(fault)); }

// The long option `name` names: itself, or the only one it begins. Sets
// `fault` and returns null when it names none or several.
const LongOption* find_long_option(std::string_view name, std::string_view word, std::string& fault) {
    std::vector<const LongOption*> begun;
    for (const LongOption& o : kLongOptions) {
        // An exact name wins at once, even if it also began another's. "--sc" begins only scale
        // and stands for it; "--s" begins sprite and scale, so it is ambiguous. An empty name, as
        // in "--=x", begins all the rows.
        if (o.name == name) return &o;
        if (o.name.starts_with(name)) begun.push_back(&o);
    }
    if (begun.size() == 1) return begun.front();
    if (begun.empty()) {
        fault = "unrecognized option " + quoted(word);
        return nullptr;
    }
    fault = "option " + quoted_option(name) + " is ambiguous; possibilities:";
    for (const LongOption* o : begun) fault.append(" ").append(quoted_option(o->name));
    return nullptr;
}

// The scale in `text`, or the fault.
std::optional<int> parse_scale(std::string_view text, std::string& fault) {
    int n = 0;
    // from_chars takes neither leading spaces nor a plus sign, and reports overflow as an error.
    // Comparing `end` with the text's end refuses trailing characters: "4x" gives n = 4 but stops
    // at the x. "-1" is read whole and fails the range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error == std::errc() && end == text.data() + text.size() && n >= kMinScale && n <= kMaxScale) return n;
    fault = "invalid scale " + quoted(text) + ": it must be a whole number from " + std::to_string(kMinScale) +
            " to " + std::to_string(kMaxScale);
    return std::nullopt;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
    CommandLine line;
    std::vector<std::string_view> operands;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        // A lone "-" and an empty word count as operands, as does everything after "--", a second
        // "--" included. Past this test a word has at least two characters, so word[1] below
        // exists.
        if (options_ended || word == "-" || !word.starts_with("-")) {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        if (!word.starts_with("--")) {
            // "-h" is the one short option; in a cluster it is the first.
            if (word[1] == 'h') return asking(CommandLine::Action::Help);
            return refused("invalid option -- " + quoted(word.substr(1, 1)));
        }
        const std::size_t equals = word.find('=');
        // "--scale=4" has its "=" at 7, so the name is the 5 characters from 2 and the argument
        // starts at 8. After the leading "--", `equals` is at least 2 and the subtraction can't
        // wrap. The first "=" splits, so a file name may contain others.
        const std::string_view name = word.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
        std::string fault;
        const LongOption* o = find_long_option(name, word, fault);
        if (!o) return refused(fault);
        const std::string option = quoted_option(o->name);
        // Optional, to tell "--world=" (an empty argument) from "--world" (none yet): only the
        // latter takes the next word, and "--help=" is refused although nothing follows the sign.
        std::optional<std::string_view> argument;
        if (equals != std::string_view::npos) argument = word.substr(equals + 1);
        if (!o->takes_argument && argument) return refused("option " + option + " doesn't allow an argument");
        // The next word is taken whatever it looks like, so "--world --help" names a file
        // "--help". Advancing i keeps the loop from reading it again as an option.
        if (o->takes_argument && !argument && i + 1 < args.size()) argument = args[++i];
        if (o->takes_argument && (!argument || argument->empty()))
            return refused("option " + option + " requires an argument");
        switch (o->option) {
            case Option::Help: return asking(CommandLine::Action::Help);
            case Option::Version: return asking(CommandLine::Action::Version);
            // Copied, because args only borrows its text. An option given twice keeps its last
            // value.
            case Option::World: line.options.pictures.world = std::string(*argument); break;
            case Option::Sprite: line.options.pictures.sprite = std::string(*argument); break;
            case Option::Scale:
                line.options.scale = parse_scale(*argument, fault);
                if (!line.options.scale) return refused(fault);
                break;
            case Option::Fullscreen: line.options.fullscreen = true; break;
        }
    }
    if (!operands.empty()) return refused("extra operand " + quoted(operands.front()));
    return line;
}

namespace {

// How many characters a UTF-8 text has: its bytes that begin one.
std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    // A continuation byte has 10 as its top two bits, so "←", three bytes long, counts as one.
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The learner's keys, a line each, the keys in a column of their own.
std::string study_keys_text() {
    std::string text = "\nKeys for studying the drawing:\n";
    for (const StudyKey& k : kStudyKeys) {
        // Padding goes by characters, as counting bytes would misalign a key name outside ASCII. A
        // name of 3 characters gets 7 spaces; one of 10 or more still gets one.
        const std::size_t n = characters(k.key);
        text += "  " + std::string(k.key) + std::string(n < 10 ? 10 - n : 1, ' ') + k.does + "\n";
    }
    return text;
}

}  // namespace

// The scale's range is spelled out in this text, so changing kMinScale or kMaxScale means changing
// it here too.
std::string usage_text(std::string_view program) {
    const std::string p(program);
    return "Usage: " + p + " [OPTION]...\n" +
           "Move a sprite over a wrap-around world, drawn with raster operations alone.\n"
           "\n"
           "      --world FILE    read the world from the picture FILE instead of world.bmp\n"
           "                        in the program's folder\n"
           "      --sprite FILE   read the sprite from the picture FILE instead of ship01.bmp\n"
           "                        in the program's folder; pure blue is transparent\n"
           "      --scale N       show each pixel as N x N pixels of the screen (1 to 8);\n"
           "                        by default the scale follows the screen's density;\n"
           "                        a scale too large for the screen is lowered\n"
           "      --fullscreen    start filling the screen (F11 toggles it)\n"
           "  -h, --help          display this help and exit\n"
           "      --version       output version information and exit\n"
           "\n"
           "A picture is a bitmap (BMP), PNG, JPEG, GIF (its first frame), ICO, CUR, WebP,\n"
           "TIFF, QOI, PNM, PCX or IFF ILBM file; its transparency is ignored.\n"
           "\n"
           "Hold the left mouse button on an arrow button, or hold an arrow key or a game\n"
           "controller's d-pad or left stick, to move the sprite; at the view's edge the\n"
           "world scrolls instead. F11 fills the screen with the window and gives it back\n"
           "its own size; F12 saves the window's picture in the pictures folder. Escape\n"
           "(or a controller's B or Back) leaves the full screen, else closes the window.\n" +
           study_keys_text();
}

std::string version_text(std::string_view program, std::string_view version) {
    return std::string(program) + " " + std::string(version) +
           "\n"
           "Copyright (C) 2026 the sprite-demo authors.\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string refusal_text(std::string_view program, std::string_view fault) {
    const std::string p(program);
    return p + ": " + std::string(fault) + "\nTry '" + p + " --help' for more information.\n";
}

namespace {

// Writes `text` to `to` and makes sure it got there.
bool write_all(const std::string& text, std::FILE* to) {
    // fputs may leave the text in the stream's buffer, so a full disk may show only at the flush.
    return std::fputs(text.c_str(), to) >= 0 && std::fflush(to) == 0;
}

}  // namespace

std::optional<int> answer_without_window(const CommandLine& line, std::string_view program, std::string_view version,
                                         std::FILE* out, std::FILE* err) {
    std::string text;
    switch (line.action) {
        case CommandLine::Action::Run: return std::nullopt;
        case CommandLine::Action::Help: text = usage_text(program); break;
        case CommandLine::Action::Version: text = version_text(program, version); break;
        case CommandLine::Action::Refuse: write_all(refusal_text(program, line.fault), err); return 2;
    }
    if (write_all(text, out)) return 0;
    // errno is saved first, because later library calls may change it. The program's name is
    // copied since %s needs a terminating null, which a string_view doesn't promise.
    const int error = errno;
    std::fprintf(err, "%s: write error: %s\n", std::string(program).c_str(), std::strerror(error));
    return 1;
}

std::string missing_bitmap_hint(const platform::RuntimeError& e, std::string_view program, const std::string& folder) {
    if (e.number() != platform::ErrorNumber::FileNotFound) return {};
    // The paths are compared as text, so the hint appears only for a path spelled as the folder, a
    // slash and one of the two own names.
    if (e.file() != folder + "/" + kWorldFile && e.file() != folder + "/" + kSpriteFile) return {};
    return " (" + std::string(program) + " reads " + kWorldFile + " and " + kSpriteFile + " from its own folder, " +
           folder + "; --world FILE and --sprite FILE name others)";
}
