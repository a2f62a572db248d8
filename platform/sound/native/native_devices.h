// The native build's sound devices: an audio server's sinks, else SDL's
// devices (platform/sound/output_devices.h).
#pragma once

#include "platform/sound/output_devices.h"

namespace platform::sound {

OutputDevices& native_devices();

} // namespace platform::sound
