/*
 * Stores the corners sorted, so contains works whichever order the caller passes.
 */
#include "ui/region.h"

#include <utility>

Region::Region(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               RegionList* owner)
    : x0(left), y0(top), x1(right), y1(bottom), owner_(owner) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
}
