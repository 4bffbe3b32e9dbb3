#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// The numbers the runtime gives its failures, so that a report says which
// kind of failure ended the program.
enum class ErrorNumber : int {
    InvalidProcedureCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    DivisionByZero = 11,
    FileNotFound = 53,
    DeviceUnavailable = 68,
    PathFileAccess = 75,
    InvalidPropertyValue = 380,
    InvalidPicture = 481,
};

// A failing runtime operation. It carries a number and a message written for
// the person running the program ("File not found: /x/world.bmp"), and the
// file the failure is about, if any, as it was named.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(ErrorNumber number, const std::string& message, std::string file = {})
        : std::runtime_error(message), number_(number), file_(std::move(file)) {}

    ErrorNumber number() const { return number_; }
    int code() const { return static_cast<int>(number_); }
    const std::string& file() const { return file_; }

private:
    ErrorNumber number_;
    std::string file_;
};

[[noreturn]] inline void raise(ErrorNumber number, const std::string& message, std::string file = {}) {
    throw RuntimeError(number, message, std::move(file));
}

}  // namespace platform
