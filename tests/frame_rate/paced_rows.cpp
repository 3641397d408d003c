/*
 * Builds the timed gestures the rows are written in, finds palette pixels and tiles for their
 * checks, and runs one row at every pace. The gesture helpers append to the script they are given
 * and return it, so calls chain. RunRow plays the script into a new game for each pace, keeps the
 * outcomes in the order of kPaces, and compares them with the first. Differences are gathered into
 * one report, so a failing row shows every differing field at once.
 */
#include "tests/frame_rate/paced_rows.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "engine/core/game_camera.h"
#include "engine/terrain/game_terrain.h"

namespace paced {

Script& Stroke(Script& s, int at, int x0, int x1, int y, bool letGoAtOnce) {
  s.At(at).Move(x0, y).Later(20).Down(kLeftButton);
  // Steps of 20 pixels stop short of x1, and the move after the loop lands on it exactly: 450 to
  // 750 gives 470 up to 730, then 750. With x0 equal to x1 the loop adds nothing.
  const int dir = x1 > x0 ? 1 : -1;
  for (int x = x0 + dir * 20; dir * (x1 - x) > 0; x += dir * 20) s.Later(20).Move(x, y);
  s.Later(20).Move(x1, y);
  if (!letGoAtOnce) s.Settle(kRest);
  return s.Later(20).Up(kLeftButton);
}

Script& QuickStroke(Script& s, int at, int x0, int x1, int y) {
  return s.At(at).Move(x0, y).Later(2).Down(kLeftButton).Later(10).Move(x1, y).Later(8).Up(kLeftButton);
}

Script& Click(Script& s, int at, int x, int y, int button, int holdMs) {
  return s.At(at).Move(x, y).Down(button).Later(holdMs).Up(button);
}

// Holds for a 1280 by 720 window. Entry 21 is column 5 of row 1: x is 976 + 93.75 + 9, cut to
// 1078, and y is 557.5 + 18.75 + 9, cut to 585.
platform::Point PaletteEntry(int entry) {
  const double x = 1280.0 - 154.0 - 150.0 + 18.75 * (entry % 16) + 9.0;
  const double y = 720.0 - 50.0 - 112.5 + 18.75 * (entry / 16) + 9.0;
  return {static_cast<int>(x), static_cast<int>(y)};
}

const GameTerrainTile& TileAtPixel(int x, int y) {
  // Static because a reference to it is returned; a pixel with no tile under it reads as a default
  // tile.
  static GameTerrainTile none;
  const Vector2 w = g_camera->ClientToWorld(static_cast<float>(x), static_cast<float>(y), g_screenWidth,
                                            g_screenHeight);
  const GameTerrainTile* t = g_terrain->GetTileAtPos(w, 0);
  return t ? *t : none;
}

namespace {

std::string Describe(const PacedOutcome& o) {
  std::string text;
  for (const auto& [field, value] : o.fields) text += "  " + field + ": " + value + "\n";
  if (o.hasCar) text += "  car: (" + std::to_string(o.car.x) + ", " + std::to_string(o.car.y) + ")\n";
  return text;
}

std::string CarText(const PacedOutcome& o) {
  if (!o.hasCar) return "none";
  std::ostringstream s;
  s << "(" << o.car.x << ", " << o.car.y << ")";
  return s.str();
}

}  // namespace

void RunRow(const Row& row) {
  std::vector<PacedOutcome> outcomes;
  for (const Pace& pace : kPaces) {
    PacedGame game;
    game.Begin(row.start, row.setUp);
    // A fatal assertion inside Begin only leaves Begin, so the row has to stop here itself.
    if (::testing::Test::HasFatalFailure()) return;
    const bool ran = game.PlayAt(pace.framesPerSecond, row.script);
    EXPECT_EQ(ran, !row.quits) << pace.name << (ran ? ": the loop ran on" : ": the loop ended");
    // Asked while the game still stands, before End; a row without a check counts as done.
    const bool did = !row.did || row.did(game);
    outcomes.push_back(game.Outcome());
    EXPECT_TRUE(did) << pace.name << ": the row did not do what it is for:\n" << Describe(outcomes.back());
    game.End();
  }
  // One line for each field that differs somewhere, the paces as columns
  // ("=" where a pace gives the reference's value).
  const PacedOutcome& reference = outcomes.front();
  // The union over all paces, so a field that only one pace has is reported too, with "(none)" for
  // the others.
  std::set<std::string> names;
  for (const PacedOutcome& o : outcomes)
    for (const auto& [field, value] : o.fields) names.insert(field);
  std::ostringstream report;
  for (const std::string& field : names) {
    const auto ref = reference.fields.find(field);
    const std::string refValue = ref == reference.fields.end() ? "(none)" : ref->second;
    bool differs = false;
    std::string line = "  " + field + ": " + kPaces[0].name + " " + refValue;
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
      const auto it = outcomes[i].fields.find(field);
      const std::string value = it == outcomes[i].fields.end() ? "(none)" : it->second;
      differs |= value != refValue;
      line += std::string(" | ") + kPaces[i].name + " " + (value == refValue ? "=" : value);
    }
    if (differs) report << line << "\n";
  }
  bool carDiffers = false;
  std::string carLine = std::string("  car: ") + kPaces[0].name + " " + CarText(reference);
  for (std::size_t i = 1; i < outcomes.size(); ++i) {
    // Two outcomes without a car agree; a car in only one of them is a difference.
    const bool same = reference.hasCar == outcomes[i].hasCar &&
                      (!reference.hasCar || (reference.car - outcomes[i].car).Length() <= 2.0f);
    carDiffers |= !same;
    carLine += std::string(" | ") + kPaces[i].name + " " + (same ? "=" : CarText(outcomes[i]));
  }
  if (carDiffers) report << carLine << "\n";
  EXPECT_EQ(report.str(), "") << "differs from one step a frame:\n" << report.str();
  // Paces that agree could all have failed to undo, so the value itself is checked; the reference
  // is enough, as any other value is already in the report.
  if (reference.fields.count("undone to start")) {
    EXPECT_EQ(reference.fields.at("undone to start"), "yes");
  }
}

}  // namespace paced
