// The program's resources for the dialog layer (platform/ui/dialog.h): the
// one font set every dialog shares (the program's font files), its text
// lines drawn through ScreenText (a cache of rasterised lines on the device,
// the least recently drawn going above 512 lines), fills as untextured
// coloured lists and outlines through the render core's screen-space draws.
// The four device hooks are called by the application frame; the cache
// survives resets (the context persists) and goes with the device.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/screen_text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ttf_fonts.h"

class DialogResourceManager : public ui::Resources, private ui::Canvas {
 public:
  static constexpr std::size_t kMaxCachedLines = ScreenText::kMaxCachedLines;

  static DialogResourceManager& GetInstance();

  bool OnCreateDevice();
  bool OnResetDevice();
  void OnLostDevice();
  void OnDestroyDevice();

  ui::FontSet& Fonts() override { return fonts; }
  ui::Canvas& GetCanvas() override { return *this; }
  void SetMouseCapture(bool capture) override;

  ui::TtfFontSet& TtfFonts() { return fonts; }
  std::size_t CachedLineCount() const { return text.CachedLineCount(); }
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

  ui::TtfFontSet fonts;
  ScreenText text{fonts};
  std::vector<gfx::ColorVertex> fill;  // a fill's two triangles, kept between draws
};
