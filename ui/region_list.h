// The regions of one screen, and the loop that runs them until a right click.
// The menu runs one list; a menu entry's click runs the viewer's list inside it.
#pragma once

#include <cstdint>

class Mouse;
class Region;

class RegionList {
  public:
    static constexpr std::int32_t capacity = 30;

    explicit RegionList(Mouse* mouse) : mouse(mouse) {}

    // Appends a region (not owned).  A full list keeps its regions and refuses
    // the new one with a line on standard error.
    void push(Region* region);
    // Removes and returns the last region.  An empty list ends the program.
    Region* pop();
    // Forgets the current region, so that the one under the mouse is entered,
    // and draws itself, on the next pass.  For handlers that repainted the screen.
    void clear_current() { current = nullptr; }
    // One pass: every region sees the same position and the same left press.
    void dispatch();

    RegionList(const RegionList&) = delete;
    RegionList& operator=(const RegionList&) = delete;

    Mouse* mouse;
    Region* regions[capacity] = {};
    std::int32_t count = 0;
    Region* current = nullptr; // the region most recently entered
};

// Runs the list until the right button is pressed, with the software cursor
// following the mouse.  Consumes the press edge it ends on, so an enclosing
// loop goes on; returns with the cursor down.
void event_loop(RegionList& list);
