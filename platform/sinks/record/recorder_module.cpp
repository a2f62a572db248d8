// The recorder module's one entry point (platform/sinks/recording.h): the host
// finds it by name after loading quorvane-record.so for --record.
#include "platform/sinks/record/recorder.h"

#include <memory>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) platform::Recording*
quorvane_recorder_open_v1(const std::string& path, platform::RecordSize size, int sample_rate,
                          std::string& error) {
    // The entry's type must stay the one the host calls through.
    static_assert(std::is_same_v<decltype(&quorvane_recorder_open_v1), platform::RecorderEntry>);
    auto recorder = std::make_unique<platform::Recorder>();
    if (!recorder->open(path, size, sample_rate, error)) return nullptr;
    return recorder.release();
}
