// A rectangle of the screen that reacts to the mouse.  A region does nothing by
// itself: its list's dispatch tests it against the mouse once per pass of the
// event loop and calls its operations.
#pragma once

#include <cstdint>

class RegionList;

class Region {
  public:
    // Corners in either order; x1 and y1 are exclusive.
    Region(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, RegionList* owner);

    bool contains(std::int32_t px, std::int32_t py) const {
        return x0 <= px && px < x1 && y0 <= py && py < y1;
    }
    RegionList* owner() const { return owner_; }

    // In this order; the plain region ignores them all.
    virtual void enter() {}         // the mouse is inside and the region just became current
    virtual void leave() {}         // another region just became current
    virtual void inside() {}        // every pass with the mouse inside
    virtual void outside() {}       // every pass with the mouse outside
    virtual void click() {}         // left press with the mouse inside
    virtual void click_outside() {} // left press with the mouse outside

    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;

  protected:
    // Regions are owned and released by their concrete types, never through a
    // Region pointer: lists only point at them.
    ~Region() = default;
    Region(const Region&) = default;
    Region& operator=(const Region&) = default;

  private:
    RegionList* owner_;
};
