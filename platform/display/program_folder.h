#pragma once

#include <string>

namespace platform {

// The folder the running program was started from, without a trailing
// separator; "." when the system cannot say.
std::string program_folder();

}  // namespace platform
