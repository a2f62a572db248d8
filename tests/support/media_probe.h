// Reading back a recorded video with the ffmpeg and ffprobe programs: its
// streams, the times of its pictures and sound, a decoded picture, the sound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qvtest {

// Standard output of ffmpeg or ffprobe with these arguments, run in a
// scratch folder of its own.
inline std::string run_tool(const std::string& tool, std::vector<std::string> args) {
    args.insert(args.begin(), find_program(tool));
    const TempDir folder;
    return run_child(args, folder).out;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        out.push_back(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return out;
}

// ffprobe's flat listing of the streams and the container, as key -> value
// ("streams.stream.0.codec_name" -> "h264"), quotes removed.
inline std::map<std::string, std::string> probe(const std::string& path) {
    const std::string text =
        run_tool("ffprobe", {"-v", "error", "-of", "flat", "-show_entries",
                             "stream=codec_name,codec_type,width,height,r_frame_rate,"
                             "sample_aspect_ratio,display_aspect_ratio,sample_rate,channels,"
                             "duration,start_time:format=duration,start_time",
                             path});
    std::map<std::string, std::string> out;
    for (const std::string& line : lines_of(text)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        out[line.substr(0, eq)] = value;
    }
    return out;
}

inline double number(const std::map<std::string, std::string>& m, const std::string& key) {
    const auto it = m.find(key);
    return it == m.end() ? -1.0 : std::atof(it->second.c_str());
}

// The times of a stream's decoded frames ("v" or "a"), in seconds.
inline std::vector<double> frame_times(const std::string& path, const char* stream) {
    const std::string text =
        run_tool("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                             "frame=pts_time", "-of", "csv=p=0", path});
    std::vector<double> out;
    for (const std::string& line : lines_of(text))
        // Side data may follow on lines of their own.
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            out.push_back(std::atof(line.c_str()));
    return out;
}

// The picture shown at `seconds` of ffmpeg's time (counted from the file's
// start): the last one that starts by then, as 8-bit RGB.  Seeking with -ss
// would give the first picture that starts after it.
inline std::vector<std::uint8_t> picture_at(const std::string& path, double seconds, int w, int h) {
    char at[32];
    std::snprintf(at, sizeof at, "%.6f", seconds);
    const TempDir folder;
    // Times that round alike in the image muxer only draw complaints.
    run_child({find_program("ffmpeg"), "-v", "fatal", "-y", "-i", path, "-vf",
               "select='lte(t\\," + std::string(at) + ")'", "-fps_mode", "passthrough", "-update",
               "1", "-f", "image2", "-c:v", "rawvideo", "-pix_fmt", "rgb24", "picture.rgb"},
              folder);
    const auto rgb = read_bytes(folder.file("picture.rgb"));
    if (rgb.size() != std::size_t(w * h * 3)) return {};
    return rgb;
}

// The decoded sound's left channel, 16-bit at 48 kHz, from its first sample.
inline std::vector<std::int16_t> sound_of(const std::string& path) {
    const std::string raw = run_tool("ffmpeg", {"-v", "error", "-i", path, "-vn", "-f", "s16le",
                                                "-ac", "2", "-ar", "48000", "-"});
    std::vector<std::int16_t> left(raw.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = std::int16_t(std::uint16_t(std::uint8_t(raw[4 * i])) |
                               std::uint16_t(std::uint8_t(raw[4 * i + 1]) << 8));
    return left;
}

} // namespace qvtest
