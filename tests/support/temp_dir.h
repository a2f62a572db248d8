// Small helpers the tests share: a scratch folder removed at the end of the
// test, file writing, and a regex that matches one text exactly.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

// The scratch folders alive in this process, and the process that made
// each.  A test that ends its process with exit() (a death test's child, the
// show's own program_exit) never runs its destructors: the folders it made
// are removed at exit instead.  A forked child leaves its parent's alone.
class LiveDirs {
  public:
    static void add(const std::filesystem::path& path) {
        LiveDirs& d = get();
        const std::lock_guard<std::mutex> lock(d.mutex_);
        d.dirs_[path.string()] = ::getpid();
    }
    static void remove(const std::filesystem::path& path) {
        LiveDirs& d = get();
        const std::lock_guard<std::mutex> lock(d.mutex_);
        d.dirs_.erase(path.string());
    }

  private:
    static LiveDirs& get() {
        static LiveDirs d;
        static const bool registered = std::atexit(&remove_at_exit) == 0;
        (void)registered;
        return d;
    }
    static void remove_at_exit() {
        LiveDirs& d = get();
        const std::lock_guard<std::mutex> lock(d.mutex_);
        for (const auto& [path, owner] : d.dirs_) {
            std::error_code ec;
            if (owner == ::getpid()) std::filesystem::remove_all(path, ec);
        }
        d.dirs_.clear();
    }
    std::mutex mutex_;
    std::map<std::string, pid_t> dirs_;
};

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        LiveDirs::add(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        LiveDirs::remove(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::string p = file(name);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) std::abort();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

  private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::vector<std::uint8_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    return out;
}

// A death-test regex that matches exactly `text` and nothing around it.
inline std::string exactly(const std::string& text) {
    std::string out = "^";
    for (char c : text) {
        if (std::string(".[]{}()*+?^$|\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out + "$";
}

// Bytes that compress poorly, the same on every run.
inline std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return out;
}

} // namespace qvtest
