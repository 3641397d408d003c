// What the enemies draw, on a recording device under the real render core
// (the ground enemies and bouncers have their own file): the textures per
// kind and state in their order, the indicator and eye
// colours, and the seeker's additive, shadow-coloured glow. Every enemy
// texture is a white texel, so a draw's output is its colour.
#include <cmath>
#include <map>
#include <memory>

#include "engine/render/game_render.h"
#include "game/enemies/boss_enemy.h"
#include "game/control/resource_ids.h"
#include "game/enemies/flying_enemies.h"
#include "game/enemies/rolling_enemy.h"
#include "game/enemies/turrets_and_spawners.h"
#include "platform/gfx/ffp.h"
#include "tests/enemies/enemy_arena.h"
#include "tests/support/recording_backend.h"

namespace {

using namespace texture_ids;
using namespace sound_ids;
using gfx::ffp::Rgba;

// One recorded draw, kept in the order the device received it. The colour is worked out on the CPU
// from the recorded state, so no pixels are read back.
struct ShadedDraw {
  int id;  // game texture id, -1 when unknown
  Rgba color;
  gfx::ResolvedDraw state;
};

// Puts a real GameRender on a RecordingBackend and makes it the global renderer for the length of
// a test. SetUp learns which texture handle stands for which game texture id; Draw and Ids use
// that map to turn an object's Render call into a list a test can compare.
class EnemyDrawTest : public EnemyArena {
 protected:
  void SetUp() override {
    EnemyArena::SetUp();
    savedRender = g_render;
    savedPass = gRenderPass;
    // The device takes ownership in the next statement, so this raw pointer is good only until
    // TearDown resets the device.
    rec = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64);
    device->SetAbortOnMisuse(false);
    render = std::make_unique<GameRender>(device.get(), [](const Vector2&, float) { return true; });
    render->InitDeviceObjects();
    // Each quad has to reach the backend as a draw of its own: the probe below expects exactly one
    // record per DrawQuad, and the tests count and order draws.
    render->batchQuads = false;
    g_render = render.get();
    gRenderPass = RenderPass::Color;
    const unsigned char white[4] = {255, 255, 255, 255};
    for (int id : {kDot, kCarWheel, kRoundBug, kRoundBug2, kRoundBug3, kRoundBug3Top, kRoundBug4, kRoundBug5, kRoundBug5Top,
                   kRoundBug6, kRoundBug7, kRoundBug8, kRoundBugEyes, kTurret, kTurretLight, kTurretGun, kTurret2,
                   kTurretBullet2, kBouncer, kBouncer2, kBouncer3, kBouncerEyes, kFlyingBug, kFlyingBug2,
                   kFlyingBug2Eyes, kMetroid, kDroppingEnemy, kDroppingEnemyOpen, kDroppingEnemy2,
                   kDroppingEnemyOpen2, kJumpingEnemy, kJumpingEnemy2, kJumpingEnemyEyes, kJumpingEnemy2Eyes, kBoss,
                   kBossCage, kBossBack}) {
      // Every id gets its own texture although all are the same white texel, because the handle is
      // what tells them apart later.
      render->diffuseTextures[id].texture = device->CreateTexture(1, 1, white);
      render->diffuseTextures[id].name = "enemy";
      rec->ClearRecords();
      // A probe quad shows which handle this id binds in stage 0. The assertion on the count must
      // come before draws[0] is read.
      render->DrawQuad(XForm2(), Vector2(1, 1), Color(1, 1, 1, 1), id);
      ASSERT_EQ(rec->draws.size(), 1u);
      idOf[rec->draws[0].state.textures[0]] = id;
    }
    rec->ClearRecords();
  }
  void TearDown() override {
    // The globals go back first, so nothing run later in the teardown reaches the renderer about
    // to be freed. The renderer goes before the device it was built on, and the arena, set up
    // first, is torn down last.
    gRenderPass = savedPass;
    g_render = savedRender;
    render.reset();
    device.reset();
    EnemyArena::TearDown();
  }
  // Renders the object alone, without a step, so the result shows its state exactly as the test
  // left it. The pass is put back to Color rather than to its earlier value.
  std::vector<ShadedDraw> Draw(GameObject* o, RenderPass pass = RenderPass::Color) {
    rec->ClearRecords();
    gRenderPass = pass;
    o->Render();
    gRenderPass = RenderPass::Color;
    std::vector<ShadedDraw> out;
    for (const RecordingBackend::DrawRecord& d : rec->draws) {
      auto it = idOf.find(d.state.textures[0]);
      // Only the coloured vertex format carries a colour to read; other draws are evaluated
      // without one. The first vertex stands for the whole draw, so a gradient across a quad would
      // go unnoticed.
      const bool hasColor = d.state.fvf == gfx::kFvfColorVertex;
      const Rgba white{1, 1, 1, 1};
      out.push_back({it == idOf.end() ? -1 : it->second,
                     gfx::ffp::Evaluate(d.state, hasColor, hasColor ? d.ColorVertexAt(0).color : 0, white, white),
                     d.state});
    }
    return out;
  }
  // Keeps the draw order, so comparing with a list also checks what lies over what. A texture not
  // registered in SetUp shows up as -1 and fails the comparison.
  std::vector<int> Ids(GameObject* o) {
    std::vector<int> ids;
    for (const ShadedDraw& d : Draw(o)) ids.push_back(d.id);
    return ids;
  }

  RecordingBackend* rec = nullptr;  // owned by the device
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
  GameRender* savedRender = nullptr;
  RenderPass savedPass = RenderPass::Color;
  // Backend texture handle to game texture id, filled by the probe draws in SetUp.
  std::map<uint32_t, int> idOf;
};

// The tolerance of 0.01 is about two and a half steps of an 8-bit channel (1/255 is 0.0039), which
// leaves room for rounding.
void ExpectColor(const Rgba& got, const Color& want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 0.01f) << what;
  EXPECT_NEAR(got.g, want.g, 0.01f) << what;
  EXPECT_NEAR(got.b, want.b, 0.01f) << what;
  EXPECT_NEAR(got.a, want.a, 0.01f) << what;
}

TEST_F(EnemyDrawTest, TexturesPerKind) {
  AddPlayer(Vector2(0, -110));
  struct Case {
    const char* name;
    int type;
    const char* text;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"turret: gun and base (the idle indicator is clear)", 11, "", {kTurretGun, kTurret}},
      {"seeker spawner: body (the idle indicator is clear)", 8, "", {kTurret2}},
      {"seeker", 9, "", {kTurretBullet2}},
      {"enemy spawner: a dot", 32, "5", {kDot}},
      {"boss: back, face, cage", 25, "", {kBossBack, kBoss, kBossCage}},
      {"flying 0", 2, "0", {kFlyingBug, kFlyingBug2Eyes}},
      {"flying 1", 2, "1", {kFlyingBug2, kFlyingBug2Eyes}},
      {"metroid", 17, "", {kMetroid}},
      {"rolling 0", 4, "0", {kRoundBug, kRoundBugEyes}},
      {"rolling 1 (jumps)", 4, "1", {kRoundBug2, kRoundBugEyes}},
      {"rolling 2 (shell)", 4, "2", {kRoundBug3Top, kRoundBug3, kRoundBugEyes}},
      {"rolling 3", 4, "3", {kRoundBug4, kRoundBugEyes}},
      {"rolling 4 (mini-boss)", 4, "4", {kRoundBug, kRoundBugEyes}},
      {"rolling 5 (jumping shell)", 4, "5", {kRoundBug5Top, kRoundBug5, kRoundBugEyes}},
      {"rolling 6 (mini-boss)", 4, "6", {kRoundBug2, kRoundBugEyes}},
      {"rolling 7 (plates)", 4, "7", {kRoundBug6, kRoundBug5, kRoundBugEyes}},
      {"rolling 8 (jumping plates)", 4, "8", {kRoundBug7, kRoundBug3, kRoundBugEyes}},
      {"rolling 9", 4, "9", {kRoundBug8, kRoundBug5, kRoundBugEyes}},
      {"rolling 42 as 0", 4, "42", {kRoundBug, kRoundBugEyes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObjectStub stub = ArenaStub(c.type, Vector2(0, 0), c.text);
    GameObject* o = stub.GetObjectTypeInfo().Create(stub);
    ASSERT_NE(o, nullptr);
    // Drawn straight after creation, before any step, so timers have not been started by an update
    // and the turret and spawner lists hold no kTurretLight.
    EXPECT_EQ(Ids(o), c.ids);
    o->Destroy();
    Step();
  }
}

// With the armour gone, kinds 2 and 7 look like kind 0, while the jumping kind 8 looks like kind
// 1.
TEST_F(EnemyDrawTest, RollingArmourLooksFollowTheBreak) {
  AddPlayer(Vector2(0, -110));
  struct Case {
    const char* text;
    std::vector<int> after;
  };
  for (const Case& c : {Case{"2", {kRoundBug, kRoundBugEyes}}, Case{"7", {kRoundBug, kRoundBugEyes}},
                        Case{"8", {kRoundBug2, kRoundBugEyes}}}) {
    SCOPED_TRACE(c.text);
    auto* r = Spawn<RollingEnemy>(4, Vector2(0, -100), c.text);
    r->ApplyDamage(10, nullptr, 2);  // the mining laser breaks shells and plates
    EXPECT_EQ(Ids(r), c.after);
    r->Destroy();
    Step();
  }
}

// The indicator's alpha is the elapsed part of the countdown in red, or the remaining part of the
// stun in green. Both enemies serve several cases and no step runs in between, so the timers stay
// as each case sets them.
TEST_F(EnemyDrawTest, IndicatorColours) {
  AddPlayer(Vector2(0, -110));
  auto* t = Spawn<GameTurret>(11, Vector2(-135, 110));
  auto* s = Spawn<GameSeekerSpawner>(8, Vector2(-135, 0));
  struct Case {
    const char* name;
    GameEnemy* enemy;
    GameTimer* countdown;
    GameTimer* stun;
    float countdownDone, stunDone;  // fractions elapsed, < 0 not set
    RenderPass pass;
    Color want;
  };
  const Case cases[] = {
      {"turret idle: dark red", t, &t->burstTimer, &t->stunTimer, -1, -1, RenderPass::Color, Color(1, 0, 0, 0)},
      {"turret half way: red 0.5", t, &t->burstTimer, &t->stunTimer, 0.5f, -1, RenderPass::Color, Color(1, 0, 0, 0.5f)},
      {"turret stunned a quarter: green 0.75", t, &t->burstTimer, &t->stunTimer, -1, 0.25f, RenderPass::Color,
       Color(0, 1, 0, 0.75f)},
      {"spawner half way: red 0.5", s, &s->launchTimer, &s->stunTimer, 0.5f, -1, RenderPass::Color,
       Color(1, 0, 0, 0.5f)},
      {"spawner stunned three quarters: green 0.25", s, &s->launchTimer, &s->stunTimer, -1, 0.75f, RenderPass::Color,
       Color(0, 1, 0, 0.25f)},
      // Last: the emissive pass leaves the device's lighting state as the
      // pipeline's next pass would reset it.
      {"turret emissive pass: a tenth", t, &t->burstTimer, &t->stunTimer, 0.5f, -1, RenderPass::Emissive,
       Color(1, 0, 0, 0.05f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, the half-run countdown of one case would still be set in the stun case
    // that follows it.
    c.countdown->Clear();
    c.stun->Clear();
    if (c.countdownDone >= 0) c.countdown->Set(1.0f, c.countdownDone);
    // The second argument is seconds already elapsed: a quarter of the 4 s stun is 1 s, which
    // leaves 3 of 4 and so an alpha of 0.75.
    if (c.stunDone >= 0) c.stun->Set(4.0f, 4.0f * c.stunDone);
    const auto drawn = Draw(c.enemy, c.pass);
    const ShadedDraw* indicator = nullptr;
    for (const ShadedDraw& d : drawn)
      if (d.id == kTurretLight) indicator = &d;
    if (c.want.a == 0.0f) {
      EXPECT_EQ(indicator, nullptr) << "alpha 0 draws nothing";
      continue;
    }
    ASSERT_NE(indicator, nullptr);
    // In the emissive pass only alpha is compared: half way gives 0.5, and a tenth of that is
    // 0.05.
    if (c.pass == RenderPass::Color) {
      ExpectColor(indicator->color, c.want, c.name);
    } else {
      EXPECT_NEAR(indicator->color.a, c.want.a, 0.01f);
    }
  }
}

TEST_F(EnemyDrawTest, EyeColours) {
  AddPlayer(Vector2(0, -110));
  auto* f = Spawn<FlyingEnemy>(2, Vector2(0, 0), "0");
  // Renders afresh on each call, so it follows the fields changed in between. If no eyes are
  // drawn, the -1 channels fail any colour comparison.
  auto eyes = [&]() -> Rgba {
    for (const ShadedDraw& d : Draw(f))
      if (d.id == kFlyingBug2Eyes) return d.color;
    return Rgba{-1, -1, -1, -1};
  };
  f->eyePhase = 0.0f;
  ExpectColor(eyes(), Color(1, 1, 1, 1), "full health: white at the pulse's top");
  // Set directly instead of through ApplyDamage, so the enemy is drawn at zero health without
  // going through a hit. Blue falls from 1 to 0 with the health while red and green stay.
  f->health = 0.0f;
  f->eyePhase = 0.0f;
  ExpectColor(eyes(), Color(1, 1, 0, 1), "no health left: yellow");
  // Full health again, so that the loss of green and blue can only come from the shot timer, set
  // here with its whole second elapsed. No step runs, so no update can act on it before the draw.
  f->health = f->maxHealth;
  f->shotTimer.Set(1.0f, 1.0f);
  ExpectColor(eyes(), Color(1, 0, 0, 1), "the shot timer run out: red");
}

TEST_F(EnemyDrawTest, SeekerGlowsAdditivelyInItsOwnShadowColour) {
  AddPlayer(Vector2(0, -110));
  auto* seeker = Spawn<GameSeeker>(9, Vector2(0, 0));
  auto drawn = Draw(seeker);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(drawn[0].state.blendEnable);
  EXPECT_EQ(drawn[0].state.destBlend, gfx::kBlendOne) << "additive";
  // The next sprite blends normally again.
  rec->ClearRecords();
  // A plain sprite drawn right after the seeker would show an additive blend left behind in the
  // device state.
  render->DrawQuad(XForm2(), Vector2(1, 1), Color(1, 1, 1, 1), kDot);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].state.destBlend, gfx::kBlendInvSrcAlpha);
  // In a shadow pass it keeps its colour instead of the shadow colour, and
  // the override ends with the draw.
  drawn = Draw(seeker, RenderPass::Shadow);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_GT(drawn[0].color.r, 0.5f);
  // Back at zero, the count shows that the seeker's draw ended every override it began.
  EXPECT_EQ(gShadowColorOverrideCount, 0);
}

}  // namespace
