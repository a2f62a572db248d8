// A machine just switched on: time 0, no frames, the VGA as after a reset.
#pragma once

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/vga.h"

struct FreshMachine : ::testing::Test {
    void SetUp() override {
        platform::reset_clock();
        platform::reset_vga();
    }
    void TearDown() override { platform::reset_clock(); }
};

inline bool in_retrace() {
    return platform::port_in(platform::vga_port::input_status_1) & platform::input_status_retrace;
}
