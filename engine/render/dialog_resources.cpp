#include "engine/render/dialog_resources.h"

#include <algorithm>

#include "engine/core/game_camera.h"
#include "engine/core/game_message_window.h"
#include "engine/render/game_render.h"
#include "platform/host.h"

namespace {

Color ColorOfArgb(uint32_t argb) {
  return Color(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
}

gfx::Device* CurrentDevice() { return g_render ? g_render->GetDevice() : nullptr; }

}  // namespace

DialogResourceManager& DialogResourceManager::GetInstance() {
  static DialogResourceManager instance;
  return instance;
}

DialogResourceManager::DialogResourceManager() {
  fonts.SetErrorSink([](const std::string& message) {
    GameMessageWindow::GetInstance().PrintfError("%s", message.c_str());
  });
}

DialogResourceManager::~DialogResourceManager() { ReleaseLines(); }

bool DialogResourceManager::OnCreateDevice() { return true; }
bool DialogResourceManager::OnResetDevice() { return true; }
void DialogResourceManager::OnLostDevice() {}
void DialogResourceManager::OnDestroyDevice() { ReleaseLines(); }

void DialogResourceManager::SetMouseCapture(bool capture) { platform::GetHost().SetMouseCapture(capture); }

void DialogResourceManager::ReleaseLines() {
  // The textures belong to the device that made them; while it is still the
  // current one they are freed, otherwise they went with it.
  if (cacheDevice && gfx::GetDevice() == cacheDevice) {
    for (CachedLine& l : lines) cacheDevice->ReleaseTexture(l.texture);
  }
  lines.clear();
  index.clear();
  cacheDevice = nullptr;
}

void DialogResourceManager::Begin() {
  gfx::Device* d = CurrentDevice();
  if (!d || batchDepth++ > 0) return;
  savedBlend = d->GetRenderState(gfx::RenderState::AlphaBlendEnable);
  savedSrc = d->GetRenderState(gfx::RenderState::SrcBlend);
  savedDest = d->GetRenderState(gfx::RenderState::DestBlend);
  d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  d->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

void DialogResourceManager::End() {
  gfx::Device* d = CurrentDevice();
  if (!d || batchDepth == 0 || --batchDepth > 0) return;
  d->SetRenderState(gfx::RenderState::AlphaBlendEnable, savedBlend);
  d->SetRenderState(gfx::RenderState::SrcBlend, savedSrc);
  d->SetRenderState(gfx::RenderState::DestBlend, savedDest);
}

void DialogResourceManager::FillRect(const ui::Rect& rect, uint32_t argb) {
  const Vector2 half(static_cast<float>(rect.w) * 0.5f, static_cast<float>(rect.h) * 0.5f);
  RenderScreenQuad(Vector2(static_cast<float>(rect.x) + half.x, static_cast<float>(rect.y) + half.y), half,
                   ColorOfArgb(argb), Color(0, 0, 0, 0));
}

void DialogResourceManager::OutlineRect(const ui::Rect& rect, uint32_t argb) {
  const Vector2 half(static_cast<float>(rect.w - 1) * 0.5f, static_cast<float>(rect.h - 1) * 0.5f);
  RenderScreenQuad(Vector2(static_cast<float>(rect.x) + half.x, static_cast<float>(rect.y) + half.y), half,
                   Color(0, 0, 0, 0), ColorOfArgb(argb));
}

const DialogResourceManager::CachedLine* DialogResourceManager::GetLine(int font, std::string_view line,
                                                                        int cutWidth, int cutHeight) {
  gfx::Device* d = CurrentDevice();
  if (d != cacheDevice) {
    ReleaseLines();
    cacheDevice = d;
  }
  keyScratch.clear();
  keyScratch += std::to_string(font);
  keyScratch += ',';
  keyScratch += std::to_string(cutWidth);
  keyScratch += ',';
  keyScratch += std::to_string(cutHeight);
  keyScratch += '\n';
  keyScratch.append(line);
  if (auto it = index.find(keyScratch); it != index.end()) {
    lines.splice(lines.begin(), lines, it->second);
    return &*it->second;
  }
  CachedLine entry;
  if (!fonts.RasterLine(font, line, cutWidth, cutHeight, entry.width, entry.height, pixels)) return nullptr;
  entry.texture = d->CreateTexture(entry.width, entry.height, pixels.data());
  if (!entry.texture.id) return nullptr;
  entry.key = keyScratch;
  lines.push_front(std::move(entry));
  index[lines.front().key] = lines.begin();
  while (lines.size() > kMaxCachedLines) {
    d->ReleaseTexture(lines.back().texture);
    index.erase(lines.back().key);
    lines.pop_back();
  }
  return &lines.front();
}

void DialogResourceManager::DrawLine(int font, std::string_view line, int x, int y, uint32_t argb,
                                     const ui::Rect* clip) {
  gfx::Device* d = CurrentDevice();
  if (!d || (argb >> 24) == 0 || line.empty() || !fonts.IsAvailable(font)) return;
  // Cut at the back buffer's right edge (and the clip rectangle) before
  // rasterising: a very long line would exceed the texture size limit.
  int right = d->BackBufferWidth();
  if (clip) right = std::min(right, clip->x + clip->w);
  if (x >= right) return;
  int cutWidth = 0;
  if (x + fonts.MeasureLine(font, line) > right) cutWidth = right - x;
  int cutHeight = 0;
  if (clip) {
    const int bottom = clip->y + clip->h;
    if (y >= bottom) return;
    if (y + fonts.LineHeight(font) > bottom) cutHeight = bottom - y;
  }
  const CachedLine* l = GetLine(font, line, cutWidth, cutHeight);
  if (!l) return;
  const float hw = static_cast<float>(l->width) * 0.5f;
  const float hh = static_cast<float>(l->height) * 0.5f;
  // A negative y scale keeps the top row on top in y-down screen space.
  g_render->DrawScreenSpaceTexture(
      l->texture, g_render->quad,
      GameRender::MakeSpriteMatrix(XForm2(static_cast<float>(x) + hw, static_cast<float>(y) + hh), Vector2(hw, -hh)),
      ColorOfArgb(argb));
}
