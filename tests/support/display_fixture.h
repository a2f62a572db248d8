// A test fixture with a private X server (Xvfb) of its own for the whole
// test: skipped where Xvfb is not installed, failed where it cannot start.
// A fixture that derives from it sets itself up after it:
//
//     void SetUp() override {
//         DisplayFixture::SetUp();
//         if (IsSkipped() || HasFatalFailure()) return;
//         ...
//     }
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace qvtest {

class DisplayFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (VirtualDisplay::xvfb_path().empty()) GTEST_SKIP() << "Xvfb not installed";
        display_ = std::make_unique<VirtualDisplay>(display_scratch_);
        ASSERT_FALSE(display_->name().empty()) << display_->server_errors();
    }

    const VirtualDisplay& display() const { return *display_; }

  private:
    TempDir display_scratch_;
    std::unique_ptr<VirtualDisplay> display_;
};

} // namespace qvtest
