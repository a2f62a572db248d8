#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace {
bool watching = false;
std::size_t largest = 0;
} // namespace

namespace allocation_probe {
void start() {
    largest = 0;
    watching = true;
}
std::size_t stop() {
    watching = false;
    return largest;
}
} // namespace allocation_probe

// Every form of new ends here (the array and nothrow forms call it).
void* operator new(std::size_t n) {
    if (watching && n > largest) largest = n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
