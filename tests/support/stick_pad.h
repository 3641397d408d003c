// A scripted twin-stick pad for the input manager (GameInput's pad source):
// the test owns the state and changes its axes between steps.
#pragma once

#include "platform/controller.h"

struct StickPad : platform::PadSource {
  explicit StickPad(platform::PadState* state) : state(state) {}
  bool Open() override { return true; }
  bool Poll(platform::PadState& out) override {
    out = *state;
    return true;
  }
  platform::PadCaps Caps() const override { return {5, 10}; }
  void Close() override {}
  platform::PadState* state;
};

// The raw axis value (0..65535) of a stick position -1..1.
inline int StickAxisFor(float value) { return static_cast<int>((value + 1.0f) * 32767.5f + 0.5f); }
// Axis slots of the right stick.
inline constexpr int kStickAxisRx = 3;
inline constexpr int kStickAxisRy = 4;
