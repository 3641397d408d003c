// Image decoding and encoding (PNG, JPEG) on the CPU, apart from any device.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

// 8-bit RGBA, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes by content (a PNG named ".jpg" still loads). False for anything
// that does not decode completely.
bool DecodeImage(const unsigned char* data, std::size_t size, Image* image);
bool DecodeImageFile(const std::string& path, Image* image);
// The same, saying why a file could not be used ("cannot be read", "empty",
// "not a PNG or JPEG image", "truncated or damaged") when it returns false.
bool DecodeImageFile(const std::string& path, Image* image, std::string* why);

// Writes RGB (alpha dropped) as PNG or JPEG through a temporary file that is
// renamed over path only after a complete write. False on failure.
bool SaveImageRgb(const std::string& path, int width, int height, const unsigned char* rgba, ImageFormat format);

}  // namespace gfx
