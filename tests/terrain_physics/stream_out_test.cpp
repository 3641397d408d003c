// Objects leaving the streaming window around the player: removed without
// their death effects, and back from their records when their patch is
// spawned again.
#include <map>
#include <string>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/object_types.h"
#include "engine/terrain/placed_objects.h"
#include "tests/terrain_physics/terrain_physics_fixture.h"

namespace terrain_physics_test {
namespace {

// What the stand-ins' deaths would do: sounds, drops, the removed set, the
// escape countdown. None of it may happen through streaming.
struct DeathEffects {
  std::vector<std::string> log;
  bool countdownStarted = false;
};
DeathEffects g_effects;

// A dynamic body on the object (engine gravity off, so it stays put).
void GiveBody(GameObject& o, b2Body*& body, float halfSize) {
  b2BodyDef def;
  def.position.Set(o.GetXFormWorld().x, o.GetXFormWorld().y);
  body = g_physics->CreateBody(def, &o);
  ShapeDef shape;
  shape.SetAsBox(halfSize, halfSize);
  shape.density = 1.0f;
  g_physics->CreateShape(body, shape);
  o.SetHasGravity(false);
}

class KindObject : public GameObject {
 public:
  explicit KindObject(const GameObjectStub& stub, const char* kind_) : GameObject(stub), kind(kind_) {
    ++created[kind];
  }
  ~KindObject() override {
    if (body && g_physics) g_physics->DestroyBody(body);
    body = nullptr;
  }
  std::string kind;
  int ownKills = 0;
  static std::map<std::string, int> created;

 protected:
  b2Body*& Body() { return body; }
};
std::map<std::string, int> KindObject::created;

// An emitter child: its own Kill lets its particles finish (here: at once).
class TrailEmitter : public GameObject {
 public:
  explicit TrailEmitter(GameObject* parent) : GameObject(XForm2(), parent) { MarkAsParticleEmitter(); }
  void Kill() override {
    ++kills;
    Destroy();
  }
  int kills = 0;
};

// An enemy whose death is large: sound, drops, and removal for good.
class LargeDeathEnemy : public KindObject {
 public:
  explicit LargeDeathEnemy(const GameObjectStub& s) : KindObject(s, "enemy") {
    GiveBody(*this, Body(), 1.0f);
    trail = new TrailEmitter(this);
  }
  void Kill() override {
    ++ownKills;
    g_effects.log.push_back("enemy death sound");
    g_effects.log.push_back("enemy drops");
    if (g_terrain) g_terrain->AddRemovedObject(GetHandle());
    GameObject::Kill();
  }
  TrailEmitter* trail = nullptr;
};

class BossLike : public KindObject {
 public:
  explicit BossLike(const GameObjectStub& s) : KindObject(s, "boss") { GiveBody(*this, Body(), 3.0f); }
  void Kill() override {
    ++ownKills;
    g_effects.countdownStarted = true;
    if (g_terrain) g_terrain->AddRemovedObject(GetHandle());
    GameObject::Kill();
  }
};

class CrateLike : public KindObject {
 public:
  explicit CrateLike(const GameObjectStub& s) : KindObject(s, "crate") { GiveBody(*this, Body(), 1.0f); }
  void Kill() override {
    ++ownKills;
    g_effects.log.push_back("crate sound");
    g_effects.log.push_back("debris");
    GameObject::Kill();
  }
};

// A wall whose kill only starts its collapse; it leaves only by streaming.
class CircleWallLike : public KindObject {
 public:
  explicit CircleWallLike(const GameObjectStub& s) : KindObject(s, "wall") {}
  void Kill() override {
    ++ownKills;
    collapseStarted = true;
  }
  bool collapseStarted = false;
};

class SavePointLike : public KindObject {
 public:
  explicit SavePointLike(const GameObjectStub& s) : KindObject(s, "savepoint") {}
  void Kill() override {
    ++ownKills;
    g_effects.log.push_back("save point kill");
  }
  void StreamOut() override { Destroy(); }
};

class PlacedEmitter : public KindObject {
 public:
  explicit PlacedEmitter(const GameObjectStub& s) : KindObject(s, "emitter") { MarkAsParticleEmitter(); }
  void Kill() override {
    ++ownKills;
    Destroy();
  }
  void StreamOut() override { Kill(); }
};

template <class T>
GameObject* Make(const GameObjectStub& s) {
  return new T(s);
}

ObjectTypeInfo s_enemyType("StreamOutTestEnemy", 241, 0, Color(1, 1, 1, 1), Make<LargeDeathEnemy>);
ObjectTypeInfo s_bossType("StreamOutTestBoss", 242, 0, Color(1, 1, 1, 1), Make<BossLike>);
ObjectTypeInfo s_crateType("StreamOutTestCrate", 243, 0, Color(1, 1, 1, 1), Make<CrateLike>);
ObjectTypeInfo s_wallType("StreamOutTestWall", 244, 0, Color(1, 1, 1, 1), Make<CircleWallLike>);
ObjectTypeInfo s_saveType("StreamOutTestSavePoint", 245, 0, Color(1, 1, 1, 1), Make<SavePointLike>);
ObjectTypeInfo s_emitterType("StreamOutTestEmitter", 246, 0, Color(1, 1, 1, 1), Make<PlacedEmitter>);

class Player : public GameObject {
 public:
  Player() : GameObject(XForm2(), nullptr, false) {}
  bool IsPlayer() const override { return true; }
  void MoveTo(const Vector2& p) {
    worldXForm.SetPosition(p);
    localXForm.SetPosition(p);
  }
};

class StreamControl : public GameControlBase {
 public:
  GameObject* GetPlayer() override { return player; }
  GameObject* player = nullptr;
};

class StreamOutTest : public TerrainPhysicsTest {
 protected:
  void SetUp() override {
    TerrainPhysicsTest::SetUp();
    MakeTerrain(8);
    g_effects = {};
    KindObject::created.clear();
    control = std::make_unique<StreamControl>();
    control->player = &player;
    g_gameControl = control.get();
  }
  void TearDown() override {
    g_gameControl = nullptr;
    control.reset();  // deletes every object of the group
    TerrainPhysicsTest::TearDown();
  }

  void AddRecord(int col, int row, int type, float dx, float dy, int handle) {
    GameObjectStub stub;
    stub.type = type;
    const Vector2 p = PatchCentre(col, row) + Vector2(dx, dy);
    stub.x = p.x;
    stub.y = p.y;
    stub.handle = handle;
    Patch(col, row).stubs.push_back(stub);
  }

  // One fixed step's worth of what streaming involves: the purge, the
  // terrain's update (focus = the player) and the object streamer.
  void Step() {
    g_objectGroup.DeleteDestroyed();
    g_objectGroup.UpdateTransforms();
    terrain->Update();
    control->UpdateStreaming();
  }

  std::vector<KindObject*> Live() {
    std::vector<KindObject*> out;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* k = dynamic_cast<KindObject*>(o); k && !k->IsDestroyed()) out.push_back(k);
    return out;
  }

  Player player;
  std::unique_ptr<StreamControl> control;
};

TEST_F(StreamOutTest, KindsLeaveWithoutDeathEffectsAndComeBack) {
  const int types[] = {241, 242, 243, 244, 245, 246};
  for (int i = 0; i < 6; ++i) AddRecord(3, 3, types[i], -60.0f + 20.0f * i, 0.0f, 30001 + i);
  player.MoveTo(PatchCentre(3, 3));
  terrain->UpdatePhysicsStreaming(true);
  ASSERT_EQ(Live().size(), 6u);
  Step();
  ASSERT_EQ(Live().size(), 6u) << "objects inside the window stay";

  std::vector<KindObject*> before = Live();
  TrailEmitter* trail = nullptr;
  for (KindObject* k : before)
    if (auto* e = dynamic_cast<LargeDeathEnemy*>(k)) trail = e->trail;
  ASSERT_NE(trail, nullptr);
  const auto removedBefore = terrain->removedObjects;

  // Three patches to the right: patch (3, 3) leaves the window.
  player.MoveTo(PatchCentre(6, 3));
  Step();
  EXPECT_FALSE(Patch(3, 3).objectsSpawned);
  for (KindObject* k : before) {
    EXPECT_TRUE(k->IsDestroyed()) << k->kind;
    const int expectedOwnKills = k->kind == "emitter" ? 1 : 0;
    EXPECT_EQ(k->ownKills, expectedOwnKills) << k->kind;
  }
  EXPECT_EQ(trail->kills, 1) << "emitters are detached and let finish";
  EXPECT_TRUE(g_effects.log.empty());
  EXPECT_FALSE(g_effects.countdownStarted);
  EXPECT_EQ(terrain->removedObjects, removedBefore);

  // Back again: the purge has run, so every record spawns anew.
  player.MoveTo(PatchCentre(3, 3));
  Step();
  EXPECT_EQ(Live().size(), 6u);
  for (const char* kind : {"enemy", "boss", "crate", "wall", "savepoint", "emitter"})
    EXPECT_EQ(KindObject::created[kind], 2) << kind;
  for (int i = 0; i < 6; ++i) EXPECT_NE(g_objectGroup.GetObjectFromHandle(30001 + i), nullptr);
}

TEST_F(StreamOutTest, NoPlayerNoStreamOut) {
  AddRecord(3, 3, 243, 0.0f, 0.0f, 30100);
  player.MoveTo(PatchCentre(3, 3));
  terrain->UpdatePhysicsStreaming(true);
  control->player = nullptr;
  control->UpdateStreaming();
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_FALSE(Live()[0]->IsDestroyed());
}

TEST_F(StreamOutTest, MovingObjectsUseTightBoundsStaticOnesTheirPosition) {
  // The window around patch (3, 3) ends at this x.
  player.MoveTo(PatchCentre(3, 3));
  const float edge = terrain->GetStreamingWindow(player.GetXFormWorld().GetPosition()).maxX;
  struct Case {
    const char* name;
    int type;       // 243 moving box of half size 1, 244 static (no body)
    float centreX;  // relative to the window's right edge
    bool streamed;
  };
  const Case cases[] = {
      // The broad phase's box grows 0.1 beyond the shape; the tight one
      // (with the 0.01 polygon skin) stays inside.
      {"MovingBoxJustInside", 243, -1.06f, false},
      {"MovingBoxPokingOut", 243, -0.96f, true},
      {"StaticOnTheEdge", 244, 0.0f, false},
      {"StaticJustOutside", 244, 0.01f, true},
  };
  int handle = 30200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_objectGroup.DeleteAll();
    const Vector2 p(edge + c.centreX, PatchCentre(3, 3).y);
    GameObjectStub stub;
    stub.type = c.type;
    stub.x = p.x;
    stub.y = p.y;
    stub.handle = ++handle;
    GameObject* o = stub.GetObjectTypeInfo().Create(stub);
    ASSERT_NE(o, nullptr);
    if (c.type == 243) {
      ASSERT_FALSE(o->IsStatic());
    }
    o->UpdateTransforms();
    control->UpdateStreaming();
    EXPECT_EQ(o->IsDestroyed(), c.streamed);
  }
}

}  // namespace
}  // namespace terrain_physics_test

namespace terrain_physics_test {
namespace {

TEST_F(StreamOutTest, FocusIsThePlayerElseTheCameraInPlay) {
  player.MoveTo(Vector2(12.0f, -7.0f));
  EXPECT_EQ(control->GetFocusPos(), Vector2(12.0f, -7.0f));
  control->player = nullptr;
  GameCamera* savedCamera = g_camera;
  g_camera = nullptr;
  EXPECT_EQ(control->GetFocusPos(), Vector2());
  auto* camera = new GameCamera(XForm2(300.0f, 40.0f, 0.0f), 1.0f, 1.0f, 1.0f, 1000.0f);
  g_camera = camera;
  camera->SetXFormLast(XForm2(290.0f, 40.0f, 0.0f));
  EXPECT_EQ(control->GetFocusPos(), Vector2(300.0f, 40.0f));
  GameControlBase::frameInterpolation = 0.5f;
  EXPECT_EQ(control->GetFocusPosInterpolated(), Vector2(295.0f, 40.0f));
  GameControlBase::frameInterpolation = 1.0f;
  // Streaming follows it: a camera moved over the world builds patches there.
  terrain->Update();
  int cx = 0, cy = 0;
  ASSERT_TRUE(terrain->WorldToPatch(Vector2(300.0f, 40.0f), cx, cy));
  EXPECT_TRUE(Patch(cx, cy).active);
  g_camera = savedCamera;
}

}  // namespace
}  // namespace terrain_physics_test
