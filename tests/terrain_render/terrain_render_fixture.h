// Shared set-up of the headless terrain drawing tests: a recording device
// under the real gfx::Device and render core, a small terrain (T = 10,
// P = 16, two layers), a control with an optional player and a focus point,
// three private tile sets with their own textures and colours, and
// helpers that read recorded draws back as world-space triangles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/control/game_control_base.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/tile_sets.h"
#include "tests/support/recording_backend.h"
#include "tests/terrain/terrain_test_support.h"

// Gives each terrain test a complete set of globals to draw with and puts the old ones back
// afterwards. SetUp saves the render core, camera, control and three tile sets, installs its own,
// and creates the renderer's device objects last. A test then places tiles with Tile, calls the
// static renderer and reads the results from rec, directly or through Triangles. TearDown releases
// the device objects while the device still lives, and fails the test if the device counted any
// misuse.
class TerrainRenderControl : public GameControlBase {
 public:
  struct Player : GameObject {
    Player() : GameObject(XForm2(), nullptr, false) {}
  };
  GameObject* GetPlayer() override { return hasPlayer ? &player : nullptr; }
  // Both focus getters return the same point, so interpolation between steps cannot shift a test's
  // view.
  Vector2 GetFocusPos() override { return focus; }
  Vector2 GetFocusPosInterpolated() override { return focus; }
  void RenderMapIcons() override {
    if (icon && g_render) g_render->AddBoxFill(XForm2(iconAt, 0.0f), Vector2(iconHalf, iconHalf), iconArgb);
  }

  Player player;
  bool hasPlayer = true;
  Vector2 focus;
  bool icon = false;
  Vector2 iconAt;
  float iconHalf = 1.0f;
  uint32_t iconArgb = 0xFFFF00FFu;
};

// A triangle in world space with its texture coordinates, canonically ordered.
struct WorldTriangle {
  // Positions are compared exactly, while texture coordinates are rounded, 0.5 becoming 5000, so
  // that small differences between two ways of computing them do not make equal triangles differ.
  std::array<std::tuple<float, float, long, long>, 3> v;  // x, y, u and v on a 1e-4 grid
  uint32_t texture = 0;
  std::array<long, 4> color{};  // on a 1e-3 grid
  // Orders by the same three fields that equality compares, so two sorted lists with the same
  // triangles line up element by element.
  bool operator<(const WorldTriangle& o) const {
    return std::tie(texture, color, v) < std::tie(o.texture, o.color, o.v);
  }
  bool operator==(const WorldTriangle& o) const {
    return texture == o.texture && color == o.color && v == o.v;
  }
};

struct TerrainRenderTest : ::testing::Test {
  static constexpr int kSetA = 200, kSetB = 201, kSetC = 202;  // private tile sets
  static constexpr GameTextureID kTexA = 11, kTexB = 12;

  explicit TerrainRenderTest(int gridWidth = 2) : world({gridWidth, 16, 2}) {}

  // Ownership passes to device on the next line, so this must be declared first and is not deleted
  // here. The pointer stays usable while device lives.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;
  SmallTerrain world;
  TerrainRenderControl* control = nullptr;
  std::array<TileSetInfo, 3> savedSets;
  GameRender* savedRender = nullptr;
  GameCamera* savedCamera = nullptr;
  GameControlBase* savedControl = nullptr;

  void SetUp() override {
    // Misuse is counted instead of ending the process, and TearDown turns a non-zero count into a
    // test failure.
    device.SetAbortOnMisuse(false);
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    gShadowColorOverrideCount = 0;
    g_terrainRender = g_terrainCacheEnable = true;
    g_showEdgePoints = false;
    g_terrainTextureWrapScale = 8.0f;
    GameTerrain::renderCacheRadius = 1;
    savedCamera = g_camera;
    g_camera = nullptr;
    savedRender = g_render;
    render = std::make_unique<GameRender>(&device);
    render->InitDeviceObjects();
    // Must be set before the terrain renderer creates its device objects below, so that it finds
    // this core and its device.
    g_render = render.get();
    Put(render->diffuseTextures[kTexA], 0xC08040FF);
    Put(render->diffuseTextures[kTexB], 0x4080C0FF);
    Put(render->emissiveTextures[kTexB], 0xFF0000FF);
    // Saved before DefineSet overwrites them, since g_tileSets is shared by the whole process.
    for (int i = 0; i < 3; ++i) savedSets[i] = g_tileSets[kSetA + i];
    DefineSet(kSetA, kTexA, Color(1, 0, 0, 1), Color(0.5f, 0, 0, 1));
    DefineSet(kSetB, kTexB, Color(0, 1, 0, 1), Color(0, 0.5f, 0, 1));
    DefineSet(kSetC, kTexA, Color(0, 0, 1, 1), Color(0, 0, 0.5f, 1));
    savedControl = g_gameControl;
    control = new TerrainRenderControl();
    g_gameControl = control;
    control->focus = PatchCentre(0, 0);
    GameTerrainRender::InitDeviceObjects();
    // Drops the uploads and draws made by the set-up, so tests count from zero.
    rec->ClearRecords();
  }

  void TearDown() override {
    EXPECT_EQ(device.MisuseCount(), 0) << device.LastMisuse();
    // Comes before render.reset() because the terrain renderer's buffers live on the same device.
    GameTerrainRender::ReleaseDeviceObjects();
    g_gameControl = savedControl;
    delete control;
    for (int i = 0; i < 3; ++i) g_tileSets[kSetA + i] = savedSets[i];
    render.reset();
    g_render = savedRender;
    g_camera = savedCamera;
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = gRenderSpecularPass = false;
    g_terrainRender = g_terrainCacheEnable = true;
    g_terrainTextureWrapScale = 8.0f;
  }

  void Put(GameTextureSlot& slot, uint32_t rgba) {
    // The colour is packed red first: 0xC08040FF gives the bytes C0, 80, 40, FF.
    const unsigned char px[4] = {static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba >> 16),
                                 static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba)};
    slot.texture = device.CreateTexture(1, 1, px);
    slot.name = "fixture";
  }
  static void DefineSet(int index, int texture, const Color& fg, const Color& bg) {
    TileSetInfo& t = g_tileSets[index];
    t = TileSetInfo("fixture", texture, TileSetKind_Ordinary, fg, bg, TileSetFlag_Solid, Color(0.1f, 0.1f, 0.1f, 1),
                    Color(0.9f, 0.9f, 0.2f, 1));
    t.index = index;
  }

  Vector2 PatchCentre(int col, int row) {
    // A patch is 16 tiles of 10 units, so its centre lies 80 units from its corner on both axes.
    return world->GetPatch(col, row)->GetXFormWorld().GetPosition() + Vector2(80.0f, 80.0f);
  }
  // A set of 0 means that region is absent, so Tile(0, 0) makes an empty tile, which tests use to
  // remove one. All four values must fit in a byte.
  static GameTerrainTile Tile(int split, int set1, int set2 = 0, int atlas = 0) {
    GameTerrainTile t;
    t.split = static_cast<uint8_t>(split);
    t.set1 = static_cast<uint8_t>(set1);
    t.set2 = static_cast<uint8_t>(set2);
    t.atlas = static_cast<uint8_t>(atlas);
    return t;
  }
  // The first split (A != B) code whose region-1 polygon has n vertices.
  static int CodeWithVertices(int n) {
    for (int code = 0; code < 256; ++code)
      if ((code & 15) != (code >> 4) && g_splitTables.vertexCount[code] == n) return code;
    // No code has that many vertices; callers that index with the result need to check for this.
    return -1;
  }

  // The recorded draws as world-space triangles: positions through the world
  // matrix, texture coordinates through stage 0's transform when it is on.
  static std::vector<WorldTriangle> Triangles(const std::vector<RecordingBackend::DrawRecord>& draws) {
    std::vector<WorldTriangle> out;
    for (const auto& d : draws) {
      if (d.state.fvf != gfx::kFvfUnitVertex) continue;
      const gfx::StageState& st = d.state.stages[0];
      auto at = [&](int i) {
        const gfx::UnitVertex& u = d.UnitVertexAt(i);
        const gfx::Vec4 w = gfx::TransformPoint(d.state.world, u.x, u.y, u.z);
        float s = u.u, t = u.v;
        // Scale is applied before offset, and only when the stage transform is on; otherwise the
        // vertex coordinates already are the final ones.
        if (st.transformFlags == gfx::kTtfCount2) {
          s = s * st.transformScale.x + st.transformOffset.x;
          t = t * st.transformScale.y + st.transformOffset.y;
        }
        return std::make_tuple(w.x, w.y, std::lround(s * 1e4f), std::lround(t * 1e4f));
      };
      const int n = d.VertexCount();
      auto add = [&](int a, int b, int c) {
        WorldTriangle tri;
        tri.v = {at(a), at(b), at(c)};
        const float ax = std::get<0>(tri.v[1]) - std::get<0>(tri.v[0]), ay = std::get<1>(tri.v[1]) - std::get<1>(tri.v[0]);
        const float bx = std::get<0>(tri.v[2]) - std::get<0>(tri.v[0]), by = std::get<1>(tri.v[2]) - std::get<1>(tri.v[0]);
        // A triangle with a repeated vertex has a cross product of zero, so joins are dropped and
        // a strip compares equal to a plain list.
        if (ax * by - ay * bx == 0.0f) return;  // the joins between polygons of a strip
        // Sorting the corners removes the starting vertex and the winding, which alternates along
        // a strip.
        std::sort(tri.v.begin(), tri.v.end());
        tri.texture = d.state.textures[0];
        const gfx::ColorValue& m = d.state.material.diffuse;
        const gfx::ColorValue& am = d.state.material.ambient;
        // Red, green and blue are read from the ambient colour, and alpha from the diffuse colour.
        tri.color = {std::lround(am.r * 1e3f), std::lround(am.g * 1e3f), std::lround(am.b * 1e3f),
                     std::lround(m.a * 1e3f)};
        out.push_back(tri);
      };
      if (d.state.type == gfx::PrimitiveType::TriangleList) {
        // A list uses separate triples and a strip a sliding window, so 6 vertices give 2
        // triangles here and up to 4 below.
        for (int i = 0; i + 2 < n; i += 3) add(i, i + 1, i + 2);
      } else if (d.state.type == gfx::PrimitiveType::TriangleStrip) {
        for (int i = 0; i + 2 < n; ++i) add(i, i + 1, i + 2);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The same on an 8 x 8 world (streaming-sized moves).
struct TerrainRenderWideTest : TerrainRenderTest {
  TerrainRenderWideTest() : TerrainRenderTest(8) {}
};
