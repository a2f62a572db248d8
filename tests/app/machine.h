// A fresh emulated PC for the app tests, with a clock host that records what
// every frame shows (display memory in mode 13h and the DAC) and can feed an
// input source, as the headless host does.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/input_source.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/vga.h"
#include "res/memory_stream.h"
#include "res/resource_file.h"

struct RecordedFrame {
    std::int64_t number;
    platform::Ticks time;
    std::uint8_t mode;
    std::vector<std::uint8_t> dac;    // 768 levels
    std::vector<std::uint8_t> pixels; // what scan_out gives
};

class RecordingMachine : public platform::ClockHost {
  public:
    explicit RecordingMachine(platform::InputSource* input = nullptr, bool keep_pixels = false)
        : input(input), keep_pixels(keep_pixels) {
        platform::reset_clock();
        platform::reset_vga();
        platform::mouse_reset();
        platform::keyboard_reset();
        platform::keyboard_set_source(false);
        platform::set_clock_host(this);
    }
    ~RecordingMachine() override { platform::reset_clock(); }

    platform::Ticks next_event(platform::Ticks t) override {
        return input ? input->next_event(t) : platform::never;
    }
    platform::Ticks advance(platform::Ticks, platform::Ticks to) override {
        if (input) input->deliver(to);
        return to;
    }
    void frame_ended(std::int64_t frame) override {
        RecordedFrame f{frame, platform::now(), platform::bios_current_mode(), {}, {}};
        const std::uint8_t* dac = platform::dac_levels();
        f.dac.assign(dac, dac + 768);
        if (keep_pixels && platform::screen_width() > 0) {
            f.pixels.resize(std::size_t(platform::screen_width() * platform::screen_height()));
            platform::scan_out(f.pixels.data());
        }
        // Only what changed, as a capture keeps it.
        if (!frames.empty() && frames.back().mode == f.mode && frames.back().dac == f.dac &&
            frames.back().pixels == f.pixels)
            return;
        frames.push_back(std::move(f));
    }

    platform::InputSource* input;
    bool keep_pixels;
    std::vector<RecordedFrame> frames;
};

// An archive whose entries are held in memory.
class MemoryArchive : public IRESFILE {
  public:
    MemoryArchive() : IRESFILE("/nonexistent/quorvane.res") {}
    IFILE* open(const char* name) override {
        return new IMEMFILE(entries.at(name).data(), std::uint32_t(entries.at(name).size()));
    }
    std::map<std::string, std::vector<std::uint8_t>> entries;
};
