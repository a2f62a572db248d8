// A region that writes every call it receives into a shared log, as
// "<name>.<operation>", for checking the order of the dispatch.
#pragma once

#include <string>
#include <vector>

#include "ui/region.h"

using CallLog = std::vector<std::string>;

class RecordingRegion final : public Region {
  public:
    RecordingRegion(const char* name, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1, CallLog* log, RegionList* owner = nullptr)
        : Region(x0, y0, x1, y1, owner), name(name), log(log) {}

    void enter() override { note("enter"); }
    void leave() override { note("leave"); }
    void inside() override { note("inside"); }
    void outside() override { note("outside"); }
    void click() override {
        note("click");
        if (on_click) on_click();
    }
    void click_outside() override { note("click_outside"); }

    void (*on_click)() = nullptr;

  private:
    void note(const char* what) { log->push_back(name + "." + what); }
    std::string name;
    CallLog* log;
};
