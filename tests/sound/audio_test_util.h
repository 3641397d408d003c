#pragma once
// Helpers of the tests that render real output: Ogg Vorbis fixtures made at
// test time, and level measurements of rendered stereo float frames.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

// Encodes frames x channels samples given by sample(frame, channel) in -1..1.
inline std::vector<unsigned char> EncodeOgg(int channels, int rate, long frames,
                                            const std::function<float(long, int)>& sample) {
  std::vector<unsigned char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  ogg_packet header, comments, codes;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codes);
  ogg_page page;
  const auto appendPage = [&out, &page] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) appendPage();

  long done = 0;
  bool eos = false;
  while (!eos) {
    const long chunk = std::min<long>(1024, frames - done);
    if (chunk > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
      for (long i = 0; i < chunk; ++i) {
        for (int c = 0; c < channels; ++c) buffer[c][i] = sample(done + i, c);
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
      done += chunk;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          appendPage();
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (chunk <= 0 && !eos) {
      while (ogg_stream_flush(&os, &page) != 0) appendPage();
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

// A steady sine of whole cycles (441 Hz at 44.1 kHz: 100 frames per cycle).
inline std::vector<unsigned char> SineOgg(int channels, int rate, double seconds, double amplitude = 0.5) {
  const long frames = static_cast<long>(seconds * rate);
  return EncodeOgg(channels, rate, frames, [=](long i, int) {
    return static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979 * 441.0 * i / rate));
  });
}

inline void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Levels {
  double left = 0.0;
  double right = 0.0;
};

// RMS of each channel of interleaved stereo frames [from, to).
inline Levels Rms(const std::vector<float>& stereo, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  const std::size_t frames = stereo.size() / 2;
  if (to > frames) to = frames;
  Levels l;
  if (to <= from) return l;
  for (std::size_t i = from; i < to; ++i) {
    l.left += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
    l.right += static_cast<double>(stereo[2 * i + 1]) * stereo[2 * i + 1];
  }
  l.left = std::sqrt(l.left / static_cast<double>(to - from));
  l.right = std::sqrt(l.right / static_cast<double>(to - from));
  return l;
}

// The longest run of frames whose both channels are below the threshold.
inline std::size_t LongestSilence(const std::vector<float>& stereo, std::size_t from = 0,
                                  std::size_t to = SIZE_MAX, float threshold = 1e-4f) {
  const std::size_t frames = stereo.size() / 2;
  if (to > frames) to = frames;
  std::size_t best = 0, run = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (std::fabs(stereo[2 * i]) < threshold && std::fabs(stereo[2 * i + 1]) < threshold) {
      best = std::max(best, ++run);
    } else {
      run = 0;
    }
  }
  return best;
}

}  // namespace audiotest
