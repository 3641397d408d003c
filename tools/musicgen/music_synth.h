#pragma once
// Deterministic composer and synthesizer of the game's two music loops,
// "intro" (the title: calm, A minor, 66 bpm, 87 s) and "end" (the win
// screen: a brass fanfare in C major, 120 bpm, 40 s), encoded as stereo
// 44.1 kHz Ogg Vorbis at quality 0.4.
//
// Every note sits on a beat grid and is rendered into a circular buffer of
// exactly the loop's length: a tail that rings past the end continues at the
// start, and the echo runs over the loop twice with the second pass kept, so
// the last sample leads into the first as any two neighbours do. Plain double
// arithmetic, an own xorshift32 per track and a fixed Ogg serial number make
// the bytes the same on every run.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/name_random.h"

namespace musicgen {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.85;  // about -1.4 dBFS before encoding
constexpr float kQuality = 0.4f;
// Any fixed value: a random serial would change the bytes on every run.
constexpr int kOggSerial = 0x566D7573;

enum class Voice { Pad, Pluck, Bass, Lead, Brass, Drum };

// One note: start and length in frames, pitch as a MIDI note number.
struct Note {
  long start;
  long length;
  int pitch;
  double velocity;
  double pan;  // -1 left .. 1 right
  Voice voice;
};

struct Track {
  std::string name;
  long beatFrames;
  int beats;
  std::vector<Note> notes;
  double echoBeats;  // delay of the stereo echo
  double echoFeedback;
  double echoMix;

  long Frames() const { return beatFrames * beats; }
};

// Interleaved stereo, left first.
using Stereo = std::vector<double>;

using Random = assetgen::NameRandom;

inline double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// How long a voice rings after its note ends (seconds).
inline double Release(Voice v) {
  switch (v) {
    case Voice::Pad: return 2.0;
    case Voice::Pluck: return 1.6;
    case Voice::Bass: return 0.4;
    case Voice::Lead: return 0.6;
    case Voice::Brass: return 0.25;
    case Voice::Drum: return 0.9;
  }
  return 0.5;
}

// The amplitude of voice v at t seconds into a note of d seconds: an attack,
// a hold or decay, and a release that reaches exactly 0 at d + Release(v).
inline double Envelope(Voice v, double t, double d) {
  const double r = Release(v);
  double attack = 0.01;
  switch (v) {
    case Voice::Pad: attack = 1.5; break;
    case Voice::Pluck: attack = 0.004; break;
    case Voice::Bass: attack = 0.03; break;
    case Voice::Lead: attack = 0.12; break;
    case Voice::Brass: attack = 0.05; break;
    case Voice::Drum: attack = 0.002; break;
  }
  attack = std::min(attack, d);
  double g = t < attack ? t / attack : 1.0;
  if (v == Voice::Pluck) g *= std::exp(-t / 0.7);
  if (v == Voice::Drum) g *= std::exp(-t / 0.25);
  if (v == Voice::Brass) g *= 0.8 + 0.2 * std::exp(-(t - attack) / 0.15);
  if (t > d) g *= std::max(0.0, 1.0 - (t - d) / r);
  // Smooth the release's end so the tail meets 0 without a corner.
  if (t > d) g *= std::sin(0.5 * kPi * std::max(0.0, 1.0 - (t - d) / r));
  return g;
}

// One sample of voice v at phase (cycles) and time t into the note.
inline double Timbre(Voice v, double phase, double t, double hz) {
  const auto s = [phase](double k) { return std::sin(2.0 * kPi * k * phase); };
  switch (v) {
    case Voice::Pad:
      return 0.6 * s(1) + 0.25 * s(2) + 0.1 * s(3);
    case Voice::Pluck:
      return s(1) + 0.4 * std::exp(-t / 0.3) * s(2) + 0.15 * std::exp(-t / 0.15) * s(3);
    case Voice::Bass:
      return s(1) + 0.3 * s(2);
    case Voice::Lead:
      return s(1) + 0.12 * s(2) + 0.05 * s(3);
    case Voice::Brass: {
      // A band-limited saw: harmonics 1/k below 9 kHz, brighter at the onset.
      double sum = 0.0, weight = 1.0;
      const double bright = 0.55 + 0.45 * std::exp(-t / 0.2);
      for (int k = 1; k <= 10 && k * hz < 9000.0; ++k, weight *= bright) sum += weight * s(k) / k;
      return sum;
    }
    case Voice::Drum:
      return s(1) + 0.5 * s(1.5);
  }
  return 0.0;
}

// Adds one note into the circular buffer out (loop of n frames).
inline void RenderNote(const Note& note, Stereo& out, long n, Random& random) {
  const double d = static_cast<double>(note.length) / kRate;
  const long total = note.length + static_cast<long>(Release(note.voice) * kRate);
  const double base = Hz(note.pitch);
  // Constant-power pan.
  const double angle = (note.pan + 1.0) * 0.25 * kPi;
  const double gl = std::cos(angle) * note.velocity, gr = std::sin(angle) * note.velocity;
  // The pad's three copies are detuned a few cents apart for a slow chorus.
  const int copies = note.voice == Voice::Pad ? 3 : 1;
  for (int c = 0; c < copies; ++c) {
    const double detune = copies > 1 ? std::pow(2.0, (c - 1) * 6.0 / 1200.0) : 1.0;
    double phase = copies > 1 ? 0.25 * (random.Noise() + 1.0) : 0.0;
    for (long i = 0; i < total; ++i) {
      const double t = static_cast<double>(i) / kRate;
      double hz = base * detune;
      if (note.voice == Voice::Lead || note.voice == Voice::Brass)
        hz *= 1.0 + 0.004 * std::min(1.0, t / 0.4) * std::sin(2.0 * kPi * 5.0 * t);  // vibrato
      if (note.voice == Voice::Drum) hz *= 1.0 + 0.6 * std::exp(-t / 0.03);  // the skin's pitch drop
      double x = Timbre(note.voice, phase, t, hz) / copies;
      if (note.voice == Voice::Drum && t < 0.03) x += 0.3 * random.Noise() * (1.0 - t / 0.03);  // the stick
      x *= Envelope(note.voice, t, d);
      const long j = (note.start + i) % n;
      out[2 * j] += gl * x;
      out[2 * j + 1] += gr * x;
      phase += hz / kRate;
      if (phase >= 1024.0) phase -= 1024.0;
    }
  }
}

// The stereo echo (each side fed from the other, as a ping-pong), run twice
// over the loop so that its state wraps around.
inline void CircularEcho(Stereo& s, long delay, double feedback, double mix) {
  const long n = static_cast<long>(s.size() / 2);
  if (delay <= 0 || n <= delay) return;
  std::vector<double> left(static_cast<std::size_t>(delay), 0.0), right(left);
  Stereo out(s.size());
  long w = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (long i = 0; i < n; ++i) {
      const double dl = left[static_cast<std::size_t>(w)], dr = right[static_cast<std::size_t>(w)];
      left[static_cast<std::size_t>(w)] = s[2 * i] + feedback * dr;
      right[static_cast<std::size_t>(w)] = s[2 * i + 1] + feedback * dl;
      w = (w + 1) % delay;
      out[2 * i] = s[2 * i] + mix * dl;
      out[2 * i + 1] = s[2 * i + 1] + mix * dr;
    }
  }
  s = out;
}

// The first `frames` frames of the track's loop (all of it when frames is 0
// or more than the loop), rendered as a loop of that length.
inline Stereo Render(const Track& track, long frames = 0) {
  const long n = frames > 0 ? std::min(frames, track.Frames()) : track.Frames();
  Stereo out(static_cast<std::size_t>(2 * n), 0.0);
  Random random(track.name);
  for (const Note& note : track.notes) {
    if (note.start < n) RenderNote(note, out, n, random);
  }
  CircularEcho(out, static_cast<long>(track.echoBeats * track.beatFrames), track.echoFeedback, track.echoMix);
  double peak = 0.0;
  for (double x : out) peak = std::max(peak, std::fabs(x));
  if (peak > 0.0)
    for (double& x : out) x *= kPeak / peak;
  return out;
}

// ---------------------------------------------------------------- scores

// Adds the notes of a chord's pad, bass and arpeggio over `bars` bars.
struct Composer {
  Track& track;
  Random random;

  explicit Composer(Track& t) : track(t), random(t.name + " score") {}

  long Beat(double beat) const { return static_cast<long>(std::lround(beat * track.beatFrames)); }
  void Add(double beat, double beats, int pitch, double velocity, double pan, Voice voice) {
    track.notes.push_back({Beat(beat), Beat(beats), pitch, velocity, pan, voice});
  }
};

// The title loop: Am - F - C - G - Am - F - G - E over eight bars, three
// times: pad and bass, then a plucked arpeggio, then a slow melody above.
inline Track IntroTrack() {
  Track t{"intro", 40000, 96, {}, 0.75, 0.38, 0.3};  // 40000 frames a beat: 66.15 bpm, 87.07 s
  Composer c(t);
  // Root (MIDI) and the chord's three tones.
  struct Chord {
    int root;
    int tones[3];
  };
  const Chord chords[8] = {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
                           {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {56, 59, 64}}};
  // The melody of the last cycle: (beat in the cycle, beats, pitch).
  struct Step {
    double beat, beats;
    int pitch;
  };
  const Step melody[] = {{0, 3, 76}, {3, 1, 74}, {4, 2, 72}, {6, 2, 69},  {8, 3, 72},  {11, 1, 71},
                         {12, 4, 67}, {16, 3, 76}, {19, 1, 77}, {20, 2, 76}, {22, 2, 72}, {24, 3, 74},
                         {27, 1, 72}, {28, 1.5, 71}};
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (int bar = 0; bar < 8; ++bar) {
      const double b = (cycle * 8 + bar) * 4.0;
      const Chord& ch = chords[bar];
      // The loop's last bar breathes out: its notes end early, so that little
      // more than the echo's tail is left at the loop's end, where the
      // encoder's edges lose most.
      const bool last = cycle == 2 && bar == 7;
      for (int k = 0; k < 3; ++k) c.Add(b, last ? 1.0 : 4.0, ch.tones[k], 0.16, -0.5 + 0.5 * k, Voice::Pad);
      c.Add(b, last ? 1.5 : 3.5, ch.root, 0.35, 0.0, Voice::Bass);
      if (cycle >= 1) {
        // Eighth notes up and down the chord, an octave above, each a little varied.
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int e = 0; e < (last ? 3 : 8); ++e) {
          const int pitch = ch.tones[pattern[e]] + 12;
          const double velocity = 0.12 + 0.05 * (e % 2 == 0) + 0.02 * c.random.Noise();
          c.Add(b + 0.5 * e, 0.5, pitch, velocity, 0.6 * c.random.Noise(), Voice::Pluck);
        }
      }
    }
    if (cycle == 2) {
      for (const Step& s : melody) c.Add(cycle * 32.0 + s.beat, s.beats, s.pitch, 0.22, 0.15, Voice::Lead);
    }
  }
  return t;
}

// The win loop: a brass fanfare over C - F - G - C, C - Am - F - G with
// drums on the beats, twice and a half (20 bars).
inline Track EndTrack() {
  Track t{"end", 22050, 80, {}, 0.5, 0.25, 0.2};  // 120 bpm, 40 s
  Composer c(t);
  struct Chord {
    int root;
    int tones[3];
  };
  const Chord chords[10] = {{36, {60, 64, 67}}, {41, {60, 65, 69}}, {43, {59, 62, 67}}, {36, {60, 64, 67}},
                            {36, {60, 64, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}, {43, {59, 62, 67}},
                            {41, {60, 65, 69}}, {43, {59, 62, 67}}};
  struct Step {
    double beat, beats;
    int pitch;
  };
  // The fanfare over the first eight bars: a rising call and its answer.
  const Step fanfare[] = {{0, 0.5, 67},  {0.5, 0.5, 67}, {1, 0.5, 67},  {1.5, 0.5, 72}, {2, 2, 76},
                          {4, 1, 77},    {5, 1, 76},     {6, 1, 74},    {7, 1, 72},     {8, 1.5, 74},
                          {9.5, 0.5, 71}, {10, 2, 67},   {12, 4, 72},   {16, 0.5, 67},  {16.5, 0.5, 67},
                          {17, 0.5, 67}, {17.5, 0.5, 72}, {18, 2, 79},  {20, 1, 76},    {21, 1, 72},
                          {22, 2, 77},   {24, 1, 77},    {25, 1, 76},   {26, 1, 74},    {27, 1, 76},
                          {28, 2, 74}};
  for (int bar = 0; bar < 20; ++bar) {
    const double b = bar * 4.0;
    const Chord& ch = chords[bar % 10];
    // The last bar is one held chord and two beats of drums, a breath before
    // the call starts again (and little sound at the loop's end, where the
    // encoder's edges lose most).
    const bool last = bar == 19;
    for (int k = 0; k < 3; ++k) {
      // Chords on beats one and three, each held two beats less a little.
      c.Add(b, 1.8, ch.tones[k] - 12, 0.12, -0.6 + 0.6 * k, Voice::Brass);
      if (!last) c.Add(b + 2, 1.8, ch.tones[k] - 12, 0.1, -0.6 + 0.6 * k, Voice::Brass);
    }
    c.Add(b, 1.5, ch.root, 0.3, 0.0, Voice::Bass);
    if (!last) c.Add(b + 2, 1.5, ch.root + 7, 0.25, 0.0, Voice::Bass);
    for (int beat = 0; beat < (last ? 2 : 4); ++beat)
      c.Add(b + beat, 0.25, beat % 2 == 0 ? 38 : 43, beat == 0 ? 0.45 : 0.3, 0.2 * c.random.Noise(), Voice::Drum);
    if (bar % 4 == 3 && !last) c.Add(b + 3.5, 0.25, 43, 0.3, 0.3, Voice::Drum);  // a pick-up into the next phrase
  }
  for (int phrase = 0; phrase < 2; ++phrase)
    for (const Step& s : fanfare) c.Add(phrase * 40.0 + s.beat, s.beats * 0.95, s.pitch, 0.2, -0.1, Voice::Brass);
  return t;
}

inline std::vector<Track> AllTracks() { return {IntroTrack(), EndTrack()}; }

// ---------------------------------------------------------------- encoding

// Encodes frames x channels samples given by sample(frame, channel) in -1..1
// as Ogg Vorbis (VBR at quality, the given stream serial, an optional TITLE
// comment); empty when the encoder refuses its set-up.
inline std::vector<unsigned char> EncodeOgg(int channels, int rate, long frames,
                                            const std::function<float(long, int)>& sample, float quality,
                                            int serial, const std::string& title = "") {
  std::vector<unsigned char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  if (!title.empty()) vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codes;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codes);
  ogg_page page;
  const auto append = [&out, &page] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) append();

  long done = 0;
  bool eos = false;
  while (!eos) {
    const long chunk = std::min<long>(4096, frames - done);
    if (chunk > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
      for (long i = 0; i < chunk; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = sample(done + i, c);
      vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
      done += chunk;
    } else {
      vorbis_analysis_wrote(&vd, 0);  // the end of the stream
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          append();
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (chunk <= 0 && !eos) {
      while (ogg_stream_flush(&os, &page) != 0) append();
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A rendered track as the game's file: stereo 44.1 kHz at quality 0.4.
inline std::vector<unsigned char> EncodeTrack(const Stereo& samples, const std::string& title) {
  return EncodeOgg(
      2, kRate, static_cast<long>(samples.size() / 2),
      [&samples](long i, int c) { return static_cast<float>(samples[static_cast<std::size_t>(2 * i + c)]); },
      kQuality, kOggSerial, title);
}

}  // namespace musicgen
