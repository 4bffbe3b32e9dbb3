// The command line as the program reads it, case by case, and what it
// prints for --help, --version and a refusal.

#include "app/command_line.h"
#include "app/study_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Action = CommandLine::Action;

// One row of the table: the arguments after the program's name and what the parser should make of
// them. Rows fill the members in order and may stop early, since the trailing ones have defaults;
// a bare {} skips one. So {{"--scale", "3"}, Action::Run, {}, {}, 3} expects scale 3 and neither
// picture named.
struct Case {
    std::vector<std::string_view> args;
    Action action;
    // For this and the next two members nullopt means the option was not given, which is different
    // from being given some default value.
    std::optional<std::string> world = std::nullopt;
    std::optional<std::string> sprite = std::nullopt;
    std::optional<int> scale = std::nullopt;
    // The exact message, without the program name that is put before it when it is printed. It
    // stays empty in every row that is not a refusal.
    std::string fault = {};
    bool fullscreen = false;
};

// Brackets each argument so that a failure message shows its spaces: {"--scale", " 2"} reads
// "[--scale] [ 2]".
std::string joined(const std::vector<std::string_view>& args) {
    std::string s;
    for (const auto a : args) s.append(s.empty() ? "[" : " [").append(a).append("]");
    return s.empty() ? "(none)" : s;
}

// The rows fix how the rules combine. A prefix is enough while it fits one option: "--sc" is the
// scale, "--s" is refused. The last of a repeated option wins. Reading goes left to right and
// stops at the first help, version or bad option, so "--help --bogus" is help and "--bogus --help"
// a refusal; the letters of "-hx" and "-xh" follow the same rule.
const Case kCases[] = {
    {{}, Action::Run},
    {{"--help"}, Action::Help},
    {{"-h"}, Action::Help},
    {{"--version"}, Action::Version},
    {{"--he"}, Action::Help},
    {{"--v"}, Action::Version},
    {{"--world", "a.bmp"}, Action::Run, "a.bmp"},
    {{"--world=a.bmp"}, Action::Run, "a.bmp"},
    {{"--world=x=y.bmp"}, Action::Run, "x=y.bmp"},
    {{"--sprite", "s.bmp"}, Action::Run, {}, "s.bmp"},
    {{"--sprite=my\\ship.bmp"}, Action::Run, {}, "my\\ship.bmp"},
    {{"--w", "a.bmp", "--sp=s.bmp"}, Action::Run, "a.bmp", "s.bmp"},
    {{"--world", "--scale"}, Action::Run, "--scale"},  // an option's argument is taken as it is
    {{"--world", "a.bmp", "--world", "b.bmp"}, Action::Run, "b.bmp"},
    {{"--scale", "3"}, Action::Run, {}, {}, 3},
    {{"--scale=1"}, Action::Run, {}, {}, 1},
    {{"--scale=8"}, Action::Run, {}, {}, 8},
    {{"--sc", "2", "--scale", "5"}, Action::Run, {}, {}, 5},
    {{"--scale", "0"}, Action::Refuse, {}, {}, {}, "invalid scale '0': it must be a whole number from 1 to 8"},
    {{"--scale=9"}, Action::Refuse, {}, {}, {}, "invalid scale '9': it must be a whole number from 1 to 8"},
    {{"--scale", "-1"}, Action::Refuse, {}, {}, {}, "invalid scale '-1': it must be a whole number from 1 to 8"},
    {{"--scale", "two"}, Action::Refuse, {}, {}, {}, "invalid scale 'two': it must be a whole number from 1 to 8"},
    {{"--scale", "2.5"}, Action::Refuse, {}, {}, {}, "invalid scale '2.5': it must be a whole number from 1 to 8"},
    {{"--scale", " 2"}, Action::Refuse, {}, {}, {}, "invalid scale ' 2': it must be a whole number from 1 to 8"},
    {{"--scale"}, Action::Refuse, {}, {}, {}, "option '--scale' requires an argument"},
    {{"--scale="}, Action::Refuse, {}, {}, {}, "option '--scale' requires an argument"},
    {{"--world"}, Action::Refuse, {}, {}, {}, "option '--world' requires an argument"},
    {{"--sprite="}, Action::Refuse, {}, {}, {}, "option '--sprite' requires an argument"},
    {{"--bogus"}, Action::Refuse, {}, {}, {}, "unrecognized option '--bogus'"},
    {{"--bogus=1"}, Action::Refuse, {}, {}, {}, "unrecognized option '--bogus=1'"},
    {{"--worlds"}, Action::Refuse, {}, {}, {}, "unrecognized option '--worlds'"},
    {{"-x"}, Action::Refuse, {}, {}, {}, "invalid option -- 'x'"},
    {{"-xh"}, Action::Refuse, {}, {}, {}, "invalid option -- 'x'"},
    {{"-hx"}, Action::Help},
    {{"--s", "1"}, Action::Refuse, {}, {}, {}, "option '--s' is ambiguous; possibilities: '--sprite' '--scale'"},
    {{"--help=yes"}, Action::Refuse, {}, {}, {}, "option '--help' doesn't allow an argument"},
    {{"--vers=1"}, Action::Refuse, {}, {}, {}, "option '--version' doesn't allow an argument"},
    {{"stray"}, Action::Refuse, {}, {}, {}, "extra operand 'stray'"},
    {{"-"}, Action::Refuse, {}, {}, {}, "extra operand '-'"},
    {{"--scale", "2", "a", "b"}, Action::Refuse, {}, {}, {}, "extra operand 'a'"},
    {{"--"}, Action::Run},
    {{"--", "--help"}, Action::Refuse, {}, {}, {}, "extra operand '--help'"},
    {{"stray", "--help"}, Action::Help},  // every option is read before operands are refused
    {{"--help", "--bogus"}, Action::Help},
    {{"--bogus", "--help"}, Action::Refuse, {}, {}, {}, "unrecognized option '--bogus'"},
    {{"--version", "--help"}, Action::Version},
    {{"--fullscreen"}, Action::Run, {}, {}, {}, {}, true},
    {{"--full", "--scale", "2"}, Action::Run, {}, {}, 2, {}, true},
    {{"--fullscreen=yes"}, Action::Refuse, {}, {}, {}, "option '--fullscreen' doesn't allow an argument"},
};

// Expectations rather than assertions, so that one wrong row does not hide the rows after it; the
// trace names the row by its arguments.
TEST(CommandLine, EachCaseGivesItsActionOptionsAndFault) {
    for (const Case& c : kCases) {
        SCOPED_TRACE("arguments " + joined(c.args));
        const CommandLine line = parse_command_line(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.fault, c.fault);
        // Options matter only to a run. A row such as "--scale 2 a b" is refused for its operand
        // and makes no claim about the scale.
        if (c.action != Action::Run) continue;
        EXPECT_EQ(line.options.pictures.world, c.world);
        EXPECT_EQ(line.options.pictures.sprite, c.sprite);
        EXPECT_EQ(line.options.scale, c.scale);
        EXPECT_EQ(line.options.fullscreen, c.fullscreen);
    }
}

// What the program prints on its two streams for a command line, through
// real files, and the exit status it gives.
struct Answer {
    // Holds nothing when the command line asks for a run, which tells the caller to go on and open
    // the window. Otherwise 0 is an answer given, 1 a failed write and 2 a refusal.
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Reads back all that was written to a stream open for update. The rewind is needed between
// writing and reading: it flushes the pending output and returns to the start.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    // The character is kept as an int so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
}

// Gives each stream its own temporary file, so a test can tell what went to which, and reads both
// only after the call has returned. Closing a file also deletes it.
Answer answer(std::vector<std::string_view> args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Answer a{answer_without_window(parse_command_line(args), "sprite-demo", "1.2.3", out, err), "", ""};
    a.out = contents(out);
    a.err = contents(err);
    std::fclose(out);
    std::fclose(err);
    return a;
}

TEST(CommandLine, HelpGoesToStandardOutputWithStatus0) {
    const Answer a = answer({"--help"});
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.out.starts_with("Usage: sprite-demo [OPTION]...\n")) << a.out;
    // Only the presence of each option is checked, which leaves the wording and order of the usage
    // free to change.
    for (const char* option : {"--world FILE", "--sprite FILE", "--scale N", "--fullscreen", "-h, --help", "--version"})
        EXPECT_NE(a.out.find(option), std::string::npos) << "the usage does not list " << option << ":\n" << a.out;
    EXPECT_NE(a.out.find("arrow key"), std::string::npos) << "the usage does not tell the keys:\n" << a.out;
    EXPECT_NE(a.out.find("Escape"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("F11"), std::string::npos) << a.out;
    EXPECT_EQ(a.err, "");
}

// Every key F1 lists is in the usage too, with what it does.
TEST(CommandLine, HelpListsTheStudyKeys) {
    const Answer a = answer({"--help"});
    for (const StudyKey& k : kStudyKeys) {
        const std::string key = k.key;
        // The newline, the two-space indent and the space after the key tie the match to the start
        // of a line, so a one-letter key is not found inside some other word.
        const auto at = a.out.find("\n  " + key + " ");
        // An assertion, because substr below would throw if the position were npos.
        ASSERT_NE(at, std::string::npos) << "no line for " << key << ":\n" << a.out;
        // The search starts one past the newline that was matched; from there the next newline
        // ends the key's own line, and the description must stand before it.
        const auto end = a.out.find('\n', at + 1);
        EXPECT_NE(a.out.substr(at, end - at).find(k.does), std::string::npos) << a.out;
    }
    // Each arrow is three bytes in UTF-8 but one column wide, so the key text takes 15 bytes and 7
    // columns. Padding counted in bytes would put this description out of line with the others.
    EXPECT_NE(a.out.find("\n  ← ↑ → ↓   hold to move"), std::string::npos) << "the keys stand in a column:\n" << a.out;
}

TEST(CommandLine, VersionGivesNameAndVersionFirst) {
    const Answer a = answer({"--version"});
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.out.starts_with("sprite-demo 1.2.3\n")) << a.out;
    EXPECT_NE(a.out.find("License MIT"), std::string::npos) << a.out;
    EXPECT_EQ(a.err, "");
}

// Standard output stays empty, so a script that reads it never takes a refusal for a result.
TEST(CommandLine, ARefusalIsTheFaultAndAHintOnStandardErrorWithStatus2) {
    const Answer a = answer({"--scale", "12"});
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err,
              "sprite-demo: invalid scale '12': it must be a whole number from 1 to 8\n"
              "Try 'sprite-demo --help' for more information.\n");
}

TEST(CommandLine, ARunIsNoAnswer) {
    const Answer a = answer({"--scale", "2", "--world", "w.bmp"});
    EXPECT_EQ(a.status, std::nullopt);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "");
}

// On Linux /dev/full opens normally and fails every write with "no space left". Text held in the
// stream's buffer meets that error only when it is flushed, so the status can be 1 only if the
// output is flushed and checked before the call returns.
TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAWriteErrorWithStatus1) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    const auto status = answer_without_window(parse_command_line({}), "sprite-demo", "1.2.3", full, err);
    EXPECT_EQ(status, std::nullopt) << "a run writes nothing";
    std::vector<std::string_view> help{"--help"};
    EXPECT_EQ(answer_without_window(parse_command_line(help), "sprite-demo", "1.2.3", full, err), 1);
    // Both calls share this stream, so the exact match also shows that the run before wrote no
    // error.
    EXPECT_EQ(contents(err), "sprite-demo: write error: No space left on device\n");
    std::fclose(full);
    std::fclose(err);
}

TEST(MissingBitmapHint, NamesTheFolderAndTheOptionsForTheProgramsOwnBitmapsOnly) {
    using platform::ErrorNumber;
    using platform::RuntimeError;
    // Begins with a space because it is meant to follow directly on an error message.
    const std::string hint = " (sprite-demo reads world.bmp and ship01.bmp from its own folder, /opt/sd; "
                             "--world FILE and --sprite FILE name others)";
    struct Case {
        const char* name;
        RuntimeError error;
        std::string hint;
    };
    // The hint needs both a missing file and a path in the program's own folder. The third row has
    // the right file name in another folder, and the fourth the right path with a file that exists
    // but cannot be read as a picture; neither gets it.
    const Case cases[] = {
        {"world.bmp missing", RuntimeError(ErrorNumber::FileNotFound, "m", "/opt/sd/world.bmp"), hint},
        {"ship01.bmp missing", RuntimeError(ErrorNumber::FileNotFound, "m", "/opt/sd/ship01.bmp"), hint},
        {"a named file missing", RuntimeError(ErrorNumber::FileNotFound, "m", "/home/u/world.bmp"), ""},
        {"world.bmp broken", RuntimeError(ErrorNumber::InvalidPicture, "m", "/opt/sd/world.bmp"), ""},
        {"no file", RuntimeError(ErrorNumber::DeviceUnavailable, "m"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(missing_bitmap_hint(c.error, "sprite-demo", "/opt/sd"), c.hint) << c.name;
}

}  // namespace
