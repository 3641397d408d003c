// What the dropping, jumping and wheeled enemies and the bouncers draw: the
// texture per kind and state, the eye colours, the horizontal bouncer's
// mirroring and the robot drawing nothing once its wheel is gone. Headless:
// the real render core over the recording backend, each game texture a 1 x 1
// probe whose red byte is its id.
#include <memory>
#include <vector>

#include "engine/render/game_render.h"
#include "game/enemies/bouncers.h"
#include "game/control/resource_ids.h"
#include "game/enemies/ground_enemies.h"
#include "game/player/player.h"
#include "tests/enemies/enemy_arena.h"
#include "tests/support/recording_backend.h"

namespace {

using namespace texture_ids;
using namespace sound_ids;

// One recorded draw call, cut down to the values the tests compare.
struct SpriteDraw {
  int texture;  // game texture id, 0 untextured
  Color color;
  float scaleX;  // first entry of the sprite matrix: negative when mirrored
};

class EnemyRenderTest : public EnemyArena {
 protected:
  void SetUp() override {
    EnemyArena::SetUp();
    // The render globals are saved before they are overwritten below, so that TearDown can put
    // back what other tests expect.
    renderSaved.SaveAll(g_render, gRenderPass, gShadowColorOverrideCount);
    device.SetAbortOnMisuse(false);
    gRenderPass = RenderPass::Color;
    gShadowColorOverrideCount = 0;
    render = std::make_unique<GameRender>(&device, [](const Vector2&, float) { return true; });
    render->InitDeviceObjects();
    render->batchQuads = false;  // one draw per sprite
    // Ids start at 1 because 0 stands for untextured in SpriteDraw. Only ids up to 79 get a probe,
    // and a probe can hold an id only while it fits in one byte.
    for (int id = 1; id < 80; ++id) {
      const unsigned char px[4] = {static_cast<unsigned char>(id), 0, 0, 255};
      render->diffuseTextures[id].texture = device.CreateTexture(1, 1, px);
    }
    g_render = render.get();
  }
  void TearDown() override {
    // The global is cleared before the renderer it points to is destroyed. The saved globals come
    // back next and the arena goes last, the reverse of SetUp.
    g_render = nullptr;
    render.reset();
    renderSaved.Restore();
    EnemyArena::TearDown();
  }

  // The sprites one object's Render draws.
  std::vector<SpriteDraw> Draws(GameObject* o) {
    // Without this, the sprites of an earlier call would be counted again.
    rec->ClearRecords();
    o->Render();
    std::vector<SpriteDraw> out;
    for (const RecordingBackend::DrawRecord& d : rec->draws) {
      const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
      // A probe is recognised by its size of four bytes, green 0 and alpha 255: {12, 0, 0, 255}
      // gives 12. A missing texture, or a plain white pixel with its green of 255, gives 0.
      const int id = t && t->rgba.size() == 4 && t->rgba[1] == 0 && t->rgba[3] == 255 ? t->rgba[0] : 0;
      const gfx::Material& m = d.state.material;
      out.push_back({id, Color(m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a), d.state.world.m[0][0]});
    }
    return out;
  }
  // Keeps the draw order, so comparing the result checks the number and order of sprites as well
  // as their textures.
  static std::vector<int> Textures(const std::vector<SpriteDraw>& draws) {
    std::vector<int> out;
    for (const SpriteDraw& d : draws) out.push_back(d.texture);
    return out;
  }

  SavedGlobals renderSaved;
  // The device takes ownership through the unique_ptr below, so this pointer only borrows the
  // backend and must not be deleted here. It has to be declared before the device, because members
  // are initialised in that order.
  RecordingBackend* rec = new RecordingBackend;
  gfx::Device device{std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64};
  std::unique_ptr<GameRender> render;
};

void ExpectColor(const Color& got, const Color& want) {
  EXPECT_NEAR(got.r, want.r, 1e-3f);
  EXPECT_NEAR(got.g, want.g, 1e-3f);
  EXPECT_NEAR(got.b, want.b, 1e-3f);
  EXPECT_NEAR(got.a, want.a, 1e-3f);
}

TEST_F(EnemyRenderTest, DroppingEnemyClosedWhileHangingOpenOnceDropping) {
  struct Case {
    const char* kind;
    int hanging, dropping;
  };
  const Case cases[] = {{"0", kDroppingEnemy, kDroppingEnemyOpen}, {"1", kDroppingEnemy2, kDroppingEnemyOpen2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* d = Spawn<DroppingEnemy>(12, Vector2(0, 60), c.kind);
    // No step runs between the two draws, so the change of texture comes from Drop() alone.
    EXPECT_EQ(Textures(Draws(d)), std::vector<int>{c.hanging});
    d->Drop();
    EXPECT_EQ(Textures(Draws(d)), std::vector<int>{c.dropping});
    d->Destroy();
  }
}

TEST_F(EnemyRenderTest, JumpingEnemyBodyAndEyes) {
  auto* j = Spawn<JumpingEnemy>(24, Vector2(0, -100));
  std::vector<SpriteDraw> draws = Draws(j);
  EXPECT_EQ(Textures(draws), (std::vector<int>{kJumpingEnemy, kJumpingEnemyEyes}));
  ExpectColor(draws[1].color, Color(1, 1, 1, 1));  // full health, phase 0: white
  j->health = 0.001f;  // hurt, the pulse at phase 0: yellow
  draws = Draws(j);
  ExpectColor(draws[1].color, Color(1, 1, 0, 1));
  // Setting the start time is enough to make it draw as jumping; no physics hop is needed. Body
  // and eyes both switch to the second pair.
  j->jumpStart = GameTimer::gameTime;
  EXPECT_EQ(Textures(Draws(j)), (std::vector<int>{kJumpingEnemy2, kJumpingEnemy2Eyes}));
}

TEST_F(EnemyRenderTest, HorizontalBouncerPerKindMirroredByItsDirection) {
  struct Case {
    const char* kind;
    int texture;
  };
  const Case cases[] = {{"0", kBouncer}, {"1", kBouncer2}, {"2", kBouncer3}, {"7", kBouncer3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* b = Spawn<GameHorizontalBouncer>(16, Vector2(0, 0), c.kind);
    for (const float direction : {1.0f, -1.0f}) {
      SCOPED_TRACE(direction);
      b->rollDirection = direction;
      const std::vector<SpriteDraw> draws = Draws(b);
      ASSERT_EQ(Textures(draws), (std::vector<int>{c.texture, kBouncerEyes}));
      // A negative product means opposite signs: rolling at 1 needs a negative scaleX, rolling at
      // -1 a positive one. Body and eyes must both flip.
      for (const SpriteDraw& d : draws) EXPECT_LT(d.scaleX * direction, 0.0f) << "faces the way it rolls";
    }
    b->Destroy();
  }
}

TEST_F(EnemyRenderTest, RobotDrawsItsBoxAndWheelWhileTheWheelLives) {
  AddPlayer(Vector2(60, -60));
  auto* r = Spawn<RobotEnemy>(36, Vector2(-60, -108));
  // The box comes first and reads as 0 because it carries no probe texture.
  EXPECT_EQ(Textures(Draws(r)), (std::vector<int>{0, kCarWheel}));
  // No step follows, so the robot object is still there and its own Render has to notice that the
  // wheel is gone.
  r->GetWheel()->Destroy();
  EXPECT_TRUE(Draws(r).empty());
}

TEST_F(EnemyRenderTest, FireBallHasNoSprite) {
  auto* f = Spawn<FloatingEnemy>(19, Vector2(0, 0));
  // Empty means no draw at all, since an untextured one would still be listed with id 0.
  EXPECT_TRUE(Draws(f).empty());
}

}  // namespace
