// The blaster through the real car: its rhythm, heat, overheat and charge,
// the long-shot speed, and what its shots do to walls, rock and enemies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_input.h"
#include "engine/core/game_sound.h"
#include "engine/render/game_particle_emitter.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tests/support/fake_audio_backend.h"

namespace {

class BlasterTest : public PlayerWeaponsTest {
 protected:
  // The cursor up and to the right of the car, in the open sky.
  void AimAtSky() { PointCursorAt(CarPosition() + Vector2(150, 120)); }
};

// Held from cold: a shot every 11 or 12 steps; the 14th brings the heat to
// 1, overheats with sound 20 and the next shot comes 201 steps later. The
// heat sets the spread before each shot adds its 0.18. The first cold shot
// carries the charge of the steps before it (0.005 a step).
TEST_F(BlasterTest, HeldFromColdOverheatsAtTheFourteenthShot) {
  StartAndSettle();
  PlayerBlaster* b = Blaster();
  b->heat = 0.0f;
  b->charge = 0.0f;
  const int overheatsBefore = PlayCount(sound_ids::kOverheat);
  AimAtSky();
  Hold(kActionBlaster);
  std::vector<int> shotSteps;
  std::vector<PlayerBlasterProjectile*> first;
  for (int i = 0; i < 420; ++i) {
    const int mark = Mark();
    Step();
    AimAtSky();
    const auto made = MadeSince<PlayerBlasterProjectile>(mark);
    ASSERT_LE(made.size(), 1u);
    if (!made.empty()) {
      shotSteps.push_back(i);
      if (first.empty()) first.push_back(made[0]);
      if (b->heat < 1.0f) {
        EXPECT_NEAR(b->def.spread, 0.25f * (b->heat - 0.18f), 1e-5f) << "shot " << shotSteps.size();
      }
      if (shotSteps.size() == 1) {
        // The trail's particle speed is the long-shot count; no long shots here.
        EXPECT_FLOAT_EQ(made[0]->GetTrailEmitter()->GetDef().speed, 0.0f);
        EXPECT_GE(made[0]->damage, 10.2f - 1e-4f);
        EXPECT_LE(made[0]->damage, 10.4f + 1e-4f);
        EXPECT_NEAR(made[0]->radius - 1.0f, (made[0]->damage - 10.0f) / 40.0f, 1e-5f);
      }
    }
    if (shotSteps.size() == 14 && i == shotSteps.back()) {
      EXPECT_TRUE(b->IsOverheated());
      EXPECT_EQ(PlayCount(sound_ids::kOverheat), overheatsBefore + 1);
    }
  }
  ASSERT_GE(shotSteps.size(), 15u);
  const int expected[] = {0, 11, 23, 34, 46, 58, 69, 81, 92, 104, 116, 127, 139, 150, 351};
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    EXPECT_NEAR(shotSteps[k] - shotSteps[0], expected[k], 1) << "shot " << k + 1;
  }
  EXPECT_EQ(PlayCount(sound_ids::kOverheat), overheatsBefore + 1);
}

// A cool, idle blaster charges to 1 in about 200 steps with sound 21 once;
// the charged shot has radius 2, damage 50 and a white trail of start size
// 1.2; the next shot is a plain one.
TEST_F(BlasterTest, ChargesWhileIdleAndSpendsTheChargeInOneShot) {
  StartAndSettle();
  PlayerBlaster* b = Blaster();
  b->heat = 0.0f;
  b->charge = 0.0f;
  const int chargeSounds = PlayCount(sound_ids::kBlasterCharge);
  Step(198);
  EXPECT_LT(b->GetCharge(), 1.0f);
  EXPECT_EQ(PlayCount(sound_ids::kBlasterCharge), chargeSounds);
  Step(4);
  EXPECT_FLOAT_EQ(b->GetCharge(), 1.0f);
  EXPECT_EQ(PlayCount(sound_ids::kBlasterCharge), chargeSounds + 1);
  Step(30);
  EXPECT_EQ(PlayCount(sound_ids::kBlasterCharge), chargeSounds + 1) << "once per charge";

  AimAtSky();
  const int mark = Mark();
  Hold(kActionBlaster);
  Step(2);
  const auto charged = MadeSince<PlayerBlasterProjectile>(mark);
  ASSERT_EQ(charged.size(), 1u);
  EXPECT_FLOAT_EQ(charged[0]->radius, 2.0f);
  EXPECT_FLOAT_EQ(charged[0]->damage, 50.0f);
  const ParticleSystemDef& trail = charged[0]->GetTrailEmitter()->GetDef();
  EXPECT_FLOAT_EQ(trail.startSize, 1.2f);
  EXPECT_EQ(trail.startColorA, Color(1, 1, 1, 1));
  EXPECT_EQ(trail.startColorB, Color(1, 1, 1, 1));
  EXPECT_EQ(b->GetCharge(), 0.0f);

  Step(12);
  const auto both = MadeSince<PlayerBlasterProjectile>(mark);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_FLOAT_EQ(both[1]->damage, 10.0f);
  EXPECT_FLOAT_EQ(both[1]->radius, 1.0f);
  // A warm plain shot's trail turns toward red with the heat.
  const ParticleSystemDef& warm = both[1]->GetTrailEmitter()->GetDef();
  EXPECT_FLOAT_EQ(warm.startColorA.r, 1.0f);
  EXPECT_LT(warm.startColorA.g, 1.0f);
}

TEST_F(BlasterTest, NeverChargesOnTheTitleScreen) {
  ASSERT_NE(g_player, nullptr);
  ASSERT_TRUE(control->IsTitleScreen());
  Blaster()->charge = 0.0f;
  Step(250);
  EXPECT_EQ(Blaster()->GetCharge(), 0.0f);
  EXPECT_EQ(Blaster()->heat, 0.0f);
}

// Three long-shot upgrades: shots leave at 150 on top of the car's own
// velocity, and their trail particles move at 3.
TEST_F(BlasterTest, LongShotsLeaveFasterOnTopOfTheCarsVelocity) {
  StartAndSettle();
  g_player->longShotCount = 3;
  Hold(49);  // drive right
  Step(60);
  AimAtSky();
  const int mark = Mark();
  Hold(kActionBlaster);
  PlayerBlasterProjectile* shot = nullptr;
  for (int i = 0; i < 3 && !shot; ++i) {
    Step();
    const auto made = MadeSince<PlayerBlasterProjectile>(mark);
    if (!made.empty()) shot = made[0];
  }
  ASSERT_NE(shot, nullptr);
  const Vector2 car = g_player->GetVelocity();
  EXPECT_GT(car.x, 50.0f);
  EXPECT_NEAR((shot->GetVelocity() - car).Length(), 150.0f, 0.5f);
  EXPECT_FLOAT_EQ(Blaster()->def.speed, 150.0f);
  EXPECT_FLOAT_EQ(shot->GetTrailEmitter()->GetDef().speed, 3.0f);
}

// ---------------------------------------------------------------- shots on walls

// A box of walls near the car: left [-850, -840], right [-760, -750], up to
// y 2250 on the ground; shots are launched between them.
class BlasterShotTest : public PlayerWeaponsTest {
 protected:
  void BuildWalls(int rightSet) {
    ordinary = TileAt(Vector2(-885, 2085)).set1;
    FillTiles(-850, 2090, -840, 2250, ordinary);
    FillTiles(-760, 2090, -750, 2250, rightSet);
    RebuildTerrain();
  }
  // A shot of the blaster flying right from between the walls.
  PlayerBlasterProjectile* Shoot(float damage = 10.0f) {
    PlayerBlasterProjectile* p =
        new PlayerBlasterProjectile(*Blaster(), XForm2(-800.0f, 2200.0f, 0.0f));
    p->SetLinearDamping(0.0f);
    p->damage = damage;
    return p;
  }
  // Steps until the shot dies; its bounces at death (it is deleted only at
  // the next step's purge).
  int StepUntilDead(PlayerBlasterProjectile* p, int maxSteps = 600) {
    for (int i = 0; i < maxSteps; ++i) {
      Step();
      if (p->IsDestroyed()) return p->bounces;
    }
    return -1;
  }
  // Tiles of the right wall that changed or were emptied.
  void CountWallChanges(int set, int& changed, int& emptied) {
    changed = emptied = 0;
    for (float y = 2095; y < 2250; y += 10) {
      const GameTerrainTile t = TileAt(Vector2(-755, y));
      GameTerrainTile full;
      full.set1 = static_cast<uint8_t>(set);
      if (!(t.split == full.split && t.set1 == full.set1 && t.set2 == full.set2)) ++changed;
      if (t.set1 == 0 && t.set2 == 0) ++emptied;
    }
  }
  int ordinary = 0;
};

TEST_F(BlasterShotTest, BouncesUpToTheBounceCount) {
  StartAndSettle();
  BuildWalls(TileAt(Vector2(-885, 2085)).set1);
  struct Case {
    std::string name;
    int bounceCount;
    int hitsAtDeath;
  };
  const Case cases[] = {
      {"no bounce upgrade: dies at the first wall", 0, 1},
      {"two upgrades: survives two hits, dies at the third", 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_player->bounceCount = c.bounceCount;
    PlayerBlasterProjectile* p = Shoot();
    EXPECT_EQ(StepUntilDead(p), c.hitsAtDeath);
    Step();
  }
}

// An 8 x 8 box of one team in the shot's way: loose (mass, no gravity, so
// it waits where it is put) or static.
class Obstacle : public GameObject {
 public:
  Obstacle(const Vector2& p, int side, bool loose) : GameObject(XForm2(p, 0.0f)) {
    team = side;
    if (loose) {
      GiveFloatingBox(*this);
      return;
    }
    CreatePhysicsBody(GetXFormLocal());
    ShapeDef box;
    box.SetAsBox(4, 4);
    box.density = 0;
    AddPhysicsShape(box);
  }
};

// With a bounce left a shot bounces off whatever is not an enemy: a loose
// neutral object as a static one; an enemy's body ends it, static or not.
TEST_F(BlasterShotTest, ABounceShotBouncesOffAllButEnemies) {
  StartAndSettle();
  BuildWalls(TileAt(Vector2(-885, 2085)).set1);
  struct Case {
    std::string name;
    int team;
    bool loose;
    int hitsAtDeath;
  };
  const Case cases[] = {
      {"a loose neutral box: bounces, dies at the next hit", GameTeam_None, true, 2},
      {"a static neutral box: bounces, dies at the next hit", GameTeam_None, false, 2},
      {"a static enemy body: ends the shot", GameTeam_Enemy, false, 1},
      {"a loose enemy body: ends the shot", GameTeam_Enemy, true, 1},
  };
  g_player->bounceCount = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obstacle* box = new Obstacle(Vector2(-780, 2200), c.team, c.loose);
    ASSERT_EQ(box->IsStatic(), !c.loose);
    PlayerBlasterProjectile* p = Shoot();
    EXPECT_EQ(StepUntilDead(p), c.hitsAtDeath);
    box->Destroy();
    Step();
  }
}

TEST_F(BlasterShotTest, EnemiesEndTheShotAndTakeItsDamage) {
  StartAndSettle();
  BuildWalls(TileAt(Vector2(-885, 2085)).set1);
  g_player->bounceCount = 2;
  TestEnemy* enemy = new TestEnemy(Vector2(-780, 2200));
  PlayerBlasterProjectile* p = Shoot();
  EXPECT_EQ(StepUntilDead(p), 1);
  ASSERT_EQ(enemy->hits.size(), 1u);
  EXPECT_FLOAT_EQ(enemy->hits[0].amount, 10.0f);
  EXPECT_EQ(enemy->hits[0].type, GameDamage_Normal);
}

// Weak rock never bounces a shot: kind 5 is cut (a charged shot clears the
// region), kind 4 only ricochets.
TEST_F(BlasterShotTest, WeakRockTable) {
  StartAndSettle();
  struct Case {
    std::string name;
    int set;
    float damage;
    bool cut;
    bool cleared;
    bool ricochet;
  };
  const Case cases[] = {
      {"kind 5, plain shot: a notch", kWeak5, 10.0f, true, false, false},
      {"kind 5, charged shot: the region is cleared", kWeak5, 50.0f, true, true, false},
      {"kind 4: ricochet, no dig", kDig4, 50.0f, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildWalls(c.set);
    g_player->bounceCount = 3;
    const int ricochets = PlayCount(sound_ids::kRicochet);
    PlayerBlasterProjectile* p = Shoot(c.damage);
    EXPECT_EQ(StepUntilDead(p), 0) << "killed by the rock, not by a hit";
    int changed = 0, emptied = 0;
    CountWallChanges(c.set, changed, emptied);
    EXPECT_EQ(changed > 0, c.cut);
    EXPECT_EQ(emptied > 0, c.cleared);
    EXPECT_EQ(PlayCount(sound_ids::kRicochet) > ricochets, c.ricochet);
    if (c.ricochet) {
      // At the recorded pitch, within 1 %.
      const CSound* sound = g_sound->GetSound(sound_ids::kRicochet);
      ASSERT_NE(sound, nullptr);
      const FakeAudioBackend::Sound& played = audio->sounds.at(sound->backendSound);
      for (const FakeAudioBackend::Voice& v : played.voices) {
        if (v.plays == 0) continue;
        EXPECT_NEAR(static_cast<float>(v.hz) / played.wave.sampleRate, 1.0f, 0.011f);
      }
    }
    Step();
  }
}

// A shot fired by the blaster itself at a weak wall digs it: the rock is
// found beyond the contact point, which lies in the gap.
TEST_F(BlasterShotTest, ARealShotDigsAWeakWall) {
  StartAndSettle();
  FillTiles(-830, 2090, -820, 2200, kWeak5);
  RebuildTerrain();
  const GameTerrainTile before = TileAt(Vector2(-825, 2105));
  Hold(kActionBlaster);
  bool dug = false;
  for (int i = 0; i < 120 && !dug; ++i) {
    PointCursorAt(Vector2(-828, 2100));
    Step();
    for (float y = 2095; y < 2200 && !dug; y += 10) {
      const GameTerrainTile t = TileAt(Vector2(-825, y));
      dug = !(t.split == before.split && t.set1 == before.set1 && t.set2 == before.set2);
    }
  }
  EXPECT_TRUE(dug);
}

}  // namespace

namespace {

class BlasterAimTest : public PlayerWeaponsTest {
 protected:
  // Aims at the world point for n steps (the blaster turns a fifth of the
  // remaining angle each step).
  void AimFor(const Vector2& world, int n) {
    for (int i = 0; i < n; ++i) {
      PointCursorAt(world);
      Step();
    }
  }
  Vector2 Muzzle() const { return Blaster()->GetXFormWorld().GetPosition(); }
};

// A reachable cursor: the arc at the shot speed passes through it.
// Unreachable: the arc ends on the line toward it, at its farthest
// reachable point (so it still passes within reach of that line).
TEST_F(BlasterAimTest, ArcThroughTheCursorOrItsFarthestReachablePoint) {
  StartAndSettle();
  struct Case {
    std::string name;
    Vector2 offset;  // cursor from the car
    bool reachable;
  };
  const Case cases[] = {
      {"reachable, up and right", {70, 10}, true},
      {"reachable, to the left", {-80, 10}, true},
      {"out of reach up and right", {90, 40}, false},
      {"out of reach far to the right", {600, 250}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 target = CarPosition() + c.offset;
    AimFor(target, 80);
    const Vector2 from = Muzzle();
    const float angle = Blaster()->GetXFormWorld().angle;
    const float v = Blaster()->def.speed;
    const Vector2 dir = (target - from).GetNormalized();
    const Vector2 normal(-dir.y, dir.x);
    // The ideal arc from the muzzle (the car is at rest, so no drift).
    float nearest = 1e9f, along = 0.0f;
    for (int k = 1; k < 2000; ++k) {
      const float t = k * 0.002f;
      const Vector2 p = from + Vector2::FromAngle(angle) * (v * t) + Vector2(0, -65.0f * t * t);
      const float off = std::fabs(Vector2::Dot(p - from, normal));
      const float s = Vector2::Dot(p - from, dir);
      if (s > 5.0f && off < nearest) {
        nearest = off;
        along = s;
      }
    }
    EXPECT_LT(nearest, 1.5f) << "the arc meets the line toward the cursor";
    const float distance = (target - from).Length();
    if (c.reachable) {
      EXPECT_NEAR(along, distance, 3.0f);
    } else {
      EXPECT_LT(along, distance);
      EXPECT_GT(along, 60.0f) << "as far as the speed allows";
      float unused = 0.0f;
      EXPECT_FALSE(GameWeapon::GetAimAngle(from, from + dir * (along + 10.0f), v, unused));
    }
  }
}

// Without gravity no arc can be solved: the blaster points straight from
// the car at the cursor.
TEST_F(BlasterAimTest, WithoutGravityItPointsStraightAtTheCursor) {
  StartAndSettle();
  saved.Save(g_gravity);
  g_gravity = Vector2(0, 0);
  const Vector2 target = CarPosition() + Vector2(100, 60);
  AimFor(target, 80);
  EXPECT_NEAR(TarvikMath::CapAngle(Blaster()->GetXFormWorld().angle -
                                   Vector2::GetAngle(target - CarPosition())),
              0.0f, 0.02f);
}

}  // namespace

namespace {

// The built-in world's cracked rock past the missile tank: held fire aimed
// at its lowest block from near it opens the way for the car. (Two tiles
// thick it held from 50 away: once the first block was gone, the shots aimed
// into the gap fell onto the floor and dug nothing.)
TEST_F(BlasterShotTest, HeldFireOpensTheCrackedRockPastTheMissileTank) {
  const Vector2 lowestBlock(2435.0f, 975.0f);
  const struct {
    const char* name;
    float carX;
  } cases[] = {{"right beside the rock", 2395.0f}, {"from the sign, 95 away", 2340.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveTitleAt(Vector2(c.carX, 982.0f));
    Step(60);
    ASSERT_TRUE(g_player && g_player->IsCarBuilt());
    ASSERT_NE(TileAt(lowestBlock).set1, 0) << "no cracked rock where the world had it";
    Hold(kActionBlaster);
    bool open = false;
    for (int i = 0; i < 1200 && !open; ++i) {
      PointCursorAt(lowestBlock);
      Step();
      const GameTerrainTile t = TileAt(lowestBlock);
      open = t.set1 == 0 && t.set2 == 0;
    }
    Release(kActionBlaster);
    EXPECT_TRUE(open) << "20 s of fire left the lowest block standing";
    Hold(kActionForward);
    for (int i = 0; i < 300 && CarPosition().x < 2460.0f; ++i) Step();
    EXPECT_GE(CarPosition().x, 2460.0f) << "the car did not get past the rock";
    held.clear();
    TearDown();
    SetUp();
  }
}

}  // namespace