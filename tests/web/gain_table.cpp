// The renderer's master volume law as a table, for the page's worklet to be
// checked against (tests/web/gain.test.mjs): the gain of every frame of a
// run of audio quanta, the volume set between quanta as the page's messages
// reach the worklet.
//   qv_web_gain_table START FRAMES [FRAME:VOLUME ...]
// START is the volume the song starts at (at once), FRAMES how many frames
// to print, and each FRAME:VOLUME a change before that frame (a whole
// number of quanta).  One gain a line, in full precision.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sound/gain_ramp.h"
#include "platform/sound/renderer.h"

namespace {

constexpr int quantum_frames = 128;

struct Change {
    long frame;
    int volume;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv_web_gain_table START FRAMES [FRAME:VOLUME ...]\n");
        return 2;
    }
    std::vector<Change> changes;
    for (int i = 3; i < argc; ++i) {
        Change c{};
        if (std::sscanf(argv[i], "%ld:%d", &c.frame, &c.volume) != 2 || c.frame % quantum_frames) {
            std::fprintf(stderr, "qv_web_gain_table: %s is no FRAME:VOLUME at a quantum\n",
                         argv[i]);
            return 2;
        }
        changes.push_back(c);
    }
    const long frames = std::atol(argv[2]);
    platform::sound::GainRamp ramp(platform::sound::Renderer::ramp_frames);
    ramp.set_volume(std::atoi(argv[1]));
    ramp.settle();
    std::vector<float> stereo(2 * quantum_frames);
    for (long at = 0; at < frames; at += quantum_frames) {
        for (const Change& c : changes)
            if (c.frame == at) ramp.set_volume(c.volume);
        std::fill(stereo.begin(), stereo.end(), 1.0f);
        ramp.apply(stereo.data(), quantum_frames);
        for (long i = 0; i < quantum_frames && at + i < frames; ++i)
            std::printf("%.9g\n", double(stereo[2 * std::size_t(i)]));
    }
    return 0;
}
