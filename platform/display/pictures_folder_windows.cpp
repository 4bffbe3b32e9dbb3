#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>

#include "platform/display/pictures_folder.h"

// Where a Windows user keeps pictures: the Pictures known folder, else the
// current folder.

namespace platform {

std::string pictures_folder() {
    PWSTR path = nullptr;
    std::string out = ".";
    if (SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path) == S_OK) {
        std::error_code error;
        const std::filesystem::path folder(path);
        if (std::filesystem::is_directory(folder, error)) {
            const std::u8string utf8 = folder.u8string();
            out.assign(utf8.begin(), utf8.end());
        }
    }
    CoTaskMemFree(path);
    return out;
}

}  // namespace platform
