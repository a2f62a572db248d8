// Runs the real qvres for a test, inside the test's scratch folder, with the
// one runner every test uses (tests/support/child_process.h): standard input
// from /dev/null, standard output and error kept apart from the folder, and
// back the exit status (128 + the signal when it was killed).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qvtest {

using Outcome = RunResult;

inline Outcome qvres(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"qvres"};
    all.insert(all.end(), args.begin(), args.end());
    return run_child(all, dir, {}, std::chrono::seconds(60), QVRES_PATH);
}

} // namespace qvtest
