// Scripted drives of the real car in the built-in world around the start:
// a new car backed up west from the start over the low wall and the
// crystals into the pool, then driven forward out of the pool and back to
// the start (the energy the crystals take is lost only after their warning
// has been in view, the car climbs out of the pool without a jump, and a
// second jump carries it over the crystals as the warning says); a
// newcomer's drives with one key held, west for a minute and east to the
// first wall, each stopping unhurt at a wall under its sign; and each low
// wall of the first road taken the way its sign says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "engine/core/game_timer.h"
#include "engine/render/game_font.h"
#include "game/level/text_objects.h"
#include "game/player/player.h"
#include "tests/route/vehicle_calibration.h"
#include "tests/route/world_signs.h"
#include "tests/support/player_actions.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr float kDriveStartX = -890.0f;
// The crystals' warning (its record in the built-in world), the low wall
// east of the crystals (from -1000 to -960, 20 high), the crystals' box along
// the ground, and the pool's floor (from -1460 to -1340, 40 under the ground
// at 2090, its sides one per tile).
constexpr int kWarningHandle = 37100;
constexpr float kPoolMiddleX = -1400.0f;
constexpr float kCrystalWallEast = -960.0f;
constexpr float kCrystalWallWest = -1000.0f;
constexpr float kCrystalsEast = -1124.0f;
constexpr float kCrystalsWest = -1168.0f;
constexpr float kPoolFloorTop = 2050.0f;
// A held jump, as the signs say "hold Space".
constexpr int kHeldJumpSteps = 29;
// The play view around the car, as the world checker takes it.
constexpr float kDriveViewHalfWidth = 140.0f;
constexpr float kDriveViewBelowCar = 67.5f;
constexpr float kDriveViewAboveCar = 107.5f;
// About 10 s each way, at the 58 steps a second of the fixed step.
constexpr int kDriveLegSteps = 600;
constexpr int kPoolSettleSteps = 90;

Vector2 DrivenCar() { return g_player->GetXFormWorld().GetPosition(); }

std::optional<Vector2> WarningPosition() {
  const WorldData world = GenerateBuiltinWorld();
  for (const WorldPatchData& p : world.patches)
    for (const GameObjectStub& s : p.stubs)
      if (s.handle == kWarningHandle) return Vector2(s.x, s.y);
  return std::nullopt;
}

bool InView(const Vector2& at) {
  const Vector2 c = DrivenCar();
  return std::fabs(at.x - c.x) <= kDriveViewHalfWidth && at.y >= c.y - kDriveViewBelowCar &&
         at.y <= c.y + kDriveViewAboveCar;
}

// One step with the key held; a held jump whenever the car has stood still
// for a second (at a low wall), and once more, if `jumpAt` is set, when the car
// first passes it after coming down from the wall.
class StartReachDrive : public VehicleCalibration {
 protected:
  void StepJumpingWalls(int key, std::optional<float> jumpAt = std::nullopt) {
    Hold(key);
    Step();
    const bool atRest = g_player->GetVelocity().Length() < 1.0f;
    still = atRest && moved ? still + 1 : 0;
    moved |= !atRest;
    if (jumpSteps > 0 && --jumpSteps == 0) Release(kActionJump);
    const float ahead = key == kActionBack ? -DrivenCar().x : DrivenCar().x;
    const bool startJump = still >= 58 || (jumpAt && wallsJumped > 0 && !secondJumped && jumpSteps == 0 &&
                                            ahead > (key == kActionBack ? -*jumpAt : *jumpAt));
    if (startJump && jumpSteps == 0) {
      if (still >= 58) ++wallsJumped;
      else secondJumped = true;
      Hold(kActionJump);
      jumpSteps = kHeldJumpSteps;
      still = 0;
    }
  }
  int still = 0, jumpSteps = 0, wallsJumped = 0;
  bool moved = false, secondJumped = false;
};

TEST_F(StartReachDrive, BackingUpWestIntoThePoolAndDrivingBackOut) {
  LeaveTitleAndSettle(kPoolSettleSteps);
  ASSERT_TRUE(g_player && g_player->IsCarBuilt());
  const float energyAtStart = g_player->health;
  const std::optional<Vector2> warning = WarningPosition();
  ASSERT_TRUE(warning) << "no crystal warning in the world";

  // West, backing up and over the low wall, until the car rests in the pool.
  bool warningSeen = false, lostEnergy = false;
  for (int i = 0; i < kDriveLegSteps && DrivenCar().x > kPoolMiddleX; ++i) {
    StepJumpingWalls(kActionBack);
    if (!lostEnergy && g_player->health < energyAtStart) {
      lostEnergy = true;
      std::printf("energy first lost at (%.0f, %.0f), %.0f of %.0f left\n", static_cast<double>(DrivenCar().x),
                  static_cast<double>(DrivenCar().y), static_cast<double>(g_player->health),
                  static_cast<double>(energyAtStart));
      EXPECT_TRUE(warningSeen) << "energy lost before the crystals' warning was in view";
    }
    warningSeen |= InView(*warning);
  }
  Release(kActionBack);
  Release(kActionJump);
  // Brakes to a standstill on the pool's floor.
  Hold(kActionBrake);
  for (int i = 0; i < kDriveLegSteps && std::fabs(g_player->GetVelocity().x) > 1.0f; ++i) Step();
  Release(kActionBrake);
  Step(kPoolSettleSteps);
  EXPECT_LT(DrivenCar().x, kPoolMiddleX + 60.0f) << "the car did not reach the pool";
  EXPECT_LT(DrivenCar().y, kPoolFloorTop + 20.0f) << "the car is not down in the pool";
  EXPECT_TRUE(warningSeen);
  EXPECT_TRUE(lostEnergy) << "the crystals no longer hurt: their warning can go";
  const float energyInPool = g_player->health;

  // East again: up the pool's side without a jump, over the low wall, home.
  still = 0;
  moved = false;
  for (int i = 0; i < 2 * kDriveLegSteps && DrivenCar().x < kDriveStartX; ++i) StepJumpingWalls(kActionForward);
  Release(kActionForward);
  EXPECT_GE(DrivenCar().x, kDriveStartX) << "the car stayed at (" << DrivenCar().x << ", " << DrivenCar().y << ")";
  EXPECT_FALSE(g_player->IsDead());
  std::printf("energy: %.0f at the start, %.0f in the pool, %.0f back at the start\n",
              static_cast<double>(energyAtStart), static_cast<double>(energyInPool),
              static_cast<double>(g_player->health));
}

// The warning's advice holds: over the wall, then a jump held as the
// crystals come near carries the car over them unhurt.
TEST_F(StartReachDrive, AJumpOverTheCrystalsCostsNothing) {
  LeaveTitleAndSettle(kPoolSettleSteps);
  ASSERT_TRUE(g_player && g_player->IsCarBuilt());
  const float energyAtStart = g_player->health;
  for (int i = 0; i < kDriveLegSteps && DrivenCar().x > kCrystalsWest - 40.0f; ++i)
    StepJumpingWalls(kActionBack, kCrystalsEast + 70.0f);
  EXPECT_LE(DrivenCar().x, kCrystalsWest - 40.0f);
  EXPECT_EQ(wallsJumped, 1);
  EXPECT_EQ(g_player->health, energyAtStart);
}

// ---- a newcomer's drives: one key held, signs read before each hurt ----

constexpr int kStepsPerSecond = 58;
// A sign counts as read once it has been in view this long (its centre in
// the view, as the world checker takes "in view").
constexpr float kReadSeconds = 2.0f;
// The car is at rest below this speed; it stands once at rest this long.
constexpr float kRestSpeed = 1.0f;
constexpr int kStandSteps = 2 * kStepsPerSecond;
// The car's half length: its box meets a source's box this much earlier.
constexpr float kCarHalf = 10.0f;
// Past a wall the car comes down at least this far before what hurts.
constexpr float kLandingRoom = 40.0f;
// Handles of the built-in world: the signs, the first road's plants.
constexpr int kCrystalSign = 37100;
constexpr int kFirstWallSign = 37018;
constexpr int kWestWallSign = 37106;
constexpr int kFirstSaveSign = 37102;
constexpr int kFirstRoadPlants = 37021;

const GameObjectStub* Record(int handle) { return BuiltinRecord(handle); }
std::optional<SignBox> Sign(int handle) { return BuiltinSign(handle); }

bool WholeInView(const SignBox& b) {
  return InView(b.centre - b.half) && InView(b.centre + b.half);
}

// Seconds each sign has been in view, and whole in view, so far.
class SignWatch {
 public:
  explicit SignWatch(std::initializer_list<int> handles) {
    for (int h : handles)
      if (const std::optional<SignBox> b = Sign(h)) boxes[h] = *b;
  }
  bool Complete(std::size_t n) const { return boxes.size() == n; }
  void Step() {
    for (const auto& [h, b] : boxes) {
      if (InView(b.centre)) seen[h] += kFixedStep;
      if (WholeInView(b)) seenWhole[h] += kFixedStep;
    }
  }
  float Seen(int handle) const { return seen.count(handle) ? seen.at(handle) : 0.0f; }
  float SeenWhole(int handle) const { return seenWhole.count(handle) ? seenWhole.at(handle) : 0.0f; }

 private:
  std::map<int, SignBox> boxes;
  std::map<int, float> seen, seenWhole;
};

// Backing up west from a new game with A held and nothing else for a
// minute: the car stops unhurt at the low wall east of the crystals, under
// their warning, and is alive at the end. Any energy loss would lie where a
// sign warns of it.
TEST_F(StartReachDrive, BackingUpWestForAMinuteEachHurtComesAfterItsSign) {
  LeaveTitleAndSettle(kPoolSettleSteps);
  ASSERT_TRUE(g_player && g_player->IsCarBuilt());
  SignWatch signs{kCrystalSign, kWestWallSign};
  ASSERT_TRUE(signs.Complete(2)) << "a sign of the way west is missing";
  // What hurts on the way west and the sign that warns of it, by where the
  // car is: the crystals, and past the wall the hall's flyers.
  const struct {
    const char* what;
    int sign;
    float east, west;
  } hazards[] = {{"the crystals", kCrystalSign, kCrystalsEast + kCarHalf, kCrystalsWest - kCarHalf},
                 {"the west hall", kWestWallSign, -1610.0f, -2560.0f}};
  int losses = 0;
  float energy = g_player->health;
  Hold(kActionBack);
  for (int i = 0; i < 60 * kStepsPerSecond; ++i) {
    Step();
    ASSERT_TRUE(g_player && !g_player->IsDead())
        << "destroyed after " << i * kFixedStep << " s at (" << DrivenCar().x << ", " << DrivenCar().y << ")";
    signs.Step();
    if (g_player->health < energy - 0.01f) {
      ++losses;
      const float x = DrivenCar().x;
      const auto* h = std::find_if(std::begin(hazards), std::end(hazards),
                                   [&](const auto& z) { return x <= z.east && x >= z.west; });
      if (h == std::end(hazards)) {
        ADD_FAILURE() << "energy lost at x " << x << ", where no sign warns of anything";
      } else {
        EXPECT_GE(signs.Seen(h->sign), kReadSeconds)
            << "energy lost at " << h->what << " (x " << x << ") after its sign was in view for only "
            << signs.Seen(h->sign) << " s";
      }
    }
    energy = g_player->health;
  }
  EXPECT_EQ(losses, 0);
  // At rest against the low wall's east face, under the crystals' warning.
  EXPECT_NEAR(DrivenCar().x, kCrystalWallEast + kCarHalf, 5.0f);
  EXPECT_LT(std::fabs(g_player->GetVelocity().x), kRestSpeed);
  EXPECT_GE(signs.SeenWhole(kCrystalSign), kReadSeconds);
}

// Driving east from a new game with D held: the car stops at the first wall
// unhurt, its sign whole in view while it stands there.
TEST_F(StartReachDrive, DrivingEastHeldTheCarStopsUnhurtAtTheFirstWall) {
  LeaveTitleAndSettle(kPoolSettleSteps);
  ASSERT_TRUE(g_player && g_player->IsCarBuilt());
  SignWatch signs{kFirstWallSign};
  ASSERT_TRUE(signs.Complete(1));
  const float energyAtStart = g_player->health;
  Hold(kActionForward);
  for (int i = 0; i < 15 * kStepsPerSecond; ++i) {
    Step();
    signs.Step();
  }
  EXPECT_EQ(g_player->health, energyAtStart);
  // Against the wall's west face (x -280).
  EXPECT_NEAR(DrivenCar().x, -280.0f - kCarHalf, 5.0f);
  EXPECT_LT(std::fabs(g_player->GetVelocity().x), kRestSpeed);
  EXPECT_GE(signs.SeenWhole(kFirstWallSign), 5.0f);
}

// Each low wall the car stops at, taken as its sign says: held against the
// wall with the driving key, the car stands; the key and Space held together
// carry it over, unhurt (past the first wall and the crystals' wall it comes
// down clear of the plants or the crystals, past the save point's wall the
// game saves at the shaft's foot); Space alone, the key let go, jumps it
// straight up and leaves it before the wall.
class LowWalls : public VehicleCalibration {
 protected:
  struct Wall {
    const char* name;
    std::optional<Vector2> from;  // a new game's start when empty
    int key;
    float nearFace, farFace;      // x of the face the car meets, of the far one
    int sign;
    std::optional<float> clearUntil;  // the car comes down well before this x
    bool savePoint;
  };

  void Restart() {
    held.clear();
    TearDown();
    SetUp();
  }

  float Ahead(const Wall& w, float x) const { return w.farFace > w.nearFace ? x : -x; }

  // The key still held, a second tap of Space soon after the car is down
  // carries it over what lies past the wall (the plants), unhurt.
  void ExpectSecondJumpClears(const Wall& w) {
    Step(kStepsPerSecond / 6);
    float energy = g_player->health;
    bool hurt = false;
    for (int i = 0; i < 4 * kStepsPerSecond; ++i) {
      if (i == 0) Hold(kActionJump);
      if (i == kHeldJumpSteps) Release(kActionJump);
      Step();
      hurt |= g_player->health < energy - 0.01f;
      energy = g_player->health;
    }
    EXPECT_FALSE(hurt) << "a second jump soon after coming down did not clear what lies past the wall";
    EXPECT_GT(Ahead(w, DrivenCar().x), Ahead(w, *w.clearUntil) + 100.0f);
  }

  // Holds the wall's key until the car has stood still two seconds; false when
  // it never came to rest before the wall.
  bool DriveToTheWall(const Wall& w, SignWatch& signs) {
    if (w.from) {
      LeaveTitleAt(*w.from);
      Step(kPoolSettleSteps);
    } else {
      LeaveTitleAndSettle(kPoolSettleSteps);
    }
    if (!g_player) return false;
    Hold(w.key);
    int still = 0;
    for (int i = 0; i < 20 * kStepsPerSecond && still < kStandSteps; ++i) {
      Step();
      signs.Step();
      still = g_player->GetVelocity().Length() < kRestSpeed ? still + 1 : 0;
    }
    return still >= kStandSteps && Ahead(w, DrivenCar().x) < Ahead(w, w.nearFace);
  }

};

TEST_F(LowWalls, EachIsTakenAsItsSignSays) {
  const GameObjectStub* plants = Record(kFirstRoadPlants);
  ASSERT_NE(plants, nullptr);
  // The plants' box reaches its size y either side along the road (they
  // grow straight up); the car's box meets it a half length before.
  const float plantsMet = plants->x - plants->sy - kCarHalf;
  const Wall walls[] = {
      {"the first wall, driving east", std::nullopt, kActionForward, -280.0f, -240.0f, kFirstWallSign, plantsMet,
       false},
      {"the wall before the crystals, backing up", std::nullopt, kActionBack, kCrystalWallEast, kCrystalWallWest,
       kCrystalSign, kCrystalsEast + kCarHalf, false},
      {"the wall before the west hall, backing up", Vector2(-1540.0f, 2104.0f), kActionBack, -1570.0f, -1610.0f,
       kWestWallSign, std::nullopt, false},
      {"the first save point's wall, down the way into the cave", Vector2(1140.0f, 2104.0f), kActionForward, 1930.0f,
       1960.0f, kFirstSaveSign, std::nullopt, true},
  };
  for (const Wall& w : walls) {
    for (const bool withKey : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (withKey ? ", the key and Space held" : ", Space alone"));
      Restart();
      SignWatch signs{w.sign};
      ASSERT_TRUE(signs.Complete(1));
      ASSERT_TRUE(DriveToTheWall(w, signs)) << "the car did not come to rest before the wall, at x "
                                            << (g_player ? DrivenCar().x : NAN);
      EXPECT_GE(signs.SeenWhole(w.sign), 0.5f) << "the wall's sign is not whole in view where the car stands";
      std::optional<float> cameDownAt;
      const float standY = DrivenCar().y;
      if (!withKey) {
        Release(w.key);
        Step(kStepsPerSecond);
      }
      const bool savedBefore = g_popupMessage && std::strcmp(g_popupMessage->text, "Game saved.") == 0;
      const float readBeforeJump = signs.SeenWhole(w.sign);
      // Any energy lost from the jump until the car is down past the wall.
      bool hurt = false;
      float energy = g_player->health, top = standY;
      auto step = [&] {
        Step();
        hurt |= !cameDownAt && g_player->health < energy - 0.01f;
        energy = g_player->health;
        top = std::max(top, DrivenCar().y);
      };
      Hold(kActionJump);
      for (int i = 0; i < kHeldJumpSteps; ++i) step();
      Release(kActionJump);
      bool saved = false;
      // Long enough for the fall down the shaft past the save point's step.
      for (int i = 0; i < 10 * kStepsPerSecond; ++i) {
        step();
        if (!cameDownAt && Ahead(w, DrivenCar().x) > Ahead(w, w.farFace) + kCarHalf &&
            DrivenCar().y < standY + 5.0f)
          cameDownAt = DrivenCar().x;
        saved |= g_popupMessage && g_popupMessage->GetFade() > 0.0f &&
                 std::strcmp(g_popupMessage->text, "Game saved.") == 0;
      }
      EXPECT_FALSE(hurt) << "energy lost on the way over";
      if (withKey) {
        ASSERT_TRUE(cameDownAt) << "the car is still at x " << DrivenCar().x;
        if (w.clearUntil) {
          EXPECT_LT(Ahead(w, *cameDownAt), Ahead(w, *w.clearUntil) - kLandingRoom) << "came down at x " << *cameDownAt;
          ExpectSecondJumpClears(w);
        }
        if (w.savePoint) {
          EXPECT_FALSE(savedBefore) << "saved before the car got over the wall";
          EXPECT_TRUE(saved) << "no \"Game saved.\" past the wall";
          EXPECT_GE(readBeforeJump, kReadSeconds) << "the save point's sign was not read before the save";
        }
      } else {
        EXPECT_FALSE(cameDownAt) << "Space alone carried the car over, down at x " << *cameDownAt;
        EXPECT_LT(Ahead(w, DrivenCar().x), Ahead(w, w.nearFace));
        EXPECT_GT(top - standY, 15.0f) << "Space alone did not jump";
      }
    }
  }
}

}  // namespace

