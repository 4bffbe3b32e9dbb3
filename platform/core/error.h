#pragma once

#include <stdexcept>
#include <string>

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
// the person running the program ("File not found: /x/world.bmp").
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(ErrorNumber number, const std::string& message)
        : std::runtime_error(message), number_(number) {}

    ErrorNumber number() const { return number_; }
    int code() const { return static_cast<int>(number_); }

private:
    ErrorNumber number_;
};

[[noreturn]] inline void raise(ErrorNumber number, const std::string& message) {
    throw RuntimeError(number, message);
}

}  // namespace platform
