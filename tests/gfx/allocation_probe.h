// Watches the sizes the program asks operator new for, so that tests can
// bound what a loader allocates.
#pragma once

#include <cstddef>

namespace allocation_probe {
// Forgets what was seen and starts watching.
void start();
// Stops watching; the largest single request seen since start().
std::size_t stop();
} // namespace allocation_probe
