/*
 * Runs command-line programs as child processes and turns what they print into values. A Program
 * forks, executes its command and collects the output in files; run_program waits for one with a
 * time limit, and run_checked also throws on failure. The screen, window, mouse and key helpers
 * are built on those two. Within a Program, reap is the one place that calls waitpid, and once it
 * has set ended_ the process group is not signalled again. No answer is cached: each query starts
 * a new process and describes the desktop at that moment.
 */
#include "tests/support/desktop.h"

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

// For error messages only: nothing is quoted, so an argument with a space in it looks like two.
std::string join(const std::vector<std::string>& argv) {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

// An unlinked temporary file: the program writes into it, we read it back.
int open_capture_file() {
    // A writable array, not a literal, because mkostemp replaces the X's in place. O_CLOEXEC keeps
    // the descriptor out of other programs the test starts; the child gets its own copies from
    // dup2.
    char name[] = "/tmp/sprite-demo-capture-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("Cannot create a capture file: ") + std::strerror(errno));
    // The file lives on without a name while a descriptor is open, so the system frees it even
    // when the test crashes.
    unlink(name);
    return fd;
}

// Reads with pread at an offset of its own because the child's descriptor shares this one's file
// position: a plain read or a seek would move the place where the program writes next. Output can
// therefore be read while the program still runs.
std::string read_whole(int fd) {
    std::string s;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both end the loop, and the caller gets what was read up to
        // then.
        if (n <= 0) return s;
        s.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

// This process's environment with `changes` applied, as "NAME=value" strings.
std::vector<std::string> environment_with(const Environment& changes) {
    // Keyed by name, so a change replaces the inherited value instead of adding a second entry.
    // Only the first '=' splits an entry: "A=b=c" is the name A with the value "b=c".
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Applied in order, so the last change to a name wins. Removing a variable that is not set
    // does nothing.
    for (const auto& [name, value] : changes) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive them and stay
// unchanged. The null at the end is how exec finds the length of the array.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(char** argv, char** envp, int out_fd, int err_fd, int inherited_fd,
                             int report_fd) {
    // A group of its own lets kill(-pid) reach the processes this program starts too, without
    // touching the test.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // no stray servers if the test dies
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    // A copy made by dup2 does not inherit close-on-exec, so 1 and 2 stay open in the program
    // although the capture descriptors themselves close.
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // Nothing else of the test's (the test runner's pipes among it) reaches
    // the program: it starts with the files a shell would give it.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Must follow close_range, which would set the flag again. Descriptors 0 to 2 were left alone
    // by it, and -1 means there is none to pass on. report_fd keeps the flag, which is how the
    // parent learns that exec worked.
    if (inherited_fd > 2) fcntl(inherited_fd, F_SETFD, 0);
    // A blocked signal stays blocked across exec, so with the test's mask the program might never
    // receive SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Returns only on failure. The PATH searched is this process's own, so a PATH in `envp`
    // reaches the program but does not change where it is looked up.
    execvpe(argv[0], argv, envp);
    const int e = errno;
    // errno was saved first because write can change it. _exit then skips the exit handlers and
    // the buffered output that fork copied from the test.
    [[maybe_unused]] auto n = write(report_fd, &e, sizeof e);
    _exit(127);
}

}  // namespace

Program::Program(const std::vector<std::string>& argv, const Environment& changes, int inherited_fd) {
    if (argv.empty()) throw std::invalid_argument("Program needs a command");
    // Everything the child needs is made before fork: after it, the child
    // may only make async-signal-safe calls.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with(changes);
    auto arg_ptrs = pointers_to(args);
    auto env_ptrs = pointers_to(env);
    out_fd_ = open_capture_file();
    err_fd_ = open_capture_file();
    // The destructor does not run when a constructor throws, so failures from here on close both
    // capture files through this.
    auto fail = [&](const std::string& why) {
        close(out_fd_);
        close(err_fd_);
        throw std::runtime_error(why);
    };
    int report[2];  // carries errno from a failed exec; closes unused on success
    if (pipe2(report, O_CLOEXEC) != 0) fail("Cannot create a pipe");

    pid_ = fork();
    if (pid_ == 0) exec_child(arg_ptrs.data(), env_ptrs.data(), out_fd_, err_fd_, inherited_fd, report[1]);
    // Saved before close can overwrite it.
    const int fork_errno = errno;
    // Has to come before the read below: while the parent holds a write end, the pipe never
    // reports its end and a successful start would block here for ever.
    close(report[1]);
    if (pid_ < 0) {
        close(report[0]);
        fail("Cannot fork for " + argv[0] + ": " + std::strerror(fork_errno));
    }
    setpgid(pid_, pid_);  // also here, so that the group exists before we ever signal it
    int exec_errno = 0;
    ssize_t n;
    // Waits until the child has either become the program or failed to. A successful exec closes
    // the last write end and gives 0 bytes; a failed one gives the bytes of its errno.
    do n = read(report[0], &exec_errno, sizeof exec_errno);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        // The child exits right after its report, so this blocking wait is short and leaves no
        // zombie.
        reap(0);
        fail("Cannot run " + argv[0] + ": " + std::strerror(exec_errno));
    }
}

Program::~Program() {
    // Comes before the files are closed, because stop reads them for the result it returns. It can
    // take as long as the default grace period.
    if (!ended_) stop();
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

// Collects the child's status if it has ended: WNOHANG only asks, 0 blocks until it has. After the
// first success it answers from ended_, since the system may give a collected process id to
// another process.
bool Program::reap(int options) {
    if (ended_) return true;
    pid_t r;
    do r = waitpid(pid_, &status_, options);
    while (r < 0 && errno == EINTR);
    // ECHILD means there is no such child left to wait for, so it counts as ended. A program still
    // running gives 0 under WNOHANG and changes nothing.
    if (r == pid_ || (r < 0 && errno == ECHILD)) ended_ = true;
    return ended_;
}

bool Program::running() { return !reap(WNOHANG); }

ProgramResult Program::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The program is polled before the clock is read, so one that has already ended is not called
    // timed out even with a timeout of zero.
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timed_out_ = true;
            // The negative id signals the whole group. SIGKILL cannot be caught, so the blocking
            // reap after it is brief.
            kill(-pid_, SIGKILL);
            reap(0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    return result();
}

// A program that has already ended is only reported, not signalled. One that handles SIGTERM and
// exits shows its exit code; otherwise the result shows signal 15, or 9 once the grace period has
// run out. timed_out is not set here.
ProgramResult Program::stop(std::chrono::milliseconds grace) {
    if (!reap(WNOHANG)) {
        kill(-pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!reap(WNOHANG) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
        if (!ended_) {
            kill(-pid_, SIGKILL);
            reap(0);
        }
    }
    return result();
}

std::string Program::out() const { return read_whole(out_fd_); }
std::string Program::err() const { return read_whole(err_fd_); }

// Meant for after reap has succeeded. A status is either an exit or a signal, so the other field
// keeps its default: exit_code -1 or signal 0.
ProgramResult Program::result() const {
    ProgramResult r;
    r.timed_out = timed_out_;
    if (WIFEXITED(status_)) r.exit_code = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) r.signal = WTERMSIG(status_);
    r.out = out();
    r.err = err();
    return r;
}

ProgramResult run_program(const std::vector<std::string>& argv, const Environment& changes,
                          std::chrono::milliseconds timeout) {
    Program p(argv, changes);
    return p.wait(timeout);
}

std::string run_checked(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    const ProgramResult r = run_program(argv, {}, timeout);
    // Tested first because a program killed at the time limit also has exit code -1. The next test
    // covers deaths by signal for the same reason.
    if (r.timed_out) throw std::runtime_error("`" + join(argv) + "` did not finish in time");
    if (r.exit_code != 0)
        throw std::runtime_error("`" + join(argv) + "` failed (exit " + std::to_string(r.exit_code) + ", signal " +
                                 std::to_string(r.signal) + "): " + r.err);
    return r.out;
}

// --- The screen -----------------------------------------------------------

namespace {

// The caller makes sure that four bytes exist at `at`. They are read as unsigned, since a plain
// char of 0x80 or more could turn negative and spoil the higher bits.
std::uint32_t big_endian32(const std::string& b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// One channel of a true-colour pixel: where it is and how many levels it has.
struct Channel {
    // Finds the mask's lowest set bit and its largest value. 0xF800 gives shift 11 and max 31, so
    // a stored 16 becomes 16 * 255 / 31 = 131. An empty mask returns early, as the search for a
    // set bit would not end; max stays 1 and the channel reads as 0.
    explicit Channel(std::uint32_t bits) : mask(bits) {
        if (mask == 0) return;
        while (!((mask >> shift) & 1)) ++shift;
        max = mask >> shift;
    }
    // The channel's value scaled to 0..255.
    int of(std::uint32_t pixel) const { return static_cast<int>(((pixel & mask) >> shift) * 255 / max); }

    std::uint32_t mask;
    int shift = 0;
    std::uint32_t max = 1;
};

}  // namespace

platform::Bitmap decode_xwd(const std::string& bytes) {
    // The header: 25 big-endian 32-bit fields, then the window's name.
    enum Field { HeaderSize, Version, Format, Depth, Width, Height, XOffset, ByteOrder, BitmapUnit, BitOrder,
                 BitmapPad, BitsPerPixel, BytesPerLine, VisualClass, RedMask, GreenMask, BlueMask, BitsPerRgb,
                 ColormapEntries, ColourCount };
    if (bytes.size() < 4 * 25) throw std::runtime_error("XWD image: too short for its header");
    // A name's place in the enum is its place in the header, four bytes each, so the order must
    // not change: Width is number 4 and is read at byte 16.
    auto field = [&](Field f) { return big_endian32(bytes, 4 * static_cast<std::size_t>(f)); };
    const std::uint32_t bpp = field(BitsPerPixel);
    if (field(Version) != 7 || field(Format) != 2 /* ZPixmap */)
        throw std::runtime_error("XWD image: not a version 7 ZPixmap");
    if (field(VisualClass) != 4 && field(VisualClass) != 5)
        throw std::runtime_error("XWD image: not a true-colour screen");
    if (bpp != 16 && bpp != 24 && bpp != 32) throw std::runtime_error("XWD image: unsupported pixel size");
    const std::size_t width = field(Width), height = field(Height), stride = field(BytesPerLine);
    // The pixels follow the header, whose size includes the window's name, and a colour table of
    // 12 bytes an entry.
    const std::size_t data_at = field(HeaderSize) + 12 * std::size_t{field(ColourCount)};
    // The order matters: stride is known to be non-zero before it divides, and data_at to be
    // inside the bytes before it is subtracted. Dividing the remaining bytes by stride avoids a
    // product that could overflow. At 32 bits a pixel, a width of 1024 needs a stride of at least
    // 4096.
    if (stride == 0 || width > platform::Bitmap::kMaxSide || height > platform::Bitmap::kMaxSide || stride * 8 < width * bpp ||
        data_at > bytes.size() || (bytes.size() - data_at) / stride < height)
        throw std::runtime_error("XWD image: truncated or inconsistent sizes");

    const bool msb_first = field(ByteOrder) == 1;
    const Channel red(field(RedMask)), green(field(GreenMask)), blue(field(BlueMask));
    const std::size_t step = bpp / 8;
    platform::Bitmap image(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t y = 0; y < height; ++y) {
        // Rows start `stride` bytes apart, which can be more than the pixels fill.
        const auto* row = reinterpret_cast<const unsigned char*>(bytes.data()) + data_at + y * stride;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            // Joins the bytes in the image's own order: 11 22 33 becomes 0x112233 with the high
            // byte first, 0x332211 otherwise.
            for (std::size_t i = 0; i < step; ++i) {
                const std::uint32_t byte = row[x * step + i];
                pixel |= msb_first ? byte << (8 * (step - 1 - i)) : byte << (8 * i);
            }
            image.set_pixel(static_cast<int>(x), static_cast<int>(y),
                            platform::RGB(red.of(pixel), green.of(pixel), blue.of(pixel)));
        }
    }
    return image;
}

platform::Bitmap screenshot() { return decode_xwd(run_checked({"xwd", "-root", "-silent"})); }

// --- Windows --------------------------------------------------------------

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The value after "label" on the first line (trimmed) that starts with it.
std::optional<std::string> value_after(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        // rfind from position 0 is a prefix test. "  Width: 640" with the label "Width:" gives
        // "640".
        if (line.rfind(label, 0) == 0) return trimmed(line.substr(label.size()));
    }
    return std::nullopt;
}

// "program specified minimum size: 320 by 200" gives {320, 200}. A missing label and a value of
// another form both give nullopt.
std::optional<std::pair<int, int>> size_after(const std::string& text, const std::string& label) {
    const auto v = value_after(text, label);
    int w = 0, h = 0;
    if (!v || std::sscanf(v->c_str(), "%d by %d", &w, &h) != 2) return std::nullopt;
    return std::pair{w, h};
}

}  // namespace

namespace {

// The window ids `xdotool search` prints, one a line (none when it finds none).
std::vector<WindowId> search(const std::vector<std::string>& criteria) {
    std::vector<std::string> argv{"xdotool", "search"};
    argv.insert(argv.end(), criteria.begin(), criteria.end());
    // The exit status is left aside, so a search that finds nothing is an empty list and not an
    // error. A failure to start xdotool still throws.
    const ProgramResult r = run_program(argv);
    std::vector<WindowId> ids;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ids.push_back(std::stoull(line));
    return ids;
}

}  // namespace

std::vector<WindowId> find_windows(const std::string& title) {
    // xdotool's own name search reads WM_NAME, where SDL leaves the title
    // mangled into Latin-1 when the program runs in the C locale, so every
    // named window is listed and its UTF-8 title compared exactly.
    // A window whose WM_NAME is stored as UTF-8 matches no name pattern of
    // xdotool at all, so windows are also found by their class.
    std::vector<WindowId> candidates = search({"--name", "."});
    // Adds what the name search missed and keeps each id once, since most windows can turn up in
    // both lists.
    for (WindowId id : search({"--class", "."}))
        if (std::find(candidates.begin(), candidates.end(), id) == candidates.end()) candidates.push_back(id);
    std::vector<WindowId> ids;
    for (WindowId id : candidates)
        if (window_title(id) == title) ids.push_back(id);
    return ids;
}

std::vector<WindowId> find_windows_of(pid_t pid) { return search({"--pid", std::to_string(pid)}); }

std::optional<WindowId> wait_for_window(const std::string& title, std::chrono::milliseconds timeout) {
    std::optional<WindowId> found;
    // The comma expression stores the id and then returns true, so `found` is set exactly when the
    // wait succeeds. Windows with the right title that are not mapped yet are passed over. The
    // deadline is checked between polls, so a slow poll can overrun it.
    eventually(
        [&] {
            for (WindowId id : find_windows(title))
                if (window_is_mapped(id)) return found = id, true;
            return false;
        },
        timeout);
    return found;
}

std::string window_title(WindowId id) {
    // xdotool prints the name's bytes as they are, whatever the locale.
    const ProgramResult r = run_program({"xdotool", "getwindowname", std::to_string(id)});
    std::string name = r.out;
    // Takes off just the one newline that xdotool adds. The exit status is not checked, so a
    // window that closes during find_windows does not make it throw.
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

WindowGeometry window_geometry(WindowId id) {
    // All four numbers come from one run, so they describe the same moment.
    const std::string info = run_checked({"xwininfo", "-id", std::to_string(id)});
    auto number = [&](const std::string& label) {
        const auto v = value_after(info, label);
        if (!v) throw std::runtime_error("xwininfo gave no " + label);
        return std::stoi(*v);
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
            number("Height:")};
}

bool window_is_mapped(WindowId id) {
    const ProgramResult r = run_program({"xwininfo", "-id", std::to_string(id)});
    // A window that does not exist makes xwininfo fail, which is an answer of false here. A
    // missing line is nullopt and compares unequal. IsViewable also requires the window's
    // ancestors to be mapped.
    return r.exit_code == 0 && value_after(r.out, "Map State:") == "IsViewable";
}

SizeHints window_size_hints(WindowId id) {
    const std::string hints = run_checked({"xprop", "-id", std::to_string(id), "WM_NORMAL_HINTS"});
    return {size_after(hints, "program specified minimum size:"), size_after(hints, "program specified maximum size:")};
}

std::optional<WindowIcon> window_icon(WindowId id) {
    // As decimal numbers: width, height, then the pixels.
    const std::string text =
        run_checked({"xprop", "-id", std::to_string(id), "-notype", "-f", "_NET_WM_ICON", "32c", " = $0+\n", "_NET_WM_ICON"});
    // The format puts all the numbers on one line, separated by commas, so one value holds the
    // whole property. Without the property there is no line with this label, hence nullopt.
    const auto values = value_after(text, "_NET_WM_ICON =");
    if (!values) return std::nullopt;
    std::vector<std::uint32_t> numbers;
    std::istringstream in(*values);
    // Read as unsigned because an opaque pixel exceeds an int: 0xFF000000 is 4278190080.
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    if (numbers.size() < 2) return std::nullopt;
    WindowIcon icon{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), {}};
    // A 16 by 16 icon needs 2 + 256 numbers. Numbers beyond that belong to further icons and are
    // ignored.
    const std::size_t count = std::size_t{numbers[0]} * numbers[1];
    if (numbers.size() < 2 + count) throw std::runtime_error("_NET_WM_ICON is shorter than its size says");
    icon.argb.assign(numbers.begin() + 2, numbers.begin() + 2 + static_cast<std::ptrdiff_t>(count));
    return icon;
}

// Replaces the whole property, so resources set by an earlier call are gone unless `text` repeats
// them.
void set_x_resources(const std::string& text) {
    run_checked({"xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", text});
}

// --- The mouse ------------------------------------------------------------

void mouse_move(int x, int y) { run_checked({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); }
// The button stays down in the X server after xdotool exits, until mouse_up releases it. When
// these calls return, the program under test may not have handled the event yet, so wait for its
// effect with eventually.
void mouse_down(int x_button) { run_checked({"xdotool", "mousedown", std::to_string(x_button)}); }
void mouse_up(int x_button) { run_checked({"xdotool", "mouseup", std::to_string(x_button)}); }

void key_down(const std::string& key) { run_checked({"xdotool", "keydown", key}); }
void key_up(const std::string& key) { run_checked({"xdotool", "keyup", key}); }
void key_tap(const std::string& key) { run_checked({"xdotool", "key", key}); }

void pause_briefly() { std::this_thread::sleep_for(20ms); }

}  // namespace test_support
