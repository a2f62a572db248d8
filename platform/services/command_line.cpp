/*
 * Stores one process-wide flag, true until set_host_takes_parameters changes it.
 */
#include "platform/services/command_line.h"

namespace platform {

namespace {
bool parameters_taken = true;
} // namespace

bool host_takes_parameters() {
    return parameters_taken;
}

void set_host_takes_parameters(bool takes) {
    parameters_taken = takes;
}

} // namespace platform
