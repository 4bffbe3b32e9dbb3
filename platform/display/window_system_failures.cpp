#include "platform/display/window_system_failures.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

FailureReport& report() {
    static FailureReport r;
    return r;
}

[[noreturn]] void end_with(const RuntimeError& e) {
    if (report())
        report()(e);
    else
        std::fprintf(stderr, "error %d: %s\n", e.code(), e.what());
    std::fflush(stderr);
    // Xlib is in the middle of a call and the connection may be gone: no
    // destructor or exit handler of SDL's may talk to it again.
    std::_Exit(1);
}

// Set while the program closes its own window and SDL its connections. SDL
// talks to the window over a second connection too (the messages that wake
// its wait), and an X server short of time may take such a message after the
// window's destruction from the first: the refusal then ends nothing.
bool g_closing = false;

int on_x_error(::Display* display, XErrorEvent* e) {
    if (g_closing) return 0;
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    end_with(RuntimeError(ErrorNumber::DeviceUnavailable,
                          std::string("Lost the window: the X server refused a request of the program (") + text +
                              ", request code " + std::to_string(e->request_code) +
                              "); another program may have destroyed the window"));
}

int on_x_io_error(::Display* display) {
    end_with(RuntimeError(ErrorNumber::DeviceUnavailable,
                          std::string("Lost the display: the connection to the X server ") + DisplayString(display) +
                              " was broken (the server ended, or another program ended this one's connection)"));
}

volatile sig_atomic_t g_ending_signal = 0;
struct sigaction g_sdl_handlers[3];
constexpr int kEndingSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Notes the signal, then lets SDL's handler of SIGTERM (or of SIGINT) turn it
// into the quit event at the next reading of events.
void on_ending_signal(int sig) {
    if (!g_ending_signal) g_ending_signal = sig;
    const struct sigaction& sdl = sig == SIGINT ? g_sdl_handlers[1] : g_sdl_handlers[0];
    if (!(sdl.sa_flags & SA_SIGINFO) && sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) {
        sdl.sa_handler(sig == SIGHUP ? SIGTERM : sig);
        return;
    }
    // SDL installed no handler (as told to by its hint, or finding the
    // signal ignored): the signal ends the program the default way.
    signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void set_failure_report(FailureReport r) { report() = std::move(r); }

void follow_x_failures() {
    g_closing = false;
    // A write to a connection that the other end has closed (a server gone,
    // or a socket that is no X server and hangs up) would otherwise end the
    // program by SIGPIPE, silently; ignored, the write fails and Xlib says
    // so, to the handlers here or as a connection it could not open.
    signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
}

void closing_x_connections() { g_closing = true; }

void follow_ending_signals() {
    struct sigaction ours {};
    ours.sa_handler = on_ending_signal;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        sigaction(kEndingSignals[i], nullptr, &now);
        // Followed already; or ignored, as nohup leaves SIGHUP and a shell
        // SIGINT for a program in the background, which stays so.
        if (now.sa_handler == on_ending_signal || now.sa_handler == SIG_IGN) continue;
        g_sdl_handlers[i] = now;
        sigaction(kEndingSignals[i], &ours, nullptr);
    }
}

void end_following_signals() {
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        sigaction(kEndingSignals[i], nullptr, &now);
        if (now.sa_handler == on_ending_signal) sigaction(kEndingSignals[i], &g_sdl_handlers[i], nullptr);
    }
}

int ending_signal() { return g_ending_signal; }

void end_by_signal(int sig) {
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    // A signal whose default action does not end the process.
    std::_Exit(128 + sig);
}

}  // namespace platform
