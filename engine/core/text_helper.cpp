#include "engine/core/text_helper.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <algorithm>

#include "engine/core/profiler.h"
#include "engine/render/game_render.h"
#include "platform/ui/ttf_fonts.h"

TextHelper* g_textHelper = nullptr;

namespace {

uint32_t ChannelByte(float c) {
  if (c >= 1.0f) return 255;
  if (c <= 0.0f) return 0;
  return static_cast<uint32_t>(static_cast<int>(c * 255.0f + 0.5f));
}

}  // namespace

std::string_view TrimPartialUtf8Tail(std::string_view text) {
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return text.substr(0, 0);
  const unsigned char byte = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  if (text.size() - (lead - 1) < need) return text.substr(0, lead - 1);
  return text;
}

uint32_t TextDeviceColor(const Color& c) {
  return (ChannelByte(c.a) << 24) | (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) |
         ChannelByte(c.b);
}

TextHelper::TextHelper(TextFont* font_) : font(font_) {}

void TextHelper::Begin() {
  if (font) font->Begin();
}

void TextHelper::End() {
  if (font) font->End();
}

bool TextHelper::DrawTextLine(std::string_view text, bool upward) {
  TARVIK_PROFILE_SCOPE("TextHelper::DrawTextLine()", Color(1, 1, 1, 1), 999);
  if (!font) return false;
  if (!font->DrawText(text, insertX, insertY, TextDeviceColor(color))) return false;
  insertY += upward ? -lineHeight : lineHeight;
  return true;
}

bool TextHelper::DrawFormattedTextLine(const char* format, ...) {
  char buffer[kMaxFormattedLength + 1];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length < 0) return false;
  std::string_view text(buffer);
  if (static_cast<std::size_t>(length) > kMaxFormattedLength) text = TrimPartialUtf8Tail(text);
  return DrawTextLine(text, false);
}

bool TextHelper::DrawEngineBanner(int x, int y, const Color& bannerColor) {
  if (!font) return false;
  static constexpr std::string_view kBanner = "TARVIK ENGINE";
  int width = 0;
  int height = 0;
  if (!font->MeasureText(kBanner, width, height)) return false;
  return font->DrawText(kBanner, x - width / 2, y - height / 2, TextDeviceColor(bannerColor));
}

namespace {

// Cached line textures above this count are dropped at the end of a batch.
constexpr std::size_t kMaxCachedLines = 512;

// Splits at '\n' and drops other control characters (they draw nothing).
std::vector<std::string> SplitVisualLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      lines.back() += c;
    }
  }
  return lines;
}

// Liberation Sans through the dialog layer's font set. Each distinct line is
// rasterised once (white, alpha-blended) into a texture and drawn as a
// screen-space quad tinted with the line colour.
class TtfTextFont : public TextFont {
 public:
  TtfTextFont() : font(fonts.AddFont("Arial", TextHelper::kLineHeight)) {}
  ~TtfTextFont() override { ReleaseTextures(); }
  bool IsAvailable() const { return fonts.IsAvailable(font); }

  bool MeasureText(std::string_view text, int& width, int& height) override {
    width = 0;
    const auto lines = SplitVisualLines(text);
    for (const std::string& line : lines) {
      width = std::max(width, fonts.MeasureLine(font, line));
    }
    height = static_cast<int>(lines.size()) * TextHelper::kLineHeight;
    return true;
  }

  bool DrawText(std::string_view text, int x, int y, uint32_t deviceColor) override {
    if (!g_render || !g_render->GetDevice()) return false;
    const Color color(static_cast<float>((deviceColor >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((deviceColor >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(deviceColor & 0xFF) / 255.0f,
                      static_cast<float>(deviceColor >> 24) / 255.0f);
    int lineY = y;
    for (const std::string& line : SplitVisualLines(text)) {
      if (!line.empty()) {
        const LineTexture* t = GetLineTexture(line);
        if (!t) return false;
        const float hw = static_cast<float>(t->width) * 0.5f;
        const float hh = static_cast<float>(t->height) * 0.5f;
        // Screen space is y-down: a negative y scale keeps the top row on top.
        g_render->DrawScreenSpaceTexture(
            t->texture, g_render->quad,
            GameRender::MakeSpriteMatrix(XForm2(static_cast<float>(x) + hw, static_cast<float>(lineY) + hh),
                                         Vector2(hw, -hh)),
            color);
      }
      lineY += TextHelper::kLineHeight;
    }
    return true;
  }

  void Begin() override {
    if (!g_render || !g_render->GetDevice()) return;
    gfx::Device* d = g_render->GetDevice();
    savedBlend = d->GetRenderState(gfx::RenderState::AlphaBlendEnable);
    savedSrc = d->GetRenderState(gfx::RenderState::SrcBlend);
    savedDest = d->GetRenderState(gfx::RenderState::DestBlend);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    d->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    inBatch = true;
  }

  void End() override {
    if (inBatch && g_render && g_render->GetDevice()) {
      gfx::Device* d = g_render->GetDevice();
      d->SetRenderState(gfx::RenderState::AlphaBlendEnable, savedBlend);
      d->SetRenderState(gfx::RenderState::SrcBlend, savedSrc);
      d->SetRenderState(gfx::RenderState::DestBlend, savedDest);
    }
    inBatch = false;
    if (cache.size() > kMaxCachedLines) ReleaseTextures();
  }

 private:
  struct LineTexture {
    gfx::Texture texture;
    int width = 0;
    int height = 0;
  };

  const LineTexture* GetLineTexture(const std::string& line) {
    gfx::Device* d = g_render->GetDevice();
    if (d != cacheDevice) {
      cache.clear();  // textures of another device are gone with it
      cacheDevice = d;
    }
    auto it = cache.find(line);
    if (it != cache.end()) return &it->second;
    LineTexture t;
    if (!fonts.RasterLine(font, line, 0, 0, t.width, t.height, pixels)) return nullptr;
    t.texture = d->CreateTexture(t.width, t.height, pixels.data());
    if (!t.texture.id) return nullptr;
    return &cache.emplace(line, t).first->second;
  }

  void ReleaseTextures() {
    // The font may outlive the render core; the device's textures are freed
    // here only while that device is still the current one.
    if (cacheDevice && gfx::GetDevice() == cacheDevice) {
      for (auto& [line, t] : cache) cacheDevice->ReleaseTexture(t.texture);
    }
    cache.clear();
  }

  ui::TtfFontSet fonts;
  int font;
  std::vector<unsigned char> pixels;
  std::unordered_map<std::string, LineTexture> cache;
  gfx::Device* cacheDevice = nullptr;
  uint32_t savedBlend = 0;
  uint32_t savedSrc = 0;
  uint32_t savedDest = 0;
  bool inBatch = false;
};

}  // namespace

int FindArialPointSize() {
  // The cell of "Arial" 24 is 24 pixels high; pick the size that gives it.
  return ui::FindPointSizeForHeight(ui::FontFileForFace("Arial"), TextHelper::kLineHeight);
}

std::unique_ptr<TextFont> CreateArialFont() {
  auto font = std::make_unique<TtfTextFont>();
  if (!font->IsAvailable()) return nullptr;
  return font;
}
