// Reading the screenshots of end-to-end runs: the F5 pictures decoded, pixel
// counts over them, and the camera of a -trace frame line for finding a
// world point on screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gfx/image_io.h"
#include "tests/support/e2e_run.h"

namespace e2e {

// Decodes the n-th screenshot of the run in `dir`; false when it is missing
// or does not decode.
inline bool LoadScreenshot(const std::string& dir, int n, gfx::Image& image) {
  return gfx::DecodeImageFile(dir + "/" + ScreenshotFile(n), &image);
}

struct Box {
  int x0, y0, x1, y1;  // inclusive
};

// Pixels with every channel at 230 or more (clipped to the image).
inline int WhitePixels(const gfx::Image& image, const Box& b) {
  int n = 0;
  for (int y = std::max(b.y0, 0); y <= b.y1 && y < image.height; ++y) {
    for (int x = std::max(b.x0, 0); x <= b.x1 && x < image.width; ++x) {
      const unsigned char* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      n += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
    }
  }
  return n;
}

// Share of the box's pixels that differ by more than 16 in some channel
// between two images of the same size.
inline double DifferingShare(const gfx::Image& a, const gfx::Image& b, const Box& box) {
  int differ = 0, total = 0;
  for (int y = box.y0; y <= box.y1 && y < a.height && y < b.height; ++y) {
    for (int x = box.x0; x <= box.x1 && x < a.width && x < b.width; ++x) {
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
      bool d = false;
      for (int c = 0; c < 3; ++c) d |= std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 16;
      differ += d;
      ++total;
    }
  }
  return total ? double(differ) / total : 0.0;
}

// The "camera=x,y,zoom" field of a -trace frame line (zoom: the view's
// height in world units; the view is not rotated in play).
struct TraceCamera {
  float x = 0, y = 0, zoom = 0;
  bool Parse(const std::string& line) {
    const size_t at = line.find(" camera=");
    return at != std::string::npos && std::sscanf(line.c_str() + at, " camera=%f,%f,%f", &x, &y, &zoom) == 3 &&
           zoom > 0.0f;
  }
  // Screen pixel of a world point in a width x height picture.
  void ToScreen(float wx, float wy, int width, int height, int& sx, int& sy) const {
    const float scale = static_cast<float>(height) / zoom;
    sx = static_cast<int>(std::lround(static_cast<float>(width) * 0.5f + (wx - x) * scale));
    sy = static_cast<int>(std::lround(static_cast<float>(height) * 0.5f - (wy - y) * scale));
  }
};

// The camera of the last frame line that has one among the first `lines`
// lines of a -trace file's text (all of them by default), as it stood when
// a screenshot's mark (TakeScreenshot) was written; false when there is none.
inline bool CameraAtLine(const std::string& trace, TraceCamera& camera, std::size_t lines = std::string::npos) {
  bool found = false;
  std::size_t start = 0;
  for (std::size_t n = 0; n < lines && start < trace.size(); ++n) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    start = end + 1;
    TraceCamera next;
    if (line.rfind("OnFrameMove ", 0) == 0 && next.Parse(line)) {
      camera = next;
      found = true;
    }
  }
  return found;
}

}  // namespace e2e
