// Any bytes as an archive given to `qvres extract --png`: whatever the
// directory names and the entries hold, nothing may be written outside the
// target folder, and what is written inside is plain files only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "res/resource_file.h"
#include "tools/lib/extract.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder per process: root/archive.res and root/out, nothing else.
struct Root {
    fs::path path;
    Root() {
        std::string pattern = (fs::temp_directory_path() / "qv_extract_fuzz.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fuzz::broken();
        path = pattern;
    }
    ~Root() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Root root;
    const std::string archive = (root.path / "archive.res").string();
    const std::string out = (root.path / "out").string();
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    {
        const IRESFILE resources(archive.c_str());
        qvtools::ExtractOptions options;
        options.png_views = true;
        qvtools::ExtractReport report;
        const bool all = qvtools::extract_archive(resources, out, options, report);
        if (all != report.problems.empty()) fuzz::broken();
    }

    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(root.path, ec)) {
        const std::string name = e.path().filename().string();
        if (name != "archive.res" && name != "out") fuzz::broken(); // written outside DIR
    }
    if (fs::exists(out, ec)) {
        for (const fs::directory_entry& e : fs::directory_iterator(out, ec)) {
            if (!e.is_regular_file(ec) || e.is_symlink(ec)) fuzz::broken();
        }
        fs::remove_all(out, ec);
    }
    return 0;
}
