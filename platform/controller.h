// The first game controller, seen as a DirectInput-style joystick state:
// six axes 0..65535 (X, Y, Z, Rx, Ry, Rz), 128 buttons (0x80 = down) and the
// device's axis and button counts. The input manager reads pads only through
// PadSource, so tests can script one without SDL.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// Value of an axis at rest (and of slots the device lacks).
constexpr int kPadAxisCentre = 32767;
constexpr int kPadAxisCount = 6;
constexpr int kPadButtonCount = 128;

struct PadState {
  int axis[kPadAxisCount] = {kPadAxisCentre, kPadAxisCentre, kPadAxisCentre,
                             kPadAxisCentre, kPadAxisCentre, kPadAxisCentre};
  uint8_t button[kPadButtonCount] = {};
};

struct PadCaps {
  int axes = 0;
  int buttons = 0;
};

class PadSource {
 public:
  virtual ~PadSource() = default;
  // Opens the first device that opens; false when there is none.
  virtual bool Open() = 0;
  // Reads the current state; false on a failed read (the caller keeps its last state).
  virtual bool Poll(PadState& state) = 0;
  virtual PadCaps Caps() const = 0;
  virtual void Close() = 0;
};

// The SDL game-controller/joystick source. A device SDL knows a mapping for
// (other than a plain 2-axis, 8-button digital pad) is read through the mapping
// in the layout of a common twin-stick pad: X/Y left stick, Z both triggers,
// Rx/Ry right stick, buttons A, B, X, Y, LB, RB, Back, Start, LS, RS.
std::unique_ptr<PadSource> CreateSdlPadSource();

// Maps a mapped controller's raw SDL values onto the joystick state
// (triggers 0..32767, sticks -32768..32767). Pure, for tests.
void SynthesizePadState(const int16_t sticks[4], int16_t leftTrigger, int16_t rightTrigger,
                        const bool buttons[10], PadState& state);

}  // namespace platform
