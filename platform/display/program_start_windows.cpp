#include <windows.h>
#include <shellapi.h>

#include <csignal>
#include <cstdio>

#include "platform/display/program_start.h"

namespace platform {

namespace {

std::string utf8(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string out(static_cast<std::size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    return out;
}

// A program of the GUI subsystem started from a console has no standard
// output of its own; it takes the console's, where one is there.
void use_parent_console() {
    if (GetStdHandle(STD_ERROR_HANDLE) != nullptr) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::FILE* ignored = nullptr;
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
}

}  // namespace

std::vector<std::string> program_arguments(int, char**) {
    use_parent_console();
    // The console writes UTF-8, as the program's lines are.
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) out.push_back(utf8(words[i]));
    LocalFree(words);
    return out;
}

void say_failure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    MessageBoxW(nullptr, wide(line).c_str(), L"sprite-demo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::string signal_description(int sig) {
    if (sig == SIGINT) return "SIGINT (Interrupt)";
    return "SIGTERM (Terminated)";
}

}  // namespace platform
