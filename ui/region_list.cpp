#include "ui/region_list.h"

#include <cstdio>

#include "platform/machine/process.h"
#include "ui/cursor.h"
#include "ui/mouse.h"
#include "ui/region.h"

void RegionList::push(Region* region) {
    if (count >= capacity) {
        std::fputs("RegionList: no room for another region\n", stderr);
        return;
    }
    regions[count] = region;
    ++count;
}

Region* RegionList::pop() {
    if (count <= 0) {
        std::fputs("Popping too many windows\n", stdout);
        platform::program_exit(0);
    }
    --count;
    Region* region = regions[count];
    regions[count] = nullptr;
    return region;
}

void RegionList::dispatch() {
    // count and the mouse are read at every step: a click may have run a
    // nested loop, which polls the mouse, and a handler may change the list.
    for (std::int32_t i = 0; i < count; ++i) {
        Region* region = regions[i];
        if (!region) continue;
        if (region->contains(mouse->x, mouse->y)) {
            if (current != region) {
                if (current) current->leave();
                current = region;
                region->enter();
            }
            if (mouse->left_clicked()) region->click();
            region->inside();
        } else {
            if (mouse->left_clicked()) region->click_outside();
            region->outside();
        }
    }
}

void event_loop(RegionList& list) {
    Mouse& mouse = *list.mouse;
    // Swallows a press seen before the loop began, such as the click that
    // opened the viewer.
    mouse.poll();
    for (;;) {
        show_cursor();
        // The state of the last poll, which the previous dispatch has seen.
        if (mouse.right_clicked()) break;
        track_cursor();
        list.dispatch();
    }
    // Swallows the press that ended this loop, so an enclosing one goes on.
    mouse.poll();
    hide_cursor();
}
