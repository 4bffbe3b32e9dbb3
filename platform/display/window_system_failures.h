#pragma once

#include <functional>

#include "platform/core/error.h"

// The ways the window system can end the program from under it, which cannot
// travel as exceptions: Xlib reports a refused request or a lost connection
// through callbacks of its own, and signals come when they come.
namespace platform {

// What becomes of a failure of the window system that ends the program: it
// is handed to the program's report (which says it in one line), and the
// process ends with status 1. Until a report is set, the failure is written
// as "error <number>: <message>".
using FailureReport = std::function<void(const RuntimeError&)>;
void set_failure_report(FailureReport report);

// Takes over from Xlib's own error handlers, whose reports run over several
// lines or name no program: a request the X server refuses, and a broken
// connection (the server gone, or the program's connection killed by
// another client), each end the program through the failure report.
// Called before SDL opens its X connections, so that SDL keeps these handlers
// as the ones it gives back when it closes them, and again once they are
// open, to take over from SDL's own.
void follow_x_failures();
// From here the program closes its window and connections itself: a request
// the X server refuses no longer ends it (a lost connection still does).
void closing_x_connections();

// SIGTERM, SIGINT and SIGHUP end the program the way closing its window does
// (through SDL's quit event): SIGHUP is passed on as SIGTERM. Called after
// SDL has installed its own handlers; end_following_signals gives them back
// to SDL before it is shut down.
void follow_ending_signals();
void end_following_signals();
// The signal that asked the program to end, or 0 when none came.
int ending_signal();
// Ends the process by `sig` with the signal's default action, as if the
// program had never caught it, so that a parent (a shell loop) sees the
// program ended by that signal. Called once the window and SDL are gone.
[[noreturn]] void end_by_signal(int sig);

}  // namespace platform
