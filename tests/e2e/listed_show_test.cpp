// The show's own list of entries (show/show_content.h) is all a show needs: an
// archive holding those entries and nothing else plays from start to end.
#include <gtest/gtest.h>

#include "run_show.h"
#include "tests/support/listed_show.h"
#include "tools/lib/archive_writer.h"

namespace {

TEST(ListedShow, AnArchiveOfTheListedEntriesPlaysToTheEnd) {
    qvtest::TempDir folder;
    qvtools::ArchiveWriter w;
    std::string error;
    for (const auto& [name, bytes] : fixture::listed_entries())
        ASSERT_TRUE(w.add(name, bytes, 0, error)) << error;
    folder.write("quorvane.res", w.build());
    folder.write("module.qvr", s3m::write_s3m(fixture::song()));
    const qvtest::RunResult run =
        qvtest::run_child({QV_PROGRAM, "--headless"}, folder, {}, std::chrono::seconds(280));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, e2e::hint + e2e::closing_line);
    EXPECT_EQ(run.err, "");
}

} // namespace
