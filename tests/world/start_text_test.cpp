// The first text of a new game during the start's pull-back. After the reset
// the view eases from a zoom of 0.1 to 175 while the white fade of the car's
// spawn clears, and the aim offset already follows the cursor, wherever it
// rests (on the "New Game" button after a click, anywhere after Space). The
// steps are played with the game's own rules (zoom ease, aim target and
// offset, focus clamp, fade): from the first frame the fade lets through, the
// whole text lies in view, and it stays in view to the end of the pull-back
// and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/game_timer.h"
#include "engine/render/game_font.h"
#include "game/control/gui_texts.h"
#include "game/control/run_rules.h"
#include "game/level/text_objects.h"
#include "tools/worldgen/world_generator.h"

namespace {

constexpr int kStartTextHandle = 20030;
constexpr float kSeconds = 12.0f;
// The car settles this far below the world's start after a new game.
constexpr float kSettle = 0.5f;

struct Rect {
  float minX, minY, maxX, maxY;
  bool Contains(const Rect& r) const {
    return r.minX >= minX && r.maxX <= maxX && r.minY >= minY && r.maxY <= maxY;
  }
};

// The world rectangle the glyphs of a text decal cover, as the font draws it
// (lines centred, the block centred on the decal's position).
Rect DecalInk(const GameFont& font, const GameObjectStub& stub) {
  DecalLook look;
  DecodeTextDecal(stub, look);
  const float scale = 2.0f * look.height / font.lineHeight;
  Vector2 lo, hi;
  font.MeasureCentredBlock(look.text, &lo, &hi);
  return {stub.x + lo.x * scale, stub.y + lo.y * scale, stub.x + hi.x * scale, stub.y + hi.y * scale};
}

struct Window {
  const char* name;
  int width, height;
};

// The view of every step of the pull-back, the cursor resting at (px, py).
// Returns the first step (from the fade's end) whose view does not hold the
// text whole, or -1.
int FirstStepCuttingTheText(const Rect& text, const Vector2& car, const Window& win, float px, float py,
                            int& fadeEndStep) {
  const float aspect = static_cast<float>(win.width) / static_cast<float>(win.height);
  const float gameplayAspect = std::clamp(aspect, 1.6f, 1.7777778f);
  Vector2 aimOffset, focus;
  bool gamepadAim = false;
  fadeEndStep = -1;
  for (int step = 0; step <= static_cast<int>(kSeconds * kStepsPerSecond); ++step) {
    const float t = static_cast<float>(step) / kStepsPerSecond;
    const float zoom = run_rules::TitleZoom(t);
    const Vector2 camera = car + focus;
    const float halfW = 0.5f * aspect * zoom, halfH = 0.5f * zoom;
    const bool shown = gui::ScreenFadeAlpha(0.0f, t) <= 0.0f;
    if (shown && fadeEndStep < 0) fadeEndStep = step;
    if (shown && !Rect{camera.x - halfW, camera.y - halfH, camera.x + halfW, camera.y + halfH}.Contains(text))
      return step;
    run_rules::AimInput in;
    in.mouseWorld = camera + Vector2((px / static_cast<float>(win.width) - 0.5f) * 2.0f * halfW,
                                     (0.5f - py / static_cast<float>(win.height)) * 2.0f * halfH);
    in.playerPosition = car;
    in.zoom = zoom;
    const Vector2 target = run_rules::AimTarget(in, gamepadAim);
    aimOffset = run_rules::StepAimOffset(aimOffset, target, gamepadAim);
    focus = run_rules::AimFocusOffset(aimOffset, zoom, gameplayAspect);
  }
  return -1;
}

TEST(StartText, WholeInViewFromTheFirstFrameTheFadeShows) {
  const WorldBuild build = GenerateBuiltinWorldBuild();
  ASSERT_TRUE(build.errors.empty());
  const GameObjectStub* stub = nullptr;
  for (const WorldPatchData& p : build.world.patches)
    for (const GameObjectStub& s : p.stubs)
      if (s.handle == kStartTextHandle) stub = &s;
  ASSERT_NE(stub, nullptr);
  GameFont font;
  ASSERT_GT(font.lineHeight, 0.0f);
  const Rect text = DecalInk(font, *stub);
  const Vector2 start = build.world.header.startPosition;

  const Window windows[] = {{"16:9", 1280, 720}, {"16:10", 1152, 720}};
  for (const Window& win : windows) {
    const gui::Place button = gui::TitleButton(0, win.width, win.height);
    // The "New Game" button's centre, then a grid over the window with its edges.
    std::vector<Vector2> cursors = {{button.x + 0.5f * button.w, button.y + 0.5f * button.h}};
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 6; ++j)
        cursors.push_back({win.width * i / 8.0f - (i == 8 ? 1.0f : 0.0f),
                           win.height * j / 6.0f - (j == 6 ? 1.0f : 0.0f)});
    for (const float settle : {0.0f, kSettle}) {
      for (const Vector2& c : cursors) {
        SCOPED_TRACE(std::string(win.name) + " cursor at " + std::to_string(int(c.x)) + ", " +
                     std::to_string(int(c.y)) + " car settled " + std::to_string(settle));
        int fadeEnd = -1;
        const int cut = FirstStepCuttingTheText(text, start - Vector2(0.0f, settle), win, c.x, c.y, fadeEnd);
        ASSERT_GT(fadeEnd, 0) << "the fade never clears";
        EXPECT_EQ(cut, -1) << "the text (" << text.minX << ", " << text.minY << ") - (" << text.maxX << ", "
                           << text.maxY << ") is cut at " << static_cast<float>(cut) / kStepsPerSecond
                           << " s, the fade clearing at " << static_cast<float>(fadeEnd) / kStepsPerSecond << " s";
      }
    }
  }
}

}  // namespace
