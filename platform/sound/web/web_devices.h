// A page's sound device: WebAudio, the only one there is
// (platform/sound/output_devices.h).
#pragma once

#include "platform/sound/output_devices.h"

namespace platform::sound {

OutputDevices& web_devices();

} // namespace platform::sound
