// The real program failing to start for want of a display it can use: each
// cause is named in one line of the program's own, with status 1 and no
// window. The X servers and sockets are the test's own.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::ProgramResult;

constexpr auto kLimit = 10s;

// The program's line for a display it cannot open: the parts joined.
std::string line_for(std::initializer_list<std::string_view> reason) {
    std::string line = "sprite-demo: error 68: Cannot open the display: ";
    for (const std::string_view part : reason) line += part;
    return line += '\n';
}

void expect_start_failure(const ProgramResult& r, const std::string& line) {
    ASSERT_FALSE(r.timed_out) << "still running after " << kLimit.count() << " s; stderr: " << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, line);
    EXPECT_EQ(r.out, "");
}

// The DISPLAY value of display `n`, and the socket its server listens on.
std::string display_name(int n) { return std::string(":").append(std::to_string(n)); }
std::string socket_path(int n) { return std::string("/tmp/.X11-unix/X").append(std::to_string(n)); }

// A display number that no server uses: no lock file, no socket.
int free_display_number() {
    for (int n = 600 + static_cast<int>(getpid() % 300);; ++n)
        if (!std::filesystem::exists(std::string("/tmp/.X").append(std::to_string(n)).append("-lock")) &&
            !std::filesystem::exists(socket_path(n)))
            return n;
}

// A Unix socket of the test's own where the X server of display `n` would
// listen: in the abstract namespace, or as a file in /tmp/.X11-unix.
class DisplaySocket {
public:
    DisplaySocket(int n, bool abstract) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const std::string path = socket_path(n);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        if (!abstract) path_ = path;
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        std::filesystem::create_directories("/tmp/.X11-unix");
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0)
            throw std::runtime_error("cannot bind " + path + ": " + std::strerror(errno));
    }
    ~DisplaySocket() {
        if (listening_) {
            shutdown(fd_, SHUT_RDWR);
            acceptor_.join();
        }
        close(fd_);
        if (!path_.empty()) std::filesystem::remove(path_);
    }
    // Accepts every connection and closes it at once, saying nothing.
    void accept_and_hang_up() {
        listen(fd_, 8);
        listening_ = true;
        acceptor_ = std::thread([fd = fd_] {
            for (int c; (c = accept(fd, nullptr, nullptr)) >= 0;) close(c);
        });
    }

private:
    int fd_;
    std::string path_;
    bool listening_ = false;
    std::thread acceptor_;
};

class StartFailure : public test_support::XvfbTest {
protected:
    ProgramResult run(const test_support::Environment& env, const std::vector<std::string>& before = {}) {
        folder.use_sample_bitmaps();
        std::vector<std::string> argv = before;
        argv.push_back(folder.program());
        test_support::Environment all{{"LC_ALL", "C.UTF-8"}};
        all.insert(all.end(), env.begin(), env.end());
        return test_support::run_program(argv, all, kLimit);
    }
    ProgramFolder folder;
};

// Standard input, output and error, and one file more: the first connection
// to the X server is made, the second that SDL holds is not.
TEST_F(StartFailure, NoFileLeftForTheConnectionsIsNamed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "UndefinedBehaviorSanitizer checks an object's type by writing it to a pipe, which a limit of "
                    "4 files refuses: it reports every such check as a fault";
#endif
    const std::string display = test_support::shared_xvfb().display();
    expect_start_failure(run({}, {"prlimit", "--nofile=4", "--"}),
                         line_for({"no more files may be opened to connect to ", display, " (Too many open files)"}));
}

TEST_F(StartFailure, NoServerAtAllIsNamed) {
    const std::string display = display_name(free_display_number());
    expect_start_failure(run({{"DISPLAY", display}}),
                         line_for({"no window system answers at ", display}));
}

// The socket of a server that has ended, left behind: connections to it are
// refused.
TEST_F(StartFailure, ASocketNothingListensOnIsNamed) {
    const int n = free_display_number();
    const DisplaySocket left(n, false);
    const std::string number = std::to_string(n), display = display_name(n);
    expect_start_failure(run({{"DISPLAY", display}}),
                         line_for({"nothing accepts connections at ", display, " (/tmp/.X11-unix/X", number,
                                   " is left from an X server that ended)"}));
}

TEST_F(StartFailure, ASocketThatIsNoXServerIsNamed) {
    const int n = free_display_number();
    DisplaySocket impostor(n, true);
    impostor.accept_and_hang_up();
    const std::string number = std::to_string(n), display = display_name(n);
    expect_start_failure(run({{"DISPLAY", display}}),
                         line_for({"the socket of ", display, " (/tmp/.X11-unix/X", number,
                                   ") does not answer as an X server"}));
}

// A server that admits only clients with its cookie, and a user whose
// authority file has none: the server's own reason is given, in the
// program's one line (Xlib's own two lines are held back).
TEST_F(StartFailure, AServerThatRefusesIsQuoted) {
    const test_support::TempFolder files;
    // An authority file of one entry: the family, the address, the display
    // number, the name and the cookie, each length first, big-endian.
    std::string entry;
    const auto field = [&entry](const std::string& bytes) {
        entry += static_cast<char>(bytes.size() >> 8);
        entry += static_cast<char>(bytes.size() & 0xff);
        entry += bytes;
    };
    const int n = free_display_number();
    entry += std::string("\x01\x00", 2);  // FamilyLocal, 256
    field("localhost");
    field(std::to_string(n));
    field("MIT-MAGIC-COOKIE-1");
    field("0123456789abcdef");
    std::ofstream(files.file("server-auth"), std::ios::binary) << entry;
    std::ofstream(files.file("no-auth"), std::ios::binary).close();
    const std::string display = display_name(n);
    test_support::Program server({"Xvfb", display, "-auth", files.file("server-auth"), "-nolisten", "tcp"});
    ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(socket_path(n)); }, 10s))
        << server.err();
    expect_start_failure(run({{"DISPLAY", display}, {"XAUTHORITY", files.file("no-auth")}}),
                         line_for({"the X server at ", display,
                                   " refused the connection: Authorization required, but no authorization protocol "
                                   "specified"}));
}

TEST_F(StartFailure, AVideoDriverSdlDoesNotHaveIsNamed) {
    expect_start_failure(run({{"SDL_VIDEODRIVER", "nosuch"}}),
                         line_for({"nosuch not available"}));
}

}  // namespace
