// Screen-space text over a ui::TtfFontSet: each distinct (font, line, crop)
// is rasterised once into a texture, kept in a cache on the device (the least
// recently drawn go above 512 lines), and drawn as one quad tinted with the
// text colour. Lines are cut to the back buffer and to a clip rectangle on
// every side before rasterising. Used by the dialogs' resource manager and by
// the overlay font; the cache goes with the device that made it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ttf_fonts.h"

class ScreenText {
 public:
  static constexpr std::size_t kMaxCachedLines = 512;

  explicit ScreenText(ui::TtfFontSet& fonts);
  ~ScreenText();
  ScreenText(const ScreenText&) = delete;
  ScreenText& operator=(const ScreenText&) = delete;

  // A batch: alpha blending on, the previous blend put back at the outermost End.
  void Begin();
  void End();
  // One line (no control characters) with its top-left at (x, y) in
  // back-buffer pixels, tinted argb, cut to clip when given. False only when
  // there is no device or the line's texture cannot be made.
  bool DrawLine(int font, std::string_view line, int x, int y, uint32_t argb, const ui::Rect* clip);

  std::size_t CachedLineCount() const { return lines.size(); }
  // Drops every cached line texture (the device's, while it is current).
  void Release();

 private:
  struct CachedLine {
    std::string key;
    gfx::Texture texture;
    // The part of the rasterised cell that holds ink (coverage above 0),
    // at (left, top) in the cell: only it is uploaded and drawn, as the
    // clear rest would leave every pixel as it is.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };
  const CachedLine* GetLine(gfx::Device* d, int font, std::string_view line, int skipX, int skipY, int cutWidth,
                            int cutHeight);

  ui::TtfFontSet& fonts;
  std::list<CachedLine> lines;  // most recently drawn first
  std::unordered_map<std::string, std::list<CachedLine>::iterator> index;
  gfx::Device* cacheDevice = nullptr;
  std::string keyScratch;
  std::vector<unsigned char> pixels;
  int batchDepth = 0;
  uint32_t savedBlend = 0, savedSrc = 0, savedDest = 0;
};
