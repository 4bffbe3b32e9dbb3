/*
 * Passes arguments on unchanged and words failures and signals through the C library.
 */
#include <cstdio>
#include <cstring>

#include "platform/display/program_start.h"

namespace platform {

// Needs argc of at least 1.
std::vector<std::string> program_arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void say_failure(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::string signal_description(int sig) {
    return std::string("SIG") + sigabbrev_np(sig) + " (" + strsignal(sig) + ")";
}

}  // namespace platform
