/*
 * Runs an X server as a child process and points this process's DISPLAY at it. The constructor
 * gives the server the write end of a pipe, waits on the read end for the display number, and only
 * then saves and replaces DISPLAY. The destructor stops the server and restores the saved value,
 * so servers with overlapping lives must end in reverse order.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Reads the server's report, "<number>\n", from `fd` before `deadline`.
// Returns an empty string when the server closed the pipe (it failed) or the
// time ran out.
std::string read_display_number(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        // Recomputed on each pass, so interrupted polls and partial reads share one deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        // The number may arrive in pieces, so reading goes on until the newline.
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

Xvfb::Xvfb(int dpi, std::chrono::milliseconds timeout) : Xvfb(dpi, kScreenWidth, kScreenHeight, timeout) {}

Xvfb::Xvfb(int dpi, int width, int height, std::chrono::milliseconds timeout) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("Cannot create a pipe for Xvfb");
    Fd read_end{pipe_fds[0]};
    Fd write_end{pipe_fds[1]};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    server_ = std::make_unique<Program>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(write_end.fd), "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-nolisten", "tcp", "-noreset", "-dpi", std::to_string(dpi)},
        Environment{}, write_end.fd);
    close(write_end.fd);  // so that a dying server shows as the end of the pipe
    // Keeps Fd's destructor from closing the number again, when it might belong to another file.
    write_end.fd = -1;

    const std::string number = read_display_number(read_end.fd, deadline);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        // Stopping the server first yields its error output for the exception.
        const ProgramResult r = server_->stop();
        throw std::runtime_error("Xvfb did not report a display in time: " + r.err);
    }
    display_ = ":" + number;
    // Copied before setenv, which may invalidate getenv's pointer. An unset DISPLAY leaves the
    // optional empty, so the destructor unsets it again.
    if (const char* d = getenv("DISPLAY")) previous_display_ = d;
    setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
    server_->stop();
    if (previous_display_)
        setenv("DISPLAY", previous_display_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

Xvfb& shared_xvfb() {
    // If the constructor throws, the static stays uninitialised and the next call tries again.
    static Xvfb server;
    return server;
}

}  // namespace test_support
