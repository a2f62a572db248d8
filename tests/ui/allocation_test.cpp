// The event loop spins continuously while the mouse is still, so a pass must
// not allocate.  Every allocation of this test program is counted here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

#include "show_fixture.h"
#include "ui/menu_entry.h"
#include "ui/region_list.h"

namespace {
// Counts every call to the replaced global operator new in this program; the tests read it before
// and after the code they measure and compare the two readings.
std::atomic<long> allocations{0};
}

// Each allocation is counted before it happens; a zero-size request asks malloc for one byte so it
// still gets its own pointer, and a failed malloc throws bad_alloc as operator new must.
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both deletes hand the pointer back to free, pairing with the malloc above; the sized form
// ignores its size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct AllocationTest : ShowFixture {
    AllocationTest() {
        menu_picture->draw_on(*screen, 0, 0);
        // Consecutive pairs give the six entries their row ranges, so a pointer at row 90 falls
        // between 77 and 104, in entry 1.
        const int bounds[] = {0, 77, 104, 130, 152, 171, 199};
        for (int i = 0; i < 6; ++i) {
            backgrounds.push_back(std::make_unique<Bitmap>(40, 10));
            backgrounds.back()->grab_from(*screen, 100, 4 + 30 * i);
            entries.push_back(std::make_unique<MenuEntry>(bounds[i], bounds[i + 1], "t", &sprite(i),
                                                          backgrounds.back().get(), 100, 4 + 30 * i,
                                                          screen.get(), &menu));
            menu.push(entries.back().get());
        }
    }
    RegionList menu{mouse.get()};
    std::vector<std::unique_ptr<Bitmap>> backgrounds;
    std::vector<std::unique_ptr<MenuEntry>> entries;
};

TEST_F(AllocationTest, DispatchWithoutChangeAllocatesNothing) {
    // The move is polled and dispatched once before the baseline is read, so any allocation caused
    // by the change itself is not counted; the 1000 passes that follow see no change.
    platform::mouse_host_move(50, 120);
    mouse->poll();
    mouse->poll();
    menu.dispatch();
    const long before = allocations;
    for (int i = 0; i < 1000; ++i)
        menu.dispatch();
    EXPECT_EQ(allocations - before, 0);
}

TEST_F(AllocationTest, EventLoopPassesAllocateNothing) {
    std::optional<long> at_start, at_end;
    // The counts are taken at 500 ms and 1500 ms from inside the scripted input, so they bracket
    // the moves at 700, 900 and 1100 ms while the loop runs; the button 2 click at 2000 ms ends
    // it.
    input.move(0, 50, 10)
        .at(500, [&] { at_start = allocations; })
        .move(700, 50, 120)
        .move(900, 60, 180)
        .move(1100, 60, 90)
        .at(1500, [&] { at_end = allocations; })
        .click(2000, 2);
    event_loop(menu);
    EXPECT_FALSE(input.timed_out);
    // Both counts were taken, while the loop ran.
    ASSERT_TRUE(at_start.has_value());
    ASSERT_TRUE(at_end.has_value());
    EXPECT_EQ(*at_end - *at_start, 0);
    EXPECT_EQ(menu.current, entries[1].get()); // row 90
}

} // namespace
