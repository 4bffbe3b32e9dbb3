/*
 * Opens a bitmap file by its wide name, maps it read-only for the header check and reads pixels at
 * explicit offsets. Failures are raised with the system's own words, so the last error code has to
 * survive any cleanup that comes before the message is built.
 */
#include <algorithm>
#include <string>

#include "platform/picture/bitmap_file.h"
#include "platform/picture/bmp_header.h"
// Last: its RGB macro would hide the colour function. (MinGW's C++ library
// defines NOMINMAX, so std::min stays.)
#include <windows.h>

// A bitmap file on Windows: opened by its wide name, mapped through
// CreateFileMapping, read with ReadFile at offsets.

namespace platform {

namespace {

// Converts in two calls: the first has no buffer and only returns the length needed, the second
// fills it. Empty text returns early because the system call rejects a length of zero.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The system's words for its last error, in one line.
std::string last_error_text() {
    // Taken first, since the calls below can replace the last error.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast and the
    // LocalFree below. The width mask drops the message's own line breaks.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
    }
    LocalFree(text);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    // Without a system message the number stands in, so code 5 would give "system error 5".
    return out.empty() ? "system error " + std::to_string(code) : out;
}

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

BitmapFile::BitmapFile(const std::string& path) : path_(path) {
    const std::wstring name = wide(path);
    if (const auto fault = bmp::file_length_fault(readable_size(std::filesystem::path(name), path)))
        refuse(path, *fault);
    // Sharing is wide open: other programs may read, write, rename or delete the file while it is
    // held here.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail_with_system_error("the file cannot be opened");
    handle_ = reinterpret_cast<std::intptr_t>(file);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) close_and_fail("its size cannot be read");
    size_ = static_cast<std::size_t>(size.QuadPart);
    // The file may have grown since it was first looked at.
    if (const auto fault = bmp::file_length_fault(size_)) {
        close();
        refuse(path, *fault);
    }
    // Windows cannot map an empty file, so map_ and mapping_ keep their null values and mapped()
    // returns an empty span.
    if (size_ > 0) {
        const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping) close_and_fail("the file cannot be read");
        // Stored before the view is made, so that close() also releases the mapping if
        // MapViewOfFile fails.
        mapping_ = reinterpret_cast<std::intptr_t>(mapping);
        map_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size_);
        if (!map_) close_and_fail("the file cannot be read");
    }
}

BitmapFile::~BitmapFile() {
    if (map_) UnmapViewOfFile(map_);
    close();
}

// Leaves the view alone; the destructor unmaps that first. mapping_ is still 0 when the file is
// empty or the constructor failed before mapping it.
void BitmapFile::close() const {
    if (mapping_) CloseHandle(handle_of(mapping_));
    CloseHandle(handle_of(handle_));
}

void BitmapFile::read_at(std::size_t offset, std::span<std::uint8_t> into) const {
    while (!into.empty()) {
        OVERLAPPED at{};
        // The offset travels as two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a 3 GiB read takes at
        // least three rounds.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
        DWORD got = 0;
        if (!ReadFile(handle_of(handle_), into.data(), want, &got, &at)) {
            // With an explicit offset, reading at the end of the file fails with this code; it is
            // turned into a count of zero to get the cut-short message below.
            if (GetLastError() == ERROR_HANDLE_EOF) got = 0;
            else fail_with_system_error("the file cannot be read");
        }
        if (got == 0) fail(ErrorNumber::PathFileAccess, path_, "the file could not be read to its end");
        into = into.subspan(got);
        offset += got;
    }
}

void BitmapFile::fail_with_system_error(const std::string& what) const {
    fail(ErrorNumber::PathFileAccess, path_, what + " (" + last_error_text() + ")");
}

void BitmapFile::close_and_fail(const std::string& what) const {
    // CloseHandle may change the last error, so the code is saved and put back for
    // fail_with_system_error to read.
    const DWORD error = GetLastError();
    close();
    SetLastError(error);
    fail_with_system_error(what);
}

}  // namespace platform
