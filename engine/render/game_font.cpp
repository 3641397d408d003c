/*
 * Turns a text into textured quads in one shared vertex buffer and draws them as a single triangle
 * strip. Load fills the inherited glyph table, which both the measuring functions and
 * BuildGlyphQuads read. Each DrawText rebuilds the buffer, so it holds only the text built last.
 * CreateVertexBuffer has to succeed first; until then BuildGlyphQuads returns 0 and nothing is
 * drawn.
 */
#include "engine/render/game_font.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/game_message_window.h"
#include "platform/gfx/path_resolver.h"

std::unique_ptr<GameFont> g_gameFont;

namespace {

GameVertexBuffer s_textBuffer;
gfx::Device* s_textBufferDevice = nullptr;
// CPU copy of the quads of the last text, written into the buffer at once.
std::vector<UnitVertex>& QuadVertices() {
  static std::vector<UnitVertex> v = [] {
    std::vector<UnitVertex> r;
    r.reserve(GameFont::kBufferVertices);
    return r;
  }();
  return v;
}

}  // namespace

GameFont::GameFont() { Load(); }

void GameFont::Load() {
  // Assigning through the base resets the whole description, so no glyph of an earlier load
  // survives when the new one lacks it.
  static_cast<FontDescription&>(*this) = FontDescription{};
  texture = kTextureId;

  if (const auto path = gfx::ResolvePathCase(kGameFontFile)) {
    std::ifstream in(*path);
    if (in) {
      ParseDescriptor(in);
      return;
    }
  }
  const auto builtin = FindBuiltinResource(kGameFontFile);
  if (!builtin.empty()) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(builtin.data()), builtin.size()));
    ParseDescriptor(in);
    return;
  }
  GameMessageWindow::GetInstance().PrintfError("Count not find font data file '%s'.", kGameFontFile);
}

int GameFont::BuildGlyphQuads(const char* text, bool centerLines) {
  std::vector<UnitVertex>& v = QuadVertices();
  v.clear();
  const auto lineStart = [&](const char* line) {
    if (!centerLines) return 0.0f;
    float lo = 0.0f, hi = 0.0f;
    MeasureLine(line, &lo, &hi);
    return -(lo + hi) * 0.5f;
  };
  float x = lineStart(text);
  float y = 0.0f;
  // A page size of 0, as in an empty font, gives zero texture coordinates instead of a division by
  // zero.
  const float su = scaleW != 0.0f ? 1.0f / scaleW : 0.0f;
  const float sv = scaleH != 0.0f ? 1.0f / scaleH : 0.0f;
  int glyphCount = 0;
  for (const char* p = text; p && *p; ++p) {
    if (*p == '\n') {
      y -= lineHeight;
      // MeasureLine stops at the first line, so each line is measured anew from the character
      // after the break.
      x = lineStart(p + 1);
      continue;
    }
    const GameFontGlyph& g = Glyph(*p);
    // Spaces and glyphs without area (undescribed codes) only advance.
    if (*p == ' ' || g.width <= 0.0f || g.height <= 0.0f) {
      x += g.xadvance;
      continue;
    }
    // Longer texts are cut at what the text buffer holds.
    if (glyphCount >= kMaxGlyphs) break;
    const float left = x + g.xoffset;
    const float right = left + g.width;
    const float top = y - g.yoffset;
    const float bottom = top - g.height;
    const float u0 = g.x * su, u1 = (g.x + g.width) * su;
    const float v0 = g.y * sv, v1 = (g.y + g.height) * sv;
    // The first and last corners are doubled, so the triangles that join one glyph to the next in
    // the strip have no area. Six vertices per glyph also keep the winding the same for each one.
    v.push_back({left, bottom, 0.0f, u0, v1});
    v.push_back({left, bottom, 0.0f, u0, v1});
    v.push_back({right, bottom, 0.0f, u1, v1});
    v.push_back({left, top, 0.0f, u0, v0});
    v.push_back({right, top, 0.0f, u1, v0});
    v.push_back({right, top, 0.0f, u1, v0});
    ++glyphCount;
    x += g.xadvance;
  }
  const int count = static_cast<int>(v.size());
  // Cleared before the early returns, so that a failed build does not leave the previous text's
  // count behind.
  s_textBuffer.primitiveCount = 0;
  if (count == 0 || !s_textBuffer.buffer || !s_textBufferDevice) return 0;
  auto* dst = static_cast<UnitVertex*>(s_textBufferDevice->Lock(s_textBuffer.buffer, gfx::LockFlags::Discard));
  if (!dst) return 0;
  std::copy(v.begin(), v.end(), dst);
  s_textBufferDevice->Unlock(s_textBuffer.buffer, static_cast<std::size_t>(count) * sizeof(UnitVertex));
  // A strip of n vertices has n - 2 triangles: two glyphs give 12 vertices and 10 triangles, 4 of
  // them with area.
  s_textBuffer.primitiveCount = count - 2;
  return count;
}

void GameFont::DrawText(const Color& color, const char* text, const XForm2& xf, float height, int flags) {
  if (!(flags & GameFontFlag_AllPasses) && static_cast<int>(gRenderPass) > 1) return;
  if ((flags & GameFontFlag_NoNormalMap) && gRenderNormalMapPass) return;
  if (!g_render || !g_render->GetDevice() || lineHeight == 0.0f) return;
  const float scale = height / lineHeight;
  float raise = 0.0f;
  if (flags & GameFontFlag_CenterBlock) {
    Vector2 lo, hi;
    MeasureText(text, &lo, &hi);
    // The lift is in font units, since the matrix below translates by it before scaling. A block
    // 80 units high is raised by 40.
    raise = (hi.y - lo.y) * 0.5f;
  }
  if (BuildGlyphQuads(text, (flags & GameFontFlag_CenterLines) != 0) == 0) return;

  gfx::Device& device = *g_render->GetDevice();
  device.SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::kFilterLinear);
  device.SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::kFilterLinear);
  device.SetSamplerState(0, gfx::SamplerState::MipFilter, gfx::kFilterLinear);
  const gfx::Mat4 world = gfx::Mat4::Translation(0.0f, raise, 0.0f) * gfx::Mat4::Scaling(scale, scale, scale) *
                          gfx::Mat4::RotationZ(xf.angle) * gfx::Mat4::Translation(xf.x, xf.y, 0.0f);
  g_render->DrawBuffer(s_textBuffer, color, world, texture);
  g_render->SetDefaultFiltering();
}

void GameFont::CreateVertexBuffer() {
  ReleaseVertexBuffer();
  gfx::Device* device = g_render ? g_render->GetDevice() : nullptr;
  if (!device) return;
  if (s_textBuffer.Create(*device, kBufferVertices, gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleStrip, 0,
                          gfx::Usage::Dynamic, nullptr)) {
    s_textBufferDevice = device;
  }
}

void GameFont::ReleaseVertexBuffer() {
  // The buffer is released on the device that created it, which is remembered because g_render may
  // have none by now.
  if (s_textBufferDevice) s_textBuffer.Release(*s_textBufferDevice);
  s_textBuffer = GameVertexBuffer{};
  s_textBufferDevice = nullptr;
}

const GameVertexBuffer& GameFont::GetVertexBuffer() { return s_textBuffer; }
