#pragma once

#include <string>
#include <vector>

// How the program meets the system it was started on, one file a system
// (program_start_posix.cpp, program_start_windows.cpp).
namespace platform {

// The words the program was started with, after its own name, in UTF-8.
// On Windows they are read from the wide command line, so that file names in
// any script arrive whole, and a program started from a console writes its
// output there.
std::vector<std::string> program_arguments(int argc, char** argv);

// Says a line that ends the program: on standard error, and on Windows in a
// message box too, since a program started from its icon has no console.
void say_failure(const std::string& line);

// The signal that ended the program, as "SIGTERM (Terminated)".
std::string signal_description(int sig);

}  // namespace platform
