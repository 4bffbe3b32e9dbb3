#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace assets {

// Raised when an output file cannot be written; the message names the file
// and gives the system's reason.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` to a temporary file beside `path` and then renames it over
// `path`, so that a reader sees either the old file or the complete new one,
// never a half-written picture. On failure the temporary file is removed and
// WriteError is thrown.
void write_file_atomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace assets
