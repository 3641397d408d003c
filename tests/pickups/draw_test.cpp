// What the pickups, the booster and the crate send to a recording device:
// the booster and the spawner draw nothing themselves (the base drawing
// would fill their sensors red), an item shows its icon by kind and stays
// out of the shadow pass, a missile pickup shows the missile standing up,
// and a crate draws its wood and then its pulsing overlay. Each draw's
// texture is named by drawing every registered texture alone first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "tests/pickups/pickups_fixture.h"
#include "tests/support/recording_render.h"

namespace {

// Draws renders a single object and returns what reached the recorder; Name turns a draw's texture
// handle into the registered name through nameOf, which SetUp fills.
class PickupDrawTest : public PickupsTest {
 protected:
  void SetUp() override {
    PickupsTest::SetUp();
    // The recording renderer must be in place before the textures are loaded and drawn, since the
    // handles it records are the keys of nameOf.
    rec = std::make_unique<RecordingRender>();
    recorder = rec->recorder;
    control->LoadTextures();
    for (int id = 1; id < 128; ++id) {
      // Ids without a texture are passed over, so only registered ones get a name.
      if (!rec->render->diffuseTextures[id].texture) continue;
      recorder->ClearRecords();
      g_render->DrawQuad(XForm2(), Vector2(1, 1), Color(1, 1, 1, 1), id);
      ASSERT_EQ(recorder->draws.size(), 1u);
      nameOf[recorder->draws[0].state.textures[0]] = rec->render->diffuseTextures[id].name;
    }
    StartAndSettle();
    // Taken after settling, because the car may still move until then.
    at = CarPosition() + Vector2(20, 10);
  }
  void TearDown() override {
    // Released before the base fixture is torn down, the reverse of the order in SetUp.
    rec.reset();
    PickupsTest::TearDown();
  }
  // The draws of one object's Render in a pass.
  std::vector<const RecordingBackend::DrawRecord*> Draws(GameObject& o, RenderPass pass = RenderPass::Color) {
    // The returned pointers refer into recorder->draws, so they hold only until the next call
    // clears it. Read one result before asking for another.
    recorder->ClearRecords();
    gRenderPass = pass;
    o.Render();
    // The shadow pass also runs RenderPass2, so an empty result covers both calls.
    if (pass == RenderPass::Shadow) o.RenderPass2();
    // Put back so that later rendering does not inherit the pass under test.
    gRenderPass = RenderPass::Color;
    std::vector<const RecordingBackend::DrawRecord*> out;
    for (const auto& d : recorder->draws) out.push_back(&d);
    return out;
  }
  std::string Name(const RecordingBackend::DrawRecord* d) const {
    // A handle that SetUp never saw gives a fixed text instead of failing, which then shows up in
    // the name comparison.
    auto it = nameOf.find(d->state.textures[0]);
    return it == nameOf.end() ? std::string("(untextured)") : it->second;
  }

  std::unique_ptr<RecordingRender> rec;
  RecordingBackend* recorder = nullptr;
  std::map<uint32_t, std::string> nameOf;
  Vector2 at;
};

TEST_F(PickupDrawTest, BoosterAndSpawnerDrawNothingThemselves) {
  GameObject* booster = Spawn<SpeedBooster>(MakeStub(14, at, "", Vector2(50, 10)));
  GameObject* spawner = Spawn<PickupSpawner>(MakeStub(22, at + Vector2(0, 30), "0", Vector2(8, 8)));
  ASSERT_TRUE(booster && spawner);
  for (RenderPass pass : {RenderPass::Color, RenderPass::Emissive, RenderPass::Shadow}) {
    SCOPED_TRACE(static_cast<int>(pass));
    EXPECT_TRUE(Draws(*booster, pass).empty());
    EXPECT_TRUE(Draws(*spawner, pass).empty());
  }
}

TEST_F(PickupDrawTest, ItemIconByKindAndNoneInTheShadowPass) {
  struct Case {
    const char* text;
    const char* icon;
  };
  // Texts 2 to 7 each have their own icon; the other digits tried, and a text that is no number,
  // fall back to the circle.
  const Case cases[] = {{"2", "energyTank"}, {"3", "missilePod"}, {"4", "longShot"}, {"5", "digGun"},
                        {"6", "boostBoots"}, {"7", "bounceShot"}, {"0", "circle"},   {"9", "circle"},
                        {"x", "circle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind text ") + c.text);
    ItemPickup* item = Spawn<ItemPickup>(MakeStub(5, at, c.text));
    ASSERT_NE(item, nullptr);
    const auto draws = Draws(*item);
    // The icon, then its additive emissive pulse.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Name(draws[0]), c.icon);
    EXPECT_EQ(Name(draws[1]), c.icon);
    // The length of the world matrix's first row is the scale along the object's x axis, whatever
    // its rotation: 10 for an item.
    EXPECT_NEAR(std::hypot(draws[0]->state.world.m[0][0], draws[0]->state.world.m[0][1]), 10.0f, 1e-3f);
    EXPECT_TRUE(Draws(*item, RenderPass::Shadow).empty());
    item->Destroy();
  }
}

TEST_F(PickupDrawTest, SmallPickupShowsOnlyTheMissileStandingUp) {
  struct Case {
    int kind;
    bool drawn;
  };
  // Of the kinds tried, only 1 draws something; 0 and 8 must leave the recorder empty.
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{8, false}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    SmallPickup* p = new SmallPickup(XForm2(at, 0.0f), c.kind);
    const auto draws = Draws(*p);
    if (!c.drawn) {
      EXPECT_TRUE(draws.empty());
    } else {
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(Name(draws[0]), "missile");
      const gfx::Mat4& w = draws[0]->state.world;
      EXPECT_NEAR(std::hypot(w.m[0][0], w.m[0][1]), 7.0f, 1e-3f);
      // The first row is the image of the x axis, so its angle is the rotation. The pickup was
      // created at angle 0, so the quarter turn is added in drawing.
      EXPECT_NEAR(std::atan2(w.m[0][1], w.m[0][0]), TarvikMath::PI / 2.0f, 1e-4f);
    }
    p->Destroy();
  }
}

TEST_F(PickupDrawTest, CrateDrawsWoodThenItsPulsingOverlay) {
  GameCrate* crate = Spawn<GameCrate>(MakeStub(1, at, "", Vector2(5, 5)));
  ASSERT_NE(crate, nullptr);
  // Started at the opposite ends of the range, so the first sample replaces both.
  float lowest = 1.0f, highest = 0.0f;
  // i runs 0, 7, up to 56, and each pass steps 7 times before it looks: nine samples over 63
  // steps.
  for (int i = 0; i < 60; i += 7) {
    SCOPED_TRACE("step " + std::to_string(i));
    Step(7);
    const auto draws = Draws(*crate);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Name(draws[0]), "crate");
    EXPECT_EQ(Name(draws[1]), "crate2");
    EXPECT_NEAR(std::hypot(draws[0]->state.world.m[0][0], draws[0]->state.world.m[0][1]), 5.0f, 1e-3f);
    const float alpha = draws[1]->state.material.diffuse.a;
    // The overlay fades between a quarter and full opacity but never vanishes; the small margin
    // allows for float rounding.
    EXPECT_GE(alpha, 0.25f - 1e-4f);
    EXPECT_LE(alpha, 1.0f + 1e-4f);
    lowest = std::min(lowest, alpha);
    highest = std::max(highest, alpha);
  }
  // A constant alpha would pass the range checks above but give a difference of 0 here.
  EXPECT_GT(highest - lowest, 0.05f) << "the overlay pulses";
}

}  // namespace
