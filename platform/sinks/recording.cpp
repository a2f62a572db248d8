/*
 * Turns --record-size text into a checked RecordSize, and, in builds with QV_RECORD, finds the
 * recorder module, loads it once with dlopen and calls its versioned entry to open each recording.
 * Without QV_RECORD, open_recording only fills `error` and returns null. The entry is cached in a
 * function-local static and the module is never closed once its entry is found, so every later
 * recording reuses the same loaded code.
 */
#include "platform/sinks/recording.h"

#include <filesystem>
#include <system_error>
#include <vector>

#if QV_RECORD
#include <dlfcn.h>
#endif

#include "platform/services/data_folder.h"

namespace platform {

namespace {

// Only plain decimal digits, at most five, so `v` stays below 100000 and cannot overflow; range
// and evenness are left to record_size_allowed. "1440" gives 1440, while "", "+16" and "123456"
// fail; `out` is untouched on failure.
bool parse_side(const std::string& text, int& out) {
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

#if QV_RECORD

constexpr const char* module_name = "quorvane-record.so";

// The module's candidates: beside the program (where the build puts both),
// then the installed place.  Both come from the program's own file, never
// from the current folder or the environment.
std::vector<std::filesystem::path> module_candidates() {
    const std::string program = executable_path();
    if (program.empty()) return {};
    const std::filesystem::path bin = std::filesystem::path(program).parent_path();
    return {bin / module_name, (bin / QV_RECORDER_FROM_BIN / module_name).lexically_normal()};
}

// Loaded once and kept: recordings may outlive any one caller, and the
// encoders' threads must never run code that has been unloaded.
RecorderEntry load_entry(std::string& error) {
    // Set only on success: after a failed load, the next call searches and tries again.
    static RecorderEntry entry = nullptr;
    if (entry) return entry;
    const std::vector<std::filesystem::path> candidates = module_candidates();
    const std::filesystem::path* found = nullptr;
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        // An error from exists counts as absent, and the first existing candidate is used even if
        // loading it then fails.
        if (std::filesystem::exists(candidate, ec)) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        error = "--record: this quorvane has no recorder: found no ";
        error += module_name;
        // With two candidates the message ends "in A or B", naming each folder; with no program
        // path there are no candidates and it ends after the module's name.
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            error += i == 0 ? " in " : " or ";
            error += candidates[i].parent_path().string();
        }
        return nullptr;
    }
    // RTLD_NOW resolves every symbol now, so a module with missing libraries fails here and not in
    // the middle of a recording; RTLD_LOCAL keeps its symbols out of later lookups.
    void* module = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = std::string("--record: cannot load the recorder: ") + (why ? why : found->c_str());
        return nullptr;
    }
    void* symbol = ::dlsym(module, recorder_entry_name);
    // A file without the versioned entry is unloaded again; a module whose entry was found stays
    // loaded for the program's life.
    if (!symbol) {
        ::dlclose(module);
        error = "--record: " + found->string() + " is not the recorder of this quorvane";
        return nullptr;
    }
    entry = reinterpret_cast<RecorderEntry>(symbol);
    return entry;
}

#endif

} // namespace

bool parse_record_size(const std::string& text, RecordSize& out, std::string& error) {
    // Splits at the first x or X: "1440x1080" gives 1440 and 1080, "1440x" fails on the empty
    // height, and "16x16x16" fails because the height part holds a non-digit.
    const std::size_t x = text.find_first_of("xX");
    RecordSize size;
    if (x == std::string::npos || !parse_side(text.substr(0, x), size.width) ||
        !parse_side(text.substr(x + 1), size.height) || !record_size_allowed(size)) {
        error = "--record-size: expected WIDTHxHEIGHT, even numbers from 16 to 8192, not '" + text +
                "'";
        return false;
    }
    out = size;
    return true;
}

std::unique_ptr<Recording> open_recording(const std::string& path, RecordSize size, int sample_rate,
                                          std::string& error) {
#if QV_RECORD
    const RecorderEntry entry = load_entry(error);
    if (!entry) return nullptr;
    // When the module returns null it has filled `error` itself, and the unique_ptr then holds
    // null.
    return std::unique_ptr<Recording>(entry(path, size, sample_rate, error));
#else
    (void)path, (void)size, (void)sample_rate;
    error = "--record: this quorvane was built without the recorder";
    return nullptr;
#endif
}

} // namespace platform
