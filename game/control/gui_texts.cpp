/*
 * Turns numbers about the run into HUD strings, packed ARGB colours, pixel rectangles and map
 * cells. Nothing is kept between calls: the results depend on the arguments and the constants
 * here, so the functions can be called in any order. Conversions from float to int go through
 * TruncSaturate, and fading colours get their alpha byte from WhiteWithAlpha. Positions are whole
 * pixels with y growing downwards.
 */
#include "game/control/gui_texts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace gui {

namespace {

// Paired by index with kTickerDurations. Both arrays take their size from kTickerEntries, so a new
// line needs the count raised and an entry in each; a missing text would be a null pointer.
constexpr const char* kTickerTexts[kTickerEntries] = {
    "Vorlassa: a game by its contributors",
    "Music composed by the project's own generator",
    "Art made by the project's own generators",
    "Physics by Box2D",
    "Sound effects synthesised by the project's own tools",
    "Built using The Tarvik Engine",
};
// Seconds each entry holds (it also takes 1 s to fade in and 1 s out).
constexpr float kTickerDurations[kTickerEntries] = {6, 3, 3, 3, 3, 3};
// One second after TitleAlpha's fade-in ends at 6 s.
constexpr float kTickerStart = 7.0f;

// The format must take exactly one int. The longest use, the energy line with an 11-character
// number, needs 22 bytes in UTF-8 with its terminator.
void AppendInt(std::string& out, const char* format, int a) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a);
  out += buffer;
}

}  // namespace

const char* const kClosingCredits =
    "\t\t\tVorlassa: a game by its contributors\n"
    "\t\t\tMusic composed by the project's own generator\n"
    "\n"
    "\t\t\tBuilt with Tarvik Engine and Box2D\n"
    "\t\t\tThanks for playing!\n"
    "\n"
    "\t\t\tFeel free to play around with stuff in the\n"
    "\t\t\tdebug console with ~ or level edit with F4";

// Casting NaN or an out-of-range float to int is undefined, so those values are answered before
// the cast. NaN has to be tested by itself because it fails both comparisons below.
int TruncSaturate(float value) {
  if (std::isnan(value)) return 0;
  // The float literal rounds to 2147483648, so this catches everything from 2^31 up; the next
  // lower float, 2147483520, still fits an int.
  if (value >= 2147483647.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

// Clamping comes before the shift because 256 would lose its top bit and turn opaque into clear.
// An alpha of 0.5 gives 127, so 0x7FFFFFFF.
uint32_t WhiteWithAlpha(float alpha, float scale) {
  const int a = std::clamp(TruncSaturate(alpha * scale), 0, 255);
  return (static_cast<uint32_t>(a) << 24) | 0xFFFFFFu;
}

// The first 100 energy has no square, hence the minus one for tanks. Health 250 of 400 gives full
// 2, tanks 3, rest 50.
void SplitEnergy(float health, float maxHealth, int& full, int& tanks, int& rest) {
  full = TruncSaturate(health / 100.0f);
  tanks = TruncSaturate(maxHealth / 100.0f - 1.0f);
  rest = TruncSaturate(health - 100.0f * static_cast<float>(full));
  // An exact multiple reads as a full 100 with one square fewer: health 200 becomes full 1, rest
  // 100. Health 0 skips this and stays at 0.
  if (rest == 0 && full > 0) {
    full -= 1;
    rest = 100;
  }
}

void MakeHudTexts(const HudValues& v, HudTexts& out) {
  int full = 0, tanks = 0, rest = 0;
  SplitEnergy(v.health, v.maxHealth, full, tanks, rest);
  out.tanks.clear();
  // A max health below 100 gives zero or fewer squares, and the loop then adds none.
  const int squares = std::min(tanks, kMaxTankSquares);
  for (int k = 0; k < squares; ++k) out.tanks += k < full ? "\u25A0 " : "\u25A1 ";
  out.energy.clear();
  AppendInt(out.energy, "ENERGY\u00B7\u00B7%d", rest);
  out.missiles.clear();
  // Without any missile capacity the line stays empty; with capacity but no missiles left it still
  // shows 0.
  if (v.maxMissiles >= 1) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "     %d / %d", v.missiles, v.maxMissiles);
    out.missiles = buffer;
  }
  out.bounce.clear();
  if (v.bounceCount >= 1) AppendInt(out.bounce, "%d", v.bounceCount);
  out.longShot.clear();
  if (v.longShotCount >= 1) AppendInt(out.longShot, "%d", v.longShotCount);
}

// 3725 seconds give H 1, M 2 and S 5, shown as "Time: 1:02:05".
std::string FinishingTimeText(float L) {
  const float H = std::floor(L / 3600.0f);
  const float M = std::floor(L / 60.0f - 60.0f * H);
  const float S = std::floor(L - 60.0f * M - 3600.0f * H);
  // The parts are whole-valued floats, so the leading zeros are literal characters chosen by
  // format; hours are not padded.
  const char* format = S < 10 && M < 10 ? "Time: %.0f:0%.0f:0%.0f"
                       : S < 10         ? "Time: %.0f:%.0f:0%.0f"
                       : M < 10         ? "Time: %.0f:0%.0f:%.0f"
                                        : "Time: %.0f:%.0f:%.0f";
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, H, M, S);
  return buffer;
}

CountdownLook Countdown(float timeLeft) {
  CountdownLook look;
  const float R = std::max(timeLeft, 0.0f);
  const float m = std::floor(R / 60.0f);
  const float s = std::floor(R - 60.0f * m);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, s < 10 ? "Self Destruct!  %.0f:0%.0f" : "Self Destruct!  %.0f:%.0f", m, s);
  look.text = buffer;
  // The nearer limit is tested first. Here the cosine runs twice a second and peaks at whole and
  // half seconds, so the line ends fully opaque at 0; from 30 to 60 s it runs once a second and
  // peaks at the half seconds.
  if (R < 30.0f) {
    const float a = (std::cos((TarvikMath::TWO_PI * R + TarvikMath::PI) * 2.0f) + 1.0f) / 2.0f;
    // Keeps only the alpha byte and replaces the white below it with red.
    look.argb = (WhiteWithAlpha(a) & 0xFF000000u) | 0xFF0000u;
  } else if (R < 60.0f) {
    const float a = (std::cos(TarvikMath::TWO_PI * R + TarvikMath::PI) + 1.0f) / 2.0f;
    look.argb = (WhiteWithAlpha(a) & 0xFF000000u) | 0xFFFF00u;
  } else {
    look.argb = 0xFFFFFFFFu;
  }
  return look;
}

// Walks the entries' time windows: the first is 7 to 15 s (1 in, 6 held, 1 out), the next 16 to 21
// s, the last 40 to 45 s. At 7.5 s entry 0 has alpha 0.5. Outside the windows, and exactly on
// their ends, entry stays -1.
TickerLook Ticker(float U) {
  TickerLook look;
  float s = kTickerStart;
  for (int i = 0; i < kTickerEntries; ++i) {
    const float e = s + kTickerDurations[i] + 2.0f;
    if (s < U && U < e) {
      look.entry = i;
      look.alpha = U < s + 1.0f ? TarvikMath::Percent(s, s + 1.0f, U)
                   : U > e - 1.0f ? TarvikMath::Percent(e, e - 1.0f, U)
                                  : 1.0f;
      return look;
    }
    // Leaves one empty second between entries.
    s = e + 1.0f;
  }
  return look;
}

// Accepts the -1 that Ticker returns for no entry.
const char* TickerText(int entry) { return entry >= 0 && entry < kTickerEntries ? kTickerTexts[entry] : ""; }

float TitleAlpha(float U) { return TarvikMath::Percent(2.0f, 6.0f, U); }

uint32_t MessageColor(bool set, float t, bool showHelpMessages) {
  // Written as a negated test so that a NaN time also hides the line.
  if (!set || !(t < 5.0f) || !showHelpMessages) return 0x00FFFFFFu;
  // Alpha is 95 both at 0.25 s and at 4.75 s. In between, the second branch counts on Percent
  // stopping at 1, which keeps the peak at 190.
  const float alpha = t < 0.5f ? TarvikMath::Percent(0.0f, 0.5f, t) : TarvikMath::Percent(5.0f, 4.5f, t);
  return WhiteWithAlpha(alpha, 190.0f);
}

// Either side alone can lower the class, and later tests override earlier ones, so the limits must
// keep shrinking: 800 x 250 passes through 1 and ends at 0.
int SizeClass(int w, int h) {
  int c = 2;
  if (w < 550 || h < 400) c = 1;
  if (w < 380 || h < 260) c = 0;
  if (w < 210 || h < 160) c = -1;
  return c;
}

namespace {

constexpr float kSlots[4] = {0.5f, 1.5f, 2.5f, 3.5f};

// Slot centres lie at 1/8, 3/8, 5/8 and 7/8 of the width. With h 800 the top is 744 and the bottom
// 790, 10 pixels above the edge.
Place RowButton(int slot, int w, int h, float divisor) {
  const float bw = static_cast<float>(w) / divisor;
  Place p;
  p.x = TruncSaturate(static_cast<float>(TruncSaturate(static_cast<float>(w) * kSlots[slot] * 0.25f)) - bw / 2.0f);
  p.y = TruncSaturate(static_cast<float>(h - 23 - 10)) - 23;
  p.w = TruncSaturate(bw);
  p.h = 46;
  return p;
}

}  // namespace

// The clamp keeps the index inside kSlots. Both divisors exceed 4, so a button is narrower than
// the quarter it is centred in.
Place TitleButton(int slot, int w, int h) { return RowButton(std::clamp(slot, 0, 3), w, h, 5.2f); }
Place PauseButton(int slot, int w, int h) { return RowButton(std::clamp(slot, 0, 3), w, h, 4.2f); }

Place MessageLine(int w, int h) {
  // Both branches give 1000 at a width of 1100, so the line does not jump there while resizing.
  const int t = w >= 1100 ? w - 100 : std::min(w - 10, 1000);
  return {(w - t) / 2, TruncSaturate(0.75f * static_cast<float>(h)), t, h};
}

// For 1920 x 1080 and W 32, c is 15 and cell (0, 0) is centred at (480, 985), near the bottom
// left. Below 2 * W + 4 pixels of height c becomes 0.
FullMap FullMapLayout(int w, int h, int W) {
  FullMap m;
  m.c = h / (2 * W + 4);
  m.x0 = w / 2 - (W / 2) * m.c * 2;
  m.y0 = h / 2 + (W / 2) * m.c * 2 - 35;
  return m;
}

bool CornerMapCentre(int sizeClass, int w, int& bx, int& by) {
  switch (sizeClass) {
    case 2: bx = w - 100; by = 100; return true;
    case 1: bx = w - 60; by = 60; return true;
    case 0: bx = w - 30; by = 30; return true;
    default: return false;
  }
}

// The first goal not yet reached decides, even if later ones are already met. tx and ty are left
// untouched when false is returned.
bool TargetCell(int maxMissiles, bool hasMiningLaser, bool hasJumpBoosters, bool finalGoalRemoved, int& tx, int& ty) {
  if (maxMissiles == 0) {
    tx = 29, ty = 22;
  } else if (!hasMiningLaser) {
    tx = 22, ty = 10;
  } else if (!hasJumpBoosters) {
    tx = 12, ty = 8;
  } else if (!finalGoalRemoved) {
    tx = 5, ty = 1;
  } else {
    return false;
  }
  return true;
}

CellLook MinimapCellLook(bool inGrid, int exploredKind, bool player, bool target, float p) {
  const Color grey(0.3f, 0.3f, 0.3f, 0.3f);
  CellLook look;
  look.color = grey;
  if (inGrid) {
    const int k = exploredKind;
    look.kind = k;
    bool kindColours = true;
    // The player mark wins when both fall on one cell. A target turns the kind colours off, so its
    // red pulse hides what the cell holds.
    if (player) {
      look.color = TarvikMath::Lerp(look.color, Color(0.2f, 0.2f, 1.0f, 1.0f), p);
    } else if (target) {
      look.color = TarvikMath::Lerp(look.color, Color(1.0f, 0.0f, 0.0f, 1.0f), p);
      kindColours = false;
    }
    if (kindColours) {
      Color kindColor = look.color;
      bool hasKindColor = true;
      if (k == 1) {
        if (!player) kindColor = Color(1.0f, 1.0f, 1.0f, 0.3f);
      } else if (k == 2) {
        kindColor = Color(1.0f, 0.7f, 0.0f, 0.3f);
      } else if (k == 3) {
        kindColor = Color(0.7f, 0.0f, 1.0f, 0.3f);
      } else if (k == 4) {
        kindColor = Color(1.0f, 1.0f, 1.0f, 0.0f);
      } else {
        hasKindColor = false;
      }
      // On a special cell the player's blue is replaced by a pulse between the kind colour and
      // grey; on kinds 0 and 1 the blue pulse remains.
      if (hasKindColor) look.color = player && k > 1 ? TarvikMath::Lerp(kindColor, grey, p) : kindColor;
    }
  }
  look.overlay = player || target || look.kind > 1;
  return look;
}

float CellPulse(int realTimeMs) { return (std::sin(15.0f * static_cast<float>(realTimeMs) / 1000.0f) + 1.0f) / 2.0f; }

float ScreenFadeAlpha(float timeSinceDeath, float secondsSinceSpawn) {
  const float f = timeSinceDeath > 0.0f ? TarvikMath::Percent(3.5f, 5.0f, timeSinceDeath)
                                        : 1.0f - TarvikMath::Percent(0.2f, 2.0f, secondsSinceSpawn);
  // Limited before squaring, since the square of a negative value would be positive. Halfway, 4.25
  // s after a death or 1.1 s after a spawn, alpha is 0.25.
  const float a = TarvikMath::Saturate(f);
  return a * a;
}

}  // namespace gui
