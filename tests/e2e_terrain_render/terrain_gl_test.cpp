// Terrain drawing through the real GL device, read back as pixels: the map
// texture's orientation, alpha and icons on a small world, and the built-in
// world drawn tile by tile at its start position with the tile textures; the
// map texture against the same picture drawn region by region.
// Needs a display (Xvfb with Mesa's software renderer is enough); without
// one every test skips, unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "game/control/game_control.h"
#include "platform/gfx/image_io.h"
#include "tests/support/hidden_gl_render.h"
#include "tests/support/map_reference.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

struct Rgb {
  float r = 0, g = 0, b = 0, a = 1;
};

// One context for the whole process.
HiddenGlContext& Gl() {
  static HiddenGlContext gl({64, 64});
  return gl;
}

class MapControl : public GameControlBase {
 public:
  struct Player : GameObject {
    Player() : GameObject(XForm2(), nullptr, false) {}
  };
  // The cache fills only while a player exists.
  GameObject* GetPlayer() override { return hasPlayer ? &player : nullptr; }
  Vector2 GetFocusPos() override { return focus; }
  void RenderMapIcons() override {
    for (const Vector2& at : icons) g_render->AddBoxFill(XForm2(at, 0.0f), Vector2(8.0f, 8.0f), 0xFFFFFF00u);
  }
  std::vector<Vector2> icons;
  Vector2 focus;
  Player player;
  bool hasPlayer = false;
};

struct TerrainGlTest : ::testing::Test {
  static constexpr int kSet = 200;

  explicit TerrainGlTest(int gridWidth = 2) : world({gridWidth, 16, 2}) {}

  SmallTerrain world;
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  GameRender* render = nullptr;   // owned by gl
  MapControl* control = nullptr;
  TileSetInfo savedSet;
  GameCamera* savedCamera = nullptr;
  GameControlBase* savedControl = nullptr;

  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    g_terrainRender = true;
    g_terrainCacheEnable = false;
    savedCamera = g_camera;
    g_camera = nullptr;
    std::string error;
    gl = MakeHiddenGlRender(Gl(), 64, 64, &error, {.expectNoErrors = true});
    ASSERT_TRUE(gl) << error;
    device = gl->device.get();
    render = gl->render.get();
    savedSet = g_tileSets[kSet];
    savedControl = g_gameControl;
    control = new MapControl();
    g_gameControl = control;
    GameTerrainRender::InitDeviceObjects();
  }
  void TearDown() override {
    if (!gl) return;
    GameTerrainRender::ReleaseDeviceObjects();
    g_gameControl = savedControl;
    delete control;
    g_tileSets[kSet] = savedSet;
    g_camera = savedCamera;
    gl.reset();
    g_terrainCacheEnable = true;
    g_terrainTextureWrapScale = 8.0f;
  }

  static Rgb At(const std::vector<unsigned char>& px, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return Rgb{px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, px[i + 3] / 255.0f};
  }
  static bool Near(const Rgb& a, const Rgb& b, float tolerance = 3.0f / 255.0f) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
  }

  // Renders the map texture and the reference drawing of the same world
  // into a second 1024 x 1024 target; the pixels of both, top row first.
  void RenderMapAndReference(std::vector<unsigned char>& map, std::vector<unsigned char>& reference) {
    GameTerrainRender::RenderMapTexture();
    const gfx::Target target = GameTerrainRender::GetMapTexture();
    ASSERT_TRUE(target);
    map = device->ReadPixels(target);
    const gfx::Target other = device->CreateRenderTarget(1024, 1024);
    ASSERT_TRUE(other);
    DrawReferenceMap(*device, *render, *world, other);
    reference = device->ReadPixels(other);
    device->ReleaseRenderTarget(other);
    ASSERT_EQ(map.size(), 1024u * 1024u * 4u);
    ASSERT_EQ(reference.size(), map.size());
  }
  // Pixels whose colour differs by more than 'tolerance' in a channel.
  static int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance) {
    int differing = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      for (std::size_t c = 0; c < 4; ++c) {
        if (std::abs(a[i + c] - b[i + c]) > tolerance) {
          ++differing;
          break;
        }
      }
    }
    return differing;
  }
};

std::string Show(const Rgb& c) {
  char text[96];
  std::snprintf(text, sizeof text, "(%f, %f, %f)", c.r, c.g, c.b);
  return text;
}

TEST_F(TerrainGlTest, MapTextureIsTopDownOpaqueAndCoversTheIcons) {
  // Column 0, row 1 is the top-left patch; one flat-coloured opaque set.
  TileSetInfo& set = g_tileSets[kSet];
  set = TileSetInfo("fixture", 0, TileSetKind_Ordinary, Color(0.2f, 0.6f, 0.8f, 1), Color(0, 0, 0, 1),
                    TileSetFlag_Solid, Color(0, 0, 0, 1), Color(0, 0, 0, 1));
  GameTerrainPatch& patch = *world->GetPatch(0, 1);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) patch.TileAt(x, y, 0).set1 = kSet;
  // One icon under the solid patch, one in open space (patch column 1, row 0).
  control->icons = {Vector2(-80.0f, 80.0f), Vector2(80.0f, -80.0f)};

  GameTerrainRender::RenderMapTexture();
  const gfx::Target map = GameTerrainRender::GetMapTexture();
  ASSERT_TRUE(map);
  int w = 0, h = 0;
  const std::vector<unsigned char> px = device->ReadPixels(map, &w, &h);
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 1024);
  const Rgb fill{0.2f, 0.6f, 0.8f}, black{0, 0, 0}, icon{1, 1, 0};
  struct Probe {
    int x, y;
    Rgb want;
    const char* what;
  };
  const Probe probes[] = {
      {4, 4, fill, "top-left corner"},         {507, 507, fill, "top-left quadrant's inner corner"},
      {256, 256, fill, "icon under the tiles"}, {700, 100, black, "top right"},
      {100, 700, black, "bottom left"},         {516, 516, black, "bottom right, near the middle"},
      {768, 768, icon, "icon in open space"},   {1019, 1019, black, "bottom-right corner"},
  };
  for (const Probe& p : probes) {
    const Rgb got = At(px, w, p.x, p.y);
    EXPECT_TRUE(Near(got, p.want)) << p.what << ": " << Show(got) << " want " << Show(p.want);
  }

  // A minimap-style draw of cell (0, 1) of the 2 x 2 grid: u offset cx / W,
  // v offset 1 - (cy + 1) / W, scale 1 / W. Blended over red, so a map alpha
  // below 1 would show.
  const gfx::Target cell = device->CreateRenderTarget(4, 4);
  ASSERT_TRUE(cell);
  device->ResetStates();
  device->SetRenderTarget(0, cell);
  device->Clear(gfx::kClearTarget, 0xFFFF0000u);
  device->SetTextureTransform(0, {0.5f, 0.5f}, {0.0f, 1.0f - 2.0f / 2.0f});
  device->SetTextureStageState(0, gfx::TextureStageState::TextureTransformFlags, gfx::kTtfCount2);
  render->DrawTexturedPrimitive(Color(1, 1, 1, 1), gfx::Mat4::Identity(), map.AsTexture(), render->quad.buffer, 2,
                                gfx::PrimitiveType::TriangleStrip, sizeof(UnitVertex), gfx::kFvfUnitVertex);
  device->SetRenderTarget(0, device->GetBackBuffer());
  int cw = 0;
  const std::vector<unsigned char> cellPx = device->ReadPixels(cell, &cw);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(At(cellPx, cw, x, y), fill, 0.02f)) << Show(At(cellPx, cw, x, y));
  device->ReleaseRenderTarget(cell);
}

TEST_F(TerrainGlTest, MapTextureMatchesTheRegionByRegionDrawing) {
  // Two sets, one textured; 32 pixels per tile.
  constexpr int kOther = kSet - 1;
  const TileSetInfo savedOther = g_tileSets[kOther];
  int texture = 0;
  for (const GameResourceEntry& e : kGameTextures) {
    if (e.id >= 74 && render->LoadTexture(e.name, e.id)) {
      texture = e.id;
      break;
    }
  }
  ASSERT_NE(texture, 0) << "no tile texture";
  g_terrainTextureWrapScale = 1.0f;
  g_tileSets[kSet] = TileSetInfo("plain", 0, TileSetKind_Ordinary, Color(0.2f, 0.6f, 0.8f, 1), Color(0, 0, 0, 1),
                                 TileSetFlag_Solid, Color(0, 0, 0, 1), Color(0, 0, 0, 1));
  g_tileSets[kOther] = TileSetInfo("textured", texture, TileSetKind_Ordinary, Color(1, 0.9f, 0.7f, 1),
                                   Color(0, 0, 0, 1), TileSetFlag_Solid, Color(0, 0, 0, 1), Color(0, 0, 0, 1));
  auto tile = [&](int col, int row, int x, int y, int layer) -> GameTerrainTile& {
    return world->GetPatch(col, row)->TileAt(x, y, layer);
  };
  // Columns of whole tiles running across the patch border (rows 0 and 1),
  // broken by empty tiles, by a change of set and by split tiles.
  for (int x = 0; x < 16; ++x) {
    for (int y = 4; y < 16; ++y) tile(0, 0, x, y, 0).set1 = x % 3 == 0 ? kOther : kSet;
    for (int y = 0; y < 10; ++y) tile(0, 1, x, y, 0).set1 = x % 2 == 0 ? kOther : kSet;
  }
  tile(0, 0, 5, 9, 0) = GameTerrainTile{};
  tile(0, 1, 7, 3, 0).set1 = kOther;
  int code = 0;
  for (int x = 0; x < 16; ++x) {
    // Every split shape in turn, both regions filled or only one.
    for (int y : {2, 6, 12}) {
      GameTerrainTile& t = tile(0, 1, x, y, 0);
      t.SetAB(code % 16, (code / 16 + code) % 16);
      t.set2 = code % 3 == 0 ? 0 : kOther;
      code += 7;
    }
  }
  // Region 1 whole and region 2 over it (A, B in one side, B after A).
  tile(0, 1, 3, 8, 0).SetAB(1, 2);
  tile(0, 1, 3, 8, 0).set2 = kOther;
  // Layer 1 is not in the map; a lone tile of the other patches.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) tile(1, 0, x, y, 1).set1 = kSet;
  tile(1, 1, 8, 8, 0).set1 = kOther;
  // Icons in open space, under the tiles and on the split tiles.
  control->icons = {Vector2(80.0f, -80.0f), Vector2(-80.0f, 80.0f), Vector2(-125.0f, 125.0f), Vector2(40.0f, 40.0f)};

  std::vector<unsigned char> map, reference;
  RenderMapAndReference(map, reference);
  EXPECT_EQ(Differing(map, reference, 1), 0) << "pixels that differ from the region-by-region drawing";
  EXPECT_GT(Differing(map, std::vector<unsigned char>(map.size(), 0), 8), 100000) << "the map shows the tiles";
  g_tileSets[kOther] = savedOther;
}

// The built-in world at its own geometry, textures as the game registers them.
struct BuiltinWorldGlTest : TerrainGlTest {
  BuiltinWorldGlTest() : TerrainGlTest(32) {}

  std::map<int, gfx::Image> images;  // tile texture id -> decoded image

  void LoadTileTextures() {
    for (const GameResourceEntry& e : kGameTextures) {
      if (e.id < 74) continue;
      render->LoadTexture(e.name, e.id);
      const auto data = FindBuiltinResource(std::string(e.name) + ".png");
      gfx::Image image;
      if (!data.empty() && gfx::DecodeImage(data.data(), data.size(), &image)) images[e.id] = std::move(image);
    }
  }
  // Texel (wrapped) of a texture, white when it has no image.
  Rgb Texel(int id, int x, int y) {
    auto it = images.find(id);
    if (it == images.end()) return Rgb{1, 1, 1, 1};
    const gfx::Image& im = it->second;
    x = ((x % im.width) + im.width) % im.width;
    y = ((y % im.height) + im.height) % im.height;
    return At(im.rgba, im.width, x, y);
  }
  // The colours a point-sampled region may show at a world point: the texel
  // under the point and its neighbours (float rounding at texel borders).
  std::vector<Rgb> Candidates(int set, int layer, const Vector2& p) {
    const TileSetInfo& info = g_tileSets[set];
    // World-projected: one repeat per S T wx units, v running down the world.
    const float st = g_terrainTextureWrapScale * GameTerrain::tileSize;
    const Vector2 uv(p.x / (st * info.wrapScaleX), -p.y / (st * info.wrapScaleY));
    const Color c = layer == 0 ? info.foregroundColor : info.backgroundColor;
    int w = 1, h = 1;
    if (auto it = images.find(info.texture); it != images.end()) {
      w = it->second.width;
      h = it->second.height;
    }
    const int tx = static_cast<int>(std::floor(uv.x * static_cast<float>(w)));
    const int ty = static_cast<int>(std::floor(uv.y * static_cast<float>(h)));
    std::vector<Rgb> out;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const Rgb t = Texel(info.texture, tx + dx, ty + dy);
        out.push_back(Rgb{t.r * c.r, t.g * c.g, t.b * c.b, t.a * c.a});
      }
    }
    return out;
  }
  // Both layers around 'at' (64 x 64 pixels over 128 x 128 world units,
  // background layer first, as in a frame), read back top row first.
  std::vector<unsigned char> RenderView(const Vector2& at) {
    const gfx::Target target = device->CreateRenderTarget(64, 64);
    EXPECT_TRUE(target);
    if (!target) return {};
    device->ResetStates();
    device->SetRenderTarget(0, target);
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::OrthoLH(128.0f, 128.0f, -1000.0f, 1000.0f));
    device->SetTransform(gfx::TransformType::View, gfx::Mat4::Translation(-at.x, -at.y, 0.0f));
    for (int s = 0; s < 2; ++s) {
      device->SetSamplerState(s, gfx::SamplerState::MinFilter, gfx::kFilterPoint);
      device->SetSamplerState(s, gfx::SamplerState::MagFilter, gfx::kFilterPoint);
      device->SetSamplerState(s, gfx::SamplerState::MipFilter, gfx::kFilterNone);
    }
    GameTerrainRender::Render(at, 1, 1.0f);
    GameTerrainRender::Render(at, 0, 1.0f);
    device->SetRenderTarget(0, device->GetBackBuffer());
    int w = 0;
    std::vector<unsigned char> px = device->ReadPixels(target, &w);
    EXPECT_EQ(w, 64);
    device->ReleaseRenderTarget(target);
    return px;
  }
  // The tile set drawn at a point on a layer; -1 when the point lies too
  // close to a tile border or a split line to say.
  int SetAt(const Vector2& p, int layer) {
    int tx, ty;
    const GameTerrainTile* tile = world->GetTileAndCoords(p, layer, tx, ty);
    if (!tile) return 0;
    const Vector2 local = p - world->TileToWorld(tx, ty);
    const float t = GameTerrain::tileSize;
    if (local.x < 0.3f || local.y < 0.3f || local.x > t - 0.3f || local.y > t - 0.3f) return -1;
    if (tile->IsSplit()) {
      Vector2 b, a;
      tile->GetSplitPoints(b, a);
      const Vector2 d = a - b;
      const float distance = std::fabs(d.x * (local.y - b.y) - d.y * (local.x - b.x)) / d.Length();
      if (distance < 0.3f) return -1;
      const int set = tile->IsInSecondRegion(local) ? tile->set2 : tile->set1;
      if (set != 0 && !tile->HasRegionPolygon(tile->IsInSecondRegion(local) ? 2 : 1)) return 0;
      return set;
    }
    return tile->set1;
  }
};

TEST_F(BuiltinWorldGlTest, StartPositionShowsTheTileTextures) {
  ASSERT_TRUE(world->LoadBuiltIn("terrain.2dt")) << "the built-in world is missing";
  LoadTileTextures();
  ASSERT_FALSE(images.empty());
  g_terrainTextureWrapScale = 1.0f;  // the game's value: one repeat per tile
  const Vector2 start = world->startPosition;
  control->focus = start;

  const std::vector<unsigned char> px = RenderView(start);
  ASSERT_EQ(px.size(), 64u * 64u * 4u);
  const int w = 64;

  auto over = [](const Rgb& src, const Rgb& dst) {
    return Rgb{src.r * src.a + dst.r * (1 - src.a), src.g * src.a + dst.g * (1 - src.a),
               src.b * src.a + dst.b * (1 - src.a)};
  };
  int probed = 0, textured = 0;
  for (int py = 2; py < 64; py += 5) {
    for (int pxl = 2; pxl < 64; pxl += 5) {
      const Vector2 p(start.x - 64.0f + (pxl + 0.5f) * 2.0f, start.y + 64.0f - (py + 0.5f) * 2.0f);
      const int front = SetAt(p, 0), back = SetAt(p, 1);
      if (front < 0 || back < 0) continue;
      std::vector<Rgb> behind = {Rgb{0, 0, 0}};
      if (back > 0) {
        behind.clear();
        for (const Rgb& c : Candidates(back, 1, p)) behind.push_back(over(c, Rgb{0, 0, 0}));
      }
      std::vector<Rgb> want = behind;
      if (front > 0) {
        want.clear();
        for (const Rgb& f : Candidates(front, 0, p))
          for (const Rgb& b : behind) want.push_back(over(f, b));
      }
      const Rgb got = At(px, w, pxl, py);
      bool match = false;
      for (const Rgb& c : want) match = match || Near(got, c, 4.0f / 255.0f);
      EXPECT_TRUE(match) << "pixel " << pxl << "," << py << " sets " << front << "/" << back << " got " << Show(got)
                         << " e.g. " << Show(want[0]);
      ++probed;
      if (front > 0 || back > 0) ++textured;
    }
  }
  EXPECT_GT(probed, 60);
  EXPECT_GT(textured, 0) << "the start view shows terrain";
}

// The patch cache (strips with joining degenerate triangles, uploaded at
// the draw) shows the same picture as the tile-by-tile path.
TEST_F(BuiltinWorldGlTest, CacheShowsWhatTheTilePathShows) {
  ASSERT_TRUE(world->LoadBuiltIn("terrain.2dt")) << "the built-in world is missing";
  LoadTileTextures();
  g_terrainTextureWrapScale = 1.0f;
  const Vector2 start = world->startPosition;
  control->focus = start;
  const std::vector<unsigned char> tiles = RenderView(start);

  g_terrainCacheEnable = true;
  control->hasPlayer = true;
  GameTerrainRender::ResetCache();
  GameTerrainRender::UpdateCache();
  GameTerrainRender::primitiveCount = 0;
  const std::vector<unsigned char> cached = RenderView(start);
  EXPECT_GT(GameTerrainRender::primitiveCount, 0) << "drawn from the cache";

  ASSERT_EQ(cached.size(), tiles.size());
  ASSERT_FALSE(tiles.empty());
  int differing = 0, lit = 0;
  for (std::size_t i = 0; i < tiles.size(); i += 4) {
    if (tiles[i] + tiles[i + 1] + tiles[i + 2] > 0) ++lit;
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(tiles[i + c] - cached[i + c]) > 1) {
        ++differing;
        break;
      }
  }
  EXPECT_GT(lit, 0) << "the start view shows terrain";
  EXPECT_EQ(differing, 0) << "pixels that differ between the two paths";
}

TEST_F(BuiltinWorldGlTest, MapImageShowsSolidAndOpenAreas) {
  ASSERT_TRUE(world->LoadBuiltIn("terrain.2dt")) << "the built-in world is missing";
  LoadTileTextures();
  GameTerrainRender::RenderMapTexture();
  const gfx::Target map = GameTerrainRender::GetMapTexture();
  ASSERT_TRUE(map);
  int w = 0;
  const std::vector<unsigned char> px = device->ReadPixels(map, &w);
  ASSERT_EQ(w, 1024);
  const float size = world->GetWorldSize();
  const Vector2 origin = world->GetPosition();
  int solid = 0, solidLit = 0, open = 0;
  for (int y = 3; y < 1024; y += 37) {
    for (int x = 3; x < 1024; x += 37) {
      // The pixel centre in the world; the top row is the world's top.
      const Vector2 p(origin.x + (x + 0.5f) * size / 1024.0f, origin.y + size - (y + 0.5f) * size / 1024.0f);
      const int set = SetAt(p, 0);
      if (set < 0) continue;
      // Pixels next to a tile of another kind blend under linear filtering: skip them.
      bool uniform = true;
      for (const Vector2& d : {Vector2(5, 0), Vector2(-5, 0), Vector2(0, 5), Vector2(0, -5)})
        uniform = uniform && (SetAt(p + d, 0) == 0) == (set == 0);
      if (!uniform) continue;
      const Rgb got = At(px, w, x, y);
      if (set == 0) {
        ++open;
        EXPECT_TRUE(Near(got, Rgb{0, 0, 0})) << "open at " << x << "," << y << ": " << Show(got);
      } else {
        ++solid;
        if (got.r + got.g + got.b > 0.02f) ++solidLit;
      }
    }
  }
  EXPECT_GT(open, 10);
  EXPECT_GT(solid, 10);
  EXPECT_GE(solidLit * 10, solid * 9) << solidLit << " of " << solid << " solid probes show colour";
}

TEST_F(BuiltinWorldGlTest, MapTextureMatchesTheRegionByRegionDrawing) {
  ASSERT_TRUE(world->LoadBuiltIn("terrain.2dt")) << "the built-in world is missing";
  LoadTileTextures();
  g_terrainTextureWrapScale = 1.0f;
  control->icons = {world->startPosition, Vector2(0.0f, 0.0f)};
  std::vector<unsigned char> map, reference;
  RenderMapAndReference(map, reference);
  EXPECT_EQ(Differing(map, reference, 1), 0) << "pixels that differ from the region-by-region drawing";
}

}  // namespace
