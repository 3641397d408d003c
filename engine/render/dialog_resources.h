// The program's resources for the dialog layer (platform/ui/dialog.h): the
// one font set every dialog shares, a cache of rasterised text lines on the
// device (the least recently drawn go above 512 lines), and the drawing of
// fills, outlines and text through the render core's screen-space draws.
// The four device hooks are called by the application frame; the cache
// survives resets (the context persists) and goes with the device.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ttf_fonts.h"

class DialogResourceManager : public ui::Resources, private ui::Canvas {
 public:
  static constexpr std::size_t kMaxCachedLines = 512;

  static DialogResourceManager& GetInstance();

  bool OnCreateDevice();
  bool OnResetDevice();
  void OnLostDevice();
  void OnDestroyDevice();

  ui::FontSet& Fonts() override { return fonts; }
  ui::Canvas& GetCanvas() override { return *this; }
  void SetMouseCapture(bool capture) override;

  ui::TtfFontSet& TtfFonts() { return fonts; }
  std::size_t CachedLineCount() const { return lines.size(); }
  // Drops every cached line texture (the device's, while it is current).
  void ReleaseLines();

 private:
  DialogResourceManager();
  ~DialogResourceManager() override;

  void Begin() override;
  void End() override;
  void FillRect(const ui::Rect& rect, uint32_t argb) override;
  void OutlineRect(const ui::Rect& rect, uint32_t argb) override;
  void DrawLine(int font, std::string_view line, int x, int y, uint32_t argb, const ui::Rect* clip) override;

  struct CachedLine {
    std::string key;
    gfx::Texture texture;
    int width = 0;
    int height = 0;
  };
  const CachedLine* GetLine(int font, std::string_view line, int cutWidth, int cutHeight);

  ui::TtfFontSet fonts;
  std::list<CachedLine> lines;  // most recently drawn first
  std::unordered_map<std::string, std::list<CachedLine>::iterator> index;
  gfx::Device* cacheDevice = nullptr;
  std::string keyScratch;
  std::vector<unsigned char> pixels;
  int batchDepth = 0;
  uint32_t savedBlend = 0, savedSrc = 0, savedDest = 0;
};
