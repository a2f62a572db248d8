// The interactive sound set-up: the display is still in text mode, so it is
// a short dialogue on the terminal.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platform::sound {

constexpr int setup_cancelled = -1;
constexpr int setup_no_sound = -2;

// Lists the outputs and "No sound", then reads a choice from `in`.  Returns
// the index of the output chosen, setup_no_sound, or setup_cancelled on an
// empty line or the end of input.  Other answers are asked again.
int run_setup_dialogue(const std::vector<std::string>& outputs, std::FILE* in, std::FILE* out);

} // namespace platform::sound
