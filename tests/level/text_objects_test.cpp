// Text decals, the popup message and help blocks: attribute-text decoding,
// the decal's passes on the recording device, the popup's fade and the help
// block's hits from a test shot in a real physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/game_message_window.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/core/object_types.h"
#include "engine/render/game_font.h"
#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/level/text_objects.h"
#include "game/scan_int.h"
#include "tests/support/recording_backend.h"
#include "tests/support/saved_globals.h"

namespace {

// Builds a level record at the fixed place (5, 6), which later tests compare with the drawn and
// physical positions. The default sy of 20 is also the line height expected of a decal.
GameObjectStub Stub(int type, const std::string& text, float sx = 10, float sy = 20) {
  GameObjectStub s;
  s.type = type;
  s.x = 5;
  s.y = 6;
  s.sx = sx;
  s.sy = sy;
  std::memset(s.text, 0, sizeof s.text);
  // Copying at most one byte less than the field leaves the final zero from the memset in place,
  // so overlong text is cut but still terminated.
  std::memcpy(s.text, text.data(), std::min(text.size(), sizeof s.text - 1));
  return s;
}

TEST(CopyAttributeText, DecodesLineBreaks) {
  // The input is written as C++ source, so "a\\nb" is four characters with a real backslash.
  // Decoding shortens the text: 253 plain characters and a pair make 255 on input but 254 on
  // output, which still fits, while 255 plain characters lose their last.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"backslash n is a line feed", "a\\nb", "a\nb"},
      {"two backslashes then n: a backslash and a line feed", "a\\\\nb", "a\\\nb"},
      {"a trailing backslash stays", "ab\\", "ab\\"},
      {"other escapes stay", "a\\tb", "a\\tb"},
      {"255 plain characters keep 254", std::string(255, 'x'), std::string(254, 'x')},
      {"a pair at 253-254 becomes the last character", std::string(253, 'x') + "\\n", std::string(253, 'x') + "\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[kAttributeTextSize];
    // Filling the buffer with 'Z' means the terminator has to come from the copy itself; a
    // leftover zero cannot hide a missing one.
    std::memset(buffer, 'Z', sizeof buffer);
    CopyAttributeText(Stub(37, c.in), buffer);
    EXPECT_EQ(std::string(buffer), c.out);
  }
}

TEST(ScanFloat, ReadsAsPercentF) {
  struct Case {
    const char* text;
    bool ok;
    float value;
    std::size_t used;
  };
  // The used count includes leading blanks: "  0.5 rest" gives 2 blanks and 3 characters, so 5. It
  // stops before the first character that cannot continue the number, which lets a caller read
  // several numbers in a row.
  const Case cases[] = {{"  0.5 rest", true, 0.5f, 5}, {"-2e1", true, -20.0f, 4}, {"x1", false, 0, 0},
                        {"", false, 0, 0},             {"1.", true, 1.0f, 2},      {" +.25", true, 0.25f, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float v = 0;
    std::size_t used = 0;
    EXPECT_EQ(ScanFloat(c.text, v, &used), c.ok);
    // Value and count are compared on success alone; the test makes no promise about them after a
    // failed scan.
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value);
      EXPECT_EQ(used, c.used);
    }
  }
  float v = 0;
  // The scanner accepts "nan" as a number, so a caller that needs finite values has to check for
  // that itself, as the decal decoding below does. The count argument may be left out.
  EXPECT_TRUE(ScanFloat("nan", v));
  EXPECT_TRUE(std::isnan(v));
}

TEST(TextDecal, DecodesColourAndKind) {
  // The text ends at the first '#', and after it come r, g, b, a and the kind, read in that order.
  // A number that is missing or unreadable leaves its default: white, opaque, kind 0. In "a#nan
  // inf 0.5 1 1" the first two are read but not used, so red and green stay 1 while blue becomes
  // 0.5, and the kind is still the fifth number.
  struct Case {
    const char* name;
    std::string in;
    std::string text;
    Color color;
    int kind;
  };
  const Color w(1, 1, 1, 1);
  const Case cases[] = {
      {"word then red glowing", "word#1 0 0 1 2", "word", {1, 0, 0, 1}, 2},
      {"only r", "x#0.5", "x", {0.5f, 1, 1, 1}, 0},
      {"no hash keeps the defaults", "Vorlassa\\nDrive east", "Vorlassa\nDrive east", w, 0},
      {"hash first: empty text", "#0 1 0 1 3", "", {0, 1, 0, 1}, 3},
      {"garbage after the hash", "a#junk", "a", w, 0},
      {"missing numbers keep their defaults", "a#0.2 0.3", "a", {0.2f, 0.3f, 1, 1}, 0},
      {"a non-finite channel keeps its default", "a#nan inf 0.5 1 1", "a", {1, 1, 0.5f, 1}, 1},
      {"a kind beyond the int range saturates", "a#1 1 1 1 99999999999", "a", w, 2147483647},
      {"only the first hash cuts", "a#1 1 1 1 4#b", "a", w, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecalLook look;
    DecodeTextDecal(Stub(37, c.in), look);
    EXPECT_EQ(std::string(look.text), c.text);
    EXPECT_FLOAT_EQ(look.color.r, c.color.r);
    EXPECT_FLOAT_EQ(look.color.g, c.color.g);
    EXPECT_FLOAT_EQ(look.color.b, c.color.b);
    EXPECT_FLOAT_EQ(look.color.a, c.color.a);
    EXPECT_EQ(look.kind, c.kind);
    // The line height comes from the record's sy, not from the text.
    EXPECT_FLOAT_EQ(look.height, 20.0f);
  }
}

// The type number in a level record is the key to these entries. Comparing the function pointers
// as well as the names proves that the number leads to the right class's own Create and
// RenderStub.
TEST(TextObjects, TypeRecords) {
  const ObjectTypeInfo& decal = ObjectTypeRegistry::Global().Lookup(37);
  EXPECT_STREQ(decal.className, "GameTextDecal");
  EXPECT_EQ(decal.editorTexture, 73);
  EXPECT_EQ(decal.create, &GameTextDecal::Create);
  EXPECT_EQ(decal.renderStub, &GameTextDecal::RenderStub);
  EXPECT_STREQ(decal.getAttributeHelp(), "text # r g b a type");
  const ObjectTypeInfo& block = ObjectTypeRegistry::Global().Lookup(33);
  EXPECT_STREQ(block.className, "GameHelpBlock");
  EXPECT_EQ(block.editorTexture, 27);
  EXPECT_EQ(block.editorColor.r, 0.0f);
  EXPECT_EQ(block.editorColor.g, 1.0f);
  EXPECT_EQ(block.create, &GameHelpBlock::Create);
}

// The recording device under the render core, with the built-in font.
class DrawFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The device takes ownership of the backend; rec is a plain pointer kept for reading the
    // records and is valid until the device is reset.
    rec = new RecordingBackend;
    device = std::make_unique<gfx::Device>(std::unique_ptr<gfx::DeviceBackend>(rec), 640, 480);
    render = std::make_unique<GameRender>(device.get());
    render->InitDeviceObjects();
    // One draw per sprite, so that each sprite's matrix and colour can be read.
    render->batchQuads = false;
    g_render = render.get();
    GameFont::CreateVertexBuffer();
    g_gameFont = std::make_unique<GameFont>();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = false;
    // A clock well above zero lets a test place an event in the past, such as a hit 1500 ms ago,
    // and still have a positive time.
    GameTimer::gameTime = 100000;
    GameTimer::timeSinceStep = 0;
    // Whatever the setup itself drew is discarded.
    rec->ClearRecords();
  }
  void TearDown() override {
    // Game objects go first, while the render core, font and device still exist for their
    // destructors; then these are released in the reverse order of their creation.
    g_objectGroup.DeleteAll();
    g_gameFont.reset();
    GameFont::ReleaseVertexBuffer();
    g_render = nullptr;
    render.reset();
    device.reset();
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = false;
    GameTimer::gameTime = 0;
  }
  // Draw calls of one call of fn, and whether any had the emissive ambient.
  int Draws(const std::function<void()>& fn, bool* emissive = nullptr) {
    // Clearing here means that after the return rec->draws holds just this call's draws, which
    // callers then inspect. Anything needed from an earlier call must be copied before calling
    // again.
    rec->ClearRecords();
    // The emissive scope raises the ambient from the pass's 0.
    device->SetRenderState(gfx::RenderState::Ambient, 0);
    fn();
    // Triangles may still be waiting in the render core's batch; without the flush they would be
    // missing from the count or turn up in a later one.
    render->FlushTriangles();
    if (emissive) {
      *emissive = false;
      for (const auto& d : rec->draws) *emissive |= d.state.ambient != 0;
    }
    return static_cast<int>(rec->draws.size());
  }

  RecordingBackend* rec = nullptr;
  std::unique_ptr<gfx::Device> device;
  std::unique_ptr<GameRender> render;
};

// Kind 0 draws in the colour, emissive and normal map passes, and an unknown kind such as 7
// behaves the same. Kind 1 leaves out the normal map, kind 2 adds the glow, kind 3 draws into the
// normal map alone, and kind 4 waits for RenderPost. None of them draws for shadow or vision.
TEST_F(DrawFixture, DecalKindsChooseThePasses) {
  struct Pass {
    const char* name;
    RenderPass pass;
    bool normalMap;
  };
  const Pass passes[] = {{"colour", RenderPass::Color, false},
                         {"emissive", RenderPass::Emissive, false},
                         {"normal map", RenderPass::Color, true},
                         {"shadow", RenderPass::Shadow, false},
                         {"vision", RenderPass::Vision, false}};
  struct Case {
    int kind;
    bool draws[5];  // in Render, by pass above
    bool post;      // in RenderPost
  };
  const Case cases[] = {
      {0, {true, true, true, false, false}, false}, {7, {true, true, true, false, false}, false},
      {1, {true, true, false, false, false}, false}, {2, {true, true, true, false, false}, false},
      {3, {false, false, true, false, false}, false}, {4, {false, false, false, false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    auto* decal = static_cast<GameTextDecal*>(
        GameTextDecal::Create(Stub(37, "AB#1 0.5 0.25 1 " + std::to_string(c.kind))));
    for (int p = 0; p < 5; ++p) {
      SCOPED_TRACE(passes[p].name);
      // The normal map is not a pass value of its own: it is the Color pass with a second global
      // set, so both have to be set together for each row.
      gRenderPass = passes[p].pass;
      gRenderNormalMapPass = passes[p].normalMap;
      bool emissive = false;
      EXPECT_EQ(Draws([&] { decal->Render(); }, &emissive) > 0, c.draws[p]);
      if (passes[p].pass == RenderPass::Color && !passes[p].normalMap) {
        // In the record's colour, at the record's place (x 5).
        for (const auto& d : rec->draws) {
          EXPECT_EQ(d.state.material.diffuse, (gfx::ColorValue{1, 0.5f, 0.25f, 1}));
          // Row 3 of the world matrix holds the translation, so m[3][0] is the x position.
          EXPECT_FLOAT_EQ(d.state.world.m[3][0], 5.0f);
        }
      }
      if (passes[p].pass == RenderPass::Emissive && (c.kind == 0 || c.kind == 2)) {
        EXPECT_EQ(emissive, c.kind == 2) << "only kind 2 draws inside the emissive scope";
      }
    }
    // RenderPost is tried under the plain colour pass; without the reset it would run in the
    // vision pass left by the loop.
    gRenderPass = RenderPass::Color;
    gRenderNormalMapPass = false;
    EXPECT_EQ(Draws([&] { decal->RenderPost(); }) > 0, c.post);
    decal->Destroy();
  }
  // The editor preview draws whatever the kind, as the decal draws: its
  // colour, place and line height.
  auto* decal = static_cast<GameTextDecal*>(GameTextDecal::Create(Stub(37, "AB#1 0.5 0.25 1")));
  // Without a fifth number the kind is 0, which draws in the colour pass and so gives a reference
  // to compare the preview with.
  ASSERT_EQ(Draws([&] { decal->Render(); }), 1);
  const gfx::Mat4 world = rec->draws[0].state.world;
  // The preview gets kind 3, which Render would leave out of this pass, so a draw here proves that
  // the preview ignores the kind. The 0.5 passed along does not change the expected diffuse alpha
  // of 1.
  ASSERT_EQ(Draws([] { GameTextDecal::RenderStub(Stub(37, "AB#1 0.5 0.25 1 3"), 0.5f); }), 1);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(rec->draws[0].state.world.m[r][k], world.m[r][k]) << r << k;
  EXPECT_EQ(rec->draws[0].state.material.diffuse, (gfx::ColorValue{1, 0.5f, 0.25f, 1}));
  decal->Destroy();
}

// The bad value is the height for the decal and the width for the help block. Creation still
// returns an object in each case; it just has nothing to show, and the block has no body.
TEST_F(DrawFixture, BadSizesDrawNothing) {
  const float sizes[] = {0.0f, -1.0f, NAN, INFINITY};
  for (float s : sizes) {
    SCOPED_TRACE(s);
    // Counted before creation and compared after Render, so the warning line may come from either
    // of them.
    const std::size_t lines = GameMessageWindow::GetInstance().GetLines().size();
    GameObject* decal = GameTextDecal::Create(Stub(37, "AB", 10, s));
    EXPECT_EQ(Draws([&] { decal->Render(); }), 0);
    EXPECT_GT(GameMessageWindow::GetInstance().GetLines().size(), lines) << "no red line";
    EXPECT_EQ(Draws([&] { GameTextDecal::RenderStub(Stub(37, "AB", 10, s), 1); }), 0);
    decal->Destroy();
    auto* block = static_cast<GameHelpBlock*>(GameHelpBlock::Create(Stub(33, "help", s, 10)));
    EXPECT_EQ(block->GetPhysicsBody(), nullptr) << "no shape for a bad size";
    EXPECT_EQ(Draws([&] { block->Render(); }), 0);
    block->Destroy();
  }
}

TEST_F(DrawFixture, PopupFadesOverTheLastQuarter) {
  // The popup is made with new and handed back through Destroy, like other game objects, so the
  // reference must not be used after that call.
  GamePopupMessage& popup = *new GamePopupMessage(XForm2(0, 0, 0), Color(1, 1, 1, 0), 5, 0);
  EXPECT_EQ(Draws([&] { popup.RenderPost(); }), 0) << "the reset's popup is invisible";
  // A far-off last position is planted first. Show has to overwrite it too, or drawing between the
  // last and the current position would slide the text across the screen.
  popup.SetXFormLast(XForm2(500, 500, 0));
  popup.Show(XForm2(10, 20, 0), "Game saved.", 5, 5, Color(1, 1, 1, 1));
  EXPECT_EQ(popup.GetXFormLast().GetPosition().x, 10.0f) << "no slide from the old place";
  EXPECT_STREQ(popup.text, "Game saved.");
  struct Case {
    int ms;
    float fade;
  };
  // With a duration of 5 s the popup is opaque for the first 3750 ms and then fades evenly over
  // the remaining 1250. At 4375 ms half of that is left, so 0.5; at 5000 ms the fade is 0 and
  // nothing is drawn.
  for (const Case& c : {Case{0, 1}, Case{3750, 1}, Case{4375, 0.5f}, Case{5000, 0}}) {
    SCOPED_TRACE(c.ms);
    const int start = popup.showTime;
    GameTimer::gameTime = start + c.ms;
    EXPECT_NEAR(popup.GetFade(), c.fade, 1e-4f);
    EXPECT_EQ(Draws([&] { popup.RenderPost(); }) > 0, c.fade > 0);
    // The clock goes back to the start, so each case measures from the same moment.
    GameTimer::gameTime = start;
  }
  popup.Show(XForm2(0, 0, 0), "never", 5, 0, Color(1, 1, 1, 1));
  EXPECT_EQ(Draws([&] { popup.RenderPost(); }), 0) << "duration 0 never shows";
  // Text longer than the popup's buffer is cut to leave room for the terminator, not refused.
  popup.Show(XForm2(0, 0, 0), std::string(3000, 'x').c_str(), 5, 5, Color(1, 1, 1, 1));
  EXPECT_EQ(std::strlen(popup.text), kPopupTextSize - 1);
  popup.Destroy();
}

TEST_F(DrawFixture, PopupDestructorClearsTheGlobal) {
  auto* popup = new GamePopupMessage(XForm2(0, 0, 0), Color(1, 1, 1, 0), 5, 0);
  g_popupMessage = popup;
  popup->Destroy();
  // The global is checked after DeleteDestroyed because it is the destructor that has to clear it,
  // and Destroy by itself is not relied on for that.
  g_objectGroup.DeleteDestroyed();
  EXPECT_EQ(g_popupMessage, nullptr);
}

// A player's shot: team 2, a projectile, a small dynamic circle.
class TestShot : public GameObject {
 public:
  // Team and projectile flag are free to choose, so the same circle can play the player's shot, an
  // enemy's shot or the player's car. The body is created before the shape, which needs a body to
  // be attached to.
  TestShot(const Vector2& pos, int team_, bool projectile_) : GameObject(XForm2(pos, 0)), projectile(projectile_) {
    team = team_;
    CreatePhysicsBody(XForm2(pos, 0));
    ShapeDef s;
    s.type = ShapeType::Circle;
    s.radius = 1.0f;
    s.density = 1.0f;
    AddPhysicsShape(s);
  }
  bool IsProjectile() const override { return projectile; }
  bool projectile;
};

class HelpBlockTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    // The globals are saved before the test changes them; later, the test's own values would be
    // the ones kept.
    saved.SaveAll(g_gravity, g_physics, g_physicsUpdateIterations);
    g_gravity = Vector2(0, 0);
    // The world must exist, and g_physics point to it, before the block is created, since the
    // block makes its body during Create.
    physics = std::make_unique<GamePhysics>();
    g_physics = physics.get();
    popup = new GamePopupMessage(XForm2(0, 0, 0), Color(1, 1, 1, 0), 5, 0);
    g_popupMessage = popup;
    block = static_cast<GameHelpBlock*>(GameHelpBlock::Create(Stub(33, "Shoot\\nhere", 10, 10)));
  }
  void TearDown() override {
    // Objects are deleted while the physics world still exists, because their bodies live in it.
    // The base TearDown then finds the group already empty.
    g_objectGroup.DeleteAll();
    physics.reset();
    g_physics = nullptr;
    DrawFixture::TearDown();
  }
  // Fires a shot from the left into the block; returns whether the popup
  // was shown (again) by it.
  bool Fire(int team, bool projectile) {
    const int before = popup->showTime;
    // Clearing showTime turns it into a detector: if it is set again after the flight, this shot
    // showed the popup. When it was not, the old value is put back, so a rejected shot leaves no
    // trace in the popup.
    popup->showTime = GameTimer::NOT_SET;
    // The shot starts 20 units left of the block's centre, at the block's own height of 6. With
    // gravity off it flies level, and at 600 units a second ten steps of 1/58 s would take it
    // about 103 units, far more than it needs.
    auto* shot = new TestShot(Vector2(block->GetXFormWorld().GetPosition().x - 20, 6), team, projectile);
    shot->SetVelocity(Vector2(600, 0));
    for (int i = 0; i < 10; ++i) physics->Update(1.0f / 58.0f);
    // The shot is removed at once, so that the next one meets just the block.
    shot->Destroy();
    g_objectGroup.DeleteDestroyed();
    const bool shown = popup->showTime != GameTimer::NOT_SET;
    if (!shown) popup->showTime = before;
    return shown;
  }
  SavedGlobals saved;
  std::unique_ptr<GamePhysics> physics;
  GamePopupMessage* popup = nullptr;
  GameHelpBlock* block = nullptr;
};

TEST_F(HelpBlockTest, ShotsWithinASecondCountOnce) {
  ASSERT_NE(block->GetPhysicsBody(), nullptr);
  EXPECT_TRUE(block->IsStatic());
  // The two shots that must not count come first, with no time passing before the valid one. If
  // either had started the one-second wait, the valid shot would be refused.
  EXPECT_FALSE(Fire(GameTeam_Player, false)) << "the car itself does not trigger it";
  EXPECT_FALSE(Fire(GameTeam_Enemy, true)) << "an enemy shot does not trigger it";
  EXPECT_TRUE(Fire(GameTeam_Player, true));
  EXPECT_STREQ(popup->text, "Shoot\nhere");
  EXPECT_EQ(popup->duration, 5.0f);
  // The popup opens at the block's own x, and its text has the line break already decoded.
  EXPECT_EQ(popup->GetXFormWorld().GetPosition().x, 5.0f);
  const int firstHit = block->hitTime;
  GameTimer::gameTime += 500;
  EXPECT_FALSE(Fire(GameTeam_Player, true)) << "within 1 s of the accepted hit";
  // A refused hit must not move hitTime. The next shot comes 600 ms after this one but 1100 ms
  // after the accepted one, so it would be refused if the wait had been restarted.
  EXPECT_EQ(block->hitTime, firstHit);
  GameTimer::gameTime += 600;
  EXPECT_TRUE(Fire(GameTeam_Player, true)) << "after 1 s, again";
  EXPECT_GT(block->hitTime, firstHit);
}

TEST_F(HelpBlockTest, FlashColours) {
  // Colours come from floating-point blending, so they are compared within 1e-4 per channel.
  auto near = [](const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
  };
  EXPECT_TRUE(near(block->GetBlockColor(), Color(0, 1, 0, 1))) << "at rest green";
  EXPECT_TRUE(near(block->GetOverlayColor(), Color(1, 0.7f, 0, 1))) << "with an orange overlay";
  // Setting hitTime directly starts the flash without a shot, as the colours depend on the time
  // since that moment.
  block->hitTime = GameTimer::gameTime;
  EXPECT_TRUE(near(block->GetBlockColor(), Color(0, 1, 1, 1))) << "cyan at the hit";
  EXPECT_TRUE(near(block->GetOverlayColor(), Color(1, 1, 1, 1)));
  EXPECT_TRUE(near(block->GetLightColor(), Color(1, 1, 1, 1)));
  GameTimer::gameTime += 3000;
  EXPECT_TRUE(near(block->GetBlockColor(), Color(0, 1, 0, 1))) << "back after 3 s";
  EXPECT_TRUE(near(block->GetLightColor(), Color(0.2f, 1, 0.2f, 0.7f)));
}

// What Render draws: the block in "helpBlock" (27) and over it the overlay in
// "helpBlock2" (28), each in its flash colour, and the block's light takes
// the light's flash colour.
TEST_F(HelpBlockTest, RenderDrawsBothLayersInTheirFlashColoursAndLightsTheLight) {
  // One marked texel per texture, so that each draw's texture can be told.
  for (int id : {texture_ids::kHelpBlock, texture_ids::kHelpBlock2}) {
    // The red byte carries the texture id and the green 7 serves as a signature, so a draw with
    // some other texture is not mistaken for a marked one.
    const unsigned char px[4] = {static_cast<unsigned char>(id), 7, 7, 7};
    render->diffuseTextures[id].texture = device->CreateTexture(1, 1, px);
  }
  ASSERT_NE(block->light, nullptr);
  struct Drawn {
    int texture;
    gfx::ColorValue colour;
  };
  // Returns the draws in the order they were made, so index 0 is the lower layer. A draw without a
  // texture, or with one that lacks the 1 x 1 size or the signature, is reported as -1.
  auto drawn = [&] {
    std::vector<Drawn> out;
    Draws([&] { block->Render(); });
    for (const auto& d : rec->draws) {
      const RecordingBackend::TextureInfo* t = rec->Texture(d.state.textures[0]);
      out.push_back({t && t->rgba.size() == 4 && t->rgba[1] == 7 ? t->rgba[0] : -1, d.state.material.diffuse});
    }
    return out;
  };
  auto same = [](const gfx::ColorValue& a, const Color& b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
  };
  struct Case {
    const char* name;
    int msSinceHit;  // -1: never hit
    Color block, overlay, light;
  };
  // At 1500 of 3000 ms each channel is midway between its hit and rest values: the overlay's green
  // between 1 and 0.7 is 0.85, and the light's red between 1 and 0.2 is 0.6.
  const Case cases[] = {
      {"at rest", -1, Color(0, 1, 0, 1), Color(1, 0.7f, 0, 1), Color(0.2f, 1, 0.2f, 0.7f)},
      {"at the hit", 0, Color(0, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1)},
      // Halfway through the 3 s flash: the colours halfway back.
      {"1.5 s after the hit", 1500, Color(0, 1, 0.5f, 1), Color(1, 0.85f, 0.5f, 1), Color(0.6f, 1, 0.6f, 0.85f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hit is moved into the past while the clock stands still, so every case runs at the same
    // game time.
    block->hitTime = c.msSinceHit < 0 ? GameTimer::NOT_SET : GameTimer::gameTime - c.msSinceHit;
    // The light is blacked out first, so the colour found afterwards must have been written by
    // Render.
    block->light->color = Color(0, 0, 0, 0);
    const std::vector<Drawn> d = drawn();
    // The test stops here on a wrong count, because the lines below index both draws.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].texture, 27);
    EXPECT_TRUE(same(d[0].colour, c.block));
    EXPECT_EQ(d[1].texture, 28);
    EXPECT_TRUE(same(d[1].colour, c.overlay));
    const Color l = block->light->color;
    EXPECT_TRUE(same(gfx::ColorValue{l.r, l.g, l.b, l.a}, c.light));
  }
}

}  // namespace
