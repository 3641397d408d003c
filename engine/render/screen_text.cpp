#include "engine/render/screen_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/render/game_render.h"

namespace {

gfx::Device* CurrentDevice() { return g_render ? g_render->GetDevice() : nullptr; }

void AppendInt(std::string& out, int value) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
  out += ',';
}

// Shrinks a w x h RGBA image in place to the smallest rectangle holding
// every pixel with alpha above 0; (left, top) is its corner in the image.
// An image with no ink gives width and height 0.
void CropToInk(std::vector<unsigned char>& rgba, int w, int h, int& left, int& top, int& width, int& height) {
  auto inked = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] != 0; };
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!inked(x, y)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  left = top = width = height = 0;
  if (x1 < 0) return;
  left = x0;
  top = y0;
  width = x1 - x0 + 1;
  height = y1 - y0 + 1;
  if (width == w && height == h) return;
  for (int y = 0; y < height; ++y) {
    std::memmove(&rgba[static_cast<std::size_t>(y) * width * 4],
                 &rgba[(static_cast<std::size_t>(y + y0) * w + x0) * 4], static_cast<std::size_t>(width) * 4);
  }
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
}

}  // namespace

ScreenText::ScreenText(ui::TtfFontSet& fonts_) : fonts(fonts_) {}

ScreenText::~ScreenText() { Release(); }

void ScreenText::Release() {
  // The textures belong to the device that made them; while it is still the
  // current one they are freed, otherwise they went with it.
  if (cacheDevice && gfx::GetDevice() == cacheDevice) {
    for (CachedLine& l : lines) cacheDevice->ReleaseTexture(l.texture);
  }
  lines.clear();
  index.clear();
  cacheDevice = nullptr;
}

void ScreenText::Begin() {
  gfx::Device* d = CurrentDevice();
  if (!d || batchDepth++ > 0) return;
  savedBlend = d->GetRenderState(gfx::RenderState::AlphaBlendEnable);
  savedSrc = d->GetRenderState(gfx::RenderState::SrcBlend);
  savedDest = d->GetRenderState(gfx::RenderState::DestBlend);
  d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  d->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  d->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

void ScreenText::End() {
  gfx::Device* d = CurrentDevice();
  if (!d || batchDepth == 0 || --batchDepth > 0) return;
  d->SetRenderState(gfx::RenderState::AlphaBlendEnable, savedBlend);
  d->SetRenderState(gfx::RenderState::SrcBlend, savedSrc);
  d->SetRenderState(gfx::RenderState::DestBlend, savedDest);
}

const ScreenText::CachedLine* ScreenText::GetLine(gfx::Device* d, int font, std::string_view line, int skipX,
                                                  int skipY, int cutWidth, int cutHeight) {
  if (d != cacheDevice) {
    Release();
    cacheDevice = d;
  }
  keyScratch.clear();
  AppendInt(keyScratch, font);
  AppendInt(keyScratch, skipX);
  AppendInt(keyScratch, skipY);
  AppendInt(keyScratch, cutWidth);
  AppendInt(keyScratch, cutHeight);
  keyScratch += '\n';
  keyScratch.append(line);
  if (auto it = index.find(keyScratch); it != index.end()) {
    lines.splice(lines.begin(), lines, it->second);
    return &*it->second;
  }
  CachedLine entry;
  int w = 0, h = 0;
  if (!fonts.RasterLine(font, line, skipX, skipY, cutWidth, cutHeight, w, h, pixels)) return nullptr;
  CropToInk(pixels, w, h, entry.left, entry.top, entry.width, entry.height);
  if (entry.width == 0) {
    entry.texture = gfx::Texture{};  // nothing to draw (a line of spaces)
  } else {
    entry.texture = d->CreateTexture(entry.width, entry.height, pixels.data());
    if (!entry.texture.id) return nullptr;
  }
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

bool ScreenText::DrawLine(int font, std::string_view line, int x, int y, uint32_t argb, const ui::Rect* clip) {
  gfx::Device* d = CurrentDevice();
  if (!d) return false;
  if ((argb >> 24) == 0 || line.empty() || !fonts.IsAvailable(font)) return true;
  // The visible part of the line's cell: within the back buffer and the clip
  // rectangle. Only that part is rasterised, so a very long line never
  // exceeds the texture size limit.
  int left = 0, top = 0, right = d->BackBufferWidth(), bottom = d->BackBufferHeight();
  if (clip) {
    left = std::max(left, clip->x);
    top = std::max(top, clip->y);
    right = std::min(right, clip->x + clip->w);
    bottom = std::min(bottom, clip->y + clip->h);
  }
  const int lineRight = x + fonts.MeasureLine(font, line);
  const int lineBottom = y + fonts.LineHeight(font);
  const int x0 = std::max(x, left), y0 = std::max(y, top);
  const int x1 = std::min(lineRight, right), y1 = std::min(lineBottom, bottom);
  if (x1 <= x0 || y1 <= y0) return true;
  const int skipX = x0 - x, skipY = y0 - y;
  // 0: not cut on that side (the whole rasterised image).
  const int cutWidth = skipX > 0 || x1 < lineRight ? x1 - x0 : 0;
  const int cutHeight = skipY > 0 || y1 < lineBottom ? y1 - y0 : 0;
  const CachedLine* l = GetLine(d, font, line, skipX, skipY, cutWidth, cutHeight);
  if (!l) return false;
  if (!l->texture) return true;
  const float hw = static_cast<float>(l->width) * 0.5f;
  const float hh = static_cast<float>(l->height) * 0.5f;
  // The line's texels land one to one on pixel centres, so point sampling
  // reads exactly what the frame's linear, mipmapped filter would, without
  // its level and weights per pixel.
  using gfx::SamplerState;
  const uint32_t filters[3] = {d->GetSamplerState(0, SamplerState::MinFilter),
                               d->GetSamplerState(0, SamplerState::MagFilter),
                               d->GetSamplerState(0, SamplerState::MipFilter)};
  d->SetSamplerState(0, SamplerState::MinFilter, gfx::kFilterPoint);
  d->SetSamplerState(0, SamplerState::MagFilter, gfx::kFilterPoint);
  d->SetSamplerState(0, SamplerState::MipFilter, gfx::kFilterNone);
  // A negative y scale keeps the top row on top in y-down screen space.
  g_render->DrawScreenSpaceTexture(
      l->texture, g_render->quad,
      GameRender::MakeSpriteMatrix(
          XForm2(static_cast<float>(x0 + l->left) + hw, static_cast<float>(y0 + l->top) + hh), Vector2(hw, -hh)),
      Color::FromDeviceColor(argb));
  d->SetSamplerState(0, SamplerState::MinFilter, filters[0]);
  d->SetSamplerState(0, SamplerState::MagFilter, filters[1]);
  d->SetSamplerState(0, SamplerState::MipFilter, filters[2]);
  return true;
}
