/*
 * Turns a sound's name into the bytes of a WAVE file in three steps: Synthesize builds a signal of
 * doubles, Render shapes, scales and quantises it, and WaveFile puts a header before the samples.
 * Recipes layer tones and noise with Mix, and as Render scales the peak last, the gains inside a
 * recipe matter only relative to each other. Noise is drawn in sequence from one generator per
 * sound, so reordering the noise calls of a recipe changes its output. The loop flag merely skips
 * the fade; a recipe for a loop has to make its own ends meet.
 */
#pragma once
// Deterministic synthesizer of the game's built-in sounds: mono, 16-bit,
// 22050 Hz. Plain double arithmetic and an own xorshift32 per sound (seeded
// from its name), so the output is identical on every platform and build.
// One-shots fade in over 2 ms and decay to exactly 0 at their last sample;
// loops last exactly one second, with whole-Hz tones and circular noise, so
// that they repeat without a seam.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/name_random.h"

namespace soundgen {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.89;  // about -1 dBFS

// The name selects the recipe in Synthesize, seeds the noise and becomes the file name, so
// renaming a sound also changes its noise.
struct SoundDef {
  const char* name;
  bool loop;
};

// The 21 sounds the game registers.
inline const std::vector<SoundDef>& AllSounds() {
  static const std::vector<SoundDef> sounds = {
      {"playerBlasterFire", false}, {"pickupItemSound", false}, {"droidWeaponFire", false},
      {"explosionSound", false},    {"explosionSound2", false}, {"explosionBigSound", false},
      {"heartbeatSound1", false},   {"jump", false},            {"roll", true},
      {"door", false},              {"ricochet", false},        {"rocketShot", false},
      {"playerDie", false},         {"playerHurt", false},      {"powerup", false},
      {"pickupMissileSound", false}, {"jumpBoost", true},       {"startup", false},
      {"digGun", true},             {"overheat", false},        {"blasterCharge", false},
  };
  return sounds;
}

using Random = assetgen::NameRandom;

using Signal = std::vector<double>;

// Rounds to the nearest sample: 0.002 s is 44.1 and gives 44.
inline int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// A one-pole low-pass with cutoff hz.
struct LowPass {
  // Share of the distance to the input covered per sample, from 1 - exp(-2 pi hz / kRate): a 900
  // Hz cutoff gives about 0.23, a 5000 Hz one about 0.76.
  double a;
  double y = 0.0;
  explicit LowPass(double hz) : a(1.0 - std::exp(-2.0 * kPi * hz / kRate)) {}
  // Returns the updated state, so samples must be fed in order and an unrelated signal needs a
  // fresh filter.
  double operator()(double x) { return y += a * (x - y); }
};

// Phase-accumulating oscillators over a frequency curve f(t).
enum class Wave { Sine, Square, Saw };

// Only the fractional part of the phase counts, so callers may let it grow. A saw starts at -1 and
// crosses 0 half way through the cycle.
inline double Shape(Wave w, double phase) {
  const double p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine:
      return std::sin(2.0 * kPi * p);
    case Wave::Square:
      return p < 0.5 ? 1.0 : -1.0;
    case Wave::Saw:
      return 2.0 * p - 1.0;
  }
  return 0.0;
}

// Adds up hz / kRate cycles per sample instead of evaluating sin(2 pi f t), so the wave stays
// continuous while the frequency changes. A steady 660 Hz advances about 0.03 cycles a sample.
inline Signal Tone(int n, Wave w, const std::function<double(double)>& hz, double phase = 0.0) {
  Signal s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    s[static_cast<std::size_t>(i)] = Shape(w, phase);
    phase += hz(static_cast<double>(i) / kRate) / kRate;
  }
  return s;
}

// Exponential sweep from a to b over the length d.
inline std::function<double(double)> Sweep(double a, double b, double d) {
  // Equal times give equal pitch ratios: 880 to 220 over 0.18 s passes 440 at 0.09 s. After d the
  // frequency stays at b; a must not be 0.
  return [a, b, d](double t) { return a * std::pow(b / a, std::fmin(t / d, 1.0)); };
}

inline std::function<double(double)> Fixed(double hz) {
  return [hz](double) { return hz; };
}

// The generator is taken by reference so that successive calls continue its sequence; a copy would
// give the same noise again.
inline Signal NoiseOf(int n, Random& r) {
  Signal s(static_cast<std::size_t>(n));
  for (double& x : s) x = r.Noise();
  return s;
}

// A low-pass over a loop that repeats seamlessly: the filter runs over the
// loop twice and the second pass is kept, so its state wraps around.
inline Signal CircularLowPass(const Signal& x, double cutoff) {
  LowPass lp(cutoff);
  // This pass only brings the filter to the state it has at the loop's end; its output is dropped.
  for (double v : x) lp(v);
  Signal out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = lp(x[i]);
  return out;
}

inline Signal CircularNoise(int n, Random& r, double cutoff, int poles) {
  Signal s = NoiseOf(n, r);
  for (int p = 0; p < poles; ++p) s = CircularLowPass(s, cutoff);
  return s;
}

// Takes its signal by value and filters that copy in place. Each pole starts from rest at 0, which
// is why loops use CircularLowPass instead.
inline Signal LowPassed(Signal s, double cutoff, int poles) {
  for (int p = 0; p < poles; ++p) {
    LowPass lp(cutoff);
    for (double& x : s) x = lp(x);
  }
  return s;
}

inline Signal HighPassed(const Signal& s, double cutoff) {
  Signal low = LowPassed(s, cutoff, 1);
  Signal out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i] - low[i];
  return out;
}

// The target keeps its length: whatever would land past its end is dropped, and a shorter addition
// leaves the rest untouched.
inline void Mix(Signal& into, const Signal& add, double gain, int offset = 0) {
  for (std::size_t i = 0; i < add.size(); ++i) {
    const std::size_t j = i + static_cast<std::size_t>(offset);
    if (j < into.size()) into[j] += gain * add[i];
  }
}

// exp(-t/tau) over the signal.
inline void Decay(Signal& s, double tau) {
  for (std::size_t i = 0; i < s.size(); ++i) s[i] *= std::exp(-static_cast<double>(i) / kRate / tau);
}

// The one-shot envelope: 2 ms linear fade-in and a linear taper to exactly 0
// at the last sample (multiplied over whatever decay the sound has).
inline void OneShotEnvelope(Signal& s) {
  // Needs an empty signal or at least two samples, as a single one would divide 0 by 0. The attack
  // is 44 samples, so sample 22 has a fade-in gain of 0.5.
  const std::size_t n = s.size();
  const std::size_t attack = static_cast<std::size_t>(Samples(0.002));
  for (std::size_t i = 0; i < n; ++i) {
    double g = 1.0;
    if (i < attack) g = static_cast<double>(i) / static_cast<double>(attack);
    // The taper spans the whole sound, not just its end: half way through it has already halved
    // the level.
    g *= static_cast<double>(n - 1 - i) / static_cast<double>(n - 1);
    s[i] *= g;
  }
}

inline Signal Synthesize(const std::string& name) {
  Random r(name);
  if (name == "playerBlasterFire") {
    const int n = Samples(0.18);
    Signal s = LowPassed(Tone(n, Wave::Square, Sweep(880, 220, 0.18)), 5000, 1);
    Decay(s, 0.08);
    return s;
  }
  if (name == "pickupItemSound") {
    const int n = Samples(0.15), half = n / 2;
    Signal s(static_cast<std::size_t>(n), 0.0);
    Mix(s, Tone(half, Wave::Sine, Fixed(660)), 1.0);
    Mix(s, Tone(n - half, Wave::Sine, Fixed(990)), 1.0, half);
    return s;
  }
  if (name == "droidWeaponFire") {
    const int n = Samples(0.15);
    Signal s = LowPassed(Tone(n, Wave::Saw, Sweep(520, 180, 0.15)), 4000, 1);
    // Mixed in after the low-pass, so the noise keeps its high end, but before Decay, so it dies
    // away with the tone.
    Mix(s, NoiseOf(n, r), 0.15);
    Decay(s, 0.07);
    return s;
  }
  if (name == "explosionSound") {
    const int n = Samples(0.5);
    Signal s = LowPassed(NoiseOf(n, r), 900, 2);
    Decay(s, 0.15);
    return s;
  }
  if (name == "explosionSound2") {
    const int n = Samples(0.8);
    Signal s = LowPassed(NoiseOf(n, r), 700, 2);
    Signal thump = Tone(n, Wave::Sine, Fixed(60));
    Decay(thump, 0.2);
    Mix(s, thump, 0.6);
    // The thump has already decayed on its own, so its two rates add up: 1/0.2 + 1/0.25 = 9 per
    // second, a time constant of about 0.11 s.
    Decay(s, 0.25);
    return s;
  }
  if (name == "explosionBigSound") {
    const int n = Samples(1.5);
    Signal s = LowPassed(NoiseOf(n, r), 400, 3);
    Signal rumble = Tone(n, Wave::Sine, Sweep(70, 40, 1.5));
    Mix(s, rumble, 0.3);
    Decay(s, 0.5);
    return s;
  }
  if (name == "heartbeatSound1") {
    const int n = Samples(0.45), beat = Samples(0.1);
    Signal s(static_cast<std::size_t>(n), 0.0);
    Signal thump = Tone(beat, Wave::Sine, Fixed(55));
    for (std::size_t i = 0; i < thump.size(); ++i) {
      // A half-sine window brings both ends of the thump to about 0; the second beat starts inside
      // the sound, where the one-shot fade-in cannot hide a click.
      thump[i] *= std::sin(kPi * static_cast<double>(i) / static_cast<double>(thump.size()));
    }
    Mix(s, thump, 1.0);
    Mix(s, thump, 0.8, Samples(0.12));
    return s;
  }
  if (name == "jump") {
    const int n = Samples(0.2);
    Signal s = Tone(n, Wave::Sine, Sweep(200, 500, 0.2));
    Decay(s, 0.15);
    return s;
  }
  if (name == "roll") {
    const int n = kRate;
    Signal s = CircularNoise(n, r, 600, 2);
    Mix(s, Tone(n, Wave::Sine, Fixed(50)), 0.05);
    Mix(s, Tone(n, Wave::Sine, Fixed(100)), 0.03);
    return s;
  }
  if (name == "door") {
    const int n = Samples(0.7);
    Signal s = LowPassed(Tone(n, Wave::Saw, Sweep(90, 70, 0.7)), 1500, 1);
    for (int i = 0; i < n; ++i) {
      // Here t is a fraction of the length, not seconds: full level comes after a quarter, at
      // 0.175 s.
      const double t = static_cast<double>(i) / n;
      s[static_cast<std::size_t>(i)] *= std::fmin(1.0, t / 0.25);  // slow attack; the taper releases
    }
    return s;
  }
  if (name == "ricochet") {
    const int n = Samples(0.25);
    Signal s = Tone(n, Wave::Sine, Sweep(2500, 1200, 0.25));
    Decay(s, 0.1);
    Signal click = HighPassed(NoiseOf(Samples(0.01), r), 2000);
    Mix(s, click, 0.5);
    return s;
  }
  if (name == "rocketShot") {
    const int n = Samples(0.4);
    Signal s = HighPassed(LowPassed(NoiseOf(n, r), 2500, 2), 400);
    Mix(s, Tone(n, Wave::Saw, Sweep(150, 400, 0.4)), 0.15);
    Decay(s, 0.2);
    return s;
  }
  if (name == "playerDie") {
    const int n = Samples(1.2);
    Signal s = LowPassed(NoiseOf(n, r), 1200, 2);
    // This sweep ends at 1.0 s, so the last 0.2 s hold 60 Hz.
    Mix(s, Tone(n, Wave::Square, Sweep(400, 60, 1.0)), 0.25);
    Decay(s, 0.45);
    return s;
  }
  if (name == "playerHurt") {
    const int n = Samples(0.25);
    Signal s = LowPassed(NoiseOf(n, r), 3000, 1);
    Decay(s, 0.04);
    Signal sq = LowPassed(Tone(n, Wave::Square, Sweep(300, 150, 0.25)), 3000, 1);
    Decay(sq, 0.12);
    Mix(s, sq, 0.5);
    return s;
  }
  if (name == "powerup") {
    // The last note takes what the division leaves: 13230 samples make three notes of 3307 and one
    // of 3309.
    const int n = Samples(0.6), note = n / 4;
    const double notes[4] = {523, 659, 784, 1047};
    Signal s(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < 4; ++k) {
      Signal t = Tone(k == 3 ? n - 3 * note : note, Wave::Sine, Fixed(notes[k]));
      Mix(t, Tone(static_cast<int>(t.size()), Wave::Sine, Fixed(2 * notes[k])), 0.25);
      Mix(s, t, 1.0, k * note);
    }
    return s;
  }
  if (name == "pickupMissileSound") {
    // An odd length is shared without a gap: 5513 samples split into 2756 and 2757.
    const int n = Samples(0.25), half = n / 2;
    Signal s(static_cast<std::size_t>(n), 0.0);
    Mix(s, LowPassed(Tone(half, Wave::Square, Fixed(440)), 3000, 1), 1.0);
    Mix(s, LowPassed(Tone(n - half, Wave::Square, Fixed(660)), 3000, 1), 1.0, half);
    return s;
  }
  if (name == "jumpBoost") {
    const int n = kRate;
    Signal s = CircularNoise(n, r, 1500, 1);
    // The saw needs the circular filter too: one starting from rest would put a jump at the loop's
    // start.
    Mix(s, CircularLowPass(Tone(n, Wave::Saw, Fixed(120)), 2000), 0.4);
    return s;
  }
  if (name == "startup") {
    const int n = Samples(0.8);
    Signal s = Tone(n, Wave::Sine, Sweep(200, 800, 0.8));
    Mix(s, Tone(n, Wave::Sine, Sweep(400, 1600, 0.8)), 0.3);
    Mix(s, Tone(n, Wave::Sine, Sweep(600, 2400, 0.8)), 0.15);
    return s;
  }
  if (name == "digGun") {
    const int n = kRate;
    Signal s = CircularLowPass(Tone(n, Wave::Saw, Fixed(220)), 3000);
    for (int i = 0; i < n; ++i) {
      // The level swings between 0.5 and 1.0 four times a second, a whole number of swings per
      // loop.
      s[static_cast<std::size_t>(i)] *= 0.75 + 0.25 * std::sin(2.0 * kPi * 4.0 * i / kRate);
    }
    return s;
  }
  if (name == "overheat") {
    const int n = Samples(0.6);
    Signal s = HighPassed(NoiseOf(n, r), 3000);
    Decay(s, 0.2);
    return s;
  }
  if (name == "blasterCharge") {
    const int n = Samples(0.3);
    return Tone(n, Wave::Sine, Sweep(400, 1600, 0.3));
  }
  // An unknown name yields an empty signal, which Render and WaveFile turn into a bare 44-byte
  // header.
  return {};
}

// The finished 16-bit samples of one sound: envelope (one-shots), peak
// normalisation, quantisation.
inline std::vector<std::int16_t> Render(const SoundDef& def) {
  Signal s = Synthesize(def.name);
  if (!def.loop) OneShotEnvelope(s);
  double peak = 0.0;
  for (double x : s) peak = std::fmax(peak, std::fabs(x));
  // The peak is measured after the envelope, so that what remains audible reaches kPeak. A silent
  // signal gets gain 0 instead of a division by 0.
  const double gain = peak > 0.0 ? kPeak / peak : 0.0;
  std::vector<std::int16_t> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A peak of 0.89 becomes 29163, so the clamps below act only if kPeak is raised above full
    // scale.
    double v = std::round(s[i] * gain * 32767.0);
    if (v > 32767.0) v = 32767.0;
    if (v < -32768.0) v = -32768.0;
    out[i] = static_cast<std::int16_t>(v);
  }
  return out;
}

// The complete WAVE file: RIFF, a 16-byte PCM fmt chunk, the data chunk.
inline std::vector<unsigned char> WaveFile(const std::vector<std::int16_t>& samples) {
  std::vector<unsigned char> out;
  // Writes the low byte first by shifting, so the file is the same whatever the host's byte order.
  const auto put32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  const auto put16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
  };
  const auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // header make 36.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  // Format 1 is uncompressed PCM, followed by one channel, the sample rate, bytes per second,
  // bytes per frame and bits per sample.
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(dataBytes);
  // The unsigned cast keeps the two's complement bits: -2 becomes 0xFFFE and is written as FE FF.
  for (std::int16_t v : samples) put16(static_cast<std::uint16_t>(v));
  return out;
}

}  // namespace soundgen
