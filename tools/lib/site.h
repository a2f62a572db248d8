// `qvres site SHOW OUT`: a show made shareable, from the web program's files
// (tools/lib/web_program.h) and the show's two files, after the show's
// check (an error refuses it; warnings are printed).
//
// A folder OUT gets a static site that any web server can host over plain
// HTTP: the page, the program, the show, a web manifest with the show's
// icon (its closing logo) and a service worker that keeps every file of the
// site for offline use, under a version named by their content.  OUT is made
// when missing; one that exists may hold only the files a site has (an
// earlier site), which are replaced, and anything else refuses it untouched.
//
// An OUT ending in ".html" gets the one-file form instead: one HTML file
// holding the page, the program, the audio worklet and the show (the binary
// files gzipped, in base64), which a browser opens from disk.
#pragma once

#include <string>

namespace qvtools {

struct SiteRequest {
    std::string show;       // the folder holding quorvane.res and module.qvr
    std::string out;        // the site's folder, or a file name ending in .html
    std::string web;        // --web: the web program's folder; empty: found
    std::string title;      // --title: the page's title; empty: the web program's
    std::string executable; // qvres's own file, which the web program is found from
};

// Whether OUT names the one-file form.
bool single_file_site(const std::string& out);

// Writes the site; what it wrote goes to standard output, the show's
// findings and any problem to standard error.  The exit status: 0 when the
// site is written, 1 when not (and then nothing in OUT has changed, short
// of a write failing halfway through a folder).
int make_site(const SiteRequest& request);

} // namespace qvtools
