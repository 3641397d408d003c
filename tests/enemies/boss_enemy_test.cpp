// The boss, away from the arena's terrain with the real arena door and two
// circle walls: the door lock at the entry line, the kill, the pulse, the
// filter, a world without the door, and a stream-out.
#include <cmath>
#include <set>

#include "engine/core/game_message_window.h"
#include "engine/terrain/game_terrain.h"
#include "game/actors/projectile.h"
#include "game/enemies/boss_enemy.h"
#include "game/control/resource_ids.h"
#include "game/level/door.h"
#include "game/level/pickups.h"
#include "game/level/props.h"
#include "tests/enemies/enemy_arena.h"

namespace {

constexpr Vector2 kBossAt(-1600, 0);
// The lock cases below put the entry line between x -1449 and -1451, about 20 units west of the
// door's centre, so the player is past the door when it shuts.
constexpr Vector2 kDoorAt(-1430, 0);

// A body-less shot of the player's side.
class PlayerShot : public GameProjectile {
 public:
  PlayerShot() : GameProjectile(XForm2(kBossAt + Vector2(0, 80), 0.0f)) { team = GameTeam_Player; }
};

// Fixture with one boss, its door, two circle walls and a weightless player who starts at x -1440,
// still outside the entry line. Tests move the player along x and step the game to let the boss
// react.
class BossEnemyTest : public EnemyArena {
 protected:
  void SetUp() override {
    EnemyArena::SetUp();
    MoveCamera(Vector2(-1500, 0));
    boss = Create<BossEnemy>(ArenaStub(25, kBossAt));
    // The door needs this exact handle: the boss finds its door by handle, not by position or
    // type.
    GameObjectStub doorStub = ArenaStub(6, kDoorAt, "0", 0.0f, BossEnemy::kArenaDoorHandle);
    doorStub.sx = 4;
    doorStub.sy = 20;
    door = Create<GameDoor>(doorStub);
    for (Vector2 at : {Vector2(-1500, 60), Vector2(-1560, -70)}) {
      GameObjectStub wall = ArenaStub(28, at, "0");
      walls.push_back(Create<GameCircleWall>(wall));
    }
    player = AddPlayer(Vector2(-1440, 60));
    // Without gravity the player stays where a test puts it, so its x alone decides which side of
    // the line it is on.
    player->SetHasGravity(false);
    Step();
  }
  // The stub's type number picks the class that gets built; T only checks the result. A mismatch
  // fails the expectation and returns null, which callers don't test for.
  template <typename T>
  T* Create(const GameObjectStub& stub) {
    auto* o = dynamic_cast<T*>(stub.GetObjectTypeInfo().Create(stub));
    EXPECT_NE(o, nullptr);
    return o;
  }
  void MovePlayerTo(float x) { player->SetPhysicsPosAndAngle(Vector2(x, 60), 0.0f); }
  // Destroyed pickups can still be in the object group until a later step, so they are filtered
  // out.
  std::vector<SmallPickup*> Pickups() {
    std::vector<SmallPickup*> out;
    for (GameObject* o : g_objectGroup.GetObjects())
      if (auto* p = dynamic_cast<SmallPickup*>(o); p && !p->IsDestroyed()) out.push_back(p);
    return out;
  }

  BossEnemy* boss = nullptr;
  GameDoor* door = nullptr;
  std::vector<GameCircleWall*> walls;
  ArenaPlayer* player = nullptr;
};

// Each case starts from an unlocked door with the player at -1300, then moves the player to one
// unit either side of the line for a single step.
TEST_F(BossEnemyTest, LocksTheArenaDoorOnceThePlayerIsInside) {
  struct Case {
    const char* name;
    float playerX;
    bool doorOpen;
    bool locked;
    int doorSounds;
  };
  const Case cases[] = {
      {"-1449, open: the door is left alone", -1449, true, false, 0},
      {"-1449, closed: left alone", -1449, false, false, 0},
      {"-1451, open: locked and closed with one sound", -1451, true, true, 1},
      {"-1451, closed: only locked", -1451, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door->bossLocked = false;
    MovePlayerTo(-1300);
    if (c.doorOpen) door->SetOpen(true);
    Step(2);  // the blocking shape goes in the door's update
    ASSERT_EQ(door->isOpen, c.doorOpen);
    // Counted after the door was set up, so only sounds from the crossing step enter the
    // difference.
    const int sounds0 = sounds.Plays(sound_ids::kDoor);
    MovePlayerTo(c.playerX);
    Step();
    EXPECT_EQ(door->bossLocked, c.locked);
    // Open and not locked stays open (-1449); open and locked must have been shut (-1451).
    EXPECT_EQ(door->isOpen, c.doorOpen && !c.locked);
    EXPECT_EQ(sounds.Plays(sound_ids::kDoor) - sounds0, c.doorSounds);
    if (c.locked) {
      EXPECT_NE(door->blockingShape, nullptr) << "the blocking box is back";
    }
    // Close it again for the next case.
    MovePlayerTo(-1300);
    // Unlocked only after the player is back outside; with the player still inside, the next step
    // would lock it again.
    door->bossLocked = false;
    if (door->isOpen) door->SetOpen(false);
    Step();
  }
}

TEST_F(BossEnemyTest, ReopenedDoorClosesAgainNextStepWhileThePlayerStaysInside) {
  MovePlayerTo(-1451);
  Step();
  ASSERT_TRUE(door->bossLocked);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    door->SetOpen(true);
    Step();
    EXPECT_FALSE(door->isOpen);
  }
}

TEST_F(BossEnemyTest, KillStartsTheEscapeAndRemovesTheWallsForGood) {
  ASSERT_FALSE(control->GetSelfDestructTimer().IsSet());
  // Handle and sound count are read before the kill, as both are compared with what it leaves
  // behind.
  const int handle = boss->GetHandle();
  const int dies = sounds.Plays(sound_ids::kPlayerDie);
  boss->Kill();
  EXPECT_TRUE(boss->IsDestroyed());
  EXPECT_TRUE(control->GetSelfDestructTimer().IsSet());
  // No step runs between the kill and these checks, so the full 240 s are left and the slow motion
  // start equals the current game time exactly.
  EXPECT_NEAR(control->GetSelfDestructTimer().GetTimeLeft(), 240.0f, 1e-3f);
  EXPECT_EQ(player->slowMotionTime, GameTimer::gameTime);
  EXPECT_EQ(sounds.Plays(sound_ids::kPlayerDie) - dies, 1);
  const auto drops = Pickups();
  EXPECT_EQ(drops.size(), 15u);
  for (SmallPickup* p : drops) EXPECT_LE((p->GetXFormWorld().GetPosition() - kBossAt).Length(), 25.0f + 1e-3f);
  EXPECT_TRUE(terrain->IsRemoved(handle));
  for (GameCircleWall* w : walls) {
    EXPECT_TRUE(terrain->IsRemoved(w->GetHandle()));
    EXPECT_NE(w->collapseTime, GameTimer::NOT_SET) << "killed: its collapse runs";
  }
  // Called before any step, while the destroyed boss object can still be used.
  boss->Kill();
  EXPECT_EQ(Pickups().size(), 15u) << "a second kill does nothing";
  // The walls break segment by segment and go.
  Step(5 * 60);
  // Searches the group instead of the walls vector, whose pointers may be stale once the collapsed
  // walls are gone.
  for (GameObject* o : g_objectGroup.GetObjects())
    EXPECT_EQ(dynamic_cast<GameCircleWall*>(o), nullptr);
}

// The expected step is 0.03 + 0.5 x (1 - health / 1500): at 750 that is 0.03 + 0.25 = 0.28. Health
// is set directly, so even 0 triggers no death, and one direct Update gives exactly one step.
TEST_F(BossEnemyTest, PulseQuickensAsItWeakens) {
  struct Case {
    float health, step;
  };
  for (const Case c : {Case{1500, 0.03f}, Case{750, 0.28f}, Case{0, 0.53f}}) {
    SCOPED_TRACE(c.health);
    boss->health = c.health;
    const float before = boss->pulsePhase;
    boss->Update();
    EXPECT_NEAR(boss->pulsePhase - before, c.step, 1e-5f);
  }
}

TEST_F(BossEnemyTest, SolidToTheCarAndItsShots) {
  auto* shot = new PlayerShot();
  // A second boss, 200 below the first, shows that bosses don't collide with each other.
  auto* mate = Create<BossEnemy>(ArenaStub(25, kBossAt + Vector2(0, -200)));
  EXPECT_TRUE(boss->ShouldCollide(player, nullptr, player->hullShape));
  EXPECT_TRUE(boss->ShouldCollide(player, nullptr, player->sensorShape));
  EXPECT_TRUE(boss->ShouldCollide(shot, nullptr, nullptr));
  EXPECT_FALSE(boss->ShouldCollide(mate, nullptr, nullptr));
  // The hull dropped onto it rests on its top.
  player->SetHasGravity(true);
  // Released 40 above the boss's centre, it must settle with its own centre 25 to 35 above it.
  player->SetPhysicsPosAndAngle(kBossAt + Vector2(0, 40), 0.0f);
  Step(120);
  EXPECT_GT(player->GetXFormWorld().y, kBossAt.y + 25.0f);
  EXPECT_LT(player->GetXFormWorld().y, kBossAt.y + 35.0f);
}

TEST_F(BossEnemyTest, MissingDoorGivesOneRedLinePerBoss) {
  door->Destroy();
  auto* second = Create<BossEnemy>(ArenaStub(25, kBossAt + Vector2(0, -100)));
  // Lets the destroyed door leave the group before the player crosses the line.
  Step();
  auto count = [] {
    int n = 0;
    for (const LogLine& l : GameMessageWindow::GetInstance().GetLines())
      if (l.text.find("Boss arena door 36984 not found") != std::string::npos) ++n;
    return n;
  };
  const int before = count();
  MovePlayerTo(-1451);
  Step(10);
  // Two bosses over ten steps give two lines: each reports once, not once a step.
  EXPECT_EQ(count() - before, 2);
  EXPECT_FALSE(second->IsDestroyed());
}

// Checks that what Kill sets off is absent here: sounds, removal records, the escape timer,
// pickups and collapsing walls.
TEST_F(BossEnemyTest, StreamOutIsNoDeath) {
  const int played = sounds.Total();
  const size_t removed = terrain->removedObjects.size();
  boss->StreamOut();
  Step();
  EXPECT_EQ(sounds.Total(), played);
  EXPECT_EQ(terrain->removedObjects.size(), removed);
  EXPECT_FALSE(control->GetSelfDestructTimer().IsSet());
  EXPECT_TRUE(Pickups().empty());
  for (GameCircleWall* w : walls) EXPECT_EQ(w->collapseTime, GameTimer::NOT_SET);
}

TEST_F(BossEnemyTest, NoPlayerOnlyPulses) {
  player->Destroy();
  // Cleared by hand so that the boss's update sees no player at all.
  g_player = nullptr;
  Step();
  const float before = boss->pulsePhase;
  Step(10);
  // Ten steps at full health, 10 x 0.03; the tolerance is wider than for a single step because
  // rounding adds up.
  EXPECT_NEAR(boss->pulsePhase - before, 0.3f, 1e-4f);
  EXPECT_FALSE(door->bossLocked);
}

TEST_F(BossEnemyTest, Registered) {
  GameObjectStub stub;
  stub.type = 25;
  const ObjectTypeInfo& info = stub.GetObjectTypeInfo();
  EXPECT_STREQ(info.className, "BossEnemy");
  EXPECT_EQ(info.editorTexture, 66);
  EXPECT_EQ(info.editorColor, Color(1, 1, 1, 1));
  // Read from the fixture's boss, which has taken no damage, so these are its starting values.
  EXPECT_FLOAT_EQ(boss->health, 1500.0f);
  EXPECT_FLOAT_EQ(boss->contactDamage, 10.0f);
  EXPECT_TRUE(boss->IsStatic());
}

}  // namespace
