// Any bytes as an archive file: the directory check and every entry stream
// must stay inside the file and end.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "res/resource_file.h"
#include "res/zlib_stream.h"

namespace {

// The archive reader takes a file name: one scratch file in the temporary
// folder, removed at exit.
struct Scratch {
    std::string path =
        (std::filesystem::temp_directory_path() / ("qv_archive_fuzz." + std::to_string(::getpid())))
            .string();
    ~Scratch() { std::remove(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    const std::string& path = scratch.path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    IRESFILE archive(path.c_str());
    static std::uint8_t block[4096];
    for (std::uint32_t i = 0; i < archive.count && i < 64; ++i) {
        std::unique_ptr<IZLIBFILE> s(archive.open_entry(i));
        if (!s) continue;
        // Bounded: at most the entry's size, and a short read ends it.
        while (s->read(block, sizeof block) == sizeof block) {
        }
        s->finish();
    }
    return 0;
}
