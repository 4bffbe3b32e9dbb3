#pragma once

#include <optional>
#include <string>

#include "platform/core/error.h"

namespace platform {

// Why a program could not connect to the X server named by `display` (a
// DISPLAY value such as ":0" or "unix:3.0"), found by connecting the way
// Xlib does: the local socket, then the connection set-up with the user's
// authorization. Each reason is one phrase: a file or memory limit (socket()
// failing), no socket, a socket that nothing accepts connections on, a
// server that refuses (with the server's own words), a socket that does not
// answer as an X server, or no file left for the second connection that SDL
// holds beside the first. nullopt when the server accepts the connection and
// a second could be had, or for a display on another host (which this does
// not try).
struct ProbeFailure {
    ErrorNumber number;
    std::string reason;
};
std::optional<ProbeFailure> probe_x_server(const std::string& display);

// Holds back what is written to standard error while it lives (Xlib writes
// a server's refusal there itself, over two lines, before it fails). drop()
// forgets what was held, for a failure that the program says in its own
// line; otherwise the destructor writes it out after all. Holds nothing when
// no file is left to hold it in.
class HeldErrors {
public:
    HeldErrors();
    ~HeldErrors();
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;
    void drop();

private:
    void give_back(bool write_out);
    int saved_ = -1;
    int held_ = -1;
};

}  // namespace platform
