// The game GUI's texts, colours and layouts as pure functions of the run
// state: HUD lines, finishing time, countdown, credits ticker, message line,
// size classes, button rows, map geometry and the death and spawn fade.
// GameGui (game/control/game_gui.h) applies them to its dialog and its draws.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/tarvik_math.h"

namespace gui {

// Float to int by truncation, saturating at the int range (NaN gives 0).
int TruncSaturate(float value);
// An alpha in 0..1 times `scale` as the top byte over 0xFFFFFF (white).
uint32_t WhiteWithAlpha(float alpha, float scale = 255.0f);

// The HUD's view of the player.
struct HudValues {
  float health = 0.0f;
  float maxHealth = 0.0f;
  int missiles = 0;
  int maxMissiles = 0;
  int longShotCount = 0;
  int bounceCount = 0;
};
// At most this many tank squares, whatever the energy.
inline constexpr int kMaxTankSquares = 100;
struct HudTexts {
  std::string tanks;     // static 8: a filled or hollow square and a space per tank
  std::string energy;    // static 9
  std::string missiles;  // static 10
  std::string longShot;  // static 11
  std::string bounce;    // static 12
};
// Rewrites the texts in place (their buffers are kept).
void MakeHudTexts(const HudValues& v, HudTexts& out);
// The energy number of static 9 and the filled-tank count.
void SplitEnergy(float health, float maxHealth, int& fullTanks, int& tanks, int& rest);

// "Time: H:MM:SS" of a final play time in seconds.
std::string FinishingTimeText(float seconds);

struct CountdownLook {
  std::string text;
  uint32_t argb = 0;
};
// The countdown line for the time left (seconds; below 0 reads as 0).
CountdownLook Countdown(float timeLeft);

// The credits ticker at U seconds of the credits clock: the active entry
// (-1: none) and its alpha.
inline constexpr int kTickerEntries = 6;
struct TickerLook {
  int entry = -1;
  float alpha = 0.0f;
};
TickerLook Ticker(float creditsSeconds);
const char* TickerText(int entry);
// The title's alpha: it fades in between 2 and 6 s of the credits clock.
float TitleAlpha(float creditsSeconds);
// The closing credits block (static 18).
extern const char* const kClosingCredits;

// The message line's colour t seconds after it was set (not set: hidden).
uint32_t MessageColor(bool set, float secondsSince, bool showHelpMessages);

// 2 normally, 1 for small windows, 0 for tiny ones, -1 below that.
int SizeClass(int w, int h);

struct Place {
  int x = 0, y = 0, w = 0, h = 0;
};
// Title menu: slot 0 (New Game or Continue) .. 3 (Quit).
Place TitleButton(int slot, int w, int h);
// Pause row: slot 0 (Continue) .. 3 (Quit).
Place PauseButton(int slot, int w, int h);
// The message line (static 14).
Place MessageLine(int w, int h);

// The paused full map: cell half size and the centre of cell (0, 0).
struct FullMap {
  int c = 0, x0 = 0, y0 = 0;
};
FullMap FullMapLayout(int w, int h, int gridWidth);
// The corner map's middle cell centre by size class (class < 0: none).
bool CornerMapCentre(int sizeClass, int w, int& bx, int& by);

// The next goal's cell; false when every goal is reached.
bool TargetCell(int maxMissiles, bool hasMiningLaser, bool hasJumpBoosters, bool finalGoalRemoved, int& tx, int& ty);
// The handle of the object whose removal marks the last goal.
inline constexpr int kFinalGoalHandle = 17223;

// A map cell's look: its kind (0 unexplored or outside the grid), whether
// the overlay quad is drawn and its colour. `pulse` is 0..1.
struct CellLook {
  int kind = 0;
  bool overlay = false;
  Color color;
};
CellLook MinimapCellLook(bool inGrid, int exploredKind, bool player, bool target, float pulse);
// The cell pulse at a real-clock millisecond (moves while paused).
float CellPulse(int realTimeMs);

// The fade's alpha: clear until 3.5 s after a death and white by 5 s; after
// a spawn white until 0.2 s and clear by 2 s. timeSinceDeath <= 0: alive.
float ScreenFadeAlpha(float timeSinceDeath, float secondsSinceSpawn);

}  // namespace gui
