// Turning a frame of DAC indices into 32-bit window pixels (0xAARRGGBB),
// through a 256-entry lookup built once a frame from the DAC.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// `dac`: 256 entries of 6-bit red, green, blue.  `lookup`: 256 pixels.
void build_colour_lookup(const std::uint8_t* dac, std::uint32_t* lookup);

void convert_frame(const std::uint8_t* indices, std::size_t count, const std::uint32_t* lookup,
                   std::uint32_t* out);

} // namespace platform
