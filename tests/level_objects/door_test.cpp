// Doors and switches: what opens them, the ricochet limiter, the heavy
// door's memory, timing and occupancy, rays, drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "game/control/resource_ids.h"
#include "game/level/door.h"
#include "tests/level_objects/level_fixture.h"

namespace {


// Spawns doors and switches from placed records, hits them with shots or sets them by hand, and
// checks the result in play counts, physics shapes and recorded draws. GameDoor::processState is
// shared by all doors, so it is cleared before and after each test, or one test's ricochet could
// silence the next one's. Time moves only through Step, whose clock advances 17 ms a call, and the
// step counts below are chosen from that. SetOpen and ApplyDamage flip isOpen at once, but the
// blocking box goes away in the door's next update, so tests step before they look at shapes or
// cast rays. Bodies and shots made with new belong to the object group, which the base TearDown
// empties.
class DoorTest : public LevelObjectsTest {
 protected:
  void SetUp() override {
    LevelObjectsTest::SetUp();
    GameDoor::processState = {};
  }
  void TearDown() override {
    GameDoor::processState = {};
    LevelObjectsTest::TearDown();
  }
  // A door standing on the floor at y = 0: 10 wide, 80 high.
  GameDoor* Door(const char* text = "0", int handle = 0, Vector2 at = {0, 40}) {
    // Record type 6 is a door. The text picks its kind: "1" is heavy, "2" opens by switch only,
    // and other values are ordinary. A centre at y = 40 with half height 40 puts the bottom edge
    // on the floor line.
    return Spawn<GameDoor>(Stub(6, at, {5, 40}, text, 0.0f, handle));
  }
  // Play counts since the test began, not since the last call, so a caller takes one reading
  // before and one after and compares the difference.
  struct Sounds {
    int door, ricochet, big;
  };
  Sounds Heard() {
    return {Plays(sound_ids::kDoor), Plays(sound_ids::kRicochet), Plays(sound_ids::kExplosionBigSound)};
  }
};

TEST_F(DoorTest, WhatAHitDoes) {
  enum Attacker { None, NotAProjectile, EnemyShot, PlayerShot };
  enum Noise { Silent, DoorSound, Ricochet, Big };
  // One hit and its full expected outcome. The type goes both into the shot and into ApplyDamage:
  // 1 is a missile, 2 the laser, 3 an explosion. The kind is the door's record text.
  struct Case {
    const char* name;
    Attacker attacker;
    int type;
    float amount;
    const char* kind;
    bool bossLocked;
    bool opens;
    bool shotKilled;
    Noise heard;
    int missileHits;
  };
  const Case cases[] = {
      {"no attacker", None, 0, 5, "0", false, false, false, Silent, 0},
      {"a body, not a shot", NotAProjectile, 0, 5, "0", false, false, false, Silent, 0},
      {"an enemy shot", EnemyShot, 0, 5, "0", false, false, false, Silent, 0},
      {"a player shot opens an ordinary door", PlayerShot, 0, 5, "0", false, true, true, DoorSound, 0},
      {"a player missile opens an ordinary door", PlayerShot, 1, 5, "0", false, true, true, DoorSound, 0},
      {"an explosion's type opens an ordinary door", PlayerShot, 3, 5, "0", false, true, true, DoorSound, 0},
      {"a shot of no damage does nothing", PlayerShot, 0, 0, "0", false, false, false, Silent, 0},
      {"a laser shot of no damage still opens", PlayerShot, 2, 0, "0", false, true, true, DoorSound, 0},
      {"switch-only doors ignore shots", PlayerShot, 1, 5, "2", false, false, false, Silent, 0},
      {"a boss-locked door ricochets", PlayerShot, 0, 5, "0", true, false, false, Ricochet, 0},
      {"a boss-locked door ricochets missiles too", PlayerShot, 1, 5, "1", true, false, false, Ricochet, 0},
      {"a heavy door ricochets ordinary shots", PlayerShot, 0, 5, "1", false, false, false, Ricochet, 0},
      {"a heavy door counts a missile", PlayerShot, 1, 5, "1", false, false, false, Big, 1},
      {"a heavy door ricochets the laser", PlayerShot, 2, 0, "1", false, false, false, Ricochet, 0},
      {"an unknown kind is ordinary", PlayerShot, 0, 5, "7", false, true, true, DoorSound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ricochet cases follow each other only one step, 17 ms, apart. Without this reset the
    // shared limiter would mute the second and later ones.
    GameDoor::processState = {};
    GameDoor* door = Door(c.kind);
    ASSERT_NE(door, nullptr);
    door->bossLocked = c.bossLocked;
    GameObject* attacker = nullptr;
    switch (c.attacker) {
      case None: break;
      // The body is on the player's team, so the only thing that disqualifies it is that it isn't
      // a projectile.
      case NotAProjectile: attacker = new LevelTestBody(Vector2(50, 50), Vector2(1, 1), 1.0f, GameTeam_Player); break;
      case EnemyShot: attacker = new TestShot(GameTeam_Enemy, c.type, c.amount); break;
      case PlayerShot: attacker = new TestShot(GameTeam_Player, c.type, c.amount); break;
    }
    const Sounds before = Heard();
    door->ApplyDamage(c.amount, attacker, c.type);
    const Sounds after = Heard();
    EXPECT_EQ(door->isOpen, c.opens);
    // With no attacker the left side is false, which matches shotKilled in that row.
    EXPECT_EQ(attacker && attacker->IsDestroyed(), c.shotKilled);
    // All three sounds are compared in every case, so a wrong extra sound fails as well as a
    // missing one.
    EXPECT_EQ(after.door - before.door, c.heard == DoorSound ? 1 : 0);
    EXPECT_EQ(after.ricochet - before.ricochet, c.heard == Ricochet ? 1 : 0);
    EXPECT_EQ(after.big - before.big, c.heard == Big ? 1 : 0);
    EXPECT_EQ(door->missileHits, c.missileHits);
    // Hits act on the lock and the open state only; the door's health never drops, whatever the
    // amount.
    EXPECT_EQ(door->health, 100.0f);
    door->Destroy();
    if (attacker) attacker->Destroy();
    // The step purges the destroyed door and shot, so the next case's door doesn't share its place
    // with the old one. Until then the pointers stay valid, which is why a shot the door has
    // already killed can still be reached above.
    Step();
  }
}

TEST_F(DoorTest, HeavyDoorOpensAtTheFifthMissileAndIsRemembered) {
  GameDoor* door = Door("1", 30001);
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->missileLocked);
  // Four missiles must leave the door locked and closed. Each still plays the big explosion sound,
  // so the count is 4 here and 5 after the opening hit.
  for (int i = 1; i <= 4; ++i) {
    door->ApplyDamage(5, new TestShot(GameTeam_Player, 1, 5), 1);
    EXPECT_TRUE(door->missileLocked);
    EXPECT_FALSE(door->isOpen);
  }
  EXPECT_EQ(Plays(sound_ids::kExplosionBigSound), 4);
  // The control's record is written by the opening, not by the hits that lead up to it.
  EXPECT_FALSE(control->IsDoorOpened(30001));
  door->ApplyDamage(5, new TestShot(GameTeam_Player, 1, 5), 1);
  EXPECT_EQ(Plays(sound_ids::kExplosionBigSound), 5);
  EXPECT_FALSE(door->missileLocked);
  EXPECT_TRUE(door->isOpen);
  EXPECT_TRUE(control->IsDoorOpened(30001));

  // The same record later: unlocked, closed, drawn blue.
  door->Destroy();
  // Purges the first door so that handle 30001 belongs to the new one alone. What survives is the
  // entry in the control, which the second door consults when it is created.
  Step();
  GameDoor* again = Door("1", 30001);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->missileLocked);
  EXPECT_FALSE(again->isOpen);
  // 30 steps are 0.51 s, longer than the 0.3 s slide, so the draw below can't catch the door part
  // way. The two draws are its two panels.
  Step(30);
  rec->ClearRecords();
  again->Render();
  ASSERT_EQ(rec->draws.size(), 2u);
  EXPECT_FLOAT_EQ(rec->draws[0].state.material.diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(rec->draws[0].state.material.diffuse.b, 1.0f);
  // An ordinary shot, type 0, would ricochet from a heavy door that was still locked. Opening at
  // the first one shows that the remembered unlock changes behaviour and not just colour.
  again->ApplyDamage(5, new TestShot(GameTeam_Player, 0, 5), 0);
  EXPECT_TRUE(again->isOpen);
}

TEST_F(DoorTest, RicochetsPlayAtMostOncePerFifteenHundredthsAndTheFirstAlways) {
  GameDoor* door = Door();
  door->bossLocked = true;
  GameTimer::gameTime = 1000000;  // far from the clock's start: "never played" is not "long ago"
  auto hit = [&] { door->ApplyDamage(5, new TestShot(GameTeam_Player, 0, 5), 0); };
  hit();
  EXPECT_EQ(Plays(sound_ids::kRicochet), 1) << "the very first ricochet";
  Step(8);  // 0.136 s: too soon
  hit();
  EXPECT_EQ(Plays(sound_ids::kRicochet), 1);
  Step(1);  // 0.153 s after the last play
  // The silent hit at 136 ms must not restart the limiter. If it did, only 17 ms would have passed
  // here and this hit would be mute too.
  hit();
  EXPECT_EQ(Plays(sound_ids::kRicochet), 2);

  // A new door shares the limiter.
  GameDoor* other = Door("0", 0, {100, 40});
  other->bossLocked = true;
  // The clock hasn't moved since the last ricochet, so a different door stays silent as well: the
  // limit is per process, not per door.
  other->ApplyDamage(5, new TestShot(GameTeam_Player, 0, 5), 0);
  EXPECT_EQ(Plays(sound_ids::kRicochet), 2);
}

TEST_F(DoorTest, OpeningClosingAndTheThreeSeconds) {
  Floor();
  GameDoor* door = Door();
  Step();
  ASSERT_NE(door->blockingShape, nullptr);
  door->SetOpen(false);
  EXPECT_EQ(Plays(sound_ids::kDoor), 0) << "closing a closed door";
  // The base SetUp doesn't save this global. Saving it here lets the base TearDown restore it with
  // the others.
  saved.Save(g_soundVolume);
  g_soundVolume = 0.85f;
  door->SetOpen(true);
  EXPECT_EQ(Plays(sound_ids::kDoor), 1);
  // At volume 1: "soundVolume" 0.85 on the backend's linear scale,
  // 0.85 x 9999 - 10000 = -1500 mB.
  const CSound* doorSound = sound->GetSound(sound_ids::kDoor);
  ASSERT_NE(doorSound, nullptr);
  for (const FakeAudioBackend::Voice& v : audio->sounds[doorSound->backendSound].voices) {
    // A sound slot can hold several voices; only those that have played are expected to carry the
    // level.
    if (v.plays > 0) { EXPECT_EQ(v.millibels, -1500); }
  }
  EXPECT_NE(door->blockingShape, nullptr) << "removed in the next update, not here";
  Step();
  EXPECT_EQ(door->blockingShape, nullptr);
  Step(100);  // 1.7 s
  door->SetOpen(true);  // restarts the 3 s without a sound
  EXPECT_EQ(Plays(sound_ids::kDoor), 1);
  // Counted from the first opening this is 271 steps, about 4.6 s, so a door that is still open
  // proves that the second SetOpen(true) restarted the timer.
  Step(170);  // 2.89 s after the restart
  EXPECT_TRUE(door->isOpen);
  // 177 steps after the restart are 3.009 s, just past the limit.
  Step(7);
  EXPECT_FALSE(door->isOpen);
  EXPECT_EQ(Plays(sound_ids::kDoor), 2);
  EXPECT_NE(door->blockingShape, nullptr) << "the box comes back at once";
}

TEST_F(DoorTest, ABodyInTheDoorwayKeepsItOpenAndItClosesOnceItLeft) {
  Floor();
  GameDoor* door = Door();
  door->SetOpen(true);
  Step();
  // The box spans x -3 to 3 and y 0 to 6, so it rests on the floor wholly inside the 10 wide
  // doorway.
  auto* box = new LevelTestBody(Vector2(0, 3), Vector2(3, 3), 1.0f);
  // 290 steps are 4.93 s on the clock, well past the 3 s. Occupancy has to hold for a sleeping
  // body too, not only for one that is moving.
  Step(58 * 5);  // 5 s: asleep on the floor inside the door
  EXPECT_TRUE(door->isOpen);
  EXPECT_EQ(Plays(sound_ids::kDoor), 1);
  // The boss's forced close waits too, silently.
  door->SetOpen(false);
  EXPECT_TRUE(door->isOpen);
  EXPECT_EQ(Plays(sound_ids::kDoor), 1);

  g_physics->SetTransform(box->GetPhysicsBody(), Vector2(60, 3), 0.0f);
  // Woken so that the physics world processes the moved body again and its contact with the door's
  // sensor can end.
  box->GetPhysicsBody()->SetAwake(true);
  Step();
  Step();
  EXPECT_FALSE(door->isOpen);
  // Exactly one more sound: the refused closes were silent and the real one plays once.
  EXPECT_EQ(Plays(sound_ids::kDoor), 2);
  EXPECT_GT(box->GetPhysicsBody()->GetPosition().y, 3.0f - 0.05f);
}

TEST_F(DoorTest, AShotAtAnOpenDoorWithABodyInItStartsTheThreeSecondsAgain) {
  Floor();
  GameDoor* door = Door();
  door->SetOpen(true);
  Step();
  auto* box = new LevelTestBody(Vector2(0, 3), Vector2(3, 3), 1.0f);
  // 116 steps are 1.972 s, so about one second of the first 3 s is left when the shot arrives.
  Step(116);  // 1.97 s
  auto* shot = new TestShot(GameTeam_Player, 0, 5);
  door->ApplyDamage(5, shot, 0);
  // An open door still consumes the shot. The hit counts as a new opening for the timer though
  // nothing else changes.
  EXPECT_TRUE(shot->IsDestroyed());
  EXPECT_LT(door->openTimer.GetElapsed(), 0.001f) << "the 3 s start at the shot";
  EXPECT_EQ(Plays(sound_ids::kDoor), 1) << "no sound: it was open";
  Step(70);  // 3.17 s after the opening, 1.19 s after the shot
  g_physics->SetTransform(box->GetPhysicsBody(), Vector2(60, 3), 0.0f);
  box->GetPhysicsBody()->SetAwake(true);
  // The first 3 s are over and the body is gone, so only the timer restarted by the shot can be
  // holding the door open. This separates the restart from the occupancy rule.
  Step(2);
  EXPECT_TRUE(door->isOpen) << "the shot's 3 s still run";
  Step(104);  // 2.99 s after the shot
  EXPECT_TRUE(door->isOpen);
  // 70 + 2 + 104 + 2 = 178 steps after the shot, 3.026 s.
  Step(2);
  EXPECT_FALSE(door->isOpen);
}

TEST_F(DoorTest, ABodyEnteringDuringTheClosingStepIsNotShovedIntoTheFloor) {
  Floor();
  GameDoor* door = Door();
  door->SetOpen(true);
  Step();
  // With the step above this makes 173 steps, 2.94 s open. The 3 s run out at step 177, so the
  // closing falls four steps after the box appears.
  Step(58 * 3 - 2);
  // A box dropped so that it reaches the doorway as the 3 s run out.
  auto* box = new LevelTestBody(Vector2(0, 4.2f), Vector2(3, 3), 1.0f);
  for (int i = 0; i < 120; ++i) {
    Step();
    // Checked after every step, because a box pushed down for a moment could recover before the
    // end. The 0.1 leaves room for ordinary contact penetration.
    ASSERT_GT(box->GetPhysicsBody()->GetPosition().y, 3.0f - 0.1f) << "step " << i;
  }
  EXPECT_TRUE(door->isOpen);
}

TEST_F(DoorTest, RaysMeetTheBoxButNotTheOpenDoorsSensorWhenTheyNameACaster) {
  GameDoor* door = Door();
  // Zero density makes the caster static, and at x = -100 it stands behind the ray's start, so it
  // can't be hit itself.
  auto* caster = new LevelTestBody(Vector2(-100, 40), Vector2(1, 1), 0.0f);
  Step();
  const Vector2 from(-50, 40), to(50, 40);
  RaycastResult r;
  EXPECT_EQ(g_physics->Raycast(from, to, &r, caster, false), door) << "closed";
  EXPECT_EQ(r.shape, door->blockingShape);
  door->SetOpen(true);
  // Needed before the next rays: the blocking box is removed in the door's update, not by SetOpen.
  Step();
  EXPECT_EQ(g_physics->Raycast(from, to, &r, caster, false), nullptr) << "open, with a caster";
  EXPECT_EQ(g_physics->Raycast(from, to, &r, nullptr, false), door) << "open, no caster: the sensor";
  EXPECT_EQ(r.shape, door->sensorShape);
}

TEST_F(DoorTest, SwitchOpensItsDoorForTheRightShots) {
  GameDoor* door = Door("2", 30002);
  struct Case {
    const char* name;
    const char* text;
    int shotType;
    bool opens;
  };
  // The text is the door's handle and then the mode: 0 takes missiles, 1 takes every other shot,
  // and 2 or an unlisted value takes both. A missing mode reads as 0.
  const Case cases[] = {
      {"mode 0, missile", "30002 0", 1, true},   {"mode 0, blaster", "30002 0", 0, false},
      {"mode 1, missile", "30002 1", 1, false},  {"mode 1, blaster", "30002 1", 0, true},
      {"mode 2, missile", "30002 2", 1, true},   {"mode 2, blaster", "30002 2", 0, true},
      {"no mode is 0, blaster", "30002", 0, false}, {"other modes are both", "30002 -4", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* sw = Spawn<GameDoorSwitch>(Stub(29, {50, 20}, {3, 3}, c.text));
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->doorHandle, 30002);
    // The cast gives both branches one pointer type. Missile cases use a real missile, placed well
    // above the switch so that only the call made by hand reports a contact.
    GameProjectile* shot = c.shotType == 1 ? static_cast<GameProjectile*>(PlayerMissile(Vector2(50, 60)))
                                           : new TestShot(GameTeam_Player, c.shotType, 5);
    auto* enemyShot = new TestShot(GameTeam_Enemy, 1, 5);
    // The enemy shot has the missile type, which modes 0 and 2 accept from the player. The door
    // staying closed there shows that the team is checked as well.
    sw->CollisionAdd(enemyShot, ContactPoint(), nullptr, nullptr);
    EXPECT_FALSE(door->isOpen);
    sw->CollisionAdd(shot, ContactPoint(), nullptr, nullptr);
    EXPECT_EQ(door->isOpen, c.opens);
    EXPECT_FALSE(shot->IsDestroyed()) << "the switch leaves the shot alone";
    // Set directly instead of through SetOpen, which would play a sound and could refuse while the
    // doorway is occupied. The same door serves every case.
    door->isOpen = false;
    sw->Destroy();
    shot->Destroy();
    enemyShot->Destroy();
    Step();
  }
}

// A switch is a solid target in the world: a missile flying into it opens
// its door through the contact, with no call made by hand.
TEST_F(DoorTest, MissileFlyingIntoASwitchOpensItsDoor) {
  GameDoor* door = Door("2", 30003);
  Spawn<GameDoorSwitch>(Stub(29, {60, 20}, {3, 3}, "30003 0"));
  PlayerMissile(Vector2(20, 20));
  // The missile starts at x = 20 and the switch is at x = 60, on the far side from the door at x =
  // 0. At most 120 steps, about 2 s, are allowed, and the loop stops at the opening.
  for (int i = 0; i < 120 && !door->isOpen; ++i) Step();
  EXPECT_TRUE(door->isOpen);
}

TEST_F(DoorTest, SwitchLinkedToNothingADestroyedDoorOrANonDoorDoesNothing) {
  auto* notADoor = Spawn<GameObject>(Stub(7, {0, 0}, {1, 1}, "", 0, 30010));
  GameDoor* doomed = Door("0", 30011);
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {{"no such handle", "31999 2"}, {"not a door", "30010 2"}, {"destroyed door", "30011 2"}};
  // No Step runs in this test, so the purge never comes and the lookup keeps returning the
  // destroyed door. The switch has to turn it down itself.
  doomed->Destroy();  // still answered by handle until the next purge
  ASSERT_NE(notADoor, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* sw = Spawn<GameDoorSwitch>(Stub(29, {50, 20}, {3, 3}, c.text));
    // Mode 2 accepts this shot, so the link is the only reason that nothing opens.
    sw->CollisionAdd(new TestShot(GameTeam_Player, 0, 5), ContactPoint(), nullptr, nullptr);
    EXPECT_EQ(Plays(sound_ids::kDoor), 0);
    EXPECT_FALSE(doomed->isOpen);
    rec->ClearRecords();
    // Drawing also consults the linked door, so it has to cope with each of these bad links and
    // fall back to the switch's own colour.
    sw->Render();
    EXPECT_FLOAT_EQ(sw->GetColor().g, 0.0f) << "its own red";
  }
}

TEST_F(DoorTest, SwitchFlashesWhiteWhenItsDoorOpensAndFadesBackOverThreeSeconds) {
  GameDoor* door = Door("2", 30003);
  auto* sw = Spawn<GameDoorSwitch>(Stub(29, {50, 20}, {3, 3}, "30003 1"));
  ASSERT_NE(sw->light, nullptr);
  EXPECT_FLOAT_EQ(sw->light->radius, 120.0f);
  EXPECT_FLOAT_EQ(sw->light->overbright, 3.0f);
  sw->CollisionAdd(new TestShot(GameTeam_Player, 0, 5), ContactPoint(), nullptr, nullptr);
  ASSERT_TRUE(door->isOpen);
  struct Case {
    float seconds;
    Color color;
  };
  // A blend from white to the switch's own green, driven by the door's open timer. At 1.5 s of 3 s
  // red is halfway from 1 to 0, giving 0.5, while green stays at 1.
  const Case cases[] = {{0.0f, {1, 1, 1, 1}}, {1.5f, {0.5f, 1, 0.5f, 1}}, {3.0f, {0, 1, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    door->openTimer.SetElapsed(c.seconds);
    rec->ClearRecords();
    // No Step runs between setting the timer and reading the light, so it is Render that passes
    // the blended colour on to the light.
    sw->Render();
    ASSERT_EQ(rec->draws.size(), 1u);
    EXPECT_NEAR(rec->draws[0].state.material.diffuse.r, c.color.r, 1e-3f);
    EXPECT_NEAR(rec->draws[0].state.material.diffuse.g, c.color.g, 1e-3f);
    EXPECT_NEAR(sw->light->color.r, c.color.r, 1e-3f);
    EXPECT_FLOAT_EQ(sw->light->color.a, 0.9f);
  }
  // Another global the base doesn't save. With lighting off, a switch is built without a light and
  // its pointer stays null.
  saved.Save(g_lightEnable);
  g_lightEnable = false;
  auto* dark = Spawn<GameDoorSwitch>(Stub(29, {80, 20}, {3, 3}, "30003 0"));
  EXPECT_EQ(dark->light, nullptr);
}

TEST_F(DoorTest, DrawingFollowsTheSlideAndThePass) {
  GameDoor* door = Door();
  Step();
  door->SetOpen(true);
  Step();  // the slide starts here
  struct Slide {
    int steps;
    float f;
  };
  // 0.306 s is past the slide's end: fully open.
  for (const Slide& s : {Slide{0, 1.0f}, Slide{9, 1.0f - 0.153f / 0.3f}, Slide{9, 0.0f}}) {
    SCOPED_TRACE(s.f);
    // Steps add up over the cases: 0, 9 and 18 steps give 0, 0.153 and 0.306 s, and so closed
    // fractions of 1, 0.49 and 0.
    Step(s.steps);
    EXPECT_NEAR(door->GetClosedFraction(), s.f, 1e-4f);
    rec->ClearRecords();
    door->Render();
    if (s.f == 0.0f) {
      EXPECT_TRUE(rec->draws.empty()) << "alpha 0: nothing drawn";
      continue;
    }
    ASSERT_EQ(rec->draws.size(), 2u);
    const auto& w = rec->draws[0].state.world;
    EXPECT_NEAR(w.m[1][1], s.f * 20.0f, 1e-3f) << "half height f hy / 2";
    // The upper panel keeps its outer edge at the door's top. Closed, its centre is 60 and its
    // half height 20, so it spans 40 to 80. At 0.49 the centre is 70.2 and the half height 9.8,
    // spanning 60.4 to 80.
    EXPECT_NEAR(w.m[3][1], 40.0f + TarvikMath::Lerp(40.0f, 20.0f, s.f), 1e-3f) << "offset from the centre";
  }

  door->isOpen = false;
  // Puts the state change 1 s back, past the 0.3 s slide, so the door counts as fully closed at
  // once.
  door->stateChangeTime = GameTimer::gameTime - 1000;

  // Sparkles only while closed and on screen.
  Step();
  EXPECT_FLOAT_EQ(door->emitter->GetDef().emitInterval, 0.05f);
  SetView(Vector2(1000, 1000));
  Step();
  EXPECT_FLOAT_EQ(door->emitter->GetDef().emitInterval, 0.0f);
  // The door is back in view before it opens, so the zero interval below comes from the open state
  // and not from the view.
  SetView(Vector2(0, 0));
  door->SetOpen(true);
  Step();
  EXPECT_FLOAT_EQ(door->emitter->GetDef().emitInterval, 0.0f);
}

TEST_F(DoorTest, DoorColourByKindStateAndPass) {
  enum State { Plain, BossLocked, MissilesSpent };
  struct Case {
    const char* name;
    const char* kind;
    State state;
    RenderPass pass;
    Color color;
  };
  // Alpha 0.4 in the colour pass, 0.12 glowing, 1 in the shadow map; grey
  // doors cast a lighter grey, opaque.
  const Color blue(0.5f, 0.5f, 1, 1), red(1, 0.3f, 0.3f, 1), grey(0.7f, 0.7f, 0.7f, 1);
  const Case cases[] = {
      {"ordinary, colour", "0", Plain, RenderPass::Color, {0.5f, 0.5f, 1, 0.4f}},
      {"ordinary, emissive", "0", Plain, RenderPass::Emissive, {0.5f, 0.5f, 1, 0.12f}},
      {"ordinary, shadow", "0", Plain, RenderPass::Shadow, {0.5f, 0.5f, 1, 1}},
      {"heavy, colour", "1", Plain, RenderPass::Color, {1, 0.3f, 0.3f, 0.4f}},
      {"heavy, emissive", "1", Plain, RenderPass::Emissive, {1, 0.3f, 0.3f, 0.12f}},
      {"heavy, shadow", "1", Plain, RenderPass::Shadow, {1, 0.3f, 0.3f, 1}},
      {"heavy after five missiles is blue", "1", MissilesSpent, RenderPass::Color, {0.5f, 0.5f, 1, 0.4f}},
      {"switch-only, colour", "2", Plain, RenderPass::Color, {0.7f, 0.7f, 0.7f, 0.4f}},
      {"switch-only, emissive", "2", Plain, RenderPass::Emissive, {0.7f, 0.7f, 0.7f, 0.12f}},
      {"switch-only, shadow", "2", Plain, RenderPass::Shadow, {0.85f, 0.85f, 0.85f, 1}},
      {"boss-locked, colour", "0", BossLocked, RenderPass::Color, {0.7f, 0.7f, 0.7f, 0.4f}},
      {"boss-locked heavy is grey, not red", "1", BossLocked, RenderPass::Color, {0.7f, 0.7f, 0.7f, 0.4f}},
      {"boss-locked, shadow", "0", BossLocked, RenderPass::Shadow, {0.85f, 0.85f, 0.85f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDoor* door = Door(c.kind);
    ASSERT_NE(door, nullptr);
    door->stateChangeTime = GameTimer::gameTime - 1000;  // closed long ago
    if (c.state == BossLocked) door->bossLocked = true;
    if (c.state == MissilesSpent) {
      // Five missiles clear the lock and open the door; the flag alone is then put back, leaving a
      // closed door that is no longer heavy.
      for (int i = 0; i < 5; ++i) door->ApplyDamage(5, new TestShot(GameTeam_Player, 1, 5), 1);
      door->isOpen = false;  // closed again, unlocked for good
    }
    gRenderPass = c.pass;
    device.SetRenderState(gfx::RenderState::Ambient, 0);  // as each pass starts
    rec->ClearRecords();
    // The shadow pass draws through RenderPass2, while the colour and emissive passes share Render
    // and differ by gRenderPass.
    if (c.pass == RenderPass::Shadow) door->RenderPass2();
    else door->Render();
    gRenderPass = RenderPass::Color;
    ASSERT_EQ(rec->draws.size(), 2u);
    for (const auto& d : rec->draws) {
      ExpectNearColor(d.state.material.diffuse, c.color);
      // It glows into the emissive map (white ambient) in that pass only.
      EXPECT_EQ(d.state.ambient, c.pass == RenderPass::Emissive ? 0x00FFFFFFu : 0u);
    }
    // A leftover white ambient would make whatever is drawn next glow too, so the door must put
    // the state back.
    EXPECT_EQ(device.GetRenderState(gfx::RenderState::Ambient), 0u) << "the glow ends with the door";
    EXPECT_EQ(gShadowColorOverrideCount, 0) << "every scope closed";
    door->Destroy();
    Step();
  }
}

TEST_F(DoorTest, SwitchColourAndLightByMode) {
  GameDoor* door = Door("2", 30004);
  struct Case {
    const char* name;
    const char* text;
    Color color;
  };
  // Mode 1 (other shots) is green, every other mode red; the light has the
  // switch's colour at 0.9.
  const Case cases[] = {
      {"mode 0 is red", "30004 0", {1, 0, 0, 1}},
      {"mode 1 is green", "30004 1", {0, 1, 0, 1}},
      {"mode 2 is red", "30004 2", {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* sw = Spawn<GameDoorSwitch>(Stub(29, {50, 20}, {4, 4}, c.text));
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(sw->light, nullptr);
    // Read before any Step or Render, so the colour can only come from the constructor.
    EXPECT_FLOAT_EQ(sw->light->color.r, c.color.r) << "from its construction";
    EXPECT_FLOAT_EQ(sw->light->color.g, c.color.g);
    EXPECT_FLOAT_EQ(sw->light->color.b, 0.0f);
    EXPECT_FLOAT_EQ(sw->light->color.a, 0.9f);
    EXPECT_TRUE(sw->light->shadows);
    for (RenderPass pass : {RenderPass::Color, RenderPass::Emissive, RenderPass::Shadow}) {
      SCOPED_TRACE(static_cast<int>(pass));
      gRenderPass = pass;
      rec->ClearRecords();
      if (pass == RenderPass::Shadow) sw->RenderPass2();
      else sw->Render();
      gRenderPass = RenderPass::Color;
      if (pass != RenderPass::Color) {
        EXPECT_TRUE(rec->draws.empty()) << "the colour pass only";
        continue;
      }
      ASSERT_EQ(rec->draws.size(), 1u);
      const auto& d = rec->draws[0].state;
      EXPECT_NEAR(d.world.m[0][0], 4.0f, 1e-4f) << "half size r";
      EXPECT_NEAR(d.material.diffuse.r, c.color.r, 1e-4f);
      EXPECT_NEAR(d.material.diffuse.g, c.color.g, 1e-4f);
      EXPECT_NEAR(d.material.diffuse.b, 0.0f, 1e-4f);
    }
    // Its sparkles ring it at 0.8 of its radius.
    GameParticleEmitter* sparkles = nullptr;
    // The emitter is reached only as a child of the switch, so the children are searched by type.
    // For radius 4 the ring is 0.8 x 4 = 3.2.
    for (GameObject* child : sw->GetChildren()) {
      if (auto* e = dynamic_cast<GameParticleEmitter*>(child)) sparkles = e;
    }
    ASSERT_NE(sparkles, nullptr);
    EXPECT_FLOAT_EQ(sparkles->GetDef().spawnRadius, 3.2f);
    sw->Destroy();
    Step();
  }
  EXPECT_FALSE(door->isOpen);
}

TEST_F(DoorTest, SparklesSpreadOverTheInnerEightyPercentOfTheClosedDoor) {
  GameDoor* door = Door();  // half size 5 x 40
  ASSERT_NE(door->emitter, nullptr);
  EXPECT_EQ(door->emitter->GetRenderGroup(), 2);
  EXPECT_EQ(door->emitter->GetParent(), door);
  // The y value is drawn first, then x.
  const uint32_t seed = TarvikMath::randomSeed;
  const float y = 0.8f * TarvikMath::RandomBetween(-40.0f, 40.0f);
  const float x = 0.8f * TarvikMath::RandomBetween(-5.0f, 5.0f);
  TarvikMath::randomSeed = seed;
  // Update is called directly because a whole Step would also update the emitter and other
  // objects, which may draw from the same generator.
  door->Update();
  EXPECT_FLOAT_EQ(door->emitter->GetXFormLocal().x, x);
  EXPECT_FLOAT_EQ(door->emitter->GetXFormLocal().y, y);
  float maxX = 0.0f, maxY = 0.0f;
  // 300 samples on a fixed seed give the same extremes on each run. The lower bounds are 0.9 of
  // the limits, 3.6 of 4 and 28.8 of 32, so a spread that is too narrow fails as well as one that
  // is too wide.
  for (int i = 0; i < 300; ++i) {
    door->Update();
    maxX = std::max(maxX, std::fabs(door->emitter->GetXFormLocal().x));
    maxY = std::max(maxY, std::fabs(door->emitter->GetXFormLocal().y));
  }
  // Inside 0.8 x (5, 40) = (4, 32), and reaching near its edges.
  EXPECT_LE(maxX, 4.0f);
  EXPECT_LE(maxY, 32.0f);
  EXPECT_GT(maxX, 3.6f);
  EXPECT_GT(maxY, 28.8f);
}

}  // namespace
