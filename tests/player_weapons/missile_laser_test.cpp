// The missile launcher and the mining laser through the real car, and the
// lights of the three weapons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_sound.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "game/actors/explosion.h"
#include "platform/audio/audio_backend.h"
#include "tests/player_weapons/player_weapons_fixture.h"
#include "tests/support/fake_audio_backend.h"

namespace {

// A crate-like actor whose damage kills the projectile that dealt it, as
// the crate does with missiles: the missile then dies a second time in OnHit.
class KillingCrate : public GameActor {
 public:
  explicit KillingCrate(const Vector2& p) : GameActor(XForm2(p, 0.0f), nullptr, 1000.0f) {
    GiveFloatingBox(*this);
  }
  void ApplyDamage(float amount, GameObject* attacker, int type) override {
    if (attacker && attacker->IsProjectile()) attacker->Kill();
    GameActor::ApplyDamage(amount, attacker, type);
  }
};

class MissileTest : public PlayerWeaponsTest {
 protected:
  void StartWithMissiles(int count) {
    StartAndSettle();
    g_player->missiles = g_player->maxMissiles = count;
  }
  float Heading(const GameObject* o) const { return o->GetXFormWorld().angle; }
};

// A tap fires a straight missile from 40 that speeds up at 300 per second
// squared up to 150.
TEST_F(MissileTest, TappedMissileFliesStraightAndSpeedsUp) {
  StartWithMissiles(5);
  PointCursorAt(CarPosition() + Vector2(120, 150));
  Step();
  const int mark = Mark();
  Press(kActionMissile);
  Step();
  Step();
  const auto made = MadeSince<PlayerMissileProjectile>(mark);
  ASSERT_EQ(made.size(), 1u);
  PlayerMissileProjectile* m = made[0];
  EXPECT_EQ(g_player->missiles, 4);
  EXPECT_FALSE(m->HasGravity());
  EXPECT_EQ(m->damageType, GameDamage_PlayerMissile);
  EXPECT_NEAR(m->GetSpeed(), 40.0f, 300.0f / 58.0f + 0.5f);
  const float heading = Heading(m);
  // The thrust of each update acts in the next physics step: 300 / 58 a step.
  Step(3);
  const float s1 = m->GetSpeed();
  Step(5);
  EXPECT_NEAR(m->GetSpeed() - s1, 5.0f * 300.0f / 58.0f, 0.5f);
  Step(25);
  EXPECT_NEAR(m->GetSpeed(), 150.0f, 0.5f);
  EXPECT_NEAR(Heading(m), heading, 0.01f) << "not steered by a tap";
}

// Held past 0.2 s the missile turns toward the cursor at no more than 75;
// released, it flies straight and speeds up again. Holding fires only once.
TEST_F(MissileTest, HeldInputSteersTowardTheCursor) {
  StartWithMissiles(5);
  PointCursorAt(CarPosition() + Vector2(120, 150));
  Step();
  const int mark = Mark();
  Hold(kActionMissile);
  Step(2);
  auto made = MadeSince<PlayerMissileProjectile>(mark);
  ASSERT_EQ(made.size(), 1u);
  PlayerMissileProjectile* m = made[0];
  const Vector2 target = CarPosition() + Vector2(-150, 150);
  auto offTarget = [&] {
    const Vector2 want = (target - m->GetXFormWorld().GetPosition()).GetNormalized();
    return Vector2::AngleBetween(Vector2::FromAngle(Heading(m)), want);
  };
  const float offAtStart = offTarget();
  for (int i = 0; i < 50; ++i) {
    PointCursorAt(target);
    Step();
    if (i > 14) {
      EXPECT_LE(m->GetSpeed(), 75.0f + 1e-3f) << "step " << i;
    }
  }
  EXPECT_LT(offTarget(), 0.5f * offAtStart);
  EXPECT_LT(offTarget(), 0.35f);
  EXPECT_EQ(MadeSince<PlayerMissileProjectile>(mark).size(), 1u) << "no auto-fire";
  EXPECT_EQ(g_player->missiles, 4);

  Release(kActionMissile);
  Step(3);
  const float heading = Heading(m);
  Step(15);
  EXPECT_GT(m->GetSpeed(), 100.0f);
  EXPECT_NEAR(Heading(m), heading, 0.02f);
}

// Steering lasts for the missile's first 4 s only: an older missile flies
// straight on and speeds up to 150 though the input stays held.
TEST_F(MissileTest, OnlyMissilesYoungerThanFourSecondsSteer) {
  StartWithMissiles(5);
  struct Case {
    const char* name;
    int ageMs;
    bool steers;
  };
  const Case cases[] = {{"3.5 s old: steers", 3500, true}, {"4.1 s old: straight", 4100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Release(kActionMissile);
    Step(40);
    PointCursorAt(CarPosition() + Vector2(120, 150));
    Step();
    const int mark = Mark();
    Hold(kActionMissile);
    Step(2);
    const auto made = MadeSince<PlayerMissileProjectile>(mark);
    ASSERT_EQ(made.size(), 1u);
    PlayerMissileProjectile* m = made[0];
    m->launchTime = GameTimer::gameTime - c.ageMs;
    Step(12);  // the input held past 0.2 s
    const float heading = Heading(m);
    for (int i = 0; i < 15; ++i) {
      PointCursorAt(CarPosition() + Vector2(-150, 150));
      Step();
    }
    if (c.steers) {
      EXPECT_GT(std::fabs(TarvikMath::CapAngle(Heading(m) - heading)), 0.3f);
      EXPECT_LE(m->GetSpeed(), 75.0f + 1e-3f);
    } else {
      EXPECT_NEAR(Heading(m), heading, 0.02f);
      EXPECT_GT(m->GetSpeed(), 100.0f);
    }
    m->Kill();
  }
}

TEST_F(MissileTest, TheLastMissileLeavesNoneAndThenNothingFires) {
  StartWithMissiles(1);
  PointCursorAt(CarPosition() + Vector2(120, 150));
  const int mark = Mark();
  Press(kActionMissile);
  Step(2);
  EXPECT_EQ(g_player->missiles, 0);
  EXPECT_EQ(MadeSince<PlayerMissileProjectile>(mark).size(), 1u);
  Step(40);
  Press(kActionMissile);
  Step(40);
  EXPECT_EQ(g_player->missiles, 0);
  EXPECT_EQ(MadeSince<PlayerMissileProjectile>(mark).size(), 1u);
}

// On an enemy: 50 of type 1, then the explosion made 3 behind the nose
// deals its own damage of type 3 in the next step.
TEST_F(MissileTest, HitsAnEnemyThenItsExplosion) {
  StartWithMissiles(5);
  const Vector2 at = CarPosition() + Vector2(70, 40);
  TestEnemy* enemy = new TestEnemy(at);
  PointCursorAt(at);
  Step();
  const int mark = Mark();
  Press(kActionMissile);
  PlayerMissileProjectile* m = nullptr;
  for (int i = 0; i < 120 && enemy->hits.empty(); ++i) {
    PointCursorAt(at);
    Step();
    if (!m) {
      const auto made = MadeSince<PlayerMissileProjectile>(mark);
      if (!made.empty()) m = made[0];
    }
  }
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(enemy->hits.empty());
  EXPECT_TRUE(m->IsDestroyed());
  EXPECT_FLOAT_EQ(enemy->hits[0].amount, 50.0f);
  EXPECT_EQ(enemy->hits[0].type, GameDamage_PlayerMissile);
  const auto blasts = MadeSince<GameExplosion>(mark);
  ASSERT_EQ(blasts.size(), 1u);
  const XForm2 death = m->GetPhysicsXForm();
  const Vector2 behind = death.GetPosition() - Vector2::FromAngle(death.angle) * 3.0f;
  EXPECT_NEAR((blasts[0]->GetXFormWorld().GetPosition() - behind).Length(), 0.0f, 0.01f);
  EXPECT_EQ(blasts[0]->attackerHandle, g_player->GetHandle());
  // Its reach, push and damage: 30 units, 500000 and 10 at the centre.
  EXPECT_FLOAT_EQ(blasts[0]->radius, 30.0f);
  EXPECT_FLOAT_EQ(blasts[0]->impulse, 500000.0f);
  EXPECT_FLOAT_EQ(blasts[0]->damage, 10.0f);
  Step(2);
  ASSERT_EQ(enemy->hits.size(), 2u);
  EXPECT_EQ(enemy->hits[1].type, GameDamage_Explosion);
  EXPECT_GT(enemy->hits[1].amount, 0.0f);
  EXPECT_LE(enemy->hits[1].amount, 10.0f);
}

// A missile killed by what it hit dies only once: one explosion, one sound.
TEST_F(MissileTest, KilledTwiceExplodesOnce) {
  StartWithMissiles(5);
  const Vector2 at = CarPosition() + Vector2(70, 40);
  KillingCrate* crate = new KillingCrate(at);
  PointCursorAt(at);
  Step();
  const int mark = Mark();
  const int booms = PlayCount(sound_ids::kExplosionSound2);
  Press(kActionMissile);
  for (int i = 0; i < 120 && crate->health == 1000.0f; ++i) {
    PointCursorAt(at);
    Step();
  }
  ASSERT_LT(crate->health, 1000.0f);
  EXPECT_EQ(MadeSince<GameExplosion>(mark).size(), 1u);
  EXPECT_EQ(PlayCount(sound_ids::kExplosionSound2), booms + 1);
}

// ---------------------------------------------------------------- mining laser

class LaserTest : public PlayerWeaponsTest {
 protected:
  void StartWithLaser() {
    StartAndSettle();
    g_player->hasMiningLaser = true;
  }
  int LaserVolume() {
    const CSound* sound = g_sound->GetSound(sound_ids::kDigGun);
    if (!sound) return 0;
    for (const FakeAudioBackend::Voice& v : audio->sounds.at(sound->backendSound).voices)
      if (v.playing) return v.millibels;
    return 0;
  }
};

// Held: sound level 1 after 10 steps, intensity 1 (spread 0.05) after 78
// steps and 41 shots, 31 shots in the first 58 steps. Released: intensity 0
// after 24-25 steps, sound level 0 after 50-52. The looping sound starts
// silent and follows the level.
// Without the upgrade the mining-laser input fires nothing and does not
// hold the blaster back.
TEST_F(LaserTest, WithoutTheUpgradeTheInputDoesNothing) {
  StartAndSettle();
  ASSERT_FALSE(g_player->hasMiningLaser);
  PointCursorAt(CarPosition() + Vector2(120, 150));
  Step();
  const int mark = Mark();
  Hold(kActionMiningLaser);
  Hold(kActionBlaster);
  Step(10);
  EXPECT_FALSE(g_player->isMining);
  EXPECT_TRUE(MadeSince<DigGunProjectile>(mark).empty());
  EXPECT_FALSE(MadeSince<PlayerBlasterProjectile>(mark).empty());
}

// The laser's shots hurt nothing themselves, but reach what they hit as
// mining-laser damage, which armoured enemies and doors answer to.
TEST_F(LaserTest, ShotsReachEnemiesAsMiningLaserDamage) {
  StartWithLaser();
  const Vector2 at = CarPosition() + Vector2(40, 10);
  TestEnemy* enemy = new TestEnemy(at);
  PointCursorAt(at);
  Step();
  Hold(kActionMiningLaser);
  for (int i = 0; i < 10; ++i) {
    PointCursorAt(enemy->GetXFormWorld().GetPosition());
    Step();
  }
  ASSERT_FALSE(enemy->hits.empty());
  for (const TestEnemy::Hit& h : enemy->hits) {
    EXPECT_EQ(h.amount, 0.0f);
    EXPECT_EQ(h.type, GameDamage_MiningLaser);
  }
  EXPECT_FLOAT_EQ(enemy->health, 1000.0f);
}

TEST_F(LaserTest, HeldAndReleasedLevels) {
  StartWithLaser();
  DigGun* gun = Laser();
  ASSERT_NE(gun, nullptr);
  EXPECT_GE(PlayCount(sound_ids::kDigGun), 1) << "the loop runs from the gun's first update";
  EXPECT_EQ(LaserVolume(), platform::MillibelsFromVolume(0.0f));
  PointCursorAt(CarPosition() + Vector2(120, 150));
  Hold(kActionMiningLaser);
  int first = -1, soundFull = -1, intensityFull = -1, shotsAtFull = 0, shotsIn58 = 0;
  int shots = 0;  // shots die and leave, so they are counted per step
  for (int i = 0; i < 100; ++i) {
    PointCursorAt(CarPosition() + Vector2(120, 150));
    const int mark = Mark();
    Step();
    shots += static_cast<int>(MadeSince<DigGunProjectile>(mark).size());
    if (first < 0 && shots > 0) first = i;
    if (first < 0) continue;
    const int k = i - first;  // steps since the gun first saw the trigger
    if (soundFull < 0 && gun->soundLevel >= 1.0f) soundFull = k;
    if (intensityFull < 0 && gun->intensity >= 1.0f) {
      intensityFull = k;
      shotsAtFull = shots;
    }
    if (k == 57) shotsIn58 = shots;
  }
  EXPECT_NEAR(soundFull, 9, 1);
  EXPECT_NEAR(intensityFull, 77, 1);
  EXPECT_NEAR(shotsAtFull, 41, 1);
  EXPECT_NEAR(shotsIn58, 31, 1);
  EXPECT_NEAR(gun->def.spread, 0.05f, 0.005f);
  EXPECT_GT(LaserVolume(), platform::MillibelsFromVolume(0.5f));

  Release(kActionMiningLaser);
  int intensityZero = -1, soundZero = -1;
  for (int i = 1; i <= 60; ++i) {
    Step();
    if (intensityZero < 0 && gun->intensity <= 0.0f) intensityZero = i;
    if (soundZero < 0 && gun->soundLevel <= 0.0f) soundZero = i;
  }
  EXPECT_GE(intensityZero, 23);
  EXPECT_LE(intensityZero, 26);
  EXPECT_GE(soundZero, 49);
  EXPECT_LE(soundZero, 53);
  EXPECT_EQ(LaserVolume(), platform::MillibelsFromVolume(0.0f));
}

// The muzzle light pulses as (0.2 sin(20 t) + 0.7) x sound level, t the game
// clock in seconds; destroying the gun stops its looping sound.
TEST_F(LaserTest, LightPulsesWithTheSoundLevelAndTheLoopStopsWithTheGun) {
  StartWithLaser();
  DigGun* gun = Laser();
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(gun->laserLight, nullptr);
  struct Case {
    std::string name;
    int gameTimeMs;
    float level;  // the sound level the gun starts its step with
    float alpha;
  };
  // The level rises by 0.1 in a step with the trigger held: 0.4 -> 0.5.
  // sin(20 x 1.0) = 0.9129 and sin(20 x 0.0785) = 1.0 (20 t = pi / 2).
  const Case cases[] = {
      {"t 1 s, level 0.5: (0.2 x 0.9129 + 0.7) x 0.5", 1000, 0.4f, 0.44129f},
      {"near the crest at t = 0.078 s, level 1", 78, 0.9f, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTimer::gameTime = c.gameTimeMs;
    GameTimer::timeSinceStep = 0.0f;
    gun->soundLevel = c.level;
    gun->PullTrigger();
    gun->Update();
    EXPECT_NEAR(gun->laserLight->color.a, c.alpha, 2e-3f);
    EXPECT_FLOAT_EQ(gun->laserLight->color.r, 1.0f);
    EXPECT_FLOAT_EQ(gun->laserLight->color.g, 0.5f);
    EXPECT_FLOAT_EQ(gun->laserLight->color.b, 0.5f);
  }
  const int loop = gun->laserSound;
  ASSERT_NE(g_sound->FindHandle(loop), nullptr);
  g_player->digGun = nullptr;
  g_player->hasMiningLaser = false;
  gun->Destroy();
  Step();  // the group deletes it
  EXPECT_EQ(g_sound->FindHandle(loop), nullptr) << "the loop stops with the gun";
  EXPECT_EQ(LaserVolume(), 0) << "no laser voice plays";
}

// Each laser hit digs once, and a dig moves the cut by one border point:
// the first hit on the whole tile takes a wedge, each later hit moves one
// end of the split line a quarter step. A shot that dug twice, or a hit that
// dug nothing, shows as a change that differs from the hits of the step.
TEST_F(LaserTest, EachHitCutsOneQuarterStepIntoTheTile) {
  StartWithLaser();
  g_lightEnable = true;  // the hit counter counts only with lighting on
  FillTiles(-850, 2090, -840, 2200, kDig4);
  RebuildTerrain();
  const Vector2 aimed(-845, 2105);  // the tile the gun's line meets
  const int hitsBefore = GetPlayerProjectileState().laserHitCount;
  GameTerrainTile last = TileAt(aimed);
  ASSERT_FALSE(last.IsSplit());
  // Border points between two ends, the shorter way round.
  auto moved = [](int from, int to) {
    const int d = ((to - from) % 16 + 16) % 16;
    return std::min(d, 16 - d);
  };
  int hits = 0;
  Hold(kActionMiningLaser);
  for (int i = 0; i < 60 && hits < 8 && last.set1 != 0; ++i) {
    PointCursorAt(Vector2(-848, 2105));
    Step();
    const GameTerrainTile now = TileAt(aimed);
    const int newHits = GetPlayerProjectileState().laserHitCount - hitsBefore - hits;
    hits += newHits;
    SCOPED_TRACE(testing::Message() << "step " << i << ", split " << int(last.split) << " -> " << int(now.split));
    if (newHits == 0) {
      EXPECT_EQ(now.split, last.split) << "a cut without a hit";
    } else {
      ASSERT_EQ(newHits, 1) << "the laser fires at most once a step";
      ASSERT_NE(now.set1, 0) << "emptied before eight hits";
      if (!last.IsSplit()) {
        EXPECT_TRUE(now.IsSplit()) << "the first hit takes a wedge";
      } else {
        EXPECT_EQ(moved(last.GetA(), now.GetA()) + moved(last.GetB(), now.GetB()), 1)
            << "a later hit moves one end by one border point";
      }
    }
    last = now;
  }
  EXPECT_EQ(hits, 8) << "the shots kept meeting the tile";
}

// The shots fly straight (no gravity), cut any weak
// kind, and with lighting on every fourth static hit flashes a light.
TEST_F(LaserTest, ShotsCutAnyWeakKindAndFlashEveryFourthHit) {
  for (bool lights : {true, false}) {
    SCOPED_TRACE(lights ? "lighting on" : "lighting off");
    StartWithLaser();
    g_lightEnable = lights;
    FillTiles(-850, 2090, -830, 2200, kDig4);  // two tiles thick: enough hits to flash twice
    RebuildTerrain();
    const GameTerrainTile before = TileAt(Vector2(-845, 2105));
    const int hitsBefore = GetPlayerProjectileState().laserHitCount;
    const int mark = Mark();
    Hold(kActionMiningLaser);
    for (int i = 0; i < 40; ++i) {
      PointCursorAt(Vector2(-848, 2105));
      Step();
    }
    Release(kActionMiningLaser);
    Step(5);
    bool cut = false;
    for (float y = 2095; y < 2200; y += 10) {
      const GameTerrainTile t = TileAt(Vector2(-845, y));
      if (!(t.split == before.split && t.set1 == before.set1 && t.set2 == before.set2)) cut = true;
    }
    EXPECT_TRUE(cut);
    const auto shots = MadeSince<DigGunProjectile>(mark);
    ASSERT_FALSE(shots.empty());
    EXPECT_FALSE(shots[0]->HasGravity());
    const int hitsAfter = GetPlayerProjectileState().laserHitCount;
    int flashes = 0;
    for (GameLight* l : MadeSince<GameLight>(mark))
      if (l->radius == 100.0f) ++flashes;
    if (lights) {
      EXPECT_GT(hitsAfter - hitsBefore, 8);
      EXPECT_EQ(flashes, hitsAfter / 4 - hitsBefore / 4);
    } else {
      EXPECT_EQ(hitsAfter, hitsBefore);
      EXPECT_EQ(flashes, 0);
    }
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------- lights

using WeaponLightsTest = PlayerWeaponsTest;

// With lighting on, a blaster shot and a missile each light a free flash 10
// units ahead of the weapon, radius 150 with shadows, fading without a pulse:
// the blaster's at overbright 10 in a colour of its trail at alpha 1, the
// missile's (1, 0.95, 0.9) at overbright 15. The laser carries its own light
// 10 ahead of its muzzle: radius 80, overbright 15, halo 10.
TEST_F(WeaponLightsTest, ShotFlashesAndTheLaserLight) {
  saved.Save(g_lightEnable);
  g_lightEnable = true;
  StartAndSettle();
  g_player->missiles = g_player->maxMissiles = 3;
  struct Case {
    std::string name;
    GameWeapon* weapon;
    float overbright;
  };
  for (const Case& c : {Case{"blaster", Blaster(), 10.0f}, Case{"missile", Launcher(), 15.0f}}) {
    SCOPED_TRACE(c.name);
    const int mark = Mark();
    c.weapon->LaunchProjectile(c.weapon->GetXFormWorld());
    std::vector<GameLight*> flashes;
    for (GameLight* l : MadeSince<GameLight>(mark))
      if (!l->GetParent()) flashes.push_back(l);
    ASSERT_EQ(flashes.size(), 1u);
    const GameLight& f = *flashes[0];
    const XForm2 w = c.weapon->GetXFormWorld();
    const Vector2 ahead = w.GetPosition() + Vector2(std::cos(w.angle), std::sin(w.angle)) * 10.0f;
    EXPECT_NEAR(f.GetXFormWorld().x, ahead.x, 1e-3f);
    EXPECT_NEAR(f.GetXFormWorld().y, ahead.y, 1e-3f);
    EXPECT_FLOAT_EQ(f.radius, 150.0f);
    EXPECT_TRUE(f.shadows);
    EXPECT_FLOAT_EQ(f.overbright, c.overbright);
    EXPECT_TRUE(f.fadeActive);
    EXPECT_FALSE(f.fadePulse);
    EXPECT_FLOAT_EQ(f.color.a, 1.0f);
    EXPECT_FLOAT_EQ(f.color.r, 1.0f);
    if (c.weapon == Launcher()) {
      EXPECT_FLOAT_EQ(f.color.g, 0.95f);
      EXPECT_FLOAT_EQ(f.color.b, 0.9f);
    }
  }
  const GameLight* laser = Laser()->laserLight;
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->GetParent(), Laser());
  EXPECT_EQ(laser->GetXFormLocal().GetPosition(), Vector2(10, 0));
  EXPECT_FLOAT_EQ(laser->radius, 80.0f);
  EXPECT_TRUE(laser->shadows);
  EXPECT_FLOAT_EQ(laser->overbright, 15.0f);
  EXPECT_FLOAT_EQ(laser->halo, 10.0f);
}

}  // namespace
