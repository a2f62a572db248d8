// Writes the fixture show (tests/support/fixture_show.h) into a folder: its
// quorvane.res and module.qvr, for the page's tests, with a menu palette
// of distinct colours.
//   qv_web_fixture DIR
#include <cstdio>
#include <string>

#include "tests/support/fixture_show.h"

namespace {

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_web_fixture DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // A canvas shows colours only: the menu's palette tells the menu from
    // a text and shows the pointer.
    fixture::Options options;
    options.menu_palette = fixture::distinct_pal();
    if (!write(dir + "/quorvane.res", fixture::archive(options)) ||
        !write(dir + "/module.qvr", s3m::write_s3m(fixture::song()))) {
        std::fprintf(stderr, "qv_web_fixture: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
