/*
 * Serves every dialog from one shared font set and one cache of text lines. A dialog reaches the
 * private canvas through GetCanvas; text goes to ScreenText, while fills and outlines go to the
 * screen-space helpers. Losing or resetting the device keeps the cached lines; destroying it
 * releases them.
 */
#include "engine/render/dialog_resources.h"

#include "engine/core/game_camera.h"
#include "engine/core/game_message_window.h"
#include "engine/render/font_files.h"
#include "engine/render/screen_lists.h"
#include "platform/host.h"

DialogResourceManager& DialogResourceManager::GetInstance() {
  static DialogResourceManager instance;
  return instance;
}

DialogResourceManager::DialogResourceManager() : fonts(ProgramFontSource()) {
  fonts.SetErrorSink([](const std::string& message) {
    // The message goes in as an argument, so a percent sign in it is not read as a format.
    GameMessageWindow::GetInstance().PrintfError("%s", message.c_str());
  });
}

DialogResourceManager::~DialogResourceManager() { ReleaseLines(); }

bool DialogResourceManager::OnCreateDevice() { return true; }
bool DialogResourceManager::OnResetDevice() { return true; }
void DialogResourceManager::OnLostDevice() {}
void DialogResourceManager::OnDestroyDevice() { ReleaseLines(); }

void DialogResourceManager::SetMouseCapture(bool capture) { platform::GetHost().SetMouseCapture(capture); }

void DialogResourceManager::ReleaseLines() { text.Release(); }

void DialogResourceManager::Begin() { text.Begin(); }

void DialogResourceManager::End() { text.End(); }

void DialogResourceManager::FillRect(const ui::Rect& rect, uint32_t argb) {
  // The top byte is alpha; a fully transparent fill is skipped before any vertices are built.
  if ((argb >> 24) == 0) return;
  // Untextured: the white texture would cost a sample per pixel.
  FillScreenRect(fill, static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.x + rect.w),
                 static_cast<float>(rect.y + rect.h), Color::FromDeviceColor(argb));
}

void DialogResourceManager::OutlineRect(const ui::Rect& rect, uint32_t argb) {
  // Subtracting 1 keeps the outline on the rectangle's own pixels: x = 10 and w = 5 give half 2
  // and centre 12, so it runs from 10 to 14.
  const Vector2 half(static_cast<float>(rect.w - 1) * 0.5f, static_cast<float>(rect.h - 1) * 0.5f);
  RenderScreenQuad(Vector2(static_cast<float>(rect.x) + half.x, static_cast<float>(rect.y) + half.y), half,
                   Color(0, 0, 0, 0), Color::FromDeviceColor(argb));
}

void DialogResourceManager::DrawLine(int font, std::string_view line, int x, int y, uint32_t argb,
                                     const ui::Rect* clip) {
  text.DrawLine(font, line, x, y, argb, clip);
}
