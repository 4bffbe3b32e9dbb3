#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/start_pictures.h"
#include "platform/core/error.h"

// The program's command line, read by GNU conventions: long options with
// their argument after "=" or as the next word, any unambiguous beginning of
// a long option's name, "--" ending the options, "-h" and "--help",
// "--version". Options are read in order; words that are no option are
// refused only after all options are read, so "--help" anywhere is obeyed.

// The window's scale, as --scale takes it.
inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 8;

// What the user chose for the run.
struct StartOptions {
    StartPictures pictures;    // --world FILE, --sprite FILE
    std::optional<int> scale;  // --scale N; nothing: from the screen's density
    bool fullscreen = false;   // --fullscreen
};

// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    StartOptions options;  // for Run
    std::string fault;     // for Refuse: what is wrong, without the program's name
};

// Reads the arguments that follow the program's name.
CommandLine parse_command_line(std::span<const std::string_view> args);

// What --help prints.
std::string usage_text(std::string_view program);
// What --version prints.
std::string version_text(std::string_view program, std::string_view version);
// What a refused command line prints on standard error: the fault, and a
// second line that points to --help.
std::string refusal_text(std::string_view program, std::string_view fault);

// Answers a command line that asks for no window: prints the usage or the
// version on `out` (exit status 0) or the refusal on `err` (2), and returns
// the exit status; a failure to write the answer is reported on `err`
// (1). Returns nothing for a command line that runs the program.
std::optional<int> answer_without_window(const CommandLine& line, std::string_view program, std::string_view version,
                                         std::FILE* out, std::FILE* err);

// More for the report of a failure at start-up, where one of the program's
// own bitmaps is missing from `folder`, as when the program was copied
// without them: where they are looked for, and how to name others. Empty
// for any other failure.
std::string missing_bitmap_hint(const platform::RuntimeError& e, std::string_view program, const std::string& folder);
