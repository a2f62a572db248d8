// F12's screenshot as a file: screenshot-NNNNNN.png after the frame shown,
// or screenshot-NNNNNN-K.png when that name is taken, in the folder the
// program was started from, or in the user's pictures folder when that one
// cannot be written (an installed program is often started from /).  The
// file is always created anew: an earlier file, or a link planted under the
// name, is never written through; the next name is taken instead.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/png_file.h"

namespace platform {

// Writes the picture and returns the line that says so for standard error
// ("wrote PATH", with the reason when the first folder could not be used), or
// what went wrong.  A fallback folder that does not exist is created (not its
// parents); an empty fallback is not tried.
std::string save_screenshot(const IndexedPng& picture, std::int64_t frame,
                            const std::string& folder, const std::string& fallback);

} // namespace platform
