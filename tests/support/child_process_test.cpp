/*
 * Checks the child-process helpers against /bin/sh: the working folder and separate stream files,
 * environment entries that add, replace or remove, exit statuses for a signal and for a timeout,
 * and refusal to spawn without a folder.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace qvtest;

const std::string shell = "/bin/sh";

TEST(ChildProcess, RunsInItsFolderAndKeepsItsStreamsApart) {
    TempDir folder;
    // Standard input is /dev/null, so read fails and the script prints "no input"; pwd shows that
    // the child ran inside the folder.
    const RunResult r = run_child(
        {shell, "-c", "pwd; echo said >&2; : > made; read line || echo no input; exit 3"}, folder);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, folder.path().string() + "\nno input\n");
    EXPECT_EQ(r.err, "said\n");
    // Only what the program made: its streams are kept elsewhere.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"made"});
}

TEST(ChildProcess, EnvironmentEntriesAddReplaceAndRemove) {
    TempDir folder;
    // Set in the test's own environment so the child inherits them through environ; the bare
    // "QV_CHILD_GONE" entry then removes one of them.
    setenv("QV_CHILD_KEPT", "kept", 1);
    setenv("QV_CHILD_GONE", "here", 1);
    const RunResult r =
        run_child({shell, "-c", "echo \"$QV_CHILD_KEPT ${QV_CHILD_GONE-unset} $QV_CHILD_NEW\""},
                  folder, {"QV_CHILD_GONE", "QV_CHILD_NEW=new"});
    unsetenv("QV_CHILD_KEPT");
    unsetenv("QV_CHILD_GONE");
    EXPECT_EQ(r.out, "kept unset new\n");
}

TEST(ChildProcess, StatusOfASignalAndOfAChildPastItsLimit) {
    TempDir folder;
    // The shell kills itself with SIGTERM, which wait_child reports as 128 plus the signal number.
    EXPECT_EQ(run_child({shell, "-c", "kill -TERM $$"}, folder).status, 128 + SIGTERM);
    // Killed at the limit rather than waited for.
    EXPECT_EQ(
        run_child({shell, "-c", "exec sleep 600"}, folder, {}, std::chrono::seconds(1)).status, -1);
}

TEST(ChildProcess, NothingRunsWithoutAFolder) {
    Spawn s;
    s.args = {shell, "-c", ": > made"};
    s.out_path = s.err_path = "/dev/null";
    // spawn_child returns before posix_spawn when the folder is empty, so the pid stays -1.
    EXPECT_EQ(spawn_child(s).pid, -1);
}

} // namespace
