/*
 * Finds the pictures folder by trying the desktop's folders file, then the home folder, then the
 * current one. xdg_pictures_dir() only reads text and never looks at the disk; pictures_folder()
 * checks that the result is a folder before using it.
 */
#include "platform/display/pictures_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platform {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_folder(const std::string& path) {
    std::error_code error;
    // With an error code, a path that cannot be examined counts as no folder instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

std::string file_text(const std::string& path) {
    // A file that does not open gives empty text, in which no setting is found.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::string> xdg_pictures_dir(const std::string& text, const std::string& home) {
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" or "/abs/path";
    // the last one counts, as the shell that reads the file would have it.
    std::optional<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string_view l(line);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
        if (!l.starts_with(key)) continue;
        l.remove_prefix(key.size());
        const std::size_t end = l.find('"');
        if (end == std::string_view::npos) continue;
        std::string_view value = l.substr(0, end);
        if (value.starts_with("$HOME")) {
            // Skipping the line keeps a value found earlier.
            if (home.empty()) continue;
            // The 5 characters of $HOME are cut: with home /home/u, $HOME/Pictures gives
            // /home/u/Pictures.
            found = home + std::string(value.substr(5));
        } else if (value.starts_with("/")) {
            found = std::string(value);
        }
    }
    return found;
}

std::string pictures_folder() {
    const std::string home = variable("HOME");
    const std::string config = !variable("XDG_CONFIG_HOME").empty() ? variable("XDG_CONFIG_HOME") : home + "/.config";
    // Without HOME the fallback above is just /.config, which is nobody's folder and is skipped.
    if (!config.empty() && config != "/.config")
        if (const auto xdg = xdg_pictures_dir(file_text(config + "/user-dirs.dirs"), home); xdg && is_folder(*xdg))
            return *xdg;
    if (!home.empty() && is_folder(home + "/Pictures")) return home + "/Pictures";
    return ".";
}

}  // namespace platform
