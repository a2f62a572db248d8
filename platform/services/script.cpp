/*
 * Parses a line-based input script into time-ordered events and replays them. parse_script splits
 * each line into fields, checks its time and event, turns a click into a press and a later
 * release, then stably sorts by time. load_script reads a file in bounded chunks before parsing.
 * ScriptSource walks the sorted events with a cursor and hands each due event to the mouse driver
 * or the keyboard, tracking its own button bits and the keys still to come.
 */
#include "platform/services/script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"

namespace platform {

namespace {

// These limits bound what number() accepts, so every parsed value fits an int and value_of's
// narrowing cast keeps it intact.
constexpr std::int64_t max_ms = 2147483647;  // about 24 days of show
constexpr int max_coordinate = 32767;        // what the driver's 16-bit registers hold
constexpr int max_key = 255;                 // a character code
constexpr long max_script_bytes = 16L << 20; // far more than any hand-written script

// A token as it may be shown in a message: printable, and not too long.
std::string shown(std::string_view token) {
    // Non-printable bytes become '?' so that a binary file cannot put control characters into a
    // message. A 30-character token shows its first 24 characters followed by "...".
    std::string out;
    for (char c : token.substr(0, 24))
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (token.size() > 24) out += "...";
    return out;
}

// Fields of one line, up to a comment.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    // Carriage returns count as blanks, so files with CRLF line endings parse the same as files
    // with LF.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::size_t start = i;
        // A '#' also ends a field and then the line: "10 move 5 7#x" gives the fields 10, move, 5
        // and 7.
        while (i < line.size() && !blank(line[i]) && line[i] != '#')
            ++i;
        fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A decimal number of digits only, at most `limit`.
bool number(std::string_view s, std::int64_t limit, std::int64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Checking after each digit stops as soon as the limit is passed, so v never exceeds limit
        // * 10 + 9 and cannot overflow. Leading zeros are accepted: "007" gives 7.
        if (v > limit) return false;
    }
    out = v;
    return true;
}

// Each check returns false with what is wrong in `why`.
bool button_of(std::string_view s, std::string_view event, int& button, std::string& why) {
    if (s == "left" || s == "right") {
        button = s == "left" ? mouse_left : mouse_right;
        return true;
    }
    why = std::string(event) + " needs left or right, found '" + shown(s) + "'";
    return false;
}

bool value_of(std::string_view s, std::int64_t limit, const char* what, int& out,
              std::string& why) {
    std::int64_t v = 0;
    if (!number(s, limit, v)) {
        why = std::string(what) + " must be a whole number from 0 to " + std::to_string(limit) +
              ", found '" + shown(s) + "'";
        return false;
    }
    out = int(v);
    return true;
}

bool field_count(const std::vector<std::string_view>& f, std::size_t n, std::string_view usage,
                 std::string& why) {
    // The count includes the time and the event's name, so a move needs exactly 4 fields.
    if (f.size() < n) {
        why = "incomplete event, expected '" + std::string(usage) + "'";
        return false;
    }
    if (f.size() > n) {
        why = "unexpected '" + shown(f[n]) + "' after the event";
        return false;
    }
    return true;
}

// One line with fields into events.
bool parse_line(const std::vector<std::string_view>& f, int line, std::int64_t& last_ms,
                std::vector<ScriptEvent>& out, std::string& why) {
    std::int64_t ms = 0;
    if (!number(f[0], max_ms, ms)) {
        why = "expected a time in milliseconds (0 to " + std::to_string(max_ms) +
              ") first, found '" + shown(f[0]) + "'";
        return false;
    }
    // Equal times are allowed, and only a decrease is rejected. last_ms is the previous line's
    // time, not a click's later release.
    if (ms < last_ms) {
        why = "time " + std::to_string(ms) + " comes before the previous event's " +
              std::to_string(last_ms);
        return false;
    }
    if (f.size() < 2) {
        why = "no event after the time";
        return false;
    }
    const std::string_view kind = f[1];
    ScriptEvent e;
    e.ms = ms;
    e.line = line;
    if (kind == "move") {
        e.kind = ScriptEvent::move;
        if (!field_count(f, 4, "<ms> move <x> <y>", why) ||
            !value_of(f[2], max_coordinate, "x", e.a, why) ||
            !value_of(f[3], max_coordinate, "y", e.b, why))
            return false;
        out.push_back(e);
    } else if (kind == "press" || kind == "release" || kind == "click") {
        const std::string usage = "<ms> " + std::string(kind) + " left|right";
        if (!field_count(f, 3, usage, why) || !button_of(f[2], kind, e.a, why)) return false;
        e.kind = kind == "release" ? ScriptEvent::release : ScriptEvent::press;
        out.push_back(e);
        if (kind == "click") {
            e.kind = ScriptEvent::release;
            // The release is a copy of the press, with the same button and line, 40 ms later. It
            // may fall after the events of later lines until the final sort.
            e.ms = ms + script_click_ms;
            out.push_back(e);
        }
    } else if (kind == "key") {
        e.kind = ScriptEvent::key;
        if (!field_count(f, 3, "<ms> key <code>", why) ||
            !value_of(f[2], max_key, "key code", e.a, why))
            return false;
        out.push_back(e);
    } else {
        why = "unknown event '" + shown(kind) + "' (move, press, release, click or key)";
        return false;
    }
    last_ms = ms;
    return true;
}

} // namespace

bool parse_script(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
    // The list is cleared at the start and again on failure, so a failed parse never leaves
    // partial events.
    events.clear();
    std::int64_t last_ms = 0;
    int line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // For a last line without a newline, pos becomes size + 1 and the loop ends. A trailing
        // newline adds no empty line.
        pos = end + 1;
        ++line_number;
        const std::vector<std::string_view> fields = fields_of(line);
        if (fields.empty()) continue;
        std::string why;
        if (!parse_line(fields, line_number, last_ms, events, why)) {
            error = "script:" + std::to_string(line_number) + ": " + why;
            events.clear();
            return false;
        }
    }
    // A click's release lands 40 ms on, possibly after later lines' events.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& x, const ScriptEvent& y) { return x.ms < y.ms; });
    return true;
}

bool load_script(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "script: cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // The size is checked before appending, so a file of exactly 16 MiB is still accepted.
        if (text.size() + got > std::size_t(max_script_bytes)) {
            error = "script: " + path + " is larger than " +
                    std::to_string(max_script_bytes >> 20) + " MiB";
            return false;
        }
        text.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error, and ferror tells them apart.
    if (std::ferror(file.get())) {
        error = "script: cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return parse_script(text, events, error);
}

ScriptSource::ScriptSource(std::vector<ScriptEvent> events) : events_(std::move(events)) {
    keys_left_ =
        std::size_t(std::count_if(events_.begin(), events_.end(),
                                  [](const ScriptEvent& e) { return e.kind == ScriptEvent::key; }));
}

Ticks ScriptSource::next_event(Ticks t) {
    if (next_ >= events_.size()) return never;
    const Ticks due = ms_to_ticks(events_[next_].ms);
    // An overdue event is reported at t + 1, so the returned time is always later than t.
    return due > t ? due : t + 1;
}

void ScriptSource::deliver(Ticks t) {
    // Every event due at or before t is delivered in sorted order, so events at the same tick
    // arrive in the order of their lines.
    while (next_ < events_.size() && ms_to_ticks(events_[next_].ms) <= t) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
        case ScriptEvent::move:
            mouse_host_move(e.a, e.b);
            break;
        case ScriptEvent::press:
            // Pressing a button that is already down leaves the bits unchanged, but the driver is
            // still told.
            buttons_ = std::uint8_t(buttons_ | e.a);
            mouse_host_buttons(buttons_);
            break;
        case ScriptEvent::release:
            buttons_ = std::uint8_t(buttons_ & ~e.a);
            mouse_host_buttons(buttons_);
            break;
        case ScriptEvent::key:
            keyboard_push(std::uint16_t(e.a));
            // When the last scripted key is delivered, keys_can_arrive turns false.
            --keys_left_;
            break;
        }
    }
}

bool ScriptSource::keys_can_arrive() const {
    return keys_left_ > 0;
}

} // namespace platform
