// The web program: the files every site is made of besides its show, as the
// web build writes them into build-web/program/ and the package installs
// them into share/quorvane/web/ (web/program_files.cmake lists them for
// both).  `qvres site` reads them from either place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qvtools {

namespace web_file {
constexpr const char* page = "index.html";
constexpr const char* page_script = "page.js";
constexpr const char* worklet = "quorvane-audio.js";
constexpr const char* service_worker = "service-worker.js";
constexpr const char* program_script = "quorvane.js";
constexpr const char* program = "quorvane.wasm";
} // namespace web_file

inline constexpr const char* web_program_files[] = {
    web_file::page,           web_file::page_script,    web_file::worklet,
    web_file::service_worker, web_file::program_script, web_file::program,
};

// The folder of the web program: `given` (--web) when not empty; else the
// installed one, beside an installed qvres at `executable`
// (../share/quorvane/web from bin/); else the web build beside the build
// folder qvres runs from (../build-web/program from build/).  Empty, with
// one line in `error` naming what is missing or the folders looked in, when
// none holds every file of the program.
std::string find_web_program(const std::string& given, const std::string& executable,
                             std::string& error);

// Every file of the web program in `folder`, by name; false with one line in
// `error` when one cannot be read.
bool read_web_program(const std::string& folder,
                      std::map<std::string, std::vector<std::uint8_t>>& files, std::string& error);

} // namespace qvtools
