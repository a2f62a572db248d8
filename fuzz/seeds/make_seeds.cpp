// Writes the fuzz targets' seed inputs, made with the project's own writers
// so that each seed is a well-formed example of what its target reads:
//   fuzz_seeds DIR    ->  DIR/<target>/<seed>
// The output is the same on every run; scripts/fuzz.sh writes it into
// fuzz/corpus/ before fuzzing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/sprite_set.h"
#include "show/show_content.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/logo.h"
#include "tools/lib/s3m_writer.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

fs::path root;
int failures = 0;

void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = root / target;
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        ++failures;
    }
    if (f != nullptr) std::fclose(f);
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A w x h bitmap with a pattern whose edges are partly 0 (transparent).
Bitmap pattern(std::uint16_t w, std::uint16_t h, std::uint8_t colour) {
    Bitmap b(w, h);
    for (std::uint32_t i = 0; i < b.pixel_count; ++i)
        b.pixels[i] = (i % w + i / w) % 3 == 0 ? 0 : std::uint8_t(colour + i % 5);
    return b;
}

Bytes archive(const std::vector<std::pair<std::string, Bytes>>& entries) {
    qvtools::ArchiveWriter w;
    std::string error;
    for (const auto& [name, bytes] : entries)
        if (!w.add(name, bytes, 0, error)) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", name.c_str(), error.c_str());
            ++failures;
        }
    return w.build();
}

const char* const sample_text = "General information\r\n\r\n\tQuorvane Skelwyn Tour '97  \r\n"
                                "A line that runs on well past the eighty characters a line "
                                "of the page can hold, to be cut\n\n\n\nlast line without end";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    root = argv[1];

    const Bitmap small = pattern(5, 3, 16);
    const Bitmap glyph_a = pattern(6, 8, 32);
    const Bitmap glyph_b = pattern(3, 8, 40);

    // Archive directory and its entry streams.
    const Bytes two =
        archive({{"general.txt", text(sample_text)}, {"sprite.raw", bitmap_bytes(small)}});
    seed("archive", "two_entries", two);
    seed("archive", "empty", archive({}));
    seed("extract", "two_entries", two);
    seed("extract", "unsafe_names",
         archive({{"../up", text("x")}, {"a.txt", text("a")}, {"A.TXT", text("b")}}));

    // One compressed entry: declared size, read pattern, zlib data.
    for (std::uint32_t declared : {std::uint32_t(text(sample_text).size()), 7u, 100000u}) {
        Bytes head;
        put_u16(head, std::uint16_t(declared));
        put_u16(head, std::uint16_t(declared >> 16));
        head.push_back(std::uint8_t(declared * 13));
        seed("entry", "declared_" + std::to_string(declared),
             cat(head, qvtools::zlib_compress(text(sample_text))));
    }

    seed("text", "sample", text(sample_text));
    seed("text", "line_feeds", text("\n\n\na\r\r\n\n \t \nb\n"));

    // Bitmaps: pen position, then the bitmap.
    Bytes at_edge;
    put_u16(at_edge, 318);
    put_u16(at_edge, 198);
    seed("bitmap", "inside", cat(Bytes(4, 0), bitmap_bytes(small)));
    seed("bitmap", "at_edge", cat(at_edge, bitmap_bytes(pattern(40, 30, 1))));
    seed("typed", "indexed8", typed_bitmap_bytes(small));
    seed("typed", "other_kind", cat(Bytes{1}, bitmap_bytes(small)));

    Bytes mask(640);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = std::uint8_t(i * 37 % 256);
    seed("raw", "mask_rows", mask);

    Palette grey;
    for (int i = 0; i < 256; ++i)
        grey.entries[std::size_t(i)] =
            Colour{std::uint8_t(i / 4), std::uint8_t(i / 4), std::uint8_t(i / 4), 0};
    Bytes range;
    for (std::uint32_t v : {16u, 31u})
        for (int k = 0; k < 4; ++k)
            range.push_back(std::uint8_t(v >> (8 * k)));
    seed("palette", "range_16_31", cat(range, pal_bytes(grey)));

    seed("sprite", "three", sprite_set_bytes({&small, nullptr, &glyph_a}));

    // Font: pen x, pen y, text length, text, then the .fnt.
    const std::string line = "AB BA\\tA\\xB";
    Bytes head;
    put_u16(head, 4);
    put_u16(head, 20);
    head.push_back(std::uint8_t(line.size()));
    seed("font", "two_glyphs",
         cat(cat(head, text(line)), font_bytes({&glyph_a, &glyph_b}, "AB", 4)));

    // The closing logo: 16 x 3 pixels of colours 0-7, and the largest logo
    // the show places.
    std::vector<std::uint8_t> logo_pixels(16 * 3);
    for (std::size_t i = 0; i < logo_pixels.size(); ++i)
        logo_pixels[i] = std::uint8_t(i % 8);
    Bytes small_logo, large_logo;
    std::string error;
    if (!qvtools::logo_bytes(16, 3, logo_pixels, small_logo, error) ||
        !qvtools::logo_bytes(400, 2, std::vector<std::uint8_t>(800, 5), large_logo, error)) {
        std::fprintf(stderr, "fuzz_seeds: logo: %s\n", error.c_str());
        ++failures;
    }
    seed("logo", "small", small_logo);
    seed("logo", "wide", large_logo);

    seed("script", "every_event",
         text("# a visit of the menu\n0 move 160 100\n\n500 click left\n600 press right\n"
              "640 release right  # comment\n700 key 27\n"));
    seed("script", "bad_line", text("10 move 1 2\n5 click left\n"));

    // The PNG views: a layout byte (kind in the low bits, bit 3: a palette
    // follows the entry), then the entry.
    Bitmap picture(320, 200);
    for (std::uint32_t i = 0; i < picture.pixel_count; ++i)
        picture.pixels[i] = std::uint8_t(i % 320);
    const Bytes raw(picture.pixels.get(), picture.pixels.get() + picture.pixel_count);
    const Bytes pal = pal_bytes(grey);
    const Bytes spc = sprite_set_bytes({&small, &glyph_a});
    const Bytes fnt = font_bytes({&glyph_a, &glyph_b}, "AB", 4);
    seed("png_views", "picture", cat(cat(Bytes{8}, raw), pal));
    seed("png_views", "palette", cat(Bytes{1}, pal));
    seed("png_views", "sprites", cat(Bytes{2}, spc));
    seed("png_views", "font", cat(cat(Bytes{11}, fnt), pal));
    seed("png_views", "logo", cat(Bytes{4}, small_logo));

    // Every kind of entry in one archive, for extract with its PNG views.
    seed("extract", "every_kind",
         archive({{"a.raw", raw},
                  {"a.pal", pal},
                  {"s.spc", spc},
                  {"f.fnt", fnt},
                  {"l.spr", small_logo},
                  {"t.txt", text(sample_text)}}));

    // qvres check: entries by their index in the show's list, each with a
    // 2-byte length; a font and texts with the faults the check names.
    auto entry = [](const char* name, const Bytes& bytes) {
        Bytes out;
        int index = show_entry_count;
        for (int i = 0; i < show_entry_count; ++i)
            if (std::string(show_entries[i].name) == name) index = i;
        out.push_back(std::uint8_t(index));
        put_u16(out, std::uint16_t(bytes.size()));
        return cat(out, bytes);
    };
    const Bytes check_font = entry("font.fnt", fnt);
    seed("check", "font_and_texts",
         cat(cat(cat(check_font, entry("general.txt", text(sample_text))),
                 entry("features.txt", text("AB\\tBA\\qB\r\nA\tB \xC3\xA9\n\nBAAB\\"))),
             entry("credits.txt", {})));
    seed("check", "sprites_and_logo",
         cat(cat(check_font, entry("buttons.spc", spc)), entry("skelwyn.spr", small_logo)));

    // A song: two patterns of notes, a looped sample; whole and cut short.
    s3m::Song song;
    song.channels = 2;
    song.instruments.push_back(s3m::square_wave("square", 64, 8));
    for (int p = 0; p < 2; ++p) {
        s3m::Pattern pattern(2);
        for (int row = 0; row < s3m::rows_per_pattern; row += 16) {
            s3m::Cell& c = pattern.at(row, p);
            c.note = s3m::note(4, row / 16);
            c.instrument = 1;
            c.volume = 40;
            c.effect = 'A';
            c.param = 3;
        }
        song.patterns.push_back(pattern);
    }
    song.orders = {0, 1};
    const Bytes whole_song = s3m::write_s3m(song);
    seed("song_layout", "whole", whole_song);
    seed("song_layout", "cut", Bytes(whole_song.begin(), whole_song.begin() + 200));

    return failures == 0 ? 0 : 1;
}
