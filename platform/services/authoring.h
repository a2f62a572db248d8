// The host's aids for people who make shows, which the 1997 show did not
// have: --start-at (start the show at a later point of its sequence) and
// --watch (start it again when its files change).  What the points and the
// files are is the show's business; the show tells the host before run_host,
// and reads back where this run starts, as it reads the other facts a host
// sets up for it.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ShowAuthoring {
    // --start-at POINT: true when the show can start at POINT, checked before
    // anything starts (in the data folder); false with one line in `error`
    // saying why, and what is allowed.  Null: the show has no start points.
    bool (*check_start_point)(const char* point, std::string& error) = nullptr;
    // --watch: the files of the data folder the show reads; it starts again
    // when one of them is replaced or rewritten.
    std::vector<std::string> data_files;
};

// Set by the show's program before run_host.
void set_show_authoring(const ShowAuthoring& authoring);
const ShowAuthoring& show_authoring();

// Where this run starts the show: --start-at's POINT as given, checked; ""
// for the beginning.  Set by the host before the show's entry runs.
const std::string& start_point();
void set_start_point(const std::string& point);

} // namespace platform
