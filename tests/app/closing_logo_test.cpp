#include "app/closing_logo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/screen.h"
#include "machine.h"
#include "tests/support/fixture_show.h"
#include "ui/presentation.h"

namespace {

struct HeaderCase {
    const char* what;
    std::uint16_t row_bytes, rows, data_offset;
    std::uint32_t delivered;
    bool accepted;
};

class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCheck, AcceptsExactlyTheLogosThatFitTheReadAndTheScreen) {
    const HeaderCase& c = GetParam();
    std::vector<std::uint8_t> data(logo::buffer_size, 0);
    data[8] = std::uint8_t(c.row_bytes);
    data[9] = std::uint8_t(c.row_bytes >> 8);
    data[10] = std::uint8_t(c.rows);
    data[11] = std::uint8_t(c.rows >> 8);
    data[14] = std::uint8_t(c.data_offset);
    data[15] = std::uint8_t(c.data_offset >> 8);
    logo::Header h{};
    char why[160] = "";
    EXPECT_EQ(logo::check_header(data.data(), c.delivered, h, why, sizeof why), c.accepted)
        << c.what << ": " << why;
    if (c.accepted) {
        EXPECT_EQ(h.row_bytes, c.row_bytes);
        EXPECT_EQ(h.rows, c.rows);
        EXPECT_EQ(h.data_offset, c.data_offset);
    } else {
        EXPECT_NE(why[0], '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderCheck,
    ::testing::Values(HeaderCase{"small logo", 4, 8, 16, 8992, true},
                      // 16 + 3 * 59 * 50 = 8866; 50 bytes reach column 80 exactly.
                      HeaderCase{"widest logo, planes within the read", 50, 59, 16, 8992, true},
                      HeaderCase{"planes end on the last byte read", 10, 299, 22, 8992, true},
                      HeaderCase{"planes one byte past the read", 10, 299, 23, 8992, false},
                      HeaderCase{"planes past a short file", 4, 8, 16, 100, false},
                      HeaderCase{"huge header", 65535, 65535, 65535, 8992, false},
                      HeaderCase{"one byte too wide for the screen", 51, 10, 16, 8992, false},
                      // 306 rows from row 174 end on row 479; 307 do not fit.
                      HeaderCase{"tallest logo", 1, 306, 16, 8992, true},
                      HeaderCase{"one row too tall", 1, 307, 16, 8992, false},
                      HeaderCase{"shorter than its header", 0, 0, 0, 15, false},
                      HeaderCase{"empty logo", 0, 0, 16, 16, true}));

class ClosingLogo : public ::testing::Test {
  protected:
    ClosingLogo() : machine(nullptr, true) {
        screen = std::make_unique<Screen>(320, 200);
        Presentation& p = presentation();
        p.archive = &archive;
        p.screen = screen.get();
        archive.entries["skelwyn.pal"] = fixture::logo_pal();
    }
    ~ClosingLogo() override { presentation() = Presentation{}; }

    RecordingMachine machine;
    MemoryArchive archive;
    std::unique_ptr<Screen> screen;
};

TEST_F(ClosingLogo, BlitsThePlanesAtTheFixedPlaceAndFadesInOver127FramesAndOutOver63) {
    archive.entries["skelwyn.spr"] = fixture::logo(4, 8);
    show_closing_logo();
    screen->wait_retrace(); // the frame of the last step ends
    EXPECT_EQ(platform::bios_current_mode(), platform::mode_planar16);
    // Every colour black at the end.
    const std::uint8_t* dac = platform::dac_levels();
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(dac[i], 0) << "DAC byte " << i;

    // In mode 12h: the fade-in's first visible step is its third (a 63
    // level rises 63/128 a step), the fade-out's last step reaches black.
    std::int64_t first_lit = -1, last_lit = -1, black_again = -1;
    for (const RecordedFrame& f : machine.frames) {
        if (f.mode != platform::mode_planar16) continue;
        const bool lit = f.dac[0] != 0;
        if (lit && first_lit < 0) first_lit = f.number;
        if (lit) last_lit = f.number;
        if (!lit && first_lit >= 0 && black_again < 0) black_again = f.number;
    }
    // Step k of the fade-in shows at frame s + k (k = 1..127), step k of
    // the fade-out at s + 127 + k (k = 1..63), the 63rd black.
    const std::int64_t s = first_lit - 3;
    EXPECT_EQ(last_lit, s + 127 + 62);
    EXPECT_EQ(black_again, s + 127 + 63);

    // What the last fade-in step shows (recorded at or before its frame, as
    // late steps may change nothing): colour 0's red at 62.
    const RecordedFrame* top = nullptr;
    for (const RecordedFrame& f : machine.frames)
        if (f.mode == platform::mode_planar16 && f.number <= s + 127) top = &f;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->dac[0], 62);
    ASSERT_EQ(top->pixels.size(), 640u * 480u);
    // Pixel colours (x / 4) % 8 from (240, 174), 32 x 8; colour 0 around.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 240 && x < 272 && y >= 174 && y < 182;
            const int want = inside ? ((x - 240) / 4) % 8 : 0;
            ASSERT_EQ(top->pixels[std::size_t(y * 640 + x)], want) << x << "," << y;
        }
    for (const RecordedFrame& f : machine.frames) {
        if (f.mode != platform::mode_planar16) continue;
        // Colours 8 to 15 never change.
        for (int i = 8 * 3; i < 16 * 3; ++i)
            ASSERT_EQ(f.dac[std::size_t(i)], 0) << "frame " << f.number;
        // The logo is drawn while colours 0 to 7 are black.
        bool logo_pixels = false;
        for (std::uint8_t v : f.pixels)
            logo_pixels = logo_pixels || v != 0;
        if (logo_pixels && f.number <= s) {
            for (int i = 0; i < 8 * 3; ++i)
                ASSERT_EQ(f.dac[std::size_t(i)], 0) << "frame " << f.number;
        }
    }
}

// A logo the header check refuses: one line, and the display stays in mode
// 13h with no frame of mode 12h.
struct Refusal {
    const char* what;
    std::uint16_t row_bytes, rows;
    const char* message;
};

class ClosingLogoRefusal : public ClosingLogo, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ClosingLogoRefusal, OneLineAndTheDisplayLeftAlone) {
    archive.entries["skelwyn.spr"] = fixture::logo(GetParam().row_bytes, GetParam().rows);
    ::testing::internal::CaptureStderr();
    show_closing_logo();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().message);
    EXPECT_EQ(platform::bios_current_mode(), platform::mode_linear256);
    EXPECT_TRUE(machine.frames.empty() || machine.frames.back().mode == platform::mode_linear256);
}

INSTANTIATE_TEST_SUITE_P(
    Logos, ClosingLogoRefusal,
    ::testing::Values(
        // 3 x 100 x 40 = 12000 bytes of planes: more than the 8992 read.
        Refusal{"OversizedHeader", 40, 100,
                "skelwyn.spr: its planes need 12016 bytes but only 8992 were read; the logo is "
                "left out\n"},
        Refusal{"TooWideForTheScreen", 51, 2,
                "skelwyn.spr: 408 x 2 pixels do not fit the screen from pixel (240, 174); the "
                "logo is left out\n"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

} // namespace
