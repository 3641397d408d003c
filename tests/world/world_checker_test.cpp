#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "engine/core/builtin_resources.h"
#include "engine/render/game_font.h"
#include "tests/terrain/terrain_test_support.h"
#include "tests/world/world_check_support.h"
#include "tools/worldgen/world_checker.h"
#include "tools/worldgen/world_generator.h"

namespace {

WorldPatchData& PatchAt(WorldData& w, float x, float y) {
  const int col = static_cast<int>(std::floor((x + 2560.0f) / 160.0f));
  const int row = static_cast<int>(std::floor((y + 2560.0f) / 160.0f));
  return w.patches[static_cast<std::size_t>(col + row * 32)];
}

GameObjectStub* Find(WorldData& w, int handle) {
  for (WorldPatchData& p : w.patches)
    for (GameObjectStub& s : p.stubs)
      if (s.handle == handle) return &s;
  return nullptr;
}

// Moves a record, keeping it in the patch that holds its new position.
void Move(WorldData& w, int handle, float x, float y) {
  GameObjectStub copy = *Find(w, handle);
  for (WorldPatchData& p : w.patches) p.stubs.remove_if([&](const GameObjectStub& s) { return s.handle == handle; });
  copy.x = x;
  copy.y = y;
  PatchAt(w, x, y).stubs.push_back(copy);
}

void Add(WorldData& w, int type, int handle, float x, float y, float size, const char* text) {
  GameObjectStub s;
  s.type = type;
  s.handle = handle;
  s.x = x;
  s.y = y;
  s.sx = s.sy = size;
  s.SetText(text);
  PatchAt(w, x, y).stubs.push_back(s);
}

// Replaces a text decal's colour and kind.
void Recolour(WorldData& w, int handle, const char* look) {
  GameObjectStub* s = Find(w, handle);
  const std::string text(s->text);
  s->SetText((text.substr(0, text.find('#')) + look).c_str());
}

GameTerrainTile& TileAt(WorldData& w, int tx, int ty) {
  return PatchAt(w, -2560.0f + 10.0f * tx + 5.0f, -2560.0f + 10.0f * ty + 5.0f)
      .tiles[static_cast<std::size_t>(ty % 16 + 16 * (tx % 16))];
}

struct Mutation {
  const char* name;
  std::function<void(WorldData&)> apply;
  std::set<std::string> rules;
};

class BuiltinWorldChecker : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    build = new WorldBuild(GenerateBuiltinWorldBuild());
  }
  static void TearDownTestSuite() {
    delete build;
    build = nullptr;
  }
  static WorldBuild* build;

  template <std::size_t N>
  static void ExpectEachBreaksExactlyItsRules(const Mutation (&rows)[N]) {
    for (const Mutation& m : rows) {
      SCOPED_TRACE(m.name);
      WorldData world = build->world;
      m.apply(world);
      const std::vector<WorldViolation> found = CheckWorld(world, build->routes);
      EXPECT_EQ(Rules(found), m.rules) << Describe(found);
    }
  }
};
WorldBuild* BuiltinWorldChecker::build = nullptr;

TEST_F(BuiltinWorldChecker, SourceBuildsWithoutErrors) {
  EXPECT_TRUE(build->errors.empty()) << build->errors.front();
  EXPECT_EQ(build->routes.size(), 10u);
}

// The committed file, read back through the game's own loader, meets every rule.
TEST_F(BuiltinWorldChecker, CommittedWorldPasses) {
  SmallTerrain terrain({32, 16, 2});
  ASSERT_TRUE(terrain->LoadBuiltIn("terrain.2dt"));
  EXPECT_TRUE(terrain.messages.errors.empty());
  const std::vector<WorldViolation> found = CheckWorldBytes(terrain->Encode(), build->routes);
  EXPECT_TRUE(found.empty()) << Describe(found);
}

// One fault per row; the checker names exactly the rules that fault breaks.
TEST_F(BuiltinWorldChecker, EachMutationBreaksExactlyItsRules) {
  const Mutation rows[] = {
      {"second save point two patches away",
       [](WorldData& w) { Add(w, 20, 29001, 1500.0f + 320.0f, 377.0f, 5, ""); }, {"W6"}},
      {"boss moved to patch (6, 1)", [](WorldData& w) { Move(w, kBossHandle, -1560.0f, -2364.0f); }, {"W8"}},
      {"arena door's left face at -1445",
       [](WorldData& w) { Move(w, kArenaDoorHandle, -1435.0f, -2300.0f); }, {"W9"}},
      {"weak tile in the border", [](WorldData& w) { TileAt(w, 0, 200) = GameTerrainTile{0, 65, 0, 0}; }, {"W16"}},
      {"next object handle 36984", [](WorldData& w) { w.header.nextObjectHandle = 36984; }, {"W2"}},
      {"a placed player", [](WorldData& w) { Add(w, 15, 29002, -850.0f, 2110.0f, 5, ""); }, {"W3"}},
      {"a record with handle 0", [](WorldData& w) { Find(w, 21005)->handle = 0; }, {"W2"}},
      // Far wider than the view, too.
      {"a text of 256 bytes with its terminator",
       [](WorldData& w) { Find(w, 20030)->SetText(std::string(255, 'a').c_str()); }, {"W3", "W34", "W37"}},
      {"an atlas byte set", [](WorldData& w) { TileAt(w, 100, 100).atlas = 1; }, {"W1"}},
      {"a hole in the start's ground", [](WorldData& w) { TileAt(w, (-890 + 2560) / 10, 464) = {}; }, {"W4"}},
      {"a pit open to the sky down to 1900", [](WorldData& w) {
         for (int tx = (-600 + 2560) / 10; tx < (-560 + 2560) / 10; ++tx)
           for (int ty = (1900 + 2560) / 10; ty < (2090 + 2560) / 10; ++ty) TileAt(w, tx, ty) = {};
       },
       {"W4"}},
      // The title hill lies in the start's reach: the enemy is unannounced too.
      {"an enemy beside the title spot", [](WorldData& w) { Add(w, 4, 29006, 2450.0f, 2410.0f, 8, "0"); },
       {"W5", "W32"}},
      {"a floor steeper than one per tile", [](WorldData& w) { TileAt(w, 56, 465) = {0x70, 17, 0, 0}; }, {"W19"}},
  };
  ExpectEachBreaksExactlyItsRules(rows);
}

// The arena, the escape, the gates and the lights, one fault per row as above.
TEST_F(BuiltinWorldChecker, EachRouteMutationBreaksExactlyItsRules) {
  const Mutation rows[] = {
      {"a circle wall 400 from the arena",
       [](WorldData& w) { Add(w, 28, 29003, -1600.0f, -1830.0f, 40, "0"); }, {"W12"}},
      {"heavy door without its pickup spawner",
       [](WorldData& w) { Move(w, 20002, 2400.0f, 990.0f); }, {"W14"}},
      {"weak rock in place of the dig wall",
       [](WorldData& w) {
         for (int tx = (-200 + 2560) / 10; tx < (-160 + 2560) / 10; ++tx)
           for (int ty = (-950 + 2560) / 10; ty < (-870 + 2560) / 10; ++ty) TileAt(w, tx, ty) = {0, 65, 0, 0};
       },
       {"W14"}},
      {"a switch naming no door", [](WorldData& w) { Add(w, 29, 29004, 1900.0f, 1010.0f, 4, "12345 0"); }, {"W15"}},
      {"the arena ring removed",
       [](WorldData& w) { PatchAt(w, -1730, -2260).stubs.remove_if([](const GameObjectStub& s) { return s.type == 28; }); },
       {"W10", "W11", "W13"}},
      {"a save point on the escape route", [](WorldData& w) { Add(w, 20, 29005, -2250.0f, -1993.0f, 5, ""); }, {"W13"}},
      {"a light missing in the long drop",
       [](WorldData& w) { PatchAt(w, -970, -1500).stubs.remove_if([](const GameObjectStub& s) { return s.handle == 21027; }); },
       {"W17"}},
      {"the missile tank behind the heavy door", [](WorldData& w) { Move(w, 20001, 1800.0f, 978.0f); }, {"W7", "W14"}},
  };
  ExpectEachBreaksExactlyItsRules(rows);
}

// The placement rules of the objects, one fault per row as above.
TEST_F(BuiltinWorldChecker, EachPlacementMutationBreaksExactlyItsRule) {
  const Mutation rows[] = {
      {"a flyer with the tank room's floor in its box",
       [](WorldData& w) { Add(w, 2, 29011, 2150.0f, 985.0f, 8, "0"); }, {"W20"}},
      // In the tank room's west end, out of view of the drive down the slope
      // from the first save point.
      {"a roller in mid-air", [](WorldData& w) { Add(w, 4, 29012, 2100.0f, 1010.0f, 8, "0"); }, {"W20"}},
      {"an item pickup of kind 9", [](WorldData& w) { Add(w, 5, 29013, 2150.0f, 978.0f, 10, "9"); }, {"W21"}},
      {"a second mining laser", [](WorldData& w) { Add(w, 5, 29014, 2150.0f, 978.0f, 10, "5"); }, {"W21"}},
      {"a plant maker in the sky", [](WorldData& w) { Move(w, 37020, -700.0f, 2300.0f); }, {"W22"}},
      {"a help block without text", [](WorldData& w) { Find(w, 37012)->SetText(""); }, {"W23"}},
      {"a help block on the first leg's road", [](WorldData& w) { Move(w, 37012, -500.0f, 2105.0f); }, {"W24"}},
      {"a statue floating over the hill", [](WorldData& w) { Move(w, 37038, -2170.0f, 2260.0f); }, {"W24"}},
      {"a speed booster standing upright", [](WorldData& w) { Find(w, 37051)->angle = 1.57f; }, {"W25"}},
      {"a small pickup buried in the rock", [](WorldData& w) { Move(w, 37067, 1700.0f, -1400.0f); }, {"W26"}},
      {"a dropping enemy with no ceiling over it", [](WorldData& w) { Move(w, 37081, 2300.0f, 450.0f); }, {"W20"}},
      {"a turret in the middle of the cavern", [](WorldData& w) { Move(w, 37080, 2000.0f, -1150.0f); }, {"W20"}},
      {"an enemy spawner of kind 9", [](WorldData& w) { Find(w, 37090)->SetText("903"); }, {"W28"}},
      {"an enemy spawner with no quota", [](WorldData& w) { Find(w, 37090)->SetText("200"); }, {"W28"}},
      {"a wheeled robot on the short floor above the long drop",
       [](WorldData& w) { Move(w, 37084, -900.0f, -1159.0f); }, {"W29"}},
      {"a wheeled robot hovering over its floor", [](WorldData& w) { Move(w, 37084, 60.0f, -925.0f); }, {"W29"}},
      // Deep in the hall, where its sign is in view before the first of them.
      {"seventeen flyers in the west hall",
       [](WorldData& w) {
         for (int i = 0; i < 17; ++i) Add(w, 2, 29100 + i, -2200.0f, 1830.0f, 8, "0");
       },
       {"W27"}},
  };
  ExpectEachBreaksExactlyItsRules(rows);
}

// The first road's lessons: help blocks a shot from the road reaches, and a
// warning in view before the first damage, one fault per row as above.
TEST_F(BuiltinWorldChecker, EachLessonMutationBreaksExactlyItsRule) {
  const Mutation rows[] = {
      // 2170 is 73 above the gun of a car on the road; the shot rises 55 at most.
      {"the blaster's block back at 80 above the road", [](WorldData& w) { Move(w, 37012, -180.0f, 2170.0f); },
       {"W30"}},
      {"the boosters' block raised to 70 above its floor, under the ceiling",
       [](WorldData& w) { Move(w, 37017, -640.0f, -1200.0f); }, {"W30"}},
      {"the glowing plants' warning removed",
       [](WorldData& w) { PatchAt(w, -250, 2160).stubs.remove_if([](const GameObjectStub& s) { return s.handle == 37018; }); },
       {"W31"}},
      {"the warning only shaping the normal map", [](WorldData& w) { Recolour(w, 37018, "#1 1 1 1 3"); }, {"W31"}},
      {"the warning drawn clear", [](WorldData& w) { Recolour(w, 37018, "#1 1 1 0 0"); }, {"W31"}},
      {"the warning with no text before its colour",
       [](WorldData& w) { Find(w, 37018)->SetText("#1 1 1 1 0"); }, {"W23", "W31"}},
      // The car's 20 x 20 box meets the plants' box (x from -116) once its
      // centre passes -126. Off its wall the warning can no longer be read
      // while the car stands there (W34).
      {"the warning at -135, just before the car meets the plants",
       [](WorldData& w) { Move(w, 37018, -135.0f, 2150.0f); }, {"W34"}},
      {"the warning at -120, where the car already meets the plants",
       [](WorldData& w) { Move(w, 37018, -120.0f, 2150.0f); }, {"W31", "W34"}},
      {"the warning moved over the plants, past where the car meets them",
       [](WorldData& w) { Move(w, 37018, -100.0f, 2150.0f); }, {"W31", "W34"}},
      {"the crystals moved onto the first road", [](WorldData& w) { Move(w, 37024, 900.0f, 2090.0f); }, {"W31"}},
      {"a roller on the first road", [](WorldData& w) { Add(w, 4, 29020, 700.0f, 2098.0f, 8, "0"); }, {"W31"}},
      {"a lava pit in the first road",
       [](WorldData& w) {
         for (int tx = (0 + 2560) / 10; tx < (40 + 2560) / 10; ++tx) TileAt(w, tx, (2080 + 2560) / 10) = {0, 9, 0, 0};
       },
       {"W31"}},
  };
  ExpectEachBreaksExactlyItsRules(rows);
}

void Remove(WorldData& w, int handle) {
  for (WorldPatchData& p : w.patches) p.stubs.remove_if([&](const GameObjectStub& s) { return s.handle == handle; });
}

// Warnings off the first road before the first save point, and barriers
// announced before their opener, one fault per row as above.
TEST_F(BuiltinWorldChecker, EachReachAndBarrierMutationBreaksExactlyItsRule) {
  const Mutation rows[] = {
      {"the crystals' warning removed", [](WorldData& w) { Remove(w, 37100); }, {"W32"}},
      {"the crystals' warning drawn clear", [](WorldData& w) { Recolour(w, 37100, "#1 1 1 0 0"); }, {"W32"}},
      // Over the jump, the car's box meets the crystals' box (x from -1168 to
      // -1124) once its centre passes -1114; the warning moved east stays
      // whole in view where the car stands at the wall before them.
      {"the crystals' warning out of view where the car meets them",
       [](WorldData& w) { Move(w, 37100, -955.0f, 2127.0f); }, {"W32"}},
      {"the west hall's sign removed", [](WorldData& w) { Remove(w, 37101); }, {"W32"}},
      {"the west hall's sign drawn clear", [](WorldData& w) { Recolour(w, 37101, "#1 1 1 0 0"); }, {"W32"}},
      {"lava in place of the pool's water",
       [](WorldData& w) {
         for (int tx = (-1500 + 2560) / 10; tx < (-1300 + 2560) / 10; ++tx)
           for (int ty = (2050 + 2560) / 10; ty < (2090 + 2560) / 10; ++ty) {
             GameTerrainTile& t = TileAt(w, tx, ty);
             if (t.set1 == 60) t.set1 = 9;
             if (t.set2 == 60) t.set2 = 9;
           }
       },
       {"W32"}},
      // Two pits on the title plateau, one body of lava joined under the
      // soil; the first has its sign, the second lies out of its view.
      {"a second pit of a warned pit's lava, joined under the floor, unwarned",
       [](WorldData& w) {
         auto lava = [&](float x0, float y0, float x1, float y1) {
           for (int tx = (int(x0) + 2560) / 10; tx < (int(x1) + 2560) / 10; ++tx)
             for (int ty = (int(y0) + 2560) / 10; ty < (int(y1) + 2560) / 10; ++ty)
               TileAt(w, tx, ty) = GameTerrainTile{0, 9, 0, 0};
         };
         lava(2320, 2380, 2360, 2400);
         lava(2320, 2370, 2520, 2380);
         lava(2480, 2380, 2520, 2400);
         Add(w, 37, 29032, 2300, 2440, 6, "Lava burns");
       },
       {"W32"}},
      // The first save point closes the way on: the tank room is the first
      // leg's own, and the rule stops at the save point. In the room's west
      // end no drive from a start comes in view of it.
      {"a roller in the tank room, past the first save point",
       [](WorldData& w) { Add(w, 4, 29030, 2100.0f, 978.0f, 8, "0"); }, {}},
      // Its east end comes in view 2.3 s after a respawn at the save point
      // with D held, down the slope from the shaft's foot, before the pull-
      // back has shown the room's signs whole: the rule stops there too, but
      // not the newcomer's drives.
      {"a roller in the tank room's east end, seen soon after a respawn at the first save point",
       [](WorldData& w) { Add(w, 4, 29030, 2300.0f, 978.0f, 8, "0"); }, {"W35"}},
      {"the heavy door's sign before the missile tank removed", [](WorldData& w) { Remove(w, 37103); },
       {"W33", "W36"}},
      {"dig rock over the second leg's corridor, before the laser",
       [](WorldData& w) {
         for (int tx = (1400 + 2560) / 10; tx < (1440 + 2560) / 10; ++tx)
           TileAt(w, tx, (450 + 2560) / 10) = GameTerrainTile{0, 20, 0, 0};
       },
       {"W33"}},
      {"the same dig rock with a sign under it",
       [](WorldData& w) {
         for (int tx = (1400 + 2560) / 10; tx < (1440 + 2560) / 10; ++tx)
           TileAt(w, tx, (450 + 2560) / 10) = GameTerrainTile{0, 20, 0, 0};
         Add(w, 37, 29031, 1420.0f, 420.0f, 6, "The mining laser cuts glowing rock");
       },
       {}},
  };
  ExpectEachBreaksExactlyItsRules(rows);
}

// Signs readable, one fault per row as above.
TEST_F(BuiltinWorldChecker, EachSignMutationBreaksExactlyItsRule) {
  const Mutation rows[] = {
      {"the heavy door's sign given a line wider than the view",
       [](WorldData& w) {
         Find(w, 37015)->SetText("Heavy doors take five missiles: aim with the mouse and hold the right button down");
       },
       {"W34"}},
      // From the start the sign's top reaches 130 from the orbit's centre, 40
      // below the car.
      {"the drive keys raised into the moon's orbit", [](WorldData& w) { Move(w, 37010, -845.0f, 2175.0f); },
       {"W34", "W37"}},
      {"the drive keys moved to the right edge of the start's view",
       [](WorldData& w) { Move(w, 37010, -780.0f, 2122.0f); }, {"W34"}},
      // The car comes back at rest at a save point: its sign is read there.
      {"the first save point's sign raised out of view of the save point",
       [](WorldData& w) { Move(w, 37102, 1945.0f, 1620.0f); }, {"W34"}},
      {"the way down's sign moved off its wall onto the open road",
       [](WorldData& w) { Move(w, 37014, 700.0f, 2128.0f); }, {"W34"}},
      {"the wall before the cave levelled",
       [](WorldData& w) {
         for (int tx = (1080 + 2560) / 10; tx < (1120 + 2560) / 10; ++tx)
           for (int ty = (2090 + 2560) / 10; ty < (2110 + 2560) / 10; ++ty) TileAt(w, tx, ty) = {};
       },
       {"W34"}},
  };
  ExpectEachBreaksExactlyItsRules(rows);
}

// The shot rule on a small world: a floor with its top at 0, a route 12
// above it, one help block over x 0.
TEST(HelpBlockShotRule, TheShotMeetsTheBlockOrTheRockFirst) {
  const char* const across = "route r -300 12 300 12\n";
  const struct {
    const char* name;
    const char* route;
    const char* extra;
    bool reported;
  } cases[] = {
      {"a block 40 over the road", across, "obj GameHelpBlock 1 0 40 0 8 8 \"help\"\n", false},
      {"a block 80 over the road, above the shot's highest point", across,
       "obj GameHelpBlock 1 0 80 0 8 8 \"help\"\n", true},
      {"a block 40 over the road above a rock shelf", across,
       "obj GameHelpBlock 1 0 40 0 8 8 \"help\"\nfill 0 17 rect -400 20 400 30\n", true},
      {"a block far above every route", across, "obj GameHelpBlock 1 0 1000 0 8 8 \"help\"\n", false},
      // From 50 to 60 away the flatter arc through the centre rises to about
      // 40, the steeper one to about 55: the aim takes the flatter one, the
      // one nearer the straight line.
      {"a block 40 up, a road 50 to 60 from it, a roof at 50 over both", "route r -60 12 -50 12\n",
       "obj GameHelpBlock 1 0 40 0 8 8 \"help\"\nfill 0 17 rect -400 50 400 60\n", false},
      // Only the stretch of the route in the air comes within the shot's range.
      {"a block 40 up that only a car in the air would reach", "route jump -300 12 -200 12 -50 60\n",
       "obj GameHelpBlock 1 0 40 0 8 8 \"help\"\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WorldBuild b =
        BuildWorldFromSource(std::string("fill 0 17 rect -400 -200 400 0\n") + c.route + c.extra);
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    const std::vector<WorldViolation> found = CheckWorld(b.world, b.routes);
    EXPECT_EQ(Rules(found).count("W30"), c.reported ? 1u : 0u) << Describe(found);
  }
}

// The sign rule on small worlds: texts are measured as the game's font draws
// them, and a sign must be whole in view from the road somewhere, clear of
// the sun's and the moon's orbit there.

TEST(SignRule, TextsAreMeasuredAsTheFontDrawsThem) {
  GameFont font;
  ASSERT_GT(font.lineHeight, 0.0f);
  // The second line is the wider one and starts with a wide glyph.
  const std::string second = "Wide lines are cut off";
  float lo = 0.0f, hi = 0.0f;
  font.MeasureLine(second.c_str(), &lo, &hi);
  // A decal's line height is twice its size y.
  const float widthPerSize = 2.0f * (hi - lo) / font.lineHeight;
  const struct {
    const char* name;
    float width;
    bool reported;
  } cases[] = {{"a text 279 wide", 279.0f, false}, {"a text 281 wide", 281.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Far above the road: only its size is checked.
    const std::string decal = "obj GameTextDecal 1 0 1500 0 10 " + std::to_string(c.width / widthPerSize) +
                              " \"Narrow\\n" + second + "\"\n";
    const std::vector<WorldViolation> found =
        CheckSmallWorld("fill 0 17 rect -400 -200 400 0\nroute r -300 12 300 12\n" + decal);
    EXPECT_EQ(Rules(found).count("W34"), c.reported ? 1u : 0u) << Describe(found);
  }
}

TEST(SignRule, ASurfaceSignIsReadWholeAndClearOfTheSkyBodies) {
  // A floor under the open sky, its top at 2000, a road 12 above it: the
  // view reaches 107.5 over the road, the orbit circles 140 about a point
  // 40 below it.
  const std::string ground = "fill 0 17 rect -400 1800 400 2000\nroute r -300 2012 300 2012\n";
  const struct {
    const char* name;
    float y;
    bool reported;
  } cases[] = {
      {"a sign 50 over the road, inside the orbit", 2062.0f, false},
      {"a sign 70 over the road, on the orbit wherever it is whole in view", 2082.0f, true},
      {"a sign across the view's top edge", 2114.0f, true},
      {"a sign above the view", 2300.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WorldViolation> found =
        CheckSmallWorld(ground + "obj GameTextDecal 1 0 " + std::to_string(c.y) + " 0 10 4 \"Two\\nlines\"\n");
    EXPECT_EQ(Rules(found).count("W34"), c.reported ? 1u : 0u) << Describe(found);
  }
}

// ---- the source and its rasteriser ----

const GameTerrainTile& Tile(const WorldData& w, float x, float y, int layer = 0) {
  const int tx = static_cast<int>(std::floor((x + 2560.0f) / 10.0f));
  const int ty = static_cast<int>(std::floor((y + 2560.0f) / 10.0f));
  const WorldPatchData& p = w.patches[static_cast<std::size_t>(tx / 16 + (ty / 16) * 32)];
  return p.tiles[static_cast<std::size_t>(ty % 16 + 16 * (tx % 16 + 16 * layer))];
}

TEST(WorldSource, PolygonEdgesSplitTilesAndKeepTheOtherSide) {
  // Rock, then a 45-degree triangle carved out of it, then a triangle of
  // soil filled into open space: the cut edge keeps rock on its outer side.
  const WorldBuild b = BuildWorldFromSource(
      "fill 0 17 rect 0 0 100 100\n"
      "carve 0 poly 0 100 100 0 100 100\n"
      "fill 1 \"soil\" poly 200 0 300 0 300 100\n");
  ASSERT_TRUE(b.errors.empty()) << b.errors.front();
  const GameTerrainTile& cut = Tile(b.world, 45, 55);  // on the carved edge's diagonal
  EXPECT_TRUE(cut.IsSplit());
  EXPECT_EQ(cut.set1, 17);  // right of the edge: the rock outside the carve
  EXPECT_EQ(cut.set2, 0);   // left of it: carved
  EXPECT_EQ(Tile(b.world, 25, 25).set1, 17);  // below the edge, untouched
  EXPECT_TRUE(Tile(b.world, 85, 85).IsEmpty());  // inside the carve
  const GameTerrainTile& filled = Tile(b.world, 255, 55, 1);
  EXPECT_TRUE(filled.IsSplit());
  EXPECT_EQ(filled.set1, 0);
  EXPECT_EQ(filled.set2, 24);
  EXPECT_EQ(Tile(b.world, 295, 5, 1), (GameTerrainTile{0, 24, 0, 0}));
  EXPECT_TRUE(Tile(b.world, 255, 55, 0).IsEmpty());  // the other layer is untouched
}

TEST(WorldSource, LaterOpsWinAndBorderIsLast) {
  const WorldBuild b = BuildWorldFromSource(
      "fill 0 17 rect -100 -100 100 100\n"
      "carve 0 rect -50 -50 50 50\n"
      "border \"rock_blue\" 2\n"
      "start 12 34\n");
  ASSERT_TRUE(b.errors.empty());
  EXPECT_TRUE(Tile(b.world, 0, 0).IsEmpty());
  EXPECT_EQ(Tile(b.world, 75, 0).set1, 17);
  EXPECT_EQ(Tile(b.world, -2545, 0).set1, 14);
  EXPECT_EQ(Tile(b.world, 0, 2555).set1, 14);
  EXPECT_TRUE(Tile(b.world, 0, 2535).IsEmpty());
  EXPECT_EQ(b.world.header.startPosition, Vector2(12, 34));
}

TEST(WorldSource, ObjectsGoToTheirPatchWithTheirHandle) {
  const WorldBuild b = BuildWorldFromSource(
      "obj GameLight 501 -2400 -2400 0 5 5 \"100 1 1 1\"\n"
      "obj GameTextDecal 502 10 10 0.5 20 4 \"two\\nlines\"\n"
      "route r needs laser boss 0 0 10 0\n");
  ASSERT_TRUE(b.errors.empty()) << b.errors.front();
  const StubList& first = b.world.patches[1 + 1 * 32].stubs;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first.front().type, 34);
  EXPECT_EQ(first.front().handle, 501);
  const StubList& second = b.world.patches[16 + 16 * 32].stubs;
  ASSERT_EQ(second.size(), 1u);
  EXPECT_STREQ(second.front().text, "two\\nlines");  // the line break stays two bytes
  EXPECT_EQ(b.world.header.nextObjectHandle, 36985);
  ASSERT_EQ(b.routes.size(), 1u);
  EXPECT_TRUE(b.routes[0].needsLaser && b.routes[0].needsBoss && !b.routes[0].needsMissiles);
  EXPECT_EQ(b.routes[0].points.size(), 2u);
}

TEST(WorldSource, BadLinesAreReportedWithTheirNumber) {
  const struct {
    const char* line;
    const char* error;
  } rows[] = {
      {"fill 0 17 rect 0 0 15 10", "tile grid"},
      {"fill 0 17 poly 0 0 10 0 1 10", "quarter points"},
      {"fill 0 \"no such set\" rect 0 0 10 10", "unknown tile set"},
      {"fill 2 17 rect 0 0 10 10", "layer"},
      {"carve 0 rect 0 0 0 10", "empty rect"},
      {"fill 0 17 rect 0 0 10 2570", "outside the world"},
      {"obj NoSuchType 1 0 0 0 1 1 \"\"", "unknown object type"},
      {"obj GameLight 1 0 0 0 1 1 unquoted", "obj TypeName"},
      {"obj GameLight 1 2560 0 0 1 1 \"\"", "outside the world"},
      {"route r 0 0", "two or more"},
      {"paint 0 0", "unknown op"},
      {"obj GameLight 1 0 0 0 1 1 \"unterminated", "unterminated"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const WorldBuild b = BuildWorldFromSource(std::string("# comment\n\n") + row.line + "\n");
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_EQ(b.errors[0].rfind("line 3: ", 0), 0u) << b.errors[0];
    EXPECT_NE(b.errors[0].find(row.error), std::string::npos) << b.errors[0];
  }
  std::string longText = "obj GameTextDecal 1 0 0 0 1 1 \"" + std::string(256, 'x') + "\"";
  EXPECT_EQ(BuildWorldFromSource(longText).errors.size(), 1u);
}

}  // namespace
