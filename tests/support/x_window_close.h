// Closing a window as a window manager does (WM_DELETE_WINDOW), for the
// tests that open real windows (library qv_test_x11).  Kept apart: Xlib's macros clash with
// GoogleTest's.
#pragma once

#include <string>

namespace qvtest {

bool ask_window_to_close(const std::string& display_name, unsigned long window);

} // namespace qvtest
