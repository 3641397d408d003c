#pragma once
// Content rules of the built-in world, checked over the world as the game
// reads it back (encoded and decoded by the game's own codec). Each rule has
// its own function; a finding names the rule ("W1".."W37") and a place.
//
//   W1  header: version, dimensions, start, atlas bytes
//   W2  handles: non-zero, unique, the fixed ones present, next handle above
//   W3  records: patch, bounds, sizes, type ids, texts
//   W4  new-game start: flat kind-1 ground at 2090, open above; the sky
//       bands: open places in the stars, no open sky reached below 1950
//   W5  title spot: flat kind-1 ground at 2400, open above, quiet patches
//   W6  save points: spacing and floor
//   W7  upgrades in the patches the minimap points to, over a floor
//   W8  boss: handle, patch, left of the entry line
//   W9  arena door: handle, kind, face, column, the only way into the arena
//   W10 arena extent: the closed arena stays in its window of patches
//   W11 arena exit: closed by circle walls centred in the boss's patch
//   W12 other circle walls far from the arena
//   W13 win trigger: only past the arena, short escape, no save point on it
//   W14 gates in goal order, spawners at heavy doors, route clearance
//   W15 door switches name doors; every switch-only door has one
//   W16 solid kind-1 border of two tiles
//   W17 lights along underground routes, light budgets
//   W18 physics shape budget per 3 x 3 patches
//   W19 driving slopes of at most one per tile
//   W20 enemies where their kind can live: air, floor, ceiling, wall
//   W21 pickup kinds: items 2-7 (goals once), small pickups, spawners
//   W22 plant makers over soil
//   W23 text objects carry text (and decals a line height)
//   W24 solid props off the routes, standing ones on a floor
//   W25 speed boosters along and over a floor
//   W26 no object centre buried in rock (markers and effects excepted)
//   W27 enemies and records per 3 x 3 patches
//   W28 enemy spawners: a known spawn kind and a quota of 1..6
//   W29 wheeled robots resting on a long level floor
//   W30 help blocks on a route hit by an aimed shot from the road
//   W31 the first leg's damage sources warned of by a decal in view before them
//   W32 the same off the first leg, everywhere the start reaches before a save
//       point: each source, and each piece of lava, on every stretch of
//       floor that meets it
//   W33 barriers a route, or the start's reach before a save point, meets
//       before their opener announced by a decal in view: each door and each
//       piece of dig rock
//   W34 signs readable, measured with the game's font description (one that
//       cannot be read is a finding): a text fits the view at the start's
//       zoom; a sign of the first road is whole in view where the car stands
//       still; on the surface it is clear of the sun's and the moon's orbit
//       where it is read
//   W35 a newcomer's drives from every start of the road (the new-game start,
//       and each save point, where Continue and a respawn put the car): a
//       drive key held either way from the level reset; every hurt the car
//       meets comes after a sign in view of it was whole on screen for 2 s,
//       the camera moving as the game moves it (the pull-back included)
//   W36 no dead end without a word: every barrier that the car's means at a
//       drive's start (a new game, each save point) leave closed, a door only
//       a switch opens among them, and that the start reaches, has a sign in
//       view where the car stands at it
//   W37 signs in view where the car stands still (the road's stops, each
//       door's faces, the sides of weak and dig rock) whole in the settled
//       gameplay window and clear of the HUD's boxes, on every window
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/font_description.h"
#include "engine/terrain/world_file_codec.h"
#include "tools/worldgen/world_generator.h"

struct WorldViolation {
  std::string rule;  // "W1".."W37"
  float x = 0.0f;
  float y = 0.0f;
  std::string what;
};

// Fixed places and handles the game code relies on.
inline constexpr int kBossHandle = 17223;
inline constexpr int kArenaDoorHandle = 36984;
inline constexpr float kArenaEntryX = -1450.0f;

// The shot a help block asks for: a plain blaster shot (no long-shot
// upgrades) under the world's gravity, from the gun of a car resting on its
// wheels (8 above the floor, the gun 1 below the car's centre).
inline constexpr float kCheckedShotSpeed = 120.0f;
inline constexpr float kCheckedShotGravity = 130.0f;
inline constexpr float kCheckedGunAboveFloor = 7.0f;

// The pace of a newcomer's drive: from rest at a level reset, a drive key
// held, the car's distance along a level floor after 'seconds' of it. It
// runs a little ahead of the real car (kept so by a test driving the game):
// V (t - T (1 - e^(-t / T))), the speed V (1 - e^(-t / T)).
inline constexpr float kCheckedDriveSpeed = 270.0f;
inline constexpr float kCheckedDriveEase = 2.0f;
float CheckedDriveDistance(float seconds);

// The camera's view after a level reset as the game moves it, one fixed step
// at a time: the camera at the car with the focus of the step before, the
// zoom of the title ease, then the aim and the focus from the cursor resting
// at a place of a window of the given size. Every part is the game's own
// code (the camera's view arithmetic and the run rules).
class ResetView {
 public:
  ResetView(int windowWidth, int windowHeight, Vector2 cursorPixels);
  // The next step with the car's body at 'car': the part of the world the
  // screen shows at its end.
  GameRect Step(const Vector2& car);
  // The game clock's seconds since the reset at the last step.
  float Seconds() const;

 private:
  float aspect, gameplayAspect;
  Vector2 cursor;  // in fractions of the window, y down
  int steps = 0;
  bool gamepadAim = false;
  Vector2 aimOffset, focus;
};

// The world rectangle a text decal's glyphs cover as the font draws them:
// its lines centred on its x, the block on its y, a line height of twice its
// size y.
GameRect SignInk(const FontDescription& font, const GameObjectStub& decal);

// Whether a world rectangle lies whole in a view the screen shows, strictly
// inside its edges (as the camera's own on-screen test).
bool WholeOnScreen(const GameRect& view, const GameRect& box);

// The game's built-in font description (empty when the program holds none):
// the signs are measured with it as the game draws them.
std::string_view BuiltinFontDescription();

// Decodes the bytes with the game's codec and checks every rule; a font
// description that cannot be read is a finding.
std::vector<WorldViolation> CheckWorldBytes(std::span<const uint8_t> bytes, const std::vector<WorldRoute>& routes,
                                            std::string_view fontDescription = BuiltinFontDescription());
// Encodes the world, then the same.
std::vector<WorldViolation> CheckWorld(const WorldData& world, const std::vector<WorldRoute>& routes,
                                       std::string_view fontDescription = BuiltinFontDescription());

// Whether a placed record of the type and attribute text can hurt the car:
// an enemy of any kind, a launcher or spawner of enemies, burning or cutting
// plants. The warning rules judge every such record.
bool IsDamageSource(int type, const char* text);

// "W6 at (x, y): text"
std::string FormatViolation(const WorldViolation& v);
