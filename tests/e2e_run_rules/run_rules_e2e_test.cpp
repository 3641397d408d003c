// End-to-end runs of the real program for the run rules and the save game:
// the title screen and Space, a save point writing "vorla.sav", R reading a
// replaced save back, the escapeTest countdown killing the car and the
// respawn, the win trigger, and a save of an old version. The run state and
// the car come from the -trace lines; the places from the built-in world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/terrain/game_terrain.h"
#include "engine/terrain/placed_objects.h"
#include "engine/terrain/terrain_tile.h"
#include "game/control/game_control.h"
#include "game/control/save_file.h"
#include "platform/gfx/image_io.h"
#include "tests/control/working_folder.h"
#include "tests/support/e2e_pixels.h"
#include "tests/support/e2e_run.h"
#include "tests/support/fake_host.h"

namespace {

using e2e::PressKey;
using e2e::Quote;
using e2e::ReadFile;
using e2e::StartProgram;
using e2e::WaitUntil;

// The built-in world's save points and win trigger, read at test time.
struct BuiltInPlaces {
  Vector2 savePoint1, savePoint2, winTrigger;
  bool found = false;
  std::string problem;
};

// Whether the column of `height` units above a point is open (no layer-0 tile).
bool OpenAbove(const GameTerrain& terrain, const Vector2& at, float height) {
  for (float dy = 5.0f; dy <= height; dy += 5.0f) {
    GameTerrainTile* tile = const_cast<GameTerrain&>(terrain).GetTileAtPos(at + Vector2(0, dy), 0);
    if (tile && !tile->IsEmpty()) return false;
  }
  return true;
}

const BuiltInPlaces& Places() {
  static const BuiltInPlaces places = [] {
    BuiltInPlaces p;
    platform::FakeHost host;
    WorkingFolder folder;  // empty: the built-in world is loaded
    auto control = std::make_unique<GameControl>();  // the game's world geometry
    auto terrain = std::make_unique<GameTerrain>(Vector2(-2560.0f, -2560.0f), false);
    terrain->LoadFile("terrain.2dt");
    int found = 0;
    for (int col = 0; col < 32; ++col) {
      for (int row = 0; row < 32; ++row) {
        for (const GameObjectStub& s : terrain->GetPatch(col, row)->stubs) {
          if (s.handle == 20010) p.savePoint1 = s.GetPosition(), ++found;
          if (s.handle == 20011) p.savePoint2 = s.GetPosition(), ++found;
          if (s.handle == 20020) p.winTrigger = s.GetPosition(), ++found;
        }
      }
    }
    if (found != 3) p.problem = "the built-in world lacks save points 20010, 20011 or win trigger 20020";
    if (!OpenAbove(*terrain, p.savePoint1, 70.0f) || !OpenAbove(*terrain, p.savePoint2, 70.0f) ||
        !OpenAbove(*terrain, p.winTrigger, 60.0f)) {
      p.problem = "the space above a save point or the win trigger is not open";
    }
    p.found = p.problem.empty();
    terrain.reset();
    control.reset();
    return p;
  }();
  return places;
}

std::vector<uint8_t> SaveAt(const Vector2& at, float runTime = 100.0f) {
  SaveFileContents c;
  c.record.savePositionX = at.x;
  c.record.savePositionY = at.y;
  c.record.energy = 80.0f;
  c.record.maxEnergy = 100.0f;
  c.runTime = runTime;
  return EncodeSaveFile(c);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One traced frame's fields.
struct Frame {
  std::map<std::string, std::string> f;
  bool Has(const char* key) const { return f.count(key) != 0; }
  int Int(const char* key) const { return Has(key) ? std::atoi(f.at(key).c_str()) : -1; }
  float Float(const char* key) const { return Has(key) ? std::strtof(f.at(key).c_str(), nullptr) : NAN; }
  bool HasPlayer() const { return Has("player") && f.at("player") != "none"; }
  // x, y, energy of the player.
  float Player(int i) const {
    std::stringstream ss(f.at("player"));
    std::string part;
    for (int k = 0; k <= i; ++k) std::getline(ss, part, ',');
    return std::strtof(part.c_str(), nullptr);
  }
};

std::vector<Frame> Frames(const std::string& trace) {
  std::vector<Frame> out;
  std::stringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("OnFrameMove ", 0) != 0) continue;
    Frame frame;
    std::stringstream words(line);
    std::string w;
    while (words >> w) {
      const auto eq = w.find('=');
      if (eq != std::string::npos) frame.f[w.substr(0, eq)] = w.substr(eq + 1);
    }
    out.push_back(frame);
  }
  return out;
}

// Shell conditions on the trace and the save file.
std::string TraceHas(const std::string& pattern) { return "grep -q -- " + Quote(pattern) + " trace.txt"; }
std::string FileDiffers(const std::string& a, const std::string& b) { return "! cmp -s " + a + " " + b; }
const char* const kStop = "kill $pid 2>/dev/null; wait $pid 2>/dev/null\n";

// F5, then waits (up to 30 s) for snapshots/snapshot_NNNN.png, then keeps
// the trace's last frame line (its camera) in cameraNNNN.txt.
std::string Shot(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "%04d", n);
  return PressKey("F5") + e2e::AwaitFile(e2e::ScreenshotFile(n), 30) + "sleep 1\n" +
         "grep '^OnFrameMove' trace.txt | tail -n 1 > camera" + name + ".txt\n";
}
// Pauses with Escape and waits for the trace to show it: the game clock,
// the camera and every fade stand still for the screenshot.
std::string Pause(int failCode) {
  return PressKey("Escape") + WaitUntil("tail -n 1 trace.txt | grep -q 'paused=1'", 30, failCode) + "sleep 1\n";
}
std::string Unpause(int failCode) {
  return PressKey("Escape") + WaitUntil("tail -n 1 trace.txt | grep -q 'paused=0'", 30, failCode);
}

class RunRulesRun : public e2e::RunFolderTest {
 protected:
  RunRulesRun() : RunFolderTest("vorlassa_runrules_") {}
  void SetUp() override {
    ASSERT_TRUE(Places().found) << Places().problem;
    RunFolderTest::SetUp();
  }
  std::vector<Frame> Trace(const std::string& name = "trace.txt") const { return Frames(ReadFile(Path(name))); }
  int Run(const std::string& script, int timeout = 240) { return RunFolderTest::Run(script, timeout); }
  bool Load(int n, gfx::Image& image, e2e::TraceCamera& camera) const {
    char name[64];
    std::snprintf(name, sizeof name, "%04d", n);
    return e2e::LoadScreenshot(dir_, n, image) &&
           camera.Parse(ReadFile(Path(std::string("camera") + name + ".txt")));
  }
};

TEST_F(RunRulesRun, TitleScreenThenSpaceStartsANewGame) {
  // Two seconds of the title with its car, then Space and three seconds of
  // play for the car to come to rest at the start.
  const int code = Run(StartProgram("-trace:trace.txt") + WaitUntil(TraceHas("player=2"), 30, 81) +
                       e2e::ReadTraceGameTime("trace.txt", "tc") +
                       WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$tc + 2000"), 30, 83) + PressKey("space") +
                       WaitUntil(TraceHas("title=0"), 30, 82) + e2e::ReadTraceGameTime("trace.txt", "tp") +
                       WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$tp + 3000"), 30, 83) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "no car on the title screen";
  ASSERT_NE(code, 82) << "Space did not leave the title screen";
  ASSERT_NE(code, 83) << "the game clock stood still";
  EXPECT_NE(Stderr().find("message [red] Could not find music file \"intro.ogg\""), std::string::npos);
  const std::vector<Frame> frames = Trace();
  ASSERT_GT(frames.size(), 10u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frames[i].Int("title"), 1) << i;
  bool sawTitleCar = false;
  const Frame* last = nullptr;
  for (const Frame& f : frames) {
    if (!f.HasPlayer()) continue;
    if (f.Int("title") == 1) {
      EXPECT_NEAR(f.Player(0), 2396.0f, 20.0f);
      EXPECT_NEAR(f.Player(1), 2411.0f, 20.0f);
      sawTitleCar = true;
    }
    last = &f;
  }
  EXPECT_TRUE(sawTitleCar);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Int("title"), 0);
  EXPECT_NEAR(last->Player(0), -890.0f, 20.0f);
  EXPECT_NEAR(last->Player(1), 2099.0f, 20.0f);
}

TEST_F(RunRulesRun, SavePointsWriteTheSaveAndRestartReadsItBack) {
  const Vector2 first = Places().savePoint1, second = Places().savePoint2;
  WriteBytes(Path("vorla.sav"), SaveAt(first + Vector2(0, 60)));
  WriteBytes(Path("prepared1.sav"), SaveAt(first + Vector2(0, 60)));
  WriteBytes(Path("prepared2.sav"), SaveAt(second + Vector2(0, 60)));
  // The dialog off: the pause for the popup's screenshot draws no map.
  WriteBytes(Path("autoexec.cfg"), {'s', 'h', 'o', 'w', 'H', 'u', 'd', ' ', '0', '\n'});
  const int code =
      Run(e2e::StartInPlay("", 86) + WaitUntil(FileDiffers("vorla.sav", "prepared1.sav"), 60, 81) +
          // Two seconds into the popup's five (opaque for 3.75), with the
          // title zoom further in: paused for the picture.
          e2e::ReadTraceGameTime("trace.txt", "ts") +
          WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$ts + 2000"), 30, 83) + Pause(84) + Shot(0) + Unpause(85) +
          "sleep 1\ncp vorla.sav saved1.sav\ncp prepared2.sav vorla.sav\n" + PressKey("r") +
          WaitUntil(FileDiffers("vorla.sav", "prepared2.sav"), 60, 82) + "sleep 1\ncp vorla.sav saved2.sav\n" + kStop +
          // A second start in the same folder continues from the last save;
          // three seconds of play let the car land there.
          e2e::StartInPlay("", 87, "trace2.txt") + e2e::ReadTraceGameTime("trace2.txt", "t2") +
          WaitUntil(e2e::TraceGameTimeAtLeast("trace2.txt", "$t2 + 3000"), 30, 88) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "the first save point never wrote vorla.sav";
  ASSERT_NE(code, 82) << "after R the second save point never wrote vorla.sav";
  ASSERT_NE(code, 83) << "the game clock stood still after the save";
  ASSERT_NE(code, 84) << "Escape did not pause";
  ASSERT_NE(code, 85) << "Escape did not go back to play";
  ASSERT_NE(code, 86) << "Space did not leave the title screen";
  ASSERT_NE(code, 87) << "Space did not leave the title screen of the second start";
  ASSERT_NE(code, 88) << "the game clock stood still in the second start";

  const std::string bytes1 = ReadFile(Path("saved1.sav"));
  const SaveFileReadResult s1 = DecodeSaveFile(std::span(reinterpret_cast<const uint8_t*>(bytes1.data()), bytes1.size()));
  ASSERT_EQ(s1.status, SaveFileStatus::Valid) << s1.reason;
  EXPECT_EQ(bytes1.size(), 4153u);
  EXPECT_EQ(s1.contents.record.savePositionX, first.x);
  EXPECT_NEAR(s1.contents.record.savePositionY, first.y, 10.0f);
  EXPECT_FLOAT_EQ(s1.contents.record.energy, 80.0f);
  EXPECT_GE(s1.contents.runTime, 100.0f);

  // "Game saved." in white, 10 units high, centred 10 units below the car
  // at the save point's x.
  gfx::Image shot;
  e2e::TraceCamera camera;
  ASSERT_TRUE(Load(0, shot, camera)) << "no screenshot of the popup or no camera in the trace";
  int sx = 0, sy = 0;
  camera.ToScreen(first.x, s1.contents.record.savePositionY - 10.0f, shot.width, shot.height, sx, sy);
  const int lineHeight = static_cast<int>(10.0f * static_cast<float>(shot.height) / camera.zoom);
  ASSERT_TRUE(lineHeight >= 16 && lineHeight <= 200) << "zoom " << camera.zoom;
  const int white = e2e::WhitePixels(shot, {sx - 4 * lineHeight, sy - lineHeight, sx + 4 * lineHeight, sy + lineHeight});
  EXPECT_GE(white, lineHeight * lineHeight * 3 / 10) << "no \"Game saved.\" around " << sx << ", " << sy;

  const std::string bytes2 = ReadFile(Path("saved2.sav"));
  const SaveFileReadResult s2 = DecodeSaveFile(std::span(reinterpret_cast<const uint8_t*>(bytes2.data()), bytes2.size()));
  ASSERT_EQ(s2.status, SaveFileStatus::Valid) << s2.reason;
  EXPECT_EQ(s2.contents.record.savePositionX, second.x);
  // R loaded the replaced file: the car went to the second save point.
  bool atSecond = false;
  for (const Frame& f : Trace()) atSecond |= f.HasPlayer() && std::fabs(f.Player(0) - second.x) < 5.0f;
  EXPECT_TRUE(atSecond);

  // The second start: the car starts where the last save put it.
  const std::vector<Frame> again = Trace("trace2.txt");
  const Frame* last = nullptr;
  for (const Frame& f : again) {
    if (f.HasPlayer() && f.Int("title") == 0) last = &f;
  }
  ASSERT_NE(last, nullptr) << "the second start never left the title screen";
  EXPECT_NEAR(last->Player(0), s2.contents.record.savePositionX, 5.0f);
  EXPECT_NEAR(last->Player(1), s2.contents.record.savePositionY, 15.0f);
}

TEST_F(RunRulesRun, EscapeTestCountdownKillsAndTheRespawnStopsIt) {
  const int code = Run(e2e::StartInPlay("", 82) +
                       e2e::ReadTraceGameTime("trace.txt", "t0") +
                       WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$t0 + 1000"), 60, 83) + PressKey("grave") +
                       "sleep 1\nxdotool type --delay 150 'escapeTest 3'\nsleep 1\n" + PressKey("Return") +
                       PressKey("grave") +
                       WaitUntil(TraceHas("countdown=-1.00") + " && grep -q 'countdown=[0-9]' trace.txt && "
                                 "tail -n 1 trace.txt | grep -q 'countdown=-1.00'",
                                 60, 81) +
                       "sleep 1\n" + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 82) << "Space did not leave the title screen";
  ASSERT_NE(code, 81) << "the countdown never ran and stopped again";
  const std::string err = Stderr();
  EXPECT_NE(err.find("console [blue] escapeTest 3"), std::string::npos) << "typed line not echoed";
  EXPECT_NE(err.find("console [green] escapeTest = 3"), std::string::npos);
  EXPECT_EQ(err.find("Command not found"), std::string::npos);

  const std::vector<Frame> frames = Trace();
  long long started = -1, died = -1, back = -1;
  for (const Frame& f : frames) {
    const long long t = f.Int("gameTime");
    if (started < 0 && f.Float("countdown") >= 0.0f) started = t;
    if (started >= 0 && died < 0 && f.HasPlayer() && f.Player(2) <= 0.0f) died = t;
    if (died >= 0 && back < 0 && f.HasPlayer() && f.Player(2) == 50.0f && f.Float("countdown") == -1.0f) back = t;
  }
  ASSERT_GE(started, 0) << "the countdown never started";
  ASSERT_GE(died, 0) << "the countdown never killed the car";
  EXPECT_LE(died - started, 4000);
  ASSERT_GE(back, 0) << "no respawn after the death";
  EXPECT_NEAR(static_cast<double>(back - died), 5000.0, 600.0);
}

TEST_F(RunRulesRun, TheWinTriggerWinsAndLoadsTheEndMusic) {
  WriteBytes(Path("vorla.sav"), SaveAt(Places().winTrigger + Vector2(0, 50)));
  const int code = Run(e2e::StartInPlay("", 83) + WaitUntil(TraceHas("won=1"), 60, 81) +
                       // The win screen fades in over 6 s of game time.
                       e2e::ReadTraceGameTime("trace.txt", "tw") +
                       WaitUntil(e2e::TraceGameTimeAtLeast("trace.txt", "$tw + 6500"), 60, 82) + Shot(0) + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "the car never won";
  ASSERT_NE(code, 82) << "the game clock stood still after the win";
  ASSERT_NE(code, 83) << "Space did not leave the title screen";
  EXPECT_NE(Stderr().find("message [red] Could not find music file \"end.ogg\""), std::string::npos);
  // "You Win!" (1649 white pixels at 46 px) at the top, the finishing time
  // and the closing credits below it.
  gfx::Image shot;
  e2e::TraceCamera camera;
  ASSERT_TRUE(Load(0, shot, camera)) << "no screenshot of the win screen";
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 720);
  EXPECT_GE(e2e::WhitePixels(shot, {550, 20, 730, 66}), 1000) << "no \"You Win!\"";
  EXPECT_GE(e2e::WhitePixels(shot, {440, 85, 840, 111}), 200) << "no finishing time";
  EXPECT_GE(e2e::WhitePixels(shot, {240, 145, 1040, 400}), 1500) << "no closing credits";
}

TEST_F(RunRulesRun, AnOldSaveIsReportedAndLeftAlone) {
  std::vector<uint8_t> old = SaveAt(Vector2(0, 0));
  old[0] = 11;
  WriteBytes(Path("vorla.sav"), old);
  const int code = Run(e2e::StartInPlay("", 81) + "sleep 1\n" + kStop);
  ASSERT_NE(code, 90) << "no window appeared";
  ASSERT_NE(code, 81) << "Space did not leave the title screen";
  EXPECT_NE(Stderr().find("message [red] Sorry, your old save game is no longer valid.  Restarting with fresh save data."),
            std::string::npos);
  const std::string after = ReadFile(Path("vorla.sav"));
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), old);
  // Title until Space, then a new game at the record's start (no Continue).
  const std::vector<Frame> frames = Trace();
  bool left = false;
  for (const Frame& f : frames) {
    if (f.Int("title") == 0) left = true;
    if (!left) {
      EXPECT_EQ(f.Int("title"), 1);
    }
  }
  ASSERT_TRUE(left);
  EXPECT_NEAR(frames.back().Player(0), -890.0f, 20.0f);
}

}  // namespace
