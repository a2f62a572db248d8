// The user's pictures folder, where a screenshot goes when the folder the
// program was started from cannot be written: $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR line of the user's user-dirs.dirs (what desktops set,
// often in the user's language), else ~/Pictures.
#pragma once

#include <string>

namespace platform {

struct PicturesSearch {
    std::string environment; // $XDG_PICTURES_DIR, or ""
    std::string home;        // $HOME (or the password entry's home), or ""
    std::string config_home; // $XDG_CONFIG_HOME, or "" for ~/.config
};

// The folder, or "" when neither the settings nor a home folder name one.
std::string pictures_folder(const PicturesSearch& search);

// The same from this process's environment.
std::string pictures_folder();

// The value of an XDG_PICTURES_DIR line in user-dirs.dirs text: "$HOME/yyy"
// or "/yyy", in double quotes, backslash escaping the next character; the
// last good line counts.  "" when there is none.
std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home);

} // namespace platform
