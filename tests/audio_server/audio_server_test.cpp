// The show's sound through a real audio server: a private PulseAudio with
// null sinks, whose monitors record what they play, and the windowed show
// under a private X server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/audio_server.h"
#include "tests/support/child_process.h"
#include "tests/support/fixture_show.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wav_file.h"

using namespace qvtest;

namespace {

// The faults qv_heard_probe's figures guard (a heard position that ignores
// the output's latency, a volume rendered into the queue) are off by the
// whole queue the output keeps: 150 ms at the least (1 s with today's
// queue).  The bounds lie below that, so that each still catches its fault,
// and far above what a quiet machine measures (a median of 1 to 5 ms), so
// that a busy machine or the sanitizers, which delay the polling loop and
// the server, do not fail them.
constexpr double fault_ms = 150;
constexpr double median_bound_ms = 100;
constexpr double p95_bound_ms = 140;
static_assert(median_bound_ms < fault_ms && p95_bound_ms < fault_ms);

// qv_heard_probe's summary line: "WHAT median M ms, p95 P ms".
bool read_probe_figures(const std::string& out, const std::string& what, double& median,
                        double& p95) {
    const std::size_t at = out.find(what + " median ");
    if (at == std::string::npos) return false;
    const std::string form = what + " median %lf ms, p95 %lf ms";
    return std::sscanf(out.c_str() + at, form.c_str(), &median, &p95) == 2;
}

// The windowed show's libraries keep blocks past exit that the leak checker
// cannot name (see the window smoke test); memory errors are still checked.
const std::string no_leak_check = "LSAN_OPTIONS=detect_leaks=0";
constexpr double frame_ms = 1000.0 / 70.086;
// What the sink plays may differ from the headless rendering by this much a
// sample.  Measured: not at all (16-bit stereo at 48 kHz goes through the
// server untouched at full volume).
constexpr int sample_tolerance = 0;

bool have_tools() {
    return !VirtualDisplay::xvfb_path().empty() && !find_program("pulseaudio").empty() &&
           !find_program("parec").empty();
}

void write_fixture_show(const TempDir& work) {
    work.write("quorvane.res", fixture::archive());
    work.write("module.qvr", s3m::write_s3m(fixture::song()));
}

struct Frame {
    double time_ms;
    int order, row;
};

// frames.tsv without its header.
std::vector<Frame> read_frames(const std::string& tsv) {
    std::istringstream in(read_text(tsv));
    std::string line, mode;
    std::getline(in, line);
    std::vector<Frame> out;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        long long frame = 0;
        Frame fr{};
        if (f >> frame >> fr.time_ms >> mode >> fr.order >> fr.row) out.push_back(fr);
    }
    return out;
}

// Rows played since the song started, counted on across its loop.
std::vector<std::pair<double, int>> song_rows(const std::vector<Frame>& frames) {
    std::vector<std::pair<double, int>> out;
    int loops = 0, last = -1;
    for (const Frame& f : frames) {
        if (f.order < 0) continue;
        const int row = f.order * 64 + f.row;
        if (row < last) ++loops;
        last = row;
        out.push_back({f.time_ms, loops * 6 * 64 + row});
    }
    return out;
}

// CPU nanoseconds each thread of a process has run.
std::map<std::string, long long> thread_cpu_ns(pid_t pid) {
    std::map<std::string, long long> out;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator(task, ec)) {
        std::istringstream in(read_text((t.path() / "schedstat").string()));
        long long ns = 0;
        if (in >> ns) out[t.path().filename().string()] = ns;
    }
    return out;
}

// The left channel of a raw 16-bit stereo recording.
std::vector<std::int16_t> left_channel(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        out.push_back(std::int16_t(bytes[i] | bytes[i + 1] << 8));
    return out;
}

std::vector<std::int16_t> wav_left(const std::string& path) {
    Wav wav;
    std::string error;
    std::vector<std::int16_t> out;
    EXPECT_TRUE(read_wav(path, wav, error)) << error;
    for (std::size_t f = 0; f < wav.frames(); ++f)
        out.push_back(std::int16_t(wav.at(f, 0)));
    return out;
}

std::size_t first_sound(const std::vector<std::int16_t>& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(int(s[i])) > 64) return i;
    return s.size();
}

// Where `n` samples of `piece` from `from` on appear in `whole`, or -1.
std::ptrdiff_t find_piece(const std::vector<std::int16_t>& whole,
                          const std::vector<std::int16_t>& piece, std::size_t from, std::size_t n) {
    for (std::size_t at = 0; at + n <= whole.size(); ++at)
        if (std::equal(piece.begin() + std::ptrdiff_t(from),
                       piece.begin() + std::ptrdiff_t(from + n),
                       whole.begin() + std::ptrdiff_t(at)))
            return std::ptrdiff_t(at);
    return -1;
}

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t n) {
    double sum = 0;
    for (std::size_t i = from; i < from + n && i < s.size(); ++i)
        sum += double(s[i]) * double(s[i]);
    return std::sqrt(sum / double(n));
}

// The show's window, found by its title, and a click of `button` in its centre.
int click_window(const VirtualDisplay& display, int button) {
    const RunResult found = display.x("xdotool", {"search", "--name", "quorvane"});
    if (found.status != 0) return found.status;
    std::string window = found.out.substr(0, found.out.find('\n'));
    const RunResult moved = display.x("xdotool", {"mousemove", "--window", window, "480", "360"});
    if (moved.status != 0) return moved.status;
    return display.x("xdotool", {"click", std::to_string(button)}).status;
}

// The windowed show on `display`, capturing into work's capture/, with
// `env` beside the display.
Child spawn_windowed_show(const TempDir& work, const VirtualDisplay& display,
                          std::vector<std::string> env) {
    Spawn spawn;
    spawn.args = {QV_PROGRAM, "--capture", work.file("capture")};
    spawn.folder = work.path().string();
    spawn.out_path = work.file("show.out");
    spawn.err_path = work.file("show.err");
    spawn.env = {"DISPLAY=" + display.name(), no_leak_check};
    spawn.env.insert(spawn.env.end(), env.begin(), env.end());
    return spawn_child(spawn);
}

// The heard position against the sink's monitor, as scripts/measure_sound.sh
// measures it: every click the show published is found in the recording,
// and the error is far below a row.  The fault this guards, a position that
// ignored the output's latency, is off by the whole queue (fault_ms or
// more); a quiet machine measures a median of a few ms.
TEST(AudioServer, HeardPositionMatchesWhatTheSinkPlays) {
    if (!have_tools()) GTEST_SKIP() << "pulseaudio, parec or Xvfb not installed";
    TempDir scratch;
    AudioServer server(scratch);
    ASSERT_TRUE(server.up()) << server.log();
    const RunResult r = run_child({QV_HEARD_PROBE, "--seconds", "6"}, scratch,
                                  {server.env(), "LD_PRELOAD", no_leak_check});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    double median = -1, p95 = -1;
    ASSERT_TRUE(read_probe_figures(r.out, "error", median, p95)) << r.out;
    EXPECT_NE(r.out.find("device default output"), std::string::npos) << r.out;
    EXPECT_LT(median, median_bound_ms) << r.out;
    EXPECT_LT(p95, p95_bound_ms) << r.out;
}

// The volume the server gives a new stream of the music role (what its
// stream-restore module keeps for the role), as "NN%"; with `set`, the
// stream's volume is set so before it ends, for the server to keep.
std::string music_role_volume(const AudioServer& server, const TempDir& scratch,
                              const std::string& set = "") {
    Spawn spawn;
    spawn.args = {find_program("pacat"), "--property=media.role=music", "/dev/zero"};
    spawn.folder = scratch.path().string();
    spawn.out_path = scratch.file("pacat.out");
    spawn.err_path = scratch.file("pacat.err");
    spawn.env = {server.env(), "LD_PRELOAD"};
    const Child player = spawn_child(spawn);
    std::string volume, index;
    wait_until(
        [&] {
            const std::string list = server.client("pactl", {"list", "sink-inputs"}).out;
            const std::size_t line = list.find("\tVolume: ");
            const std::size_t slash = list.find(" / ", line);
            const std::size_t percent = list.find('%', slash);
            if (line == std::string::npos || slash == std::string::npos ||
                percent == std::string::npos)
                return false;
            std::istringstream(list.substr(slash + 3, percent + 1 - slash - 3)) >> volume;
            std::istringstream(server.client("pactl", {"list", "short", "sink-inputs"}).out) >>
                index;
            return true;
        },
        std::chrono::seconds(20));
    if (!set.empty() && !index.empty()) {
        server.client("pactl", {"set-sink-input-volume", index, set});
        wait_until(
            [&] {
                const std::string list = server.client("pactl", {"list", "sink-inputs"}).out;
                return list.find(" " + set + " ") != std::string::npos;
            },
            std::chrono::seconds(20));
    }
    ::kill(player.pid, SIGTERM);
    wait_child(player, std::chrono::seconds(10));
    return volume;
}

// The master volume is the stream's own volume in the server: a change is
// heard at once, not after what the output keeps queued (measured: a median
// of 1 ms, a 95th percentile of 2 to 6 ms; rendered into the 200 ms queue it
// was 150 ms, fault_ms).  It is a share of the listener's own volume for the
// stream, and that is what the server keeps for the next stream of its
// kind, however low the song ended.
TEST(AudioServer, TheMasterVolumeIsHeardAtOnceAndLeavesTheListenersOwn) {
    if (!have_tools() || find_program("pacat").empty())
        GTEST_SKIP() << "pulseaudio, parec, pacat or Xvfb not installed";
    TempDir scratch, audio;
    AudioServer server(audio, {{"out", ""}}, {"module-stream-restore"});
    ASSERT_TRUE(server.up()) << server.log();
    // The listener has turned music down to half.
    EXPECT_EQ(music_role_volume(server, scratch, "50%"), "100%");
    ASSERT_EQ(music_role_volume(server, scratch), "50%");

    const RunResult r = run_child({QV_HEARD_PROBE, "--volume", "--seconds", "4"}, scratch,
                                  {server.env(), "LD_PRELOAD", no_leak_check});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    double median = -1, p95 = -1;
    ASSERT_TRUE(read_probe_figures(r.out, "lag", median, p95)) << r.out;
    EXPECT_NE(r.out.find("device default output"), std::string::npos) << r.out;
    EXPECT_LT(median, median_bound_ms) << r.out;
    EXPECT_LT(p95, p95_bound_ms) << r.out;

    EXPECT_EQ(music_role_volume(server, scratch), "50%");
}

// The windowed show plays through the server: what the sink plays is what
// the headless show renders.  Then the server dies mid-show: the show says
// so once, goes on silently with the song on time, no thread spins, and a
// right click in the menu ends it with status 0.
TEST(AudioServer, WindowedShowPlaysThroughTheServerAndOutlivesIt) {
    if (!have_tools()) GTEST_SKIP() << "pulseaudio, parec or Xvfb not installed";
    TempDir scratch, work, audio;
    AudioServer server(audio);
    ASSERT_TRUE(server.up()) << server.log();
    VirtualDisplay display(scratch);
    ASSERT_FALSE(display.name().empty()) << "no X server could be started";
    write_fixture_show(work);

    // The same stretch rendered headless.
    const RunResult headless =
        run_child({QV_PROGRAM, "--headless", "--data", work.path().string(), "--audio-out",
                   work.file("reference.wav"), "--max-time", "5"},
                  scratch, {no_leak_check});
    ASSERT_EQ(headless.status, 3) << headless.err;

    const Child recorder = server.record("out.monitor", work.file("monitor.raw"), scratch);
    ASSERT_GT(recorder.pid, 0);
    // The recording runs before the show starts, so that it holds the
    // song's first sound.
    ASSERT_TRUE(wait_until(
        [&] {
            return !server.client("pactl", {"list", "short", "source-outputs"}).out.empty();
        },
        std::chrono::seconds(20)));
    const std::string tsv = work.file("capture/frames.tsv");
    const Child show = spawn_windowed_show(work, display, {server.env()});
    ASSERT_GT(show.pid, 0);
    const auto song_reached = [&](int row) {
        const auto rows = song_rows(read_frames(tsv));
        return !rows.empty() && rows.back().second >= row;
    };
    // Two patterns of song (4.8 s), then the server is gone.
    ASSERT_TRUE(wait_until([&] { return song_reached(2 * 64); }, std::chrono::seconds(60)))
        << read_text(show.err_path);
    server.kill_now();
    // The recorder ends with its server (parec's status for a lost
    // connection), having written what it heard.
    EXPECT_EQ(wait_child(recorder, std::chrono::seconds(10)), 1);
    const std::string lost = "sound: the sound output failed; the music goes on silently\n";
    EXPECT_TRUE(wait_until([&] { return read_text(show.err_path).find(lost) != std::string::npos; },
                           std::chrono::seconds(10)))
        << read_text(show.err_path);

    // The menu: the song at order 4, and the menu's fade done.
    ASSERT_TRUE(wait_until([&] { return song_reached(4 * 64 + 8); }, std::chrono::seconds(60)))
        << read_text(show.err_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Waiting in the menu, no thread of the show runs more than a fraction
    // of the time (a spinning one would run all of it).
    const auto before = thread_cpu_ns(show.pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto after = thread_cpu_ns(show.pid);
    const double span_ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
    for (const auto& [tid, ns] : after) {
        const auto was = before.find(tid);
        if (was == before.end()) continue;
        EXPECT_LT(double(ns - was->second), span_ns / 2) << "thread " << tid << " spins";
    }
    ASSERT_EQ(click_window(display, 3), 0);
    EXPECT_EQ(wait_child(show, std::chrono::seconds(60)), 0) << read_text(show.err_path);
    // The loss is said once; a machine too busy to feed the output in time
    // may add how often it ran dry, and nothing else is said.
    std::istringstream err(read_text(show.err_path));
    int losses = 0;
    bool ran_dry = false;
    for (std::string line; std::getline(err, line);) {
        if (line + "\n" == lost) {
            ++losses;
        } else {
            ran_dry = true;
            EXPECT_EQ(line.rfind("sound: the sound output ran out of music ", 0), 0u) << line;
        }
    }
    EXPECT_EQ(losses, 1);

    // The song kept to the clock throughout, across the server's loss: time
    // minus song time stays within 100 ms (plus a row and a frame, the
    // steps in which both are seen).  The song's first row is left out: it
    // waits for the server to start playing.
    const auto rows = song_rows(read_frames(tsv));
    double low = 1e18, high = -1e18;
    int after_loss = 0;
    for (const auto& [time_ms, row] : rows) {
        if (row < 1) continue;
        const double offset = time_ms - row * fixture::row_ms;
        low = std::min(low, offset);
        high = std::max(high, offset);
        after_loss += row >= 3 * 64;
    }
    EXPECT_GT(after_loss, 50);
    EXPECT_LT(high - low, 100 + fixture::row_ms + frame_ms);

    // What the sink played before the loss is what the headless show
    // rendered: found in the reference by a short piece of it (the monitor
    // of a sink that was idle misses the first 50 ms or so of the song), then
    // compared sample by sample and in level over a second and a half.  Not
    // when the output ran dry: the sink played silence in between.
    if (ran_dry) return;
    const auto monitor = left_channel(read_bytes(work.file("monitor.raw")));
    const auto reference = wav_left(work.file("reference.wav"));
    const std::size_t from = first_sound(monitor) + 12000;
    constexpr std::size_t stretch = 72000;
    ASSERT_GE(monitor.size(), from + stretch);
    const std::ptrdiff_t at = find_piece(reference, monitor, from, 64);
    ASSERT_GE(at, 0) << "the music the sink played is not the show's";
    ASSERT_GE(reference.size(), std::size_t(at) + stretch);
    int worst = 0;
    for (std::size_t i = 0; i < stretch; ++i)
        worst =
            std::max(worst, std::abs(int(monitor[from + i]) - int(reference[std::size_t(at) + i])));
    EXPECT_LE(worst, sample_tolerance);
    for (std::size_t w = 0; w < stretch; w += 4800) {
        const double a = rms(monitor, from + w, 4800),
                     b = rms(reference, std::size_t(at) + w, 4800);
        EXPECT_NEAR(a, b, 0.01 * b + 1) << "window at " << w;
    }
}

// The interactive set-up lists the server's sinks and plays on the one
// chosen.
TEST(AudioServer, SetUpListsTheSinksAndPlaysOnTheOneChosen) {
    if (!have_tools()) GTEST_SKIP() << "pulseaudio, parec or Xvfb not installed";
    TempDir scratch, work, audio;
    AudioServer server(audio, {{"out", "Stage"}, {"other", "Booth"}});
    ASSERT_TRUE(server.up()) << server.log();
    VirtualDisplay display(scratch);
    ASSERT_FALSE(display.name().empty()) << "no X server could be started";
    write_fixture_show(work);

    // The dialogue runs only on a terminal.
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave_path().empty());
    Spawn spawn;
    spawn.args = {QV_PROGRAM, "-s"};
    spawn.folder = work.path().string();
    spawn.in_path = terminal.slave_path();
    spawn.out_path = terminal.slave_path();
    spawn.err_path = work.file("show.err");
    spawn.env = {"DISPLAY=" + display.name(), server.env(), no_leak_check};
    const Child show = spawn_child(spawn);
    ASSERT_GT(show.pid, 0);
    ASSERT_TRUE(terminal.wait_for(", empty line to cancel): ", 0, std::chrono::seconds(30)))
        << terminal.seen() << read_text(show.err_path);
    const std::string seen = terminal.seen();
    EXPECT_NE(seen.find(". Stage\n"), std::string::npos) << seen;
    const std::size_t booth = seen.find(". Booth\n");
    ASSERT_NE(booth, std::string::npos) << seen;
    EXPECT_NE(seen.find("3. No sound"), std::string::npos) << seen;
    ASSERT_TRUE(terminal.type(std::string(1, seen[booth - 1]) + "\n"));

    // The stream appears on the chosen sink, and its monitor hears music.
    const auto sink_of_stream = [&] {
        const RunResult inputs = server.client("pactl", {"list", "short", "sink-inputs"});
        std::istringstream in(inputs.out);
        std::string index, sink;
        return in >> index >> sink ? sink : std::string();
    };
    ASSERT_TRUE(wait_until([&] { return !sink_of_stream().empty(); }, std::chrono::seconds(30)))
        << terminal.seen() << read_text(show.err_path);
    const RunResult sinks = server.client("pactl", {"list", "short", "sinks"});
    std::istringstream lines(sinks.out);
    std::string index, name, rest;
    std::map<std::string, std::string> names;
    while (lines >> index >> name && std::getline(lines, rest))
        names[index] = name;
    EXPECT_EQ(names[sink_of_stream()], "other") << sinks.out;

    const Child recorder = server.record("other.monitor", work.file("booth.raw"), scratch);
    EXPECT_TRUE(wait_until([&] { return read_bytes(work.file("booth.raw")).size() >= 48000 * 4; },
                           std::chrono::seconds(20)));
    ::kill(recorder.pid, SIGTERM);
    wait_child(recorder, std::chrono::seconds(10));
    const auto booth_heard = left_channel(read_bytes(work.file("booth.raw")));
    EXPECT_LT(first_sound(booth_heard), booth_heard.size()) << "nothing reached the sink";

    ::kill(show.pid, SIGTERM);
    EXPECT_EQ(wait_child(show, std::chrono::seconds(60)), 130) << read_text(show.err_path);
}

// A server that refuses the connection at start-up: the silent device, with
// one line saying so, and the song goes on.  With SDL kept to the server,
// and with SDL left to look for itself on a machine without a sound card
// (alsa-lib told to use a card that is not there, so that no card of this
// machine answers): ALSA's own error lines ("ALSA lib ...", nine of them)
// never show, our one line does.
TEST(AudioServer, NoOutputMeansTheSilentDeviceAndOneLine) {
    if (!have_tools()) GTEST_SKIP() << "pulseaudio, parec or Xvfb not installed";
    struct Case {
        const char* what;
        std::vector<std::string> env;
    } cases[] = {
        {"the server refuses, SDL kept to it", {"SDL_AUDIODRIVER=pulseaudio"}},
        {"the server refuses, no sound card", {"SDL_AUDIODRIVER", "ALSA_PCM_CARD", "ALSA_CARD=97"}},
    };
    for (const Case& c : cases) {
        TempDir scratch, work;
        VirtualDisplay display(scratch);
        ASSERT_FALSE(display.name().empty()) << "no X server could be started";
        write_fixture_show(work);
        // A socket that is bound but never listens refuses every connection.
        const std::string path = scratch.file("refusing");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

        const std::string tsv = work.file("capture/frames.tsv");
        std::vector<std::string> env = {"PULSE_SERVER=unix:" + path};
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Child show = spawn_windowed_show(work, display, env);
        ASSERT_GT(show.pid, 0) << c.what;
        EXPECT_TRUE(wait_until(
            [&] {
                const auto rows = song_rows(read_frames(tsv));
                return !rows.empty() && rows.back().second >= 40;
            },
            std::chrono::seconds(60)))
            << c.what << "\n"
            << read_text(show.err_path);
        ::kill(show.pid, SIGTERM);
        EXPECT_EQ(wait_child(show, std::chrono::seconds(60)), 130) << c.what;
        ::close(fd);
        const std::string err = read_text(show.err_path);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << "\n" << err;
        EXPECT_EQ(err.rfind("sound: no sound output (audio server: Connection refused", 0), 0u)
            << c.what << "\n"
            << err;
        EXPECT_NE(err.find("); the music goes on silently\n"), std::string::npos) << c.what << "\n"
                                                                                  << err;
    }
}

} // namespace
