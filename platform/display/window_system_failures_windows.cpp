#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <windows.h>

#include <csignal>

#include "platform/display/window_system_failures.h"

// On Windows the program ends from outside through its console: Ctrl-C or
// Ctrl-Break, or the console closed. Each ends it the way closing its window
// does, through SDL's quit event.

namespace platform {

namespace {

FailureReport& report() {
    static FailureReport r;
    return r;
}

volatile LONG g_ending_signal = 0;

// Runs on a thread of the system's own; SDL_PushEvent may be called from any.
BOOL WINAPI on_console_event(DWORD event) {
    const LONG sig = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    InterlockedCompareExchange(&g_ending_signal, sig, 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return TRUE;
}

}  // namespace

void set_failure_report(FailureReport r) { report() = std::move(r); }

void follow_ending_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void end_following_signals() { SetConsoleCtrlHandler(on_console_event, FALSE); }

int ending_signal() { return static_cast<int>(g_ending_signal); }

// What the console's own handler does with Ctrl-C, Ctrl-Break or a closed
// console when no program handles it: the process ends with
// STATUS_CONTROL_C_EXIT, which a batch file or a parent reads as ended by
// Ctrl-C.
void end_by_signal(int) {
    std::fflush(nullptr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace platform
