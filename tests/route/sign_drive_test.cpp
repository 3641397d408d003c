// One headless drive per sign of the first two legs, done as a newcomer who
// reads it does it: the keys it names, Space pressed for as long as its word
// means to a person (a tap is 0.1 to 0.2 s, a hold half a second or more, a
// click 0.1 to 0.2 s), begun from a new game and from a respawn, each with
// the camera's pull-back. Each drive ends in the outcome its sign promises
// (over the step, alive after a minute, down into the cave, through the red
// door, under the cracked rock, saved), and every energy loss on the way
// comes after the sign that warns of it has been whole on the screen, as the
// real camera shows it, for 2 s. A failing row names its sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_group.h"
#include "engine/terrain/game_terrain.h"
#include "engine/terrain/terrain_tile.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/enemies/flying_enemies.h"
#include "game/player/player.h"
#include "tests/route/vehicle_calibration.h"
#include "tests/route/world_signs.h"
#include "tests/support/paced_input.h"
#include "tests/support/player_actions.h"

namespace sign_drives {

constexpr int kActionRestart = 15;
constexpr float kReadSeconds = 2.0f;
constexpr float kRestSpeed = 1.0f;
constexpr float kCarHalf = 10.0f;

// Handles of the built-in world's signs and records.
constexpr int kKeysSign = 37010;
constexpr int kJumpSign = 37011;
constexpr int kFirstWallSign = 37018;
constexpr int kCaveSign = 37014;
constexpr int kFirstSaveSign = 37102;
constexpr int kRedDoorSign = 37103;
constexpr int kCrackedRockSign = 37104;
constexpr int kSecondSaveSign = 37105;
constexpr int kCrystalSign = 37100;
constexpr int kWestWallSign = 37106;
constexpr int kHallSign = 37101;
constexpr int kFirstRoadPlants = 37021;
constexpr int kCrystals = 37024;
constexpr int kFirstSavePoint = 20010;
constexpr int kSecondSavePoint = 20011;
constexpr int kRedDoor = 20003;
// The car's centre over the surface road.
constexpr float kSurface = 2095.0f;

Vector2 Car() { return g_player->GetXFormWorld().GetPosition(); }

// Whether the whole box is on the screen this step, as the frame draws it:
// the view of the zoom the frame uses (the pull-back after a new game, a
// respawn or a continue eases it in after the camera's own step, so its view
// rectangle is not yet that of the frame), clear of the letterbox bars, which
// leave a window of the gameplay aspect.
bool WholeOnScreen(const SignBox& b) {
  const float z = g_camera->GetInterpolatedZoom() * g_camera->GetWideningFactor();
  float hw = 0.5f * g_camera->aspect * z, hh = 0.5f * z;
  const float g = g_camera->gameplayAspect;
  if (g > 0.0f) {
    const float w = std::min(hw, g * hh);
    hh = std::min(hh, hw / g);
    hw = w;
  }
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f}) {
      const Vector2 p = XForm2::TransformPoint(b.centre + Vector2(sx * b.half.x, sy * b.half.y),
                                               g_camera->inverseXForm);
      if (std::fabs(p.x) > hw || std::fabs(p.y) > hh) return false;
    }
  return true;
}

// What hurts near the road, where (by the car's x), and the sign that warns
// of it.
struct Hazard {
  const char* what;
  float east, west;
  int sign;
};
const Hazard kHazards[] = {
    {"the first road's plants", -40.0f, -140.0f, kFirstWallSign},
    {"the crystals", -1090.0f, -1290.0f, kCrystalSign},
    {"the west hall", -1570.0f, -2560.0f, kWestWallSign},
};

enum class Begin { NewGame, Respawn };

class SignDrive;
struct SignRow {
  const char* name;  // in the test's name
  int sign;
  std::optional<Vector2> from;  // a new game's start when empty
  // Space (or a mouse button) as the sign's word asks: tapped, held, as the
  // car needs it, clicked, or not at all.
  enum Word { kTap, kHold, kAny, kClick, kNoSpace } word;
  std::function<void(SignDrive&)> drive;
};

class SignDrive : public VehicleCalibration,
                  public ::testing::WithParamInterface<std::tuple<int, Begin, float>> {
 public:
  static const std::vector<SignRow>& Rows();
  using BootedGame::Hold;
  using BootedGame::PointCursorAt;
  using BootedGame::Press;
  using BootedGame::Release;
  using BootedGame::host;
  using BootedGame::PlayCount;

  // Starts the run the row's way and watches every sign of the world's first
  // two legs from the first step on.
  void Start(const SignRow& row, sign_drives::Begin how) {
    sign = BuiltinSign(row.sign);
    ASSERT_TRUE(sign) << "no sign " << row.sign << " in the world";
    for (int h : {kKeysSign, kJumpSign, kFirstWallSign, kCaveSign, kFirstSaveSign, kRedDoorSign, kCrackedRockSign,
                  kSecondSaveSign, kCrystalSign, kWestWallSign, kHallSign})
      if (const std::optional<SignBox> b = BuiltinSign(h)) boxes[h] = *b;
    if (row.from) {
      LeaveTitleAt(*row.from);
    } else {
      LeaveTitle();
    }
    ASSERT_NE(g_player, nullptr);
    if (how == sign_drives::Begin::Respawn) {
      Step(kStepsPerSecond);
      Press(kActionRestart);
      Step();
      ASSERT_NE(g_player, nullptr);
    }
    energy = g_player->health;
    startEnergy = energy;
  }

  // One step, the signs and the energy watched.
  void Tick() {
    Step();
    ++steps;
    if (!g_player || g_player->IsDead()) {
      if (!destroyedAt) destroyedAt = steps;
      return;
    }
    for (const auto& [h, b] : boxes)
      if (WholeOnScreen(b)) read[h] += kFixedStep;
    if (g_player->health < energy - 0.01f) {
      ++losses;
      const float x = Car().x;
      const Hazard* z = std::find_if(std::begin(kHazards), std::end(kHazards),
                                     [&](const Hazard& h) { return x <= h.east && x >= h.west; });
      if (z == std::end(kHazards)) {
        ADD_FAILURE() << "energy lost at (" << x << ", " << Car().y << "), where no sign warns of anything";
      } else if (Read(z->sign) < kReadSeconds) {
        ADD_FAILURE() << "energy lost at " << z->what << " (x " << x << ", " << steps * kFixedStep
                      << " s in) after its sign " << z->sign << " was whole on screen for only " << Read(z->sign)
                      << " s";
      }
    }
    energy = g_player->health;
    for (const int h : {kFirstSavePoint, kSecondSavePoint})
      if (const GameObjectStub* sp = BuiltinRecord(h)) {
        const float dist = (Car() - Vector2(sp->x, sp->y)).Length();
        closest[h] = closest.count(h) ? std::min(closest[h], dist) : dist;
      }
    saved |= g_popupMessage && g_popupMessage->GetFade() > 0.0f &&
             std::strcmp(g_popupMessage->text, "Game saved.") == 0;
  }
  void Tick(int n) {
    for (int i = 0; i < n && Alive(); ++i) Tick();
  }
  bool Alive() const { return g_player && !g_player->IsDead() && !destroyedAt; }
  float Read(int handle) const { return read.count(handle) ? read.at(handle) : 0.0f; }
  float Seconds() const { return steps * kFixedStep; }

  // Holds the key until the car has stood still for a second (at most `limit`
  // seconds); true when it stood.
  bool DriveUntilStanding(int key, float limit = 20.0f) {
    Hold(key);
    int still = 0, moved = 0;
    for (int i = 0; i < limit * kStepsPerSecond && still < kStepsPerSecond && Alive(); ++i) {
      Tick();
      const bool atRest = g_player->GetVelocity().Length() < kRestSpeed;
      moved += atRest ? 0 : 1;
      still = atRest && moved > 10 ? still + 1 : 0;
    }
    return still >= kStepsPerSecond;
  }
  // Space held for the press's length, then let go.
  void Jump() {
    Hold(kActionJump);
    Tick(std::max(1, static_cast<int>(std::lround(press * kStepsPerSecond))));
    Release(kActionJump);
  }
  // Steps until the condition holds (at most `limit` seconds); whether it did.
  bool TickUntil(const std::function<bool()>& done, float limit) {
    for (int i = 0; i < limit * kStepsPerSecond && Alive(); ++i) {
      if (done()) return true;
      Tick();
    }
    return Alive() && done();
  }

  // The flyer nearest the car that is on screen, if any.
  static GameObject* FlyerOnScreen() {
    GameObject* best = nullptr;
    float bestDist = 1e9f;
    for (GameObject* o : g_objectGroup.GetObjects()) {
      if (!dynamic_cast<FlyingEnemy*>(o)) continue;
      const Vector2 p = o->GetXFormWorld().GetPosition();
      if (!g_camera->IsInGameplayWindow(p, 0.0f)) continue;
      const float d = (p - Car()).Length();
      if (d < bestDist) bestDist = d, best = o;
    }
    return best;
  }

  std::optional<SignBox> sign;
  std::map<int, SignBox> boxes;
  std::map<int, float> read;
  std::map<int, float> closest;  // the car's nearest approach to each save point
  float press = 0.15f;
  float energy = 0.0f, startEnergy = 0.0f;
  int steps = 0, losses = 0;
  std::optional<int> destroyedAt;
  bool saved = false;
};

// ---- the drives, one per sign ----

// "Hold D and Space: over the step / Glowing plants ahead burn: jump over
// them too": stopped at the wall, Space with D held; then Space again as the
// plants come near.
void FirstWall(SignDrive& d) {
  ASSERT_TRUE(d.DriveUntilStanding(kActionForward)) << "the car never stood at the wall";
  EXPECT_LT(Car().x, -280.0f) << "the car passed the wall without a jump";
  d.Jump();
  const GameObjectStub* plants = BuiltinRecord(kFirstRoadPlants);
  ASSERT_NE(plants, nullptr);
  const float plantsWest = plants->x - plants->sy;
  ASSERT_TRUE(d.TickUntil([&] { return Car().x > plantsWest - kCarHalf - 30.0f; }, 10.0f))
      << "not over the step: the car is at x " << Car().x;
  d.Jump();
  EXPECT_TRUE(d.TickUntil([&] { return Car().x > plants->x + plants->sy + 100.0f; }, 10.0f));
  EXPECT_EQ(d.losses, 0) << "energy lost on the way over the step and the plants";
}

// "D or Right: drive / A or Left: back / S or Down: brake", A held for a
// minute: alive at its end, every hurt after its warning.
void BackForAMinute(SignDrive& d) {
  d.Hold(kActionBack);
  d.Tick(60 * kStepsPerSecond);
  EXPECT_TRUE(d.Alive()) << "destroyed after " << d.Seconds() << " s";
}

// "Space, Up or W: jump / Hold it to jump higher".
void JumpInPlace(SignDrive& d) {
  d.Tick(kStepsPerSecond);
  const float y0 = Car().y;
  float top = y0;
  d.Hold(kActionJump);
  for (int i = 0; i < 3 * kStepsPerSecond; ++i) {
    if (i == static_cast<int>(std::lround(d.press * kStepsPerSecond))) d.Release(kActionJump);
    d.Tick();
    top = std::max(top, Car().y);
  }
  std::printf("a press of %.2f s rises %.1f\n", static_cast<double>(d.press), static_cast<double>(top - y0));
  EXPECT_GT(top - y0, d.press < 0.3f ? 15.0f : 40.0f);
}

// "Hold D and Space: over the step / The way on leads down into the cave".
void DownIntoTheCave(SignDrive& d) {
  ASSERT_TRUE(d.DriveUntilStanding(kActionForward)) << "the car never stood at the wall";
  d.Jump();
  EXPECT_TRUE(d.TickUntil([&] { return Car().x > 1320.0f && Car().y < 2070.0f; }, 10.0f))
      << "not down into the cave: the car is at (" << Car().x << ", " << Car().y << ")";
}

// "Hold D and Space: over the step / Save point at the shaft's foot: you
// come back there", over the wall at the way down's foot.
void OverTheStepToTheFirstSave(SignDrive& d) {
  ASSERT_TRUE(d.DriveUntilStanding(kActionForward)) << "the car never stood at the wall";
  EXPECT_FALSE(d.saved) << "saved before the step";
  d.Jump();
  d.TickUntil([&] { return d.saved; }, 12.0f);
  EXPECT_TRUE(d.saved) << "no \"Game saved.\" past the step; the car is at (" << Car().x << ", " << Car().y
                       << "), it came within " << d.closest[kFirstSavePoint] << " of the save point";
}

// Along the road to a save point with the key held and Space pressed every
// second, as someone who has just learnt to jump does: the save point still
// saves. To the first down the way into the cave, to the second down the
// shaft past the red door and west.
void JumpingToTheSave(SignDrive& d, int key, int savePoint, int seconds) {
  d.Hold(key);
  for (int i = 0; i < seconds && !d.saved && d.Alive(); ++i) {
    d.Jump();
    d.Tick(kStepsPerSecond - static_cast<int>(std::lround(d.press * kStepsPerSecond)));
  }
  EXPECT_TRUE(d.saved) << "no \"Game saved.\": the car is at (" << Car().x << ", " << Car().y
                       << "), it came within " << d.closest[savePoint] << " of the save point";
}

// Backing up west from the start as the signs on the way say: over the step
// before the crystals when the car stands at it, Space again as the
// crystals come near; then on until the car stands again (before the west
// hall) or `limit` seconds have passed.
void BackWestAsTheSignsSay(SignDrive& d, float limit) {
  const GameObjectStub* crystals = BuiltinRecord(kCrystals);
  ASSERT_NE(crystals, nullptr);
  const float jumpCrystalsAt = crystals->x + crystals->sy + kCarHalf + 100.0f;
  bool overTheStep = false, overTheCrystals = false;
  int still = 0, level = 0;
  d.Hold(kActionBack);
  for (int i = 0; i < limit * kStepsPerSecond && d.Alive(); ++i) {
    d.Tick();
    // On the ground: both wheels touched it in the last step.
    const int recent = GameTimer::gameTime - 40;
    level = g_player->leftWheel && g_player->rightWheel && g_player->leftWheel->lastContactTime >= recent &&
                    g_player->rightWheel->lastContactTime >= recent
                ? level + 1
                : 0;
    still = g_player->GetVelocity().Length() < kRestSpeed && d.Seconds() > 1.0f ? still + 1 : 0;
    if (still >= kStepsPerSecond) {
      if (overTheStep) return;
      overTheStep = true;
      d.Jump();
      still = 0;
    }
    if (!overTheCrystals && Car().x < jumpCrystalsAt && level >= 3) {
      overTheCrystals = true;
      d.Jump();
    }
  }
}

// "Crystal spikes past it cut: jump over them".
void OverTheCrystals(SignDrive& d) {
  const GameObjectStub* crystals = BuiltinRecord(kCrystals);
  ASSERT_NE(crystals, nullptr);
  BackWestAsTheSignsSay(d, 15.0f);
  EXPECT_LT(Car().x, crystals->x - crystals->sy - 40.0f) << "the car is at x " << Car().x;
  EXPECT_EQ(d.losses, 0) << "the crystals cut a car that jumped over them";
}

// "Hold A and Space: over the step / Flyers in the hall below shoot: stop at
// the next step to shoot", and over that step "Flyers ahead: stop here and
// shoot them down": once a flyer is on screen the car stops, aims at the
// nearest and fires; it backs on only when none is in sight. Alive after a
// minute, and it drives back out of the hall to the surface, over the step
// it stood at with a held jump.
void IntoTheWestHall(SignDrive& d) {
  BackWestAsTheSignsSay(d, 40.0f);
  ASSERT_LT(Car().x, -1500.0f) << "the car never came to the hall's mouth";
  std::printf("standing at x %.0f, %.1f s in, energy %.0f\n", static_cast<double>(Car().x),
              static_cast<double>(d.Seconds()), static_cast<double>(g_player->health));
  d.Jump();
  for (int i = 0; i < 60 * kStepsPerSecond && d.Alive(); ++i) {
    if (GameObject* f = d.FlyerOnScreen()) {
      d.Release(kActionBack);
      d.Hold(kActionBrake);
      d.PointCursorAt(f->GetXFormWorld().GetPosition());
      d.Hold(kActionBlaster);
    } else {
      d.Release(kActionBrake);
      d.Release(kActionBlaster);
      d.Hold(kActionBack);
    }
    d.Tick();
  }
  int flyers = 0;
  for (GameObject* o : g_objectGroup.GetObjects()) flyers += dynamic_cast<FlyingEnemy*>(o) ? 1 : 0;
  std::printf("after a minute in the hall: %s at (%.0f, %.0f), energy %.0f, %d flyers left\n",
              d.Alive() ? "alive" : "destroyed", static_cast<double>(Car().x), static_cast<double>(Car().y),
              static_cast<double>(g_player ? g_player->health : 0.0f), flyers);
  ASSERT_TRUE(d.Alive()) << "destroyed in the west hall after " << d.Seconds() << " s";
  d.Release(kActionBrake);
  d.Release(kActionBlaster);
  d.Release(kActionBack);
  for (int tries = 0; tries < 4 && Car().y < kSurface && d.Alive(); ++tries) {
    if (d.DriveUntilStanding(kActionForward, 20.0f) && Car().y < kSurface) d.Jump();
  }
  EXPECT_GT(Car().y, kSurface) << "the car did not leave the hall: it is at (" << Car().x << ", " << Car().y << ")";
}

// The red door's sign as a person at the keys does it, in wall time at a
// frame rate, the events handed over as the window system hands them: from
// where the sign stands, the key it says to hold held down, five right
// clicks at the door as far apart as it says (a person's quick pace, half a
// second, where it names none), each aimed at the door where the screen
// shows it then, then a left click, then A held through. The car starts on
// the missile tank, under the sign. The launcher's fire period, the recoil
// and the camera are the game's own.
int KeyTheSignHolds(const std::string& text) {
  for (const auto& [word, key] : {std::pair{"hold S", SDL_SCANCODE_S}, std::pair{"hold A", SDL_SCANCODE_A},
                                  std::pair{"hold D", SDL_SCANCODE_D}, std::pair{"holding S", SDL_SCANCODE_S},
                                  std::pair{"holding A", SDL_SCANCODE_A}, std::pair{"holding D", SDL_SCANCODE_D}})
    if (text.find(word) != std::string::npos) return key;
  return SDL_SCANCODE_UNKNOWN;
}
float ClickSecondsTheSignSays(const std::string& text) {
  for (const auto& [word, seconds] : {std::pair{"a second apart", 1.0f}, std::pair{"two seconds apart", 2.0f},
                                      std::pair{"every second", 1.0f}, std::pair{"every two seconds", 2.0f},
                                      std::pair{"2 s apart", 2.0f}, std::pair{"1 s apart", 1.0f}})
    if (text.find(word) != std::string::npos) return seconds;
  return 0.5f;
}

void ThroughTheRedDoorAtTheKeys(SignDrive& d, int framesPerSecond) {
  const GameObjectStub* door = BuiltinRecord(kRedDoor);
  ASSERT_NE(door, nullptr);
  const Vector2 at(door->x, door->y);
  const int key = KeyTheSignHolds(d.sign->text);
  const float apart = ClickSecondsTheSignSays(d.sign->text);
  d.Tick(kStepsPerSecond);
  ASSERT_GT(g_player->missiles, 0) << "no missiles from the tank";
  ASSERT_LT(std::fabs(Car().x - d.sign->centre.x), d.sign->half.x) << "the car is not under the sign";
  paced::PacedPlayer hand(d.host, framesPerSecond);
  const int pressMs = static_cast<int>(std::lround(d.press * 1000.0f));
  const long long framesApart = std::lround(apart * static_cast<float>(framesPerSecond));
  auto click = [&](int button) {
    const long long first = hand.FramesRun();
    d.PointCursorAt(at);
    const platform::Point p = d.host.state().cursor;
    paced::Script s;
    s.At(0).Move(p.x, p.y).Down(button).At(pressMs).Up(button);
    ASSERT_TRUE(hand.Play(s));
    while (hand.FramesRun() - first < framesApart) ASSERT_TRUE(hand.Frame());
  };
  if (key != SDL_SCANCODE_UNKNOWN) {
    ASSERT_TRUE(hand.Play(paced::Script().At(0).Down(key)));
  }
  const int shotsBefore = d.PlayCount(sound_ids::kRocketShot);
  const int hitsBefore = d.PlayCount(sound_ids::kExplosionBigSound);
  for (int i = 0; i < 5; ++i) click(paced::kRightButton);
  // The last missile strikes.
  hand.Idle(2 * kStepsPerSecond);
  if (key != SDL_SCANCODE_UNKNOWN) {
    ASSERT_TRUE(hand.Play(paced::Script().At(0).Up(key)));
  }
  const int fired = d.PlayCount(sound_ids::kRocketShot) - shotsBefore;
  const int hits = d.PlayCount(sound_ids::kExplosionBigSound) - hitsBefore;
  const float carAfterMissiles = Car().x;
  click(paced::kLeftButton);
  ASSERT_TRUE(hand.Play(paced::Script().At(0).Down(SDL_SCANCODE_A)));
  const int until = g_gameControl->stepCount + 10 * kStepsPerSecond;
  while (g_gameControl->stepCount < until && g_player && Car().x >= door->x - door->sx - kCarHalf)
    ASSERT_TRUE(hand.Frame());
  ASSERT_TRUE(hand.Play(paced::Script().At(0).Up(SDL_SCANCODE_A)));
  EXPECT_LT(Car().x, door->x - door->sx - kCarHalf)
      << "not through the door at " << framesPerSecond << " frames a second, clicks " << apart
      << " s apart: the car is at (" << Car().x << ", " << Car().y << "); the five clicks fired " << fired
      << " missiles, " << hits << " of them struck the door, and left the car at x " << carAfterMissiles;
}

// "Cracked rock breaks under fire: shoot its two lowest blocks from close
// by": D held up to the rock, then clicks of the blaster at what is left of
// the lowest of the blocks the sign names that still stands, as a person
// aims at what they see (the cursor on it a moment before each click),
// until they are gone; then D through. A sign that names only the lowest
// block gets only that one shot away.
void ThroughTheCrackedRock(SignDrive& d) {
  constexpr float kTile = 10.0f;
  const Vector2 lowestBlock(2435.0f, 975.0f);
  const int blocks = d.sign->text.find("two lowest blocks") != std::string::npos ? 2 : 1;
  auto tile = [](const Vector2& p) { return *g_terrain->GetTileAtPos(p, 0); };
  // The standing block's remaining material: its region 1's centroid.
  auto aimPoint = [&]() -> std::optional<Vector2> {
    for (int k = 0; k < blocks; ++k) {
      const Vector2 centre = lowestBlock + Vector2(0.0f, k * kTile);
      const GameTerrainTile t = tile(centre);
      if (t.IsEmpty()) continue;
      if (!t.IsSplit()) return centre;
      Vector2 sum;
      const int n = g_splitTables.vertexCount[t.split];
      for (int i = 0; i < n; ++i) sum = sum + g_splitTables.polygon[t.split][i];
      return centre - Vector2(0.5f * kTile, 0.5f * kTile) + sum * (1.0f / static_cast<float>(n));
    }
    return std::nullopt;
  };
  ASSERT_FALSE(tile(lowestBlock).IsEmpty()) << "no cracked rock where the world has it";
  d.Tick(kStepsPerSecond);
  ASSERT_TRUE(d.DriveUntilStanding(kActionForward)) << "the car never stood at the rock";
  d.Release(kActionForward);
  const int clickSteps = std::max(1, static_cast<int>(std::lround(d.press * kStepsPerSecond)));
  const int pointSteps = kStepsPerSecond / 3;
  int clicks = 0;
  for (std::optional<Vector2> at = aimPoint(); at && clicks < 40 && d.Alive(); at = aimPoint(), ++clicks) {
    for (int i = 0; i < pointSteps; ++i) {
      d.PointCursorAt(*at);
      d.Tick();
    }
    d.Press(kActionBlaster);
    d.Tick();
    d.Hold(kActionBlaster);
    d.Tick(clickSteps - 1);
    d.Release(kActionBlaster);
    d.Tick(kStepsPerSecond / 4);
  }
  ASSERT_FALSE(aimPoint()) << clicks << " clicks left the blocks the sign names standing";
  d.Hold(kActionForward);
  EXPECT_TRUE(d.TickUntil([&] { return Car().x > lowestBlock.x + 2.5f * kTile; }, 10.0f))
      << "not under the rock after " << clicks << " clicks: the car is at (" << Car().x << ", " << Car().y << ")";
}

const std::vector<SignRow>& SignDrive::Rows() {
  static const std::vector<SignRow> rows = {
      {"StartKeys", kKeysSign, std::nullopt, SignRow::kNoSpace, BackForAMinute},
      {"Jump", kJumpSign, std::nullopt, SignRow::kTap, JumpInPlace},
      {"JumpHeld", kJumpSign, std::nullopt, SignRow::kHold, JumpInPlace},
      {"FirstWall", kFirstWallSign, std::nullopt, SignRow::kHold, FirstWall},
      {"Crystals", kCrystalSign, std::nullopt, SignRow::kHold, OverTheCrystals},
      {"WestHall", kWestWallSign, std::nullopt, SignRow::kHold, IntoTheWestHall},
      {"CaveWall", kCaveSign, Vector2(800.0f, 2104.0f), SignRow::kHold, DownIntoTheCave},
      {"FirstSave", kFirstSaveSign, Vector2(1140.0f, 2104.0f), SignRow::kHold, OverTheStepToTheFirstSave},
      {"FirstSaveJumping", kFirstSaveSign, Vector2(1450.0f, 1950.0f), SignRow::kAny,
       [](SignDrive& d) { JumpingToTheSave(d, kActionForward, kFirstSavePoint, 25); }},
      {"RedDoorAt6fps", kRedDoorSign, Vector2(2160.0f, 982.0f), SignRow::kClick,
       [](SignDrive& d) { ThroughTheRedDoorAtTheKeys(d, 6); }},
      {"RedDoorAt58fps", kRedDoorSign, Vector2(2160.0f, 982.0f), SignRow::kClick,
       [](SignDrive& d) { ThroughTheRedDoorAtTheKeys(d, 58); }},
      {"CrackedRock", kCrackedRockSign, Vector2(2340.0f, 982.0f), SignRow::kClick, ThroughTheCrackedRock},
      {"SecondSaveJumping", kSecondSaveSign, Vector2(1715.0f, 700.0f), SignRow::kAny,
       [](SignDrive& d) { JumpingToTheSave(d, kActionBack, kSecondSavePoint, 15); }},
  };
  return rows;
}

// A person's presses for the sign's word.
std::vector<float> Presses(SignRow::Word w) {
  switch (w) {
    case SignRow::kTap: return {0.1f, 0.15f, 0.2f};
    case SignRow::kHold: return {0.5f, 1.0f};
    case SignRow::kAny: return {0.1f, 0.2f, 0.5f};
    case SignRow::kClick: return {0.1f, 0.2f};
    case SignRow::kNoSpace: return {0.0f};
  }
  return {};
}

std::vector<std::tuple<int, Begin, float>> Cases() {
  std::vector<std::tuple<int, Begin, float>> out;
  for (int r = 0; r < static_cast<int>(SignDrive::Rows().size()); ++r)
    for (const Begin b : {Begin::NewGame, Begin::Respawn})
      for (const float p : Presses(SignDrive::Rows()[static_cast<std::size_t>(r)].word)) out.emplace_back(r, b, p);
  return out;
}

TEST_P(SignDrive, EndsAsItsSignSays) {
  const auto [r, how, p] = GetParam();
  const SignRow& row = Rows()[static_cast<std::size_t>(r)];
  press = p;
  Start(row, how);
  ASSERT_TRUE(sign);
  SCOPED_TRACE("sign " + std::to_string(row.sign) + " \"" + sign->text + "\"");
  row.drive(*this);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, Begin, float>>& info) {
  const SignRow& row = SignDrive::Rows()[static_cast<std::size_t>(std::get<0>(info.param))];
  return std::string(row.name) + "_" + std::to_string(row.sign) +
         (std::get<1>(info.param) == Begin::NewGame ? "_FromNewGame_" : "_FromRespawn_") +
         (row.word == SignRow::kNoSpace
              ? std::string("NoSpace")
              : "Press" + std::to_string(static_cast<int>(std::lround(std::get<2>(info.param) * 100))) + "cs");
}

INSTANTIATE_TEST_SUITE_P(BuiltinWorld, SignDrive, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace sign_drives
