#pragma once

#include <string>
#include <vector>

// A new file written whole, one implementation a system (new_file_posix.cpp,
// new_file_windows.cpp).
namespace platform {

// Makes the file `path` (UTF-8), which must not exist yet, with `bytes` in
// it. False, touching nothing, when a file of that name exists. Raises
// RuntimeError(PathFileAccess) "Cannot write <path>: <the system's reason>"
// when it cannot be made or written; a file it began is removed again.
bool write_new_file(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace platform
