// The warning rules judge every hazard and every barrier the car can meet
// before the first save point, not only the first: on a small world, each
// row adds one unwarned hazard or unannounced barrier, and the checker names
// exactly that one, where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/world/world_check_support.h"

namespace {

struct Place {
  float x, y;
};

struct Row {
  const char* name;
  std::string extra;
  std::vector<Place> named;  // where the rule's findings stand
};

void ExpectNamed(const char* rule, const std::string& world, const Row& row) {
  SCOPED_TRACE(row.name);
  const std::vector<WorldViolation> all = CheckSmallWorld(world + row.extra);
  std::vector<WorldViolation> found = OfRule(all, rule);
  ASSERT_EQ(found.size(), row.named.size()) << Describe(all);
  // In any order: by x, then y.
  std::sort(found.begin(), found.end(),
            [](const WorldViolation& a, const WorldViolation& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::vector<Place> named = row.named;
  std::sort(named.begin(), named.end(), [](Place a, Place b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_NEAR(found[i].x, named[i].x, 5.0f) << Describe(found);
    EXPECT_NEAR(found[i].y, named[i].y, 5.0f) << Describe(found);
  }
}

// Solid ground with its top at 0 across the world, the start on it at x 0,
// the first save point at x 600 (the start's reach ends there). Driving west:
// a lava pit, a spike field and a flyer, each with its sign in view where
// the car comes to it, and the sign nearer the start.
const std::string kHazards =
    "fill 0 17 rect -2560 -2560 2560 0\nstart 0 12\nobj SavePoint 900 600 12 0 5 5 \"\"\n"
    "fill 0 9 rect -300 -20 -260 0\nobj GameTextDecal 901 -240 40 0 60 4 \"Lava burns\"\n"
    "obj PlantMaker 902 -600 0 1.5708 20 30 \"4\"\nobj GameTextDecal 903 -540 40 0 60 4 \"Spikes cut\"\n"
    "obj FlyingEnemy 904 -1400 110 0 8 8 \"0\"\nobj GameTextDecal 905 -1240 40 0 60 4 \"Flyers ahead\"\n";

TEST(HazardRule, EveryHazardBeforeTheFirstSavePointIsJudged) {
  const Row rows[] = {
      {"each hazard with its sign", "", {}},
      // The car comes to its lava at x -855, out of view of the first pit's sign.
      {"a second lava pit, unwarned", "fill 0 9 rect -900 -20 -860 0\n", {{-855.0f, 12.0f}}},
      {"the second lava pit with its sign",
       "fill 0 9 rect -900 -20 -860 0\nobj GameTextDecal 906 -840 40 0 60 4 \"Lava burns\"\n", {}},
      {"two more lava pits, unwarned", "fill 0 9 rect -900 -20 -860 0\nfill 0 9 rect -1100 -20 -1060 0\n",
       {{-855.0f, 12.0f}, {-1055.0f, 12.0f}}},
      // Joined to the first pit under the floor, one body of lava: the car
      // still meets this pit where no sign is in view.
      {"a second pit of the first pit's lava, joined under the floor, unwarned",
       "fill 0 9 rect -900 -20 -860 0\nfill 0 9 rect -900 -40 -260 -20\n", {{-855.0f, 12.0f}}},
      {"the joined pit with its sign",
       "fill 0 9 rect -900 -20 -860 0\nfill 0 9 rect -900 -40 -260 -20\n"
       "obj GameTextDecal 906 -840 40 0 60 4 \"Lava burns\"\n",
       {}},
      {"a second spike field, unwarned", "obj PlantMaker 907 -1700 0 1.5708 20 30 \"4\"\n", {{-1700.0f, 0.0f}}},
      {"a second flyer, unwarned", "obj FlyingEnemy 908 -2000 60 0 8 8 \"0\"\n", {{-2000.0f, 60.0f}}},
      // The flyer is in view from the ledge's top too, which is no part of
      // the road's stretch, and its sign is out of view there.
      {"the flyer met again from a ledge out of its sign's view", "fill 0 17 rect -1540 150 -1460 160\n",
       {{-1400.0f, 110.0f}}},
      {"the ledge with a sign of its own",
       "fill 0 17 rect -1540 150 -1460 160\nobj GameTextDecal 909 -1462 200 0 60 4 \"Flyers ahead\"\n", {}},
      // The ball that flies at the car is judged as the flyers are.
      {"a bouncer, unwarned", "obj GameBouncer 911 -1900 60 0 5 5 \"\"\n", {{-1900.0f, 60.0f}}},
      {"the bouncer with its sign",
       "obj GameBouncer 911 -1900 60 0 5 5 \"\"\nobj GameTextDecal 912 -1750 40 0 60 4 \"A ball flies at you\"\n", {}},
      // East of the start, under a sloping ceiling, a flyer warned where
      // the road comes to it. The tiles the ceiling's slope splits are open
      // below it, but no car stands in their rock, out of the sign's view.
      {"a flyer warned under a sloping ceiling",
       "fill 0 17 poly 100 120 500 200 500 2560 100 2560\nobj FlyingEnemy 914 300 100 0 8 8 \"0\"\n"
       "obj GameTextDecal 915 120 30 0 60 4 \"Flyers ahead\"\n",
       {}},
      {"a lava pit and a flyer past the first save point",
       "fill 0 9 rect 700 -20 740 0\nobj FlyingEnemy 910 800 60 0 8 8 \"0\"\n", {}},
      // The first leg's own rule judges what the leg runs through.
      {"an unwarned lava pit on the first leg", "route leg1 0 12 500 12\nfill 0 9 rect 300 -20 340 0\n", {}},
      // The first leg passes one pit of the body; its other pit, off the
      // leg, is still this rule's.
      {"a pit off the first leg joined under the floor to one on it",
       "route leg1 0 12 500 12\nfill 0 9 rect 300 -20 340 0\nfill 0 9 rect 300 -40 560 -20\n"
       "fill 0 9 rect 520 -20 560 0\n",
       {{515.0f, 12.0f}}},
  };
  for (const Row& row : rows) ExpectNamed("W32", kHazards, row);
}

// Level ground, the start at x 0, and east of it a wall the car stops at,
// the save point beyond it. From a new game the camera pulls back from a
// zoom of 0.1 while the car, its key held, comes to what lies west of the
// start within 2.5 s: no sign in view there has been whole on screen for 2 s.
const std::string kDrives =
    "fill 0 17 rect -2560 -2560 2560 0\nstart 0 12\nfill 0 17 rect 1000 0 1040 100\n"
    "obj SavePoint 900 1500 12 0 5 5 \"\"\n";

TEST(NewcomerDriveRule, EveryHurtMetWithAKeyHeldComesAfterItsSignWasRead) {
  const std::string spikes = "obj PlantMaker 902 -300 0 1.5708 20 30 \"4\"\n";
  const Row rows[] = {
      {"spikes met during the pull-back, their sign in view of them",
       spikes + "obj GameTextDecal 903 -250 40 0 60 4 \"Spikes cut\"\n", {{-300.0f, 0.0f}}},
      // The sign stands over the wall, where the car stands and reads it.
      {"the spikes past a low wall the car stops at",
       spikes + "obj GameTextDecal 903 -210 40 0 60 4 \"Spikes cut\"\nfill 0 17 rect -220 0 -200 20\n", {}},
      {"a flyer met during the pull-back",
       "obj FlyingEnemy 904 -420 60 0 8 8 \"0\"\nobj GameTextDecal 905 -330 40 0 60 4 \"Flyers ahead\"\n",
       {{-420.0f, 60.0f}}},
      // Named where the car's box first reaches the lava.
      {"lava met during the pull-back",
       "fill 0 9 rect -300 -20 -260 0\nobj GameTextDecal 906 -240 40 0 60 4 \"Lava burns\"\n", {{-250.0f, 12.0f}}},
      // The car stops where its front meets the wall, its centre 10 short:
      // from there the flyer, 145 on, is out of view.
      {"a flyer just out of view from where the wall stops the car",
       "fill 0 17 rect -220 0 -200 20\nobj FlyingEnemy 904 -335 60 0 8 8 \"0\"\n"
       "obj GameTextDecal 905 -250 40 0 60 4 \"Flyers ahead\"\n",
       {}},
      // A rise of one per tile is driven up, a lower ceiling than the car
      // stops it.
      {"spikes up a slope of one per tile",
       "fill 0 17 poly -100 0 -200 100 -2560 100 -2560 0\nobj PlantMaker 910 -400 100 1.5708 20 30 \"4\"\n"
       "obj GameTextDecal 911 -350 140 0 60 4 \"Spikes cut\"\n",
       {{-400.0f, 100.0f}}},
      {"spikes past an overhang lower than the car",
       spikes + "obj GameTextDecal 903 -250 40 0 60 4 \"Spikes cut\"\nfill 0 17 rect -220 20 -200 200\n", {}},
      // Whether it needs one is the first road's rules' to say.
      {"a hurt with no sign in view of it", spikes, {}},
      // The drive from the start ends at the save point; the drive from it,
      // after a respawn there, pulls back again.
      {"spikes past a second save point, met after a respawn there",
       "obj SavePoint 907 -600 12 0 5 5 \"\"\nobj PlantMaker 908 -900 0 1.5708 20 30 \"4\"\n"
       "obj GameTextDecal 909 -850 40 0 60 4 \"Spikes cut\"\n",
       {{-900.0f, 0.0f}}},
  };
  for (const Row& row : rows) ExpectNamed("W35", kDrives, row);
}

// The finding says how long the sign was whole on screen before the hurt:
// the car passes the sign at x -520 in a view some 150 wide about 3 s after
// the reset, and meets the spikes beyond it before 2 s have passed.
TEST(NewcomerDriveRule, TheFindingSaysHowLongTheSignWasRead) {
  const std::vector<WorldViolation> found = OfRule(
      CheckSmallWorld(kDrives + "obj PlantMaker 902 -640 0 1.5708 20 30 \"4\"\n"
                                "obj GameTextDecal 903 -520 40 0 60 4 \"Spikes cut\"\n"),
      "W35");
  ASSERT_EQ(found.size(), 1u) << Describe(found);
  const std::size_t at = found[0].what.find("for only ");
  ASSERT_NE(at, std::string::npos) << found[0].what;
  const float read = std::stof(found[0].what.substr(at + 9));
  EXPECT_GT(read, 0.2f) << found[0].what;
  EXPECT_LT(read, 2.0f) << found[0].what;
  // Met once the car's front is 610 on, some 3.5 s into the drive.
  const std::size_t met = found[0].what.find(" met ");
  ASSERT_NE(met, std::string::npos) << found[0].what;
  const float seconds = std::stof(found[0].what.substr(met + 5));
  EXPECT_GT(seconds, 3.0f) << found[0].what;
  EXPECT_LT(seconds, 4.5f) << found[0].what;
}

// The drive's pace is along the floor on the way up: up a slope of one per
// tile 100 high, the spikes on the plateau are met once the car has come
// 100 + 141 + 160 along the floor (3.05 s), not 360 across (2.85 s).
TEST(NewcomerDriveRule, AClimbCostsTheDriveItsLengthAlongTheFloor) {
  const std::vector<WorldViolation> found =
      OfRule(CheckSmallWorld(kDrives + "fill 0 17 poly -100 0 -200 100 -2560 100 -2560 0\n"
                                       "obj PlantMaker 910 -400 100 1.5708 20 30 \"4\"\n"
                                       "obj GameTextDecal 911 -350 140 0 60 4 \"Spikes cut\"\n"),
             "W35");
  ASSERT_EQ(found.size(), 1u) << Describe(found);
  const std::size_t met = found[0].what.find(" met ");
  ASSERT_NE(met, std::string::npos) << found[0].what;
  EXPECT_NEAR(std::stof(found[0].what.substr(met + 5)), 3.05f, 0.06f) << found[0].what;
}

// The same ground, start and save point, and a route west from the start
// to a heavy door.
const std::string kBarriers =
    "fill 0 17 rect -2560 -2560 2560 0\nstart 0 12\nobj SavePoint 900 600 12 0 5 5 \"\"\n"
    "route west 0 12 -1500 12\nobj GameDoor 920 -400 40 0 10 40 \"1\"\n";

TEST(BarrierRule, EveryBarrierIsNamedOnceForEachWayThatMeetsIt) {
  const std::string doorSign = "obj GameTextDecal 921 -380 60 0 60 4 \"Missiles open red doors\"\n";
  // A wall of glowing rock, 2 x 8 tiles: named once, at its first tile.
  const std::string wall = "fill 0 20 rect -900 0 -880 80\n";
  const Row rows[] = {
      {"the door with its sign", doorSign, {}},
      // Seen from the route and from the start's reach.
      {"a wall of dig rock farther on, unannounced", doorSign + wall, {{-895.0f, 5.0f}, {-895.0f, 5.0f}}},
      {"the wall with its sign",
       doorSign + wall + "obj GameTextDecal 922 -940 60 0 60 4 \"The laser cuts glowing rock\"\n", {}},
      {"the door unannounced as well", wall,
       {{-400.0f, 40.0f}, {-400.0f, 40.0f}, {-895.0f, 5.0f}, {-895.0f, 5.0f}}},
      {"a wall no route sees, in the start's reach", doorSign + "fill 0 20 rect 300 0 320 80\n", {{305.0f, 5.0f}}},
      {"a wall past the first save point", doorSign + "fill 0 20 rect 800 0 820 80\n", {}},
  };
  for (const Row& row : rows) ExpectNamed("W33", kBarriers, row);
}

}  // namespace
