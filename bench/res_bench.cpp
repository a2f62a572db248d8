// Inflating one 320x200 picture entry, the hot path of every slide and page:
// through the archive's entry stream in one read and in 1 KB reads, beside
// zlib's own uncompress of the same bytes from memory (and, for the 1 KB
// reads, zlib's inflate asked for 1 KB at a time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <zlib.h>

#include "res/resource_file.h"
#include "tools/lib/archive_writer.h"

namespace {

constexpr std::uint32_t picture_size = 64000;

// A picture with the texture of a real one: bands, shapes and some grain.
qvtools::Bytes picture() {
    qvtools::Bytes p(picture_size);
    std::uint32_t seed = 12345;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int dx = x - 160, dy = y - 100;
            std::uint8_t v = static_cast<std::uint8_t>(32 + y / 4);
            if (dx * dx + dy * dy < 60 * 60) v = static_cast<std::uint8_t>(128 + (x + y) / 16);
            if ((seed >> 28) == 0) v = static_cast<std::uint8_t>(v + 1);
            p[y * 320 + x] = v;
        }
    }
    return p;
}

struct Fixture {
    qvtools::Bytes raw = picture();
    qvtools::Bytes packed;
    std::string path;
    std::unique_ptr<IRESFILE> archive;

    Fixture() {
        qvtools::ArchiveWriter writer;
        std::string error;
        writer.add("menu1.raw", raw, 0, error);
        packed = writer.entries()[0].packed;
        path = (std::filesystem::temp_directory_path() / "qv_res_bench.res").string();
        writer.write_file(path, error);
        archive = std::make_unique<IRESFILE>(path.c_str());
    }
    ~Fixture() { std::filesystem::remove(path); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * picture_size);
    state.counters["packed"] = static_cast<double>(fixture().packed.size());
}

void BM_EntryStreamOneRead(benchmark::State& state) {
    Fixture& f = fixture();
    qvtools::Bytes out(picture_size);
    for (auto _ : state) {
        std::unique_ptr<IFILE> s(f.archive->open("menu1.raw"));
        if (s->read(out.data(), picture_size) != picture_size) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_EntryStreamOneRead);

void BM_EntryStream1024(benchmark::State& state) {
    Fixture& f = fixture();
    qvtools::Bytes out(picture_size);
    for (auto _ : state) {
        std::unique_ptr<IFILE> s(f.archive->open("menu1.raw"));
        std::uint32_t done = 0;
        while (done < picture_size) {
            std::uint32_t got = s->read(out.data() + done, 1024);
            if (got == 0) break;
            done += got;
        }
        if (done != picture_size) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_EntryStream1024);

void BM_ZlibUncompress(benchmark::State& state) {
    Fixture& f = fixture();
    qvtools::Bytes out(picture_size);
    for (auto _ : state) {
        uLongf n = picture_size;
        if (uncompress(out.data(), &n, f.packed.data(), static_cast<uLong>(f.packed.size())) !=
            Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_ZlibUncompress);

// zlib's own inflate asked for 1024 bytes at a time: the floor for 1 KB reads,
// since inflate's fast loop stops 258 bytes short of every output block.
void BM_ZlibInflate1024(benchmark::State& state) {
    Fixture& f = fixture();
    qvtools::Bytes out(picture_size);
    for (auto _ : state) {
        z_stream z{};
        inflateInit(&z);
        z.next_in = f.packed.data();
        z.avail_in = static_cast<uInt>(f.packed.size());
        int status = Z_OK;
        for (std::uint32_t done = 0; done < picture_size && status == Z_OK; done += 1024) {
            z.next_out = out.data() + done;
            z.avail_out = 1024;
            status = inflate(&z, Z_NO_FLUSH);
        }
        if (z.total_out != picture_size) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_ZlibInflate1024);

} // namespace
