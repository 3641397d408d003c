#pragma once
// Output files of the asset generators (PNG images, text and binary files).
// Each is first written under a hidden temporary name in the same folder (the
// resource embedder skips dot files) and renamed over the target only after a
// complete, checked write, so an interrupted run never leaves a truncated
// resource.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace assetgen {

// rgba: width * height * 4 bytes, rows from the top.
// Outputs are written to a hidden temporary file beside the target, which is
// renamed over it only after a complete write.
inline std::filesystem::path PrepareTempFile(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string name = ".";
  name += path.filename().string();
  name += ".tmp";
  return path.parent_path() / name;
}

inline bool CommitTempFile(const std::filesystem::path& temp, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::fprintf(stderr, "cannot rename %s: %s\n", temp.string().c_str(), ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

inline bool SavePngRgba(const std::filesystem::path& path, int width, int height,
                        const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * height * 4) {
    std::fprintf(stderr, "bad image buffer for %s\n", path.string().c_str());
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    std::fprintf(stderr, "cannot create surface: %s\n", SDL_GetError());
    return false;
  }
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch;
    std::copy_n(rgba.data() + std::size_t(y) * width * 4, std::size_t(width) * 4, row);
  }
  std::error_code ec;
  const std::filesystem::path temp = PrepareTempFile(path);
  const bool written = IMG_SavePNG(surface, temp.string().c_str()) == 0;
  SDL_FreeSurface(surface);
  if (!written) {
    std::fprintf(stderr, "cannot write %s: %s\n", temp.string().c_str(), IMG_GetError());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return CommitTempFile(temp, path);
}

// Same temp-then-rename rule for any bytes.
inline bool SaveBinaryFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::error_code ec;
  const std::filesystem::path temp = PrepareTempFile(path);
  std::FILE* f = std::fopen(temp.string().c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", temp.string().c_str());
    return false;
  }
  const bool ok = std::fwrite(data, 1, size, f) == size;
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::fprintf(stderr, "cannot write %s\n", temp.string().c_str());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return CommitTempFile(temp, path);
}

inline bool SaveTextFile(const std::filesystem::path& path, const std::string& text) {
  return SaveBinaryFile(path, text.data(), text.size());
}

}  // namespace assetgen
