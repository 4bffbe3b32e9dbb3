/*
 * Creates the file under its UTF-16 name and writes the bytes with one call, reporting a taken
 * name as false. Other failures end in failed, which turns a system error code into the raised
 * message. A file already begun is closed and then deleted before that.
 */
#include <string>

#include "platform/core/error.h"
#include "platform/picture/new_file.h"
// Last: its RGB macro would hide the colour function.
#include <windows.h>

// A new file on Windows: CreateFileW with CREATE_NEW by the wide name,
// WriteFile, CloseHandle.

namespace platform {

namespace {

std::wstring wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // n counts the terminating null: "ab" gives 3 and a string of 2, while a failed conversion
    // gives 0 and an empty name.
    std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    return out;
}

[[noreturn]] void failed(const std::string& path, DWORD code) {
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                   code, 0, text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    if (reason.empty()) reason = "system error " + std::to_string(code);
    raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + reason, path);
}

}  // namespace

bool write_new_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::wstring name = wide(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return false;
        failed(path, code);
    }
    DWORD written = 0;
    const bool wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    // Read before CloseHandle, which can replace the last error.
    const DWORD code = GetLastError();
    const bool closed = CloseHandle(file);
    if (!wrote || !closed) {
        // The handle was opened without sharing, so the delete can work only once it is closed.
        DeleteFileW(name.c_str());
        failed(path, wrote ? GetLastError() : code);
    }
    return true;
}

}  // namespace platform
