#include "engine/render/overlay_font.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/core/builtin_resources.h"
#include "engine/core/game_message_window.h"
#include "engine/core/local_override.h"
#include "engine/render/game_render.h"
#include "platform/file_io.h"

namespace {

// The font is built in; a local file of this name replaces it.
constexpr const char* kOverlayFontFile = "LiberationSans-Regular.ttf";
// A local font above this size is refused (the built-in one is 400 KB).
constexpr std::size_t kMaxLocalFontBytes = 64u << 20;

// The bytes a font opens from. SDL2_ttf reads them for as long as the font
// is open, so a local file's bytes are shared with the font made from them.
struct FontSource {
  std::span<const unsigned char> data;
  std::shared_ptr<const std::vector<uint8_t>> owned;
};

TTF_Font* OpenFontAt(const FontSource& source, int size) {
  SDL_RWops* rw = SDL_RWFromConstMem(source.data.data(), static_cast<int>(source.data.size()));
  return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
}

// The point size at which the font's cell is 24 pixels high ("Arial" 24);
// 0 when the font does not open.
int PointSizeOf(const FontSource& source) {
  for (int size = 14; size <= 30; ++size) {
    TTF_Font* f = OpenFontAt(source, size);
    if (!f) return 0;
    const int height = TTF_FontHeight(f);
    TTF_CloseFont(f);
    if (height >= TextHelper::kLineHeight) return size;
  }
  return 21;
}

// The local font when there is one; with report, a local file that cannot
// be used says so (and nothing is returned).
std::optional<FontSource> LocalFont(bool report) {
  const std::optional<std::string> path = FindLocalOverride(kOverlayFontFile);
  if (!path) return std::nullopt;
  platform::ReadFileResult read = platform::ReadWholeFile(*path, kMaxLocalFontBytes);
  if (read.status != platform::ReadStatus::Ok) {
    if (report) ReportUnusableLocalFile(*path, read.error.empty() ? "cannot be read" : read.error);
    return std::nullopt;
  }
  FontSource source;
  source.owned = std::make_shared<const std::vector<uint8_t>>(std::move(read.bytes));
  source.data = std::span<const unsigned char>(source.owned->data(), source.owned->size());
  if (PointSizeOf(source) <= 0) {
    if (report) ReportUnusableLocalFile(*path, "not a TrueType or OpenType font");
    return std::nullopt;
  }
  return source;
}

FontSource BuiltinFont() { return FontSource{FindBuiltinResource(kOverlayFontFile), nullptr}; }

// The local font when it can be used, else the built-in one.
FontSource ChooseFont(bool report) {
  if (std::optional<FontSource> local = LocalFont(report)) return *local;
  return BuiltinFont();
}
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

// Liberation Sans through SDL2_ttf. Each distinct line is rasterised once
// (white, alpha-blended) into a texture and drawn as a screen-space quad
// tinted with the line colour.
class TtfTextFont : public TextFont {
 public:
  TtfTextFont(TTF_Font* font_, std::shared_ptr<const std::vector<uint8_t>> bytes_)
      : font(font_), bytes(std::move(bytes_)) {}
  ~TtfTextFont() override {
    ReleaseTextures();
    TTF_CloseFont(font);
  }

  bool MeasureText(std::string_view text, int& width, int& height) override {
    width = 0;
    const auto lines = SplitVisualLines(text);
    for (const std::string& line : lines) {
      int w = 0;
      int h = 0;
      if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return false;
      width = std::max(width, w);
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
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(glyphs);
    if (!rgba) return nullptr;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    for (int row = 0; row < rgba->h; ++row) {
      std::memcpy(&pixels[static_cast<std::size_t>(row) * rgba->w * 4],
                  static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::size_t>(row) * rgba->pitch,
                  static_cast<std::size_t>(rgba->w) * 4);
    }
    LineTexture t;
    t.width = rgba->w;
    t.height = rgba->h;
    SDL_FreeSurface(rgba);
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

  TTF_Font* font;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // a local font's file, read while the font is open
  std::unordered_map<std::string, LineTexture> cache;
  gfx::Device* cacheDevice = nullptr;
  uint32_t savedBlend = 0;
  uint32_t savedSrc = 0;
  uint32_t savedDest = 0;
  bool inBatch = false;
};

}  // namespace

int FindArialPointSize() {
  if (!TTF_WasInit() && TTF_Init() != 0) return 0;
  return PointSizeOf(ChooseFont(false));
}

std::unique_ptr<TextFont> CreateArialFont() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    GameMessageWindow::GetInstance().PrintfError("Could not start the font library: %s", TTF_GetError());
    return nullptr;
  }
  const FontSource source = ChooseFont(true);
  const int size = PointSizeOf(source);
  TTF_Font* font = size > 0 ? OpenFontAt(source, size) : nullptr;
  if (!font) {
    GameMessageWindow::GetInstance().PrintfError("Could not open the overlay font \"%s\".", kOverlayFontFile);
    return nullptr;
  }
  TTF_SetFontKerning(font, 0);
  return std::make_unique<TtfTextFont>(font, source.owned);
}
