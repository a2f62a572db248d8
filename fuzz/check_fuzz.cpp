// Any entries given to `qvres check`: the show's texts measured with any font,
// any sprite set, logo or picture judged by its kind.  The check must walk
// every byte inside its bounds and name every entry the show opens that is
// not there.  Layout: entries one after another, each a byte choosing the
// show's entry (its index in show_entries; beyond them, an entry the show
// never opens), a 2-byte length and the bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "res/resource_file.h"
#include "show/show_content.h"
#include "tools/lib/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    std::vector<qvtools::MadeEntry> entries;
    while (in.size > 0) {
        const int which = in.u8();
        const fuzz::Input bytes = in.take(in.u16());
        const std::string name = which < show_entry_count ? show_entries[which].name : "extra.txt";
        entries.push_back(
            {0, name, {std::vector<std::uint8_t>(bytes.data, bytes.data + bytes.size), 0}});
    }
    qvtools::CheckReport report;
    qvtools::check_entries(entries, report);

    for (const qvtools::Finding& f : report.findings)
        if (f.where.empty() || f.what.empty()) fuzz::broken();
    // Every entry the show opens that is not there is an error of its own.
    for (const ShowEntry& e : show_entries) {
        bool present = false, named = false;
        for (const qvtools::MadeEntry& m : entries)
            present = present || names_equal(m.name.c_str(), e.name);
        for (const qvtools::Finding& f : report.findings)
            named = named || (f.error && f.where == e.name);
        if (!present && !named) fuzz::broken();
    }
    return 0;
}
