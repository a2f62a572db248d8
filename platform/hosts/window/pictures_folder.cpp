/*
 * Finds the pictures folder by trying, in turn, an absolute $XDG_PICTURES_DIR, the last usable
 * XDG_PICTURES_DIR line of user-dirs.dirs under the config folder, and home plus /Pictures. The
 * no-argument form gathers the environment, falling back to the password entry for home, and hands
 * it to the search form.
 */
#include "platform/hosts/window/pictures_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A quoted value with backslash escapes, or "" when the line holds none.
std::string unquote(const std::string& value) {
    // A value must open with a quote; text after the closing quote is ignored, and an escaped
    // quote inside yields a bare quote.
    if (value.size() < 2 || value.front() != '"') return "";
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '"') return out;
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return ""; // no closing quote
}

} // namespace

std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR=";
    std::istringstream lines(text);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = unquote(line.substr(start + key.size()));
        // $HOME expands only as a whole word: "$HOME/Pictures" becomes home + "/Pictures", while
        // "$HOMEX" stays as it is and, not starting with '/', is dropped.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        // Later good lines overwrite earlier ones, so the last one wins.
        if (!value.empty() && value.front() == '/') found = value;
    }
    return found;
}

std::string pictures_folder(const PicturesSearch& search) {
    if (!search.environment.empty() && search.environment.front() == '/') return search.environment;
    // A relative $XDG_CONFIG_HOME is ignored in favour of ~/.config.
    const std::string config = !search.config_home.empty() && search.config_home.front() == '/'
                                   ? search.config_home
                               : search.home.empty() ? std::string()
                                                     : search.home + "/.config";
    if (!config.empty()) {
        // A missing file reads as empty text, so no line is found.
        std::ifstream in(config + "/user-dirs.dirs");
        std::stringstream text;
        text << in.rdbuf();
        const std::string from_settings = pictures_dir_from_user_dirs(text.str(), search.home);
        if (!from_settings.empty()) return from_settings;
    }
    return search.home.empty() ? std::string() : search.home + "/Pictures";
}

std::string pictures_folder() {
    std::string home = env("HOME");
    if (home.empty()) {
        const passwd* entry = ::getpwuid(::getuid());
        if (entry && entry->pw_dir) home = entry->pw_dir;
    }
    return pictures_folder({env("XDG_PICTURES_DIR"), home, env("XDG_CONFIG_HOME")});
}

} // namespace platform
