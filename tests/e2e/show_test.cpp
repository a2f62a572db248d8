// The real program, headless, on the fixture show: one scripted run through
// the whole show, checked piece by piece from its captured frames; the
// refused inputs; and the built-in tour.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "run_show.h"
#include "shared_runs.h"
#include "tests/support/wav_file.h"

namespace {

using e2e::ShowRun;
using fixture::Bytes;

constexpr int w = 320;

std::uint8_t at(const platform::IndexedPng& f, int x, int y) {
    return f.pixels[std::size_t(y * f.width + x)];
}
int red(const platform::IndexedPng& f, int entry) {
    return f.palette[std::size_t(3 * entry)];
}
int green(const platform::IndexedPng& f, int entry) {
    return f.palette[std::size_t(3 * entry + 1)];
}
bool all_of(const platform::IndexedPng& f, int x, int y, int width, int height,
            std::uint8_t colour) {
    for (int r = y; r < y + height; ++r)
        for (int c = x; c < x + width; ++c)
            if (at(f, c, r) != colour) return false;
    return true;
}

// One scripted run through the whole show (shared_runs.h), read by every
// test of the suite.
class ScriptedShow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { run = &e2e::shared_run("scripted"); }

    // Index into run->frames of the first written frame for which `pred`
    // holds, from index `from` on; -1 if none.
    static long
    find(std::size_t from,
         const std::function<bool(const e2e::FrameLine&, const platform::IndexedPng&)>& pred) {
        for (std::size_t i = from; i < run->frames.size(); ++i) {
            const platform::IndexedPng f = run->png(run->frames[i].frame);
            if (pred(run->frames[i], f)) return long(i);
        }
        return -1;
    }

    static const ShowRun* run;
};

const ShowRun* ScriptedShow::run = nullptr;

TEST_F(ScriptedShow, PrintsTheHintAndTheClosingLineAndEndsWithStatus0) {
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->out, e2e::hint + e2e::closing_line);
    EXPECT_EQ(run->err, "");
    EXPECT_EQ(run->tsv_header, "frame\ttime_ms\tmode\torder\trow");
    ASSERT_FALSE(run->frames.empty());
}

TEST_F(ScriptedShow, FirstSlideFadesInAndOutOneStepAFrameAndLeavesAtItsMusicPoint) {
    // Red of the slide's colour: 0 on the first frame with the picture (the
    // display was made black first), then 1 to 62 on consecutive frames (a
    // 63 level rises 63/64 of a level a step, so step 1 shows no change);
    // down again from 61 to 0 (step 1 of the fade-out shows 62 again).
    const std::uint8_t c = fixture::debut_colour(1);
    std::vector<std::pair<std::int64_t, int>> levels; // frame, red
    std::size_t first = 0;
    for (std::size_t i = 0; i < run->frames.size() && levels.size() < 200; ++i) {
        const platform::IndexedPng f = run->png(run->frames[i].frame);
        if (f.width != w || at(f, 0, 0) != c) {
            if (!levels.empty()) break;
            continue;
        }
        if (levels.empty()) first = i;
        levels.emplace_back(run->frames[i].frame, red(f, c));
    }
    ASSERT_EQ(levels.size(), 1u + 62u + 62u);
    EXPECT_EQ(levels[0].second, 0);
    for (int k = 1; k <= 62; ++k) {
        EXPECT_EQ(levels[std::size_t(k)].second, k);
        EXPECT_EQ(levels[std::size_t(k)].first, levels[1].first + k - 1);
    }
    for (int k = 0; k < 62; ++k) {
        EXPECT_EQ(levels[std::size_t(63 + k)].second, 61 - k);
        EXPECT_EQ(levels[std::size_t(63 + k)].first, levels[63].first + k);
    }
    // The fade-out's first (invisible) step is the frame before the first
    // visible one; that one lies one or two frames after the song reached
    // (0, 47), which lasts 37.5 ms, so the song is at row 47 or 48 there.
    const e2e::FrameLine& out = run->frames[first + 63];
    EXPECT_EQ(out.order, 0);
    EXPECT_TRUE(out.row == 47 || out.row == 48) << out.row;
    const e2e::FrameLine& last_in = run->frames[first + 62];
    EXPECT_LT(last_in.row, 47);
}

TEST_F(ScriptedShow, MenuFadesInFromWhiteOver31Frames) {
    const long white = find(0, [](const e2e::FrameLine&, const platform::IndexedPng& f) {
        return f.width == w && at(f, 0, 0) == fixture::menu_colour;
    });
    ASSERT_GE(white, 0);
    const platform::IndexedPng first = run->png(run->frames[std::size_t(white)].frame);
    for (std::uint8_t level : first.palette)
        ASSERT_EQ(level, 63);
    // Red falls 63 to 0 over 32 steps: 61, 59, ... 1 on consecutive frames.
    for (int k = 1; k <= 31; ++k) {
        const e2e::FrameLine& line = run->frames[std::size_t(white + k)];
        const platform::IndexedPng f = run->png(line.frame);
        EXPECT_EQ(line.frame, run->frames[std::size_t(white)].frame + k);
        EXPECT_EQ(red(f, fixture::menu_colour), (63 * 256 - 504 * k) / 256) << "step " << k;
    }
}

TEST_F(ScriptedShow, HighlightUnderTheCursorTextPageAfterItsDissolvePageTurnsAndReturn) {
    // The highlight of entry 2 (rows 104-129) under the cursor at (160, 115).
    const long lit = find(0, [](const e2e::FrameLine& line, const platform::IndexedPng& f) {
        return line.time_ms >= 11000 && f.width == w;
    });
    ASSERT_GE(lit, 0);
    const platform::IndexedPng menu = run->png(run->frames[std::size_t(lit)].frame);
    EXPECT_TRUE(all_of(menu, 84, 108, 40, 10, fixture::highlight_colour(2)));
    EXPECT_EQ(at(menu, 160, 115), fixture::cursor_colour);
    EXPECT_EQ(at(menu, 113, 54), fixture::menu_colour); // entry 0 is dark

    // The text dissolves in a few rows a frame from the top; the cursor
    // comes back once the 86 retraces of the dissolve have passed.
    const long begin =
        find(std::size_t(lit), [](const e2e::FrameLine&, const platform::IndexedPng& f) {
            return f.width == w && at(f, 5, 0) == fixture::viewer_colour;
        });
    ASSERT_GE(begin, 0);
    const long ready =
        find(std::size_t(begin), [](const e2e::FrameLine&, const platform::IndexedPng& f) {
            return at(f, 160, 115) == fixture::cursor_colour;
        });
    ASSERT_GE(ready, 0);
    EXPECT_EQ(run->frames[std::size_t(ready)].frame - run->frames[std::size_t(begin)].frame, 85);
    const platform::IndexedPng page = run->png(run->frames[std::size_t(ready)].frame);
    int text = -1, number = -1;
    ASSERT_TRUE(fixture::decode_page(page.pixels.data(), text, number));
    EXPECT_EQ(text, 2);
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(all_of(page, 280, 106, 24, 18, 152));                   // down arrow
    EXPECT_TRUE(all_of(page, 278, 63, 20, 16, fixture::viewer_colour)); // no up arrow

    // A click in the lower half turns to page 1 of 3: the down arrow stays,
    // hovered, and the up arrow comes.
    const long turned =
        find(std::size_t(ready), [](const e2e::FrameLine& line, const platform::IndexedPng&) {
            return line.time_ms >= 14000;
        });
    ASSERT_GE(turned, 0);
    const platform::IndexedPng second = run->png(run->frames[std::size_t(turned)].frame);
    ASSERT_TRUE(fixture::decode_page(second.pixels.data(), text, number));
    EXPECT_EQ(text, 2);
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(all_of(second, 280, 106, 24, 18, 153));
    EXPECT_TRUE(all_of(second, 278, 63, 20, 16, 150));

    // And back with a click in the upper half.
    const long back =
        find(std::size_t(turned), [](const e2e::FrameLine& line, const platform::IndexedPng&) {
            return line.time_ms >= 15000;
        });
    ASSERT_GE(back, 0);
    const platform::IndexedPng first_again = run->png(run->frames[std::size_t(back)].frame);
    ASSERT_TRUE(fixture::decode_page(first_again.pixels.data(), text, number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(all_of(first_again, 280, 106, 24, 18, 152));
    EXPECT_TRUE(all_of(first_again, 278, 63, 20, 16, fixture::viewer_colour));

    // The right click dissolves the menu back from the bottom rows up (the
    // mask's colours 255 to 200 are empty, so the first rows show on the
    // 19th retrace); the entry under the mouse (entry 0, at y = 50) lights
    // again with the cursor over the menu at (300, 50) after the 86th.
    const long menu_back =
        find(std::size_t(back), [](const e2e::FrameLine& line, const platform::IndexedPng& f) {
            return line.time_ms >= 15500 && at(f, 5, 199) == fixture::menu_colour;
        });
    ASSERT_GE(menu_back, 0);
    const long relit =
        find(std::size_t(menu_back), [](const e2e::FrameLine&, const platform::IndexedPng& f) {
            return at(f, 300, 50) == fixture::cursor_colour;
        });
    ASSERT_GE(relit, 0);
    EXPECT_EQ(run->frames[std::size_t(relit)].frame - run->frames[std::size_t(menu_back)].frame,
              86 - 19);
    EXPECT_LT(run->frames[std::size_t(relit)].time_ms, 17500);
    const platform::IndexedPng restored = run->png(run->frames[std::size_t(relit)].frame);
    EXPECT_TRUE(all_of(restored, 113, 54, 40, 10, fixture::highlight_colour(0)));
    EXPECT_TRUE(all_of(restored, 0, 0, 320, 50, fixture::menu_colour));
    EXPECT_TRUE(all_of(restored, 0, 120, 320, 80, fixture::menu_colour));
}

// The WAV file's stereo samples as one mono level a frame.
std::vector<int> wav_levels(const std::string& path, int& rate) {
    qvtest::Wav wav;
    std::string error;
    EXPECT_TRUE(qvtest::read_wav(path, wav, error)) << error;
    EXPECT_EQ(wav.channels, 2);
    std::vector<int> out;
    rate = wav.rate;
    for (std::size_t i = 0; wav.channels == 2 && i < wav.frames(); ++i)
        out.push_back((wav.at(i, 0) + wav.at(i, 1)) / 2);
    return out;
}

double rms(const std::vector<int>& s, double from_ms, double to_ms, int rate) {
    const std::size_t a = std::size_t(from_ms * rate / 1000), b = std::size_t(to_ms * rate / 1000);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = a; i < b && i < s.size(); ++i, ++n)
        sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

TEST_F(ScriptedShow, ClosingPictureFadesFromWhiteHoldsThenFadesOutWithTheMusic) {
    const long start = find(0, [](const e2e::FrameLine& line, const platform::IndexedPng& f) {
        return line.time_ms >= 17500 && f.width == w && at(f, 0, 0) == fixture::closing_colour;
    });
    ASSERT_GE(start, 0);
    // From white, 63 visible steps (red 62 .. 0), then 70 retraces held, then
    // 63 steps to black (green 62 .. 0) while the volume falls.  The last
    // step never shows in mode 13h: the sound stops and mode 12h is set
    // before that retrace ends.
    std::vector<std::pair<std::int64_t, int>> in, out;
    for (std::size_t i = std::size_t(start) + 1; i < run->frames.size(); ++i) {
        const platform::IndexedPng f = run->png(run->frames[i].frame);
        if (f.width != w) break;
        if (red(f, fixture::closing_colour) > 0 || in.size() < 63)
            in.emplace_back(run->frames[i].frame, red(f, fixture::closing_colour));
        else
            out.emplace_back(run->frames[i].frame, green(f, fixture::closing_colour));
    }
    ASSERT_EQ(in.size(), 63u);
    ASSERT_EQ(out.size(), 62u);
    for (int k = 0; k < 63; ++k) {
        EXPECT_EQ(in[std::size_t(k)].second, 62 - k);
        EXPECT_EQ(in[std::size_t(k)].first, in[0].first + k);
    }
    for (int k = 0; k < 62; ++k) {
        EXPECT_EQ(out[std::size_t(k)].second, 62 - k);
        EXPECT_EQ(out[std::size_t(k)].first, out[0].first + k);
    }
    // The hold: 70 retraces, then the fade's first step one frame later.
    EXPECT_EQ(out[0].first - in.back().first, 71);

    int rate = 0;
    const std::vector<int> music = wav_levels(run->file("music.wav"), rate);
    ASSERT_GT(rate, 0);
    const double frame_ms = 1000.0 / 70.086;
    const double fade_start = double(out[0].first) * frame_ms;
    const double fade_end = double(out.back().first) * frame_ms;
    const double held = rms(music, fade_start - 600, fade_start, rate);
    const double late = rms(music, fade_end - 150, fade_end, rate);
    const double after = rms(music, fade_end + 100, fade_end + 400, rate);
    EXPECT_GT(held, 100.0);
    EXPECT_LT(late, held / 4) << "held " << held << ", late in the fade " << late;
    EXPECT_EQ(after, 0.0); // stopped
}

TEST_F(ScriptedShow, LogoAt640x480FadesInOver127FramesAndOutOver63ThenTheShowEnds) {
    std::vector<std::pair<std::int64_t, int>> lit; // frame, colour 0's red
    std::int64_t black_again = -1, peak = -1;
    for (const e2e::FrameLine& line : run->frames) {
        if (line.mode != "12h") continue;
        const platform::IndexedPng f = run->png(line.frame);
        ASSERT_EQ(f.width, 640);
        ASSERT_EQ(f.height, 480);
        const int level = red(f, 0);
        if (level > 0) {
            lit.emplace_back(line.frame, level);
            if (level == 62 && peak < 0) peak = line.frame;
        } else if (!lit.empty() && black_again < 0) {
            black_again = line.frame;
        }
    }
    ASSERT_FALSE(lit.empty());
    // Colour 0's red reaches 1 on the fade-in's third step (63/128 a step),
    // 62 on its 126th, and 1 on the fade-out's 62nd.  The 63rd (black) never
    // shows: the show sets text mode before that retrace ends.
    const std::int64_t s = lit.front().first - 3;
    EXPECT_EQ(peak, s + 126);
    EXPECT_EQ(lit.back().first, s + 127 + 62);
    EXPECT_EQ(lit.back().second, 1);
    EXPECT_EQ(black_again, -1);
    const platform::IndexedPng top = run->png(peak);
    for (int x = 240; x < 272; ++x)
        EXPECT_EQ(at(top, x, 178), ((x - 240) / 4) % 8) << x;
    EXPECT_EQ(at(top, 239, 178), 0);
    EXPECT_EQ(at(top, 240, 182), 0);
    // Nothing after the logo: text mode writes no frames.
    EXPECT_EQ(run->frames.back().mode, "12h");
    EXPECT_EQ(run->frames.back().frame, lit.back().first);
}

// Archives the show refuses a part of, with a right click at the menu to end
// what runs at all.
struct Refused {
    const char* what;
    fixture::Options options;
    int status;
    std::string out, err;
    bool frames; // whether any frame is captured; every one is in mode 13h
};

class RefusedShow : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedShow, SaysWhatIsWrongAndEndsAsItShould) {
    const Refused& c = GetParam();
    qvtest::TempDir folder;
    folder.write("end.txt", std::string("11000 click right\n"));
    const ShowRun run = e2e::run_show(folder, {"--script", folder.file("end.txt")}, c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(!run.frames.empty(), c.frames);
    for (const e2e::FrameLine& line : run.frames)
        EXPECT_EQ(line.mode, "13h");
}

INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedShow,
    ::testing::Values(
        // Before any mode switch: no frame at all.
        Refused{"MissingCursorSpriteEndsWithStatus1BeforeAnyModeSwitch",
                fixture::Options{10, fixture::logo(4, 8), ""}, 1, e2e::hint,
                "buttons.spc: sprite 10 (mouse cursor) is missing; sprites 0 to 10 are needed\n",
                false},
        // 3 x 100 x 40 = 12000 bytes of planes, more than the 8992 read.
        Refused{"OversizedLogoHeaderIsRefusedAndTheShowEndsNormally",
                fixture::Options{11, fixture::logo(40, 100), ""}, 0, e2e::hint + e2e::closing_line,
                "skelwyn.spr: its planes need 12016 bytes but only 8992 were read; the logo is "
                "left out\n",
                true}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.what); });

TEST(RefusedEntry, AMissingEntryMidShowStopsTheSoundAndEndsWithItsMessage) {
    qvtest::TempDir folder;
    fixture::Options options;
    options.left_out = "debut2.raw";
    const ShowRun run = e2e::run_show(folder, {"--audio-out", folder.file("music.wav")}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, e2e::hint + "Unable to open 'debut2.raw' in ressources !\n");
    EXPECT_EQ(run.err, "");
    // The music played until then and its file was finished at the exit:
    // the data chunk's size is what follows it.
    qvtest::Wav wav;
    std::string error;
    ASSERT_TRUE(qvtest::read_wav(folder.file("music.wav"), wav, error)) << error;
    ASSERT_GT(wav.file_size, 44u);
    EXPECT_EQ(wav.data_offset, 44u);
    EXPECT_EQ(wav.data_size, wav.file_size - 44);
    EXPECT_EQ(wav.riff_size, wav.file_size - 8);
    EXPECT_GT(wav.data_size, 0u);
}

TEST(Tour, WithoutAScriptTheTourVisitsEveryPageAndEndsTheShow) {
    qvtest::TempDir folder;
    const ShowRun run = e2e::run_show(folder, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, e2e::hint + e2e::closing_line);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(e2e::pages_shown(run), fixture::tour_pages());
}

} // namespace
