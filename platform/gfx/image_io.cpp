/*
 * Turns encoded image bytes into tightly packed RGBA pixels through SDL_image, and writes RGBA
 * pixels out again without their alpha. Reading a file loads all its bytes, hands them to the
 * in-memory decoder and, only if that fails, inspects the leading bytes to choose a reason. Both
 * directions pass through a temporary SDL surface whose rows may be padded, so pixels move row by
 * row.
 */
#include "platform/gfx/image_io.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace gfx {
namespace {

// Takes ownership of loaded and frees it on every path; null, the result of a failed load, simply
// gives false. image is untouched until the conversion has succeeded.
bool FromSurface(SDL_Surface* loaded, Image* image) {
  if (!loaded) return false;
  // RGBA32 means R, G, B, A in memory order on either endianness, so whole rows can be copied
  // unchanged.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return false;
  bool ok = rgba->w > 0 && rgba->h > 0;
  if (ok) {
    image->width = rgba->w;
    image->height = rgba->h;
    image->rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
      std::memcpy(&image->rgba[static_cast<std::size_t>(y) * rgba->w * 4],
                  static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                  static_cast<std::size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
  }
  SDL_FreeSurface(rgba);
  return ok;
}

}  // namespace

bool DecodeImage(const unsigned char* data, std::size_t size, Image* image) {
  // The size is cast to int below, so anything above the largest int is refused first.
  if (!data || size == 0 || size > 0x7fffffff) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  // The 1 makes SDL_image close rw itself, even when loading fails.
  return FromSurface(IMG_Load_RW(rw, 1), image);
}

bool DecodeImageFile(const std::string& path, Image* image) { return DecodeImageFile(path, image, nullptr); }

bool DecodeImageFile(const std::string& path, Image* image, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot be read";
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (DecodeImage(bytes.data(), bytes.size(), image)) return true;
  if (why) {
    // The signatures of the two formats the loader takes: a file that starts
    // like one of them but does not decode is cut short or damaged.
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
    const auto startsWith = [&bytes](const unsigned char* sig, std::size_t n) {
      // The length test comes first so that a file shorter than the signature is not read past its
      // end.
      return bytes.size() >= n && std::equal(sig, sig + n, bytes.begin());
    };
    if (bytes.empty()) {
      *why = "empty";
    } else if (startsWith(kPng, sizeof(kPng)) || startsWith(kJpeg, sizeof(kJpeg))) {
      *why = "truncated or damaged";
    } else {
      *why = "not a PNG or JPEG image";
    }
  }
  return false;
}

bool SaveImageRgb(const std::string& path, int width, int height, const unsigned char* rgba, ImageFormat format) {
  if (width <= 0 || height <= 0 || !rgba || path.empty()) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  if (!surface) return false;
  SDL_LockSurface(surface);
  for (int y = 0; y < height; ++y) {
    // The two strides differ: at width 3 a source row is 12 bytes, while a surface row holds 9
    // plus any padding.
    unsigned char* row = static_cast<unsigned char*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
    const unsigned char* src = rgba + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = src[x * 4 + 0];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  SDL_UnlockSurface(surface);
  // The temporary file sits beside the target, so the rename stays within one directory.
  const std::string temp = path + ".tmp";
  const int rc = format == ImageFormat::Png ? IMG_SavePNG(surface, temp.c_str()) : IMG_SaveJPG(surface, temp.c_str(), 90);
  SDL_FreeSurface(surface);
  std::error_code ec;
  if (rc != 0) {
    std::fprintf(stderr, "could not write image \"%s\": %s\n", path.c_str(), IMG_GetError());
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::fprintf(stderr, "could not write image \"%s\": %s\n", path.c_str(), ec.message().c_str());
    // This reuses ec, so the rename's message has to be printed before it.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace gfx
