#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the user keeps pictures, as the desktop names it: XDG_PICTURES_DIR of
// the user's folders file ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs), else ~/Pictures, else the current folder ("."):
// the first of them that is a folder.
std::string pictures_folder();

// XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with a leading
// $HOME replaced by `home`; nothing when the file does not set it to an
// absolute path or to one under $HOME.
std::optional<std::string> xdg_pictures_dir(const std::string& text, const std::string& home);

}  // namespace platform
