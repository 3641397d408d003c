// The real program's lighting under Xvfb, in play: a local world (the
// built-in one with open air carved around the new game's start, a rock
// pillar right of the car with a shadowed light before it and a simple light
// left of the car), start-up scripts switching the lighting's settings, F5
// screenshots read back by probes placed through the camera the frame trace
// reports, the dumps, and the failure lines on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/run_rules.h"
#include "platform/gfx/image_io.h"
#include "tests/support/e2e_run.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

// Where a new game puts the car (no save in the folder) and the scene's
// origin: the car rests on the ground 30 below it, the camera follows the car
// about 20 above, so the view is centred close to the origin.
constexpr float kStartX = -890.0f;
constexpr float kOriginY = 2120.0f;

struct Layout {
  Vector2 origin;
  Vector2 shadowed;  // the shadowed light
  Vector2 simple;    // the simple light
  float pillarLeft = 0, pillarRight = 0, pillarBottom = 0, pillarTop = 0;
  float ground = 0;  // the top of the rock
  // A point of the rock's face just under the surface.
  Vector2 Ground(float x) const { return Vector2(x, ground - 4.0f); }
};

// What the frame trace says about the moment of a screenshot: the camera
// (centre and zoom, for the screen mapping) and the run time (for the sky).
struct ShotFrame {
  bool found = false;
  float cx = 0, cy = 0, zoom = 0;
  float runSeconds = 0;
  float cameraTravel = 0;  // how far the camera moved while the shot was taken
};

// Reads the OnFrameMove lines of the trace: the run starts on the first frame
// past the title; the shot's frame is the last whole line written before the
// snapshot appeared (line `shotLine`), and the camera's travel is measured
// from the line `pressLine` at the key press.
ShotFrame ReadShotFrame(const std::string& trace, int pressLine, int shotLine) {
  ShotFrame out;
  std::istringstream in(trace);
  std::string line;
  long long runStart = -1;
  float pressX = 0, pressY = 0;
  bool pressed = false;
  for (int n = 1; std::getline(in, line) && n <= shotLine; ++n) {
    if (line.rfind("OnFrameMove ", 0) != 0) continue;
    const std::size_t g = line.find(" gameTime=");
    const std::size_t c = line.find(" camera=");
    const std::size_t t = line.find(" title=");
    if (g == std::string::npos || c == std::string::npos || t == std::string::npos) continue;
    float x, y, z;
    if (std::sscanf(line.c_str() + c + 8, "%f,%f,%f", &x, &y, &z) != 3) continue;
    const long long gameTime = std::atoll(line.c_str() + g + 10);
    if (line.compare(t + 7, 1, "0") != 0) continue;  // still the title screen
    if (runStart < 0) runStart = gameTime;
    if (n >= pressLine && !pressed) {
      pressed = true;
      pressX = x;
      pressY = y;
    }
    out.found = true;
    out.cx = x;
    out.cy = y;
    out.zoom = z;
    out.runSeconds = static_cast<float>(gameTime - runStart) * 0.001f;
    if (pressed) out.cameraTravel = std::max(out.cameraTravel, std::hypot(x - pressX, y - pressY));
  }
  return out;
}

int ReadCount(const std::string& path) { return std::atoi(ReadFile(path).c_str()); }

struct Rgb {
  int r = 0, g = 0, b = 0;
  int Grey() const { return (r + g + b) / 3; }
};

class LightingPlay : public testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::MakeTestFolder("vorlassa_lighting_"); }
  void TearDown() override {
    // KEEP_E2E_FOLDER=1 keeps the pictures and dumps for a look.
    if (!HasFailure() && !std::getenv("KEEP_E2E_FOLDER")) e2e::RunShell("rm -rf " + Quote(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Stderr() const { return ReadFile(Path("stderr.txt")); }

  // The built-in world with open air carved around the new game's start,
  // rock below the ground, a pillar right of the start and the two light
  // records, saved as the working folder's terrain.2dt.
  Layout WriteWorld() {
    Layout l;
    l.origin = Vector2(kStartX, kOriginY);
    SmallTerrain world({32, 16, 2});
    EXPECT_TRUE(world->LoadBuiltIn("terrain.2dt"));
    int rock = 0;
    for (float y = 2000.0f; y < 2200.0f && rock == 0; y += 10.0f) rock = world->GetTileSetAtPos(Vector2(kStartX, y), 0);
    EXPECT_NE(rock, 0) << "no rock under the start in the built-in world";
    const float ground = l.origin.y - 30.0f;
    for (float x = l.origin.x - 205.0f; x < l.origin.x + 210.0f; x += 10.0f) {
      for (float y = l.origin.y - 125.0f; y < l.origin.y + 150.0f; y += 10.0f) {
        for (int layer = 0; layer < 2; ++layer) world->SetTileSetAtPos(Vector2(x, y), layer, 0);
        if (y < ground) world->SetTileSetAtPos(Vector2(x, y), 0, rock);
      }
    }
    // The car rests at the origin's x: the pillar and the shadowed light
    // stand right of it, the simple light left of it, far enough apart that
    // each probe below sees one light at most.
    l.pillarLeft = l.origin.x + 90.0f;
    l.pillarRight = l.origin.x + 110.0f;
    l.pillarBottom = ground;
    l.pillarTop = l.origin.y + 40.0f;
    for (float x = l.pillarLeft + 5.0f; x < l.pillarRight; x += 10.0f)
      for (float y = l.pillarBottom + 5.0f; y < l.pillarTop; y += 10.0f) world->SetTileSetAtPos(Vector2(x, y), 0, rock);
    l.shadowed = l.origin + Vector2(70.0f, -15.0f);
    l.simple = l.origin + Vector2(-110.0f, -15.0f);
    l.ground = ground;
    auto addStub = [&](const Vector2& at, const char* text) {
      GameObjectStub stub;
      stub.type = 34;
      stub.x = at.x;
      stub.y = at.y;
      stub.SetText(text);
      world->GetPatchAtPos(at)->stubs.push_back(stub);
    };
    addStub(l.shadowed, "80 1 0.9 0.7 1 8 0 0 0 0 1");
    addStub(l.simple, "60 0.6 0.8 1 1 0 0 0 0 0 0");
    EXPECT_TRUE(world->SaveFile(Path("terrain.2dt")));
    return l;
  }

  // Starts the game with the start-up script and a frame trace, leaves the
  // title with Space (pressed again until the trace leaves the title),
  // waits for the view to finish zooming in (6 s of game time after the
  // reset), presses F5 and stops the program once the screenshot exists.
  // The trace's line counts at the press and after the shot go to
  // press.txt and shot.txt. The run ends with kNoPlay when the title was
  // never left.
  static constexpr int kNoPlay = 80;
  int Run(const std::string& autoexec) {
    std::ofstream(Path("autoexec.cfg")) << autoexec;
    const std::string script =
        "VORLASSA=" + Quote(VORLASSA_EXE) + "\n" + e2e::StartInPlay("", kNoPlay) +
        e2e::ReadTraceGameTime("trace.txt", "t0") +
        e2e::WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$t0 + 7000"), 90, 81) +
        "wc -l < trace.txt > press.txt\n"
        "t=0; while [ ! -s snapshots/snapshot_0000.png ] && [ $t -lt 3 ]; do xdotool key --delay 120 F5; i=0; "
        "while [ ! -s snapshots/snapshot_0000.png ] && [ $i -lt 40 ]; do sleep 0.25; i=$((i+1)); done; t=$((t+1)); done\n"
        "wc -l < trace.txt > shot.txt\n"
        "sleep 0.5\n"
        "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0\n";
    const int code = e2e::RunUnderXvfb(dir_, script, 150);
    std::printf("stderr:\n%s\n", Stderr().c_str());
    if (code == kNoPlay) ADD_FAILURE() << "Space did not leave the title screen";
    return code;
  }

  // The screenshot and the frame it shows; fails the test when either is
  // missing or the camera moved while the shot was taken.
  bool Shot(gfx::Image* image, ShotFrame* frame) {
    if (!gfx::DecodeImageFile(Path("snapshots/snapshot_0000.png"), image)) {
      ADD_FAILURE() << "no screenshot";
      return false;
    }
    *frame = ReadShotFrame(ReadFile(Path("trace.txt")), ReadCount(Path("press.txt")), ReadCount(Path("shot.txt")));
    if (!frame->found || frame->zoom <= 0.0f) {
      ADD_FAILURE() << "no frame past the title in the trace";
      return false;
    }
    EXPECT_NEAR(frame->zoom, run_rules::kGameplayZoom, 0.5f) << "the view had not finished zooming in";
    EXPECT_LT(frame->cameraTravel, 1.5f) << "the camera moved while the screenshot was taken";
    std::printf("camera %.2f,%.2f zoom %.2f run time %.2f s\n", frame->cx, frame->cy, frame->zoom, frame->runSeconds);
    return image->width == 1280 && image->height == 720;
  }

  // The mean colour of a square of 4 x 4 world units (about 16 pixels, over
  // the rock texture's cracks) around a world point; r -1 when off the
  // picture.
  static Rgb At(const gfx::Image& image, const ShotFrame& f, const Vector2& world) {
    const float scale = static_cast<float>(image.height) / f.zoom;
    const int x = static_cast<int>(image.width * 0.5f + (world.x - f.cx) * scale);
    const int y = static_cast<int>(image.height * 0.5f - (world.y - f.cy) * scale);
    const int h = static_cast<int>(2.0f * scale);
    if (x < h || y < h || x >= image.width - h || y >= image.height - h) return {-1, -1, -1};
    Rgb sum;
    int n = 0;
    for (int dy = -h; dy <= h; ++dy) {
      for (int dx = -h; dx <= h; ++dx) {
        ++n;
        const std::size_t i = (static_cast<std::size_t>(y + dy) * image.width + (x + dx)) * 4;
        sum.r += image.rgba[i];
        sum.g += image.rgba[i + 1];
        sum.b += image.rgba[i + 2];
      }
    }
    return {sum.r / n, sum.g / n, sum.b / n};
  }

  std::string dir_;
};

// No clouds drifting over the probes.
constexpr const char* kBase = "particleEnable 0\n";

// At the start's height the moon's emissive background fills open air, so
// the lights show on the rock: its face is brighter under each light than
// between them, where neither reaches, and the pillar's face toward the
// shadowed light is brighter than its far face. The pillar's shadow is read
// in the shadowed light's own texture (the dump "shadowMap.jpg", the light in
// its centre): the texel beyond the pillar is far darker than its mirror on
// the open side. The dumps have their targets' sizes.
TEST_F(LightingPlay, LightsShadowsAndDumps) {
  const Layout l = WriteWorld();
  // Every shadowed light leaves its texture in "shadowMap.jpg", the last
  // one drawn winning, and the lights are drawn in the handle map's order:
  // the car's headlight, a shadowed light too, is switched off so that the
  // dump is the pillar's light.
  ASSERT_EQ(Run(std::string(kBase) + "backgroundLightEnable 0\nshadowSaveTextures 1\nenablePlayerLights 0\n"), 0);
  gfx::Image image;
  ShotFrame f;
  ASSERT_TRUE(Shot(&image, &f));
  const Rgb nearShadowed = At(image, f, l.Ground(l.shadowed.x - 10.0f));
  const Rgb nearSimple = At(image, f, l.Ground(l.simple.x));
  const Rgb between = At(image, f, l.Ground(l.origin.x - 30.0f));
  const Rgb facing = At(image, f, Vector2(l.pillarLeft + 2.0f, l.shadowed.y));
  const Rgb away = At(image, f, Vector2(l.pillarRight - 2.0f, l.shadowed.y));
  for (const auto& [name, c] : {std::pair<const char*, Rgb>{"near shadowed", nearShadowed}, {"near simple", nearSimple},
                                {"between", between}, {"pillar facing", facing}, {"pillar away", away}})
    std::printf("%s: %d %d %d\n", name, c.r, c.g, c.b);
  EXPECT_GT(nearShadowed.Grey(), between.Grey() + 12);
  EXPECT_GT(nearSimple.Grey(), between.Grey() + 30);
  EXPECT_GT(facing.Grey(), away.Grey() + 10);

  gfx::Image light;
  ASSERT_TRUE(gfx::DecodeImageFile(Path("shadowMap.jpg"), &light));
  ASSERT_EQ(light.width, 256);
  ASSERT_EQ(light.height, 256);
  const auto texel = [&](float worldDx) {
    const int col = 128 + static_cast<int>(worldDx * 128.0f / 80.0f);  // radius 80 over half the texture
    return static_cast<int>(light.rgba[(128 * static_cast<std::size_t>(light.width) + col) * 4]);
  };
  const float d = l.pillarRight + 5.0f - l.shadowed.x;
  const int farSide = texel(d), openSide = texel(-d);
  std::printf("light texture: far side %d, open side %d\n", farSide, openSide);
  EXPECT_GT(openSide, 40);
  EXPECT_LT(farSide * 3, openSide);

  struct Dump {
    const char* name;
    int width, height;
  };
  const Dump dumps[] = {{"shadowMapBuffer.jpg", 512, 512}, {"shadowMapFinal.jpg", 640, 360},
                        {"shadowMap.jpg", 256, 256}, {"shadowMapEmissive.jpg", 512, 512}};
  for (const Dump& dump : dumps) {
    SCOPED_TRACE(dump.name);
    gfx::Image d;
    ASSERT_TRUE(gfx::DecodeImageFile(Path(dump.name), &d));
    EXPECT_EQ(d.width, dump.width);
    EXPECT_EQ(d.height, dump.height);
  }
  // The pillar is a caster in the shadow map: some texels are dark.
  gfx::Image shadow;
  ASSERT_TRUE(gfx::DecodeImageFile(Path("shadowMapBuffer.jpg"), &shadow));
  int dark = 0;
  for (std::size_t i = 0; i < shadow.rgba.size(); i += 4) dark += shadow.rgba[i] < 60;
  EXPECT_GT(dark, 1000);
}

// One run per case of the table, judged by the screenshot and stderr. The
// deep rock, out of every light's reach, tells a lit picture (black) from an
// unlit one (its own texture); the sky is the moon's clear colour either way.
enum class Look { Lit, Unlit, ShadowMapView };
struct ViewCase {
  const char* name;
  const char* script;
  Look look;
  const char* stderrLine;  // null: no "failed to create" line
};

class LightingViews : public LightingPlay {
 protected:
  void RunCases(const std::vector<ViewCase>& cases) {
    const Layout l = WriteWorld();
    const Vector2 sky = l.origin + Vector2(-100.0f, 50.0f);
    const Vector2 pillar((l.pillarLeft + l.pillarRight) * 0.5f, l.pillarTop - 15.0f);
    const Vector2 deep = l.origin + Vector2(-30.0f, -75.0f);
    for (const ViewCase& c : cases) {
      SCOPED_TRACE(c.name);
      e2e::RunShell("rm -rf " + Quote(Path("snapshots")));
      ASSERT_EQ(Run(std::string(kBase) + c.script), 0);
      gfx::Image image;
      ShotFrame f;
      ASSERT_TRUE(Shot(&image, &f));
      const Rgb s = At(image, f, sky);
      const Rgb p = At(image, f, pillar);
      const Rgb r = At(image, f, deep);
      std::printf("%s: sky %d %d %d pillar %d %d %d deep rock %d %d %d\n", c.name, s.r, s.g, s.b, p.r, p.g, p.b, r.r,
                  r.g, r.b);
      switch (c.look) {
        case Look::Lit:
          EXPECT_LT(r.Grey(), 20);
          break;
        case Look::Unlit:
          EXPECT_GT(r.Grey(), 60);
          break;
        case Look::ShadowMapView:  // air white, casters black
          EXPECT_GT(s.Grey(), 200);
          EXPECT_LT(p.Grey(), 15);
          EXPECT_LT(r.Grey(), 15);
          break;
      }
      if (c.stderrLine) {
        EXPECT_NE(Stderr().find(c.stderrLine), std::string::npos);
      } else {
        EXPECT_EQ(Stderr().find("failed to create"), std::string::npos);
      }
    }
  }
};

TEST_F(LightingViews, DebugViewSwitches) {
  RunCases({
      {"lit", "", Look::Lit, nullptr},
      {"lighting off", "lightEnable 0\n", Look::Unlit, nullptr},
      {"the shadow map view", "lightShowTexture 4\n", Look::ShadowMapView, nullptr},
      {"normal mapping on the built-in shaders", "normalMappingEnable 1\n", Look::Lit, nullptr},
  });
}

// A target that cannot be made switches the lighting off with its red line:
// the picture is unlit. A broken local shader puts its compile log on stderr
// and the built-in copy runs.
TEST_F(LightingViews, FailuresGiveAnUnlitPictureOrTheBuiltInShader) {
  RunCases({
      {"an impossible shadow map size", "shadowMapTextureSize 100000\n", Look::Unlit,
       "Shadow map texture failed to create!   Lights disabled."},
      {"an impossible final light map size", "finalLightTextureSize -5\n", Look::Unlit,
       "Final light map texture failed to create. Lights disabled!"},
  });
  std::ofstream(Path("shadowLightShader.psh")) << "vec4 ps_main() { this does not compile }\n";
  RunCases({{"a broken local shadow light shader", "normalMappingEnable 1\n", Look::Lit, nullptr}});
  EXPECT_NE(Stderr().find("pixel shader failed to compile"), std::string::npos);
  EXPECT_EQ(Stderr().find("Shadow light shader failed to create"), std::string::npos);
}

}  // namespace
