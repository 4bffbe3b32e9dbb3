/*
 * Tries a connection to the X server of a display on this machine and turns whatever stops it into
 * one phrase. The display's number gives the socket's path; the abstract address and then the
 * file-system one are tried, each with a fresh socket, and the first that connects is sent a
 * set-up request whose answer decides the result. Failures to connect are worded from errno,
 * refusals from the server's own reply. Separately, HeldErrors diverts standard error into a
 * memory file and later restores it, writing out what was collected or forgetting it.
 */
#include "platform/display/x_server_probe.h"

#include <X11/Xauth.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The display's number, for a display on this machine (":N", ":N.S",
// "unix:N"); nullopt for any other.
std::optional<std::string> local_number(const std::string& display) {
    // "unix:3.0" splits into the host "unix" and "3.0", which gives "3"; "other:0" has a foreign
    // host and gives nullopt.
    const std::size_t colon = display.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return std::nullopt;
    std::string number = display.substr(colon + 1);
    // Without a '.' find returns npos and substr keeps the whole string.
    number = number.substr(0, number.find('.'));
    // The number becomes part of a path, so digits alone pass: "::0" leaves ":0" here and is
    // turned away.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return number;
}

// Owns one descriptor, and cannot be copied, so that it is closed once. fd() is negative when
// socket() failed; errno then has to be read before another call changes it.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Connects `s` to the socket at `path`, in the abstract namespace when
// `abstract`; returns 0 or the errno of the failure.
int connect_to(const Socket& s, const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;
    std::memcpy(address.sun_path + at, path.data(), path.size());
    // An abstract name starts with a zero byte and is as long as the length says, so a terminator
    // counted in would become part of the name; a file path counts its terminator instead. For
    // "/tmp/.X11-unix/X0", 17 characters, both come to 20 with sun_path at offset 2.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
    return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
}

// Low byte first, to match the 'l' that opens the set-up request; bits above the lowest 16 are
// dropped.
void put16(std::vector<std::uint8_t>& bytes, std::size_t n) {
    bytes.push_back(static_cast<std::uint8_t>(n));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
}

// Fills up with zeros to a multiple of 4: 18 bytes get 2 more, 16 get none, thanks to the outer %
// 4. The length fields of the request carry the unpadded sizes.
void put_padded(std::vector<std::uint8_t>& bytes, const char* data, std::size_t n) {
    bytes.insert(bytes.end(), data, data + n);
    bytes.resize(bytes.size() + (4 - n % 4) % 4);
}

// The connection set-up request, least significant byte first, with the
// user's cookie for this display as Xlib would send it.
std::vector<std::uint8_t> setup_request(const std::string& number) {
    // Zeroed and one byte longer than gethostname is told, so a name cut short still ends in a
    // zero.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    char cookie_name[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookie_name};
    int name_lengths[] = {static_cast<int>(std::strlen(cookie_name))};
    // Null when the user has no cookie for this host and display. The request then has zero
    // lengths and is 12 bytes long; with the 18-byte name and a 16-byte cookie it is 12 + 20 + 16
    // = 48.
    Xauth* auth = XauGetBestAuthByAddr(FamilyLocal, static_cast<unsigned short>(std::strlen(host)), host,
                                       static_cast<unsigned short>(number.size()), number.c_str(), 1, names,
                                       name_lengths);
    std::vector<std::uint8_t> bytes{'l', 0};
    put16(bytes, 11);  // the protocol's version 11.0
    put16(bytes, 0);
    put16(bytes, auth ? auth->name_length : 0);
    put16(bytes, auth ? auth->data_length : 0);
    put16(bytes, 0);
    if (auth) {
        put_padded(bytes, auth->name, auth->name_length);
        put_padded(bytes, auth->data, auth->data_length);
        XauDisposeAuth(auth);
    }
    return bytes;
}

// A stream may deliver the bytes in pieces, hence the loop. End of stream, a timeout and an error
// all give false; asking for 0 bytes succeeds without reading.
bool read_all(int fd, std::uint8_t* into, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, into, n);
        if (got <= 0) return false;
        into += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// What the server answers to the set-up request: nullopt for a welcome, the
// server's reason for a refusal, or that it is no X server at all.
std::optional<ProbeFailure> ask(const Socket& s, const std::string& display, const std::string& path,
                                const std::string& number) {
    // Two seconds for each send or read, not for the whole exchange; without them a socket that
    // accepts and stays silent would block the program.
    const timeval patience{2, 0};
    setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    const std::vector<std::uint8_t> request = setup_request(number);
    std::uint8_t head[8];
    // MSG_NOSIGNAL makes a peer that hung up a failed send instead of a SIGPIPE. The reply is read
    // only after the whole request went out.
    const bool answered = ::send(s.fd(), request.data(), request.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(request.size()) &&
                          read_all(s.fd(), head, sizeof head);
    const unsigned status = head[0], major = head[2] | head[3] << 8;
    if (!answered || status > 2 || major != 11)
        return ProbeFailure{ErrorNumber::DeviceUnavailable,
                            "the socket of " + display + " (" + path + ") does not answer as an X server"};
    // The rest of a welcome stays unread, as this connection is closed without being used.
    if (status == 1) return std::nullopt;
    // A refusal gives its reason's length in byte 1, a request for further
    // authentication only the length of what follows, in 4-byte units.
    const std::size_t following = static_cast<std::size_t>(head[6] | head[7] << 8) * 4;
    std::string reason(following, '\0');
    if (!read_all(s.fd(), reinterpret_cast<std::uint8_t*>(reason.data()), following)) reason.clear();
    // A reason of 22 characters arrives padded to 24 bytes, and byte 1 cuts it back to 22. The
    // minimum keeps resize from growing a reason that was cleared because its reading failed.
    if (status == 0) reason.resize(std::min<std::size_t>(head[1], reason.size()));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\0')) reason.pop_back();
    return ProbeFailure{ErrorNumber::DeviceUnavailable, "the X server at " + display + " refused the connection" +
                                                            (reason.empty() ? std::string() : ": " + reason)};
}

// Takes an errno of socket(), not of connect(), and yields a failure in each branch; lack of
// memory alone has an error number of its own.
std::optional<ProbeFailure> socket_failure(int error, const std::string& display) {
    if (error == EMFILE || error == ENFILE)
        return ProbeFailure{ErrorNumber::DeviceUnavailable,
                            "no more files may be opened to connect to " + display + " (" + std::strerror(error) + ")"};
    if (error == ENOMEM || error == ENOBUFS)
        return ProbeFailure{ErrorNumber::OutOfMemory, "out of memory to connect to " + display};
    return ProbeFailure{ErrorNumber::DeviceUnavailable,
                        "cannot connect to " + display + " (" + std::strerror(error) + ")"};
}

}  // namespace

std::optional<ProbeFailure> probe_x_server(const std::string& display) {
    const std::optional<std::string> number = local_number(display);
    if (!number) return std::nullopt;
    const std::string path = "/tmp/.X11-unix/X" + *number;
    // Xlib tries the abstract socket first, then the one in the file system.
    for (const bool abstract : {true, false}) {
        // Made anew in each round, since a socket whose connect failed is not to be relied on for
        // another attempt.
        const Socket s;
        if (s.fd() < 0) return socket_failure(errno, display);
        const int error = connect_to(s, path, abstract);
        if (error == 0) {
            if (auto refusal = ask(s, display, path, *number)) return refusal;
            // SDL holds a second connection beside the first.
            const Socket second;
            // `s` is still open here, so both descriptors exist at once, as they must for SDL;
            // closing it first would prove room for only one.
            if (second.fd() < 0) return socket_failure(errno, display);
            return std::nullopt;
        }
        // A failure of the abstract address is not reported: the file-system socket may still
        // answer, and its errno is the one put into words.
        if (abstract) continue;
        if (error == ENOENT) return ProbeFailure{ErrorNumber::DeviceUnavailable, "no window system answers at " + display};
        if (error == ECONNREFUSED)
            return ProbeFailure{ErrorNumber::DeviceUnavailable, "nothing accepts connections at " + display + " (" +
                                                                    path + " is left from an X server that ended)"};
        return ProbeFailure{ErrorNumber::DeviceUnavailable,
                            "cannot connect to " + display + " (" + path + ": " + std::strerror(error) + ")"};
    }
    return std::nullopt;
}

// Flushed first, so that text buffered earlier reaches the real standard error and not the held
// file. When a step fails, give_back closes what was opened and leaves both descriptors at -1.
HeldErrors::HeldErrors() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    held_ = memfd_create("held standard error", MFD_CLOEXEC);
    if (saved_ < 0 || held_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) give_back(false);
}

HeldErrors::~HeldErrors() { give_back(true); }

// Restores standard error at once; the destructor then finds nothing left to do.
void HeldErrors::drop() { give_back(false); }

void HeldErrors::give_back(bool write_out) {
    if (saved_ >= 0 && held_ >= 0) {
        // Must come before descriptor 2 is restored, or text still buffered would escape the held
        // file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        char text[4096];
        ssize_t n = 0;
        // pread names its own offset, because the writes left the file's position at the end. 5000
        // held bytes go out as 4096 and then 904.
        for (off_t at = 0; write_out && (n = ::pread(held_, text, sizeof text, at)) > 0; at += n)
            if (::write(STDERR_FILENO, text, static_cast<std::size_t>(n)) != n) break;
    }
    if (saved_ >= 0) ::close(saved_);
    if (held_ >= 0) ::close(held_);
    // Makes a second call do nothing, as happens when the destructor follows drop().
    saved_ = held_ = -1;
}

}  // namespace platform
