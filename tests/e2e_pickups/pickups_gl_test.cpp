// Pickups, the booster and the crate drawn through the real GL device and
// read back, with particles off so that only the objects' own draws show: an
// energy tank shows its icon's magenta plate, a crate its wood and a pulsing
// overlay, and where a booster or a spawner stands the background stays as
// it was (the base drawing would fill their sensors red). Needs a display
// (Xvfb with Mesa's software renderer is enough); without one every test
// skips, unless REQUIRE_GL=1 makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_particle_emitter.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "tests/pickups/pickups_fixture.h"
#include "tests/support/gl_probe.h"
#include "tests/support/hidden_gl_render.h"

namespace {

// 256 x 256 pixels over 64 x 64 world units: 4 pixels a unit.
constexpr int kSize = 256;
constexpr float kView = 64.0f;
constexpr GlProbe kProbe{kSize, kView};
constexpr uint32_t kBackground = 0xFF204060u;  // ARGB

HiddenGlContext& Gl() {
  static HiddenGlContext gl({kSize, kSize});
  return gl;
}

class PickupsGlTest : public PickupsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_HIDDEN_GL(Gl());
    PickupsTest::SetUp();
    saved.Save(g_particleEnable);
    g_particleEnable = false;
    std::string why;
    gl = MakeHiddenGlRender(Gl(), kSize, kSize, &why, {.moveTerrainRender = true});
    ASSERT_TRUE(gl) << why;
    device = gl->device.get();
    control->LoadTextures();
    StartAndSettle();
    centre = CarPosition() + Vector2(0, 60);  // open sky above the car
    GameControlBase::frameInterpolation = 0.0f;
  }
  void TearDown() override {
    if (!gl) return;
    gl.reset();
    saved.Restore();
    PickupsTest::TearDown();
  }

  // One object alone in the colour pass over the background, top row first.
  std::vector<unsigned char> Draw(GameObject& o) {
    std::vector<unsigned char> px = kProbe.Draw(*device, centre, [&] { o.Render(); }, kBackground);
    EXPECT_FALSE(px.empty());
    return px;
  }

  // Pixels matching within a world rectangle (offsets from the centre).
  int Count(const std::vector<unsigned char>& px, Vector2 lo, Vector2 hi,
            const std::function<bool(int, int, int)>& match) const {
    return kProbe.Count(px, lo, hi, match);
  }

  static bool Background(int r, int g, int b) {
    return std::abs(r - 0x20) <= 2 && std::abs(g - 0x40) <= 2 && std::abs(b - 0x60) <= 2;
  }
  static bool Magenta(int r, int g, int b) { return r > 150 && b > 150 && g < 100; }
  static bool Wood(int r, int g, int b) {
    return r >= 90 && r <= 200 && g >= 60 && g <= 150 && b >= 20 && b <= 100 && r > g && g > b;
  }

  SavedGlobals saved;
  std::unique_ptr<HiddenGlRender> gl;
  gfx::Device* device = nullptr;  // owned by gl
  Vector2 centre;
};

TEST_F(PickupsGlTest, EnergyTankShowsItsMagentaPlate) {
  struct Case {
    const char* name;
    const char* text;
    bool magenta;
  };
  const Case cases[] = {{"energy tank: the magenta plate", "2", true}, {"kind 0: the plain circle", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemPickup* item = Spawn<ItemPickup>(MakeStub(5, centre, c.text));
    ASSERT_NE(item, nullptr);
    const std::vector<unsigned char> px = Draw(*item);
    ASSERT_FALSE(px.empty());
    const int magenta = Count(px, {-10, -10}, {10, 10}, Magenta);
    if (c.magenta) {
      EXPECT_GT(magenta, 60);  // 128 here
    } else {
      EXPECT_EQ(magenta, 0);
      EXPECT_LT(Count(px, {-10, -10}, {10, 10}, Background), 20 * 20 * 16) << "the circle shows";
    }
    EXPECT_EQ(Count(px, {-32, 14}, {32, 32}, Background), 64 * 18 * 16) << "nothing far from the item";
    item->Destroy();
  }
}

TEST_F(PickupsGlTest, CrateShowsWoodAndAPulsingOverlay) {
  GameCrate* crate = Spawn<GameCrate>(MakeStub(1, centre, "", Vector2(5, 5)));
  ASSERT_NE(crate, nullptr);
  crate->SetHasGravity(false);
  const std::vector<unsigned char> first = Draw(*crate);
  ASSERT_FALSE(first.empty());
  EXPECT_GT(Count(first, {-4, -4}, {4, 4}, Wood), 150);
  // The overlay's alpha follows the run clock: later, the picture differs.
  Step(20);
  crate->SetXFormWorld(XForm2(centre, 0.0f));
  crate->SetXFormLast(XForm2(centre, 0.0f));
  const std::vector<unsigned char> later = Draw(*crate);
  ASSERT_EQ(later.size(), first.size());
  int changed = 0;
  for (std::size_t i = 0; i < first.size(); i += 4) {
    changed += std::abs(first[i] - later[i]) + std::abs(first[i + 1] - later[i + 1]) +
                           std::abs(first[i + 2] - later[i + 2]) > 6
                   ? 1
                   : 0;
  }
  EXPECT_GT(changed, 50) << "the overlay did not pulse";
  EXPECT_EQ(Count(first, {-32, 8}, {32, 32}, Background), 64 * 24 * 16) << "nothing beyond the crate";
}

TEST_F(PickupsGlTest, BoosterAndSpawnerLeaveTheBackgroundAsItWas) {
  GameObject* booster = Spawn<SpeedBooster>(MakeStub(14, centre, "", Vector2(20, 10)));
  GameObject* spawner = Spawn<PickupSpawner>(MakeStub(22, centre, "0", Vector2(8, 8)));
  ASSERT_TRUE(booster && spawner);
  for (GameObject* o : {booster, spawner}) {
    const std::vector<unsigned char> px = Draw(*o);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(Count(px, {-32, -32}, {32, 32}, Background), kSize * kSize);
  }
}

}  // namespace
