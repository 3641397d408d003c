// The save game: the value checks of the reader, the round trip through
// SaveGame and LoadGame, what a level reset's load does with each kind of
// file, and writes that fail half-way leaving the previous save intact.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_message_window.h"
#include "engine/core/game_timer.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/save_file.h"
#include "platform/file_io.h"
#include "tests/control/working_folder.h"
#include "tests/run_rules/run_fixture.h"
#include "tests/support/fake_host.h"
#include "tests/support/game_control_access.h"
#include "tests/support/saved_globals.h"

namespace {

// The regular-file test comes first, so a missing file and a folder both give an empty vector. An
// empty file gives the same, so comparing two results shows changed bytes but cannot tell those
// three apart.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Opening the stream truncates what was there, and the stream closes on return, so a caller can
// read the whole file back at once. A failed open or write is not reported.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A save this game could have written: every value inside its limits.
SaveFileContents GoodContents() {
  // Tests change one value of this and expect that value alone to decide the outcome, so the rest
  // has to stay acceptable to every reader check used here.
  SaveFileContents c;
  c.record.explored[0] = 1;
  // 4 is the highest explored code used in a save that must be valid; the table below expects 5 to
  // be refused.
  c.record.explored[33] = 4;
  c.record.energy = 80.0f;
  c.record.maxEnergy = 300.0f;
  c.record.missiles = 5;
  c.record.maxMissiles = 10;
  c.record.longShotCount = 1;
  c.record.bounceCount = 2;
  // The position lies inside both worlds used here: the 5120 wide one of the start-up probe and
  // the fixture's small one from -40 to 40. A position outside the small one would make the load
  // tests fail.
  c.record.savePositionX = 10.0f;
  c.record.savePositionY = -20.0f;
  // Seconds, while the game clock counts milliseconds: the round trip sets its run start 125500
  // before the present to match this.
  c.runTime = 125.5f;
  c.removedObjects = {10004, 10009};
  c.openedDoors = {10012};
  return c;
}

// One bad value per row: each gives Damaged with a reason, and so does the
// control's probe ("Continue" not offered).
TEST(SaveFileValues, EachValueOutsideItsLimitsIsDamaged) {
  platform::FakeHost host;
  WorkingFolder folder;
  struct Case {
    const char* name;
    // A std::function rather than a plain function pointer, because some rows capture the local
    // NaN or infinity.
    std::function<void(SaveFileContents&)> edit;
    bool valid;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"a file as written is valid", [](SaveFileContents&) {}, true},
      {"energy NaN", [&](SaveFileContents& c) { c.record.energy = nan; }, false},
      {"energy 0 would respawn a dead car for ever", [](SaveFileContents& c) { c.record.energy = 0.0f; }, false},
      {"energy negative", [](SaveFileContents& c) { c.record.energy = -5.0f; }, false},
      {"energy at the limit", [](SaveFileContents& c) { c.record.energy = 10000.0f; }, true},
      {"energy above the limit", [](SaveFileContents& c) { c.record.energy = 10001.0f; }, false},
      {"maximum energy below 1", [](SaveFileContents& c) { c.record.maxEnergy = 0.5f; }, false},
      {"maximum energy 1", [](SaveFileContents& c) { c.record.maxEnergy = 1.0f; }, true},
      {"maximum energy huge", [](SaveFileContents& c) { c.record.maxEnergy = 3e11f; }, false},
      {"maximum energy infinite", [&](SaveFileContents& c) { c.record.maxEnergy = inf; }, false},
      {"missiles negative", [](SaveFileContents& c) { c.record.missiles = -1; }, false},
      {"maximum missiles at the limit", [](SaveFileContents& c) { c.record.maxMissiles = 1000000; }, true},
      {"maximum missiles above", [](SaveFileContents& c) { c.record.maxMissiles = 1000001; }, false},
      {"long shots above", [](SaveFileContents& c) { c.record.longShotCount = 2000000000; }, false},
      {"bounce count negative", [](SaveFileContents& c) { c.record.bounceCount = -3; }, false},
      {"explored code 5", [](SaveFileContents& c) { c.record.explored[500] = 5; }, false},
      {"explored code negative", [](SaveFileContents& c) { c.record.explored[1023] = -1; }, false},
      {"position x NaN", [&](SaveFileContents& c) { c.record.savePositionX = nan; }, false},
      {"position y infinite", [&](SaveFileContents& c) { c.record.savePositionY = -inf; }, false},
      {"angle NaN", [&](SaveFileContents& c) { c.record.savePositionAngle = nan; }, false},
      {"run time negative", [](SaveFileContents& c) { c.runTime = -1.0f; }, false},
      {"run time at the limit", [](SaveFileContents& c) { c.runTime = 2000000.0f; }, true},
      {"run time beyond the millisecond clock", [](SaveFileContents& c) { c.runTime = 3000000.0f; }, false},
      {"run time NaN", [&](SaveFileContents& c) { c.runTime = nan; }, false},
  };
  // Each row edits a fresh copy of the good contents, so no bad value carries over into the next
  // row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFileContents contents = GoodContents();
    c.edit(contents);
    // The bad value goes through the encoder as well, so the refusal has to come from the decoding
    // side and not from a file that could not be built.
    const SaveFileReadResult r = DecodeSaveFile(EncodeSaveFile(contents));
    if (c.valid) {
      EXPECT_EQ(r.status, SaveFileStatus::Valid);
      // Whole contents can be compared because no valid row holds a NaN, which would compare
      // unequal even to itself.
      EXPECT_EQ(r.contents, contents);
    } else {
      EXPECT_EQ(r.status, SaveFileStatus::Damaged);
      EXPECT_FALSE(r.reason.empty());
      EXPECT_EQ(r.contents, SaveFileContents());  // nothing handed out
    }
    // The file is written before the control is made, because the probe runs when a control starts
    // up. A control kept from an earlier row would answer for that row's file.
    WriteBytes(kSaveFileName, EncodeSaveFile(contents));
    GameControl control;
    EXPECT_EQ(control.HasContinuableSave(), c.valid);
  }
}

// The start-up probe judges the position against the world the first reset
// builds (32 patches of 16 tiles of 10 units: 5120 wide, centred on the
// origin), so a save the load would refuse offers no "Continue".
TEST(SaveFileValues, TheProbeRefusesAPositionOutsideTheWorld) {
  platform::FakeHost host;
  WorkingFolder folder;
  SavedGlobals saved;
  saved.SaveAll(GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::tileSize);
  struct Case {
    const char* name;
    Vector2 at;
    bool offered;
  };
  // Half of 5120 is 2560, and the edge itself counts as inside: x = 2560 is offered, 2561 is not.
  // All positions are finite, so it is the world's bounds that refuse them and not the checks for
  // NaN and infinity.
  const Case cases[] = {
      {"inside", {10.0f, -20.0f}, true},
      {"on the right edge", {2560.0f, 0.0f}, true},
      {"on the lower-left corner", {-2560.0f, -2560.0f}, true},
      {"beyond the right edge", {2561.0f, 0.0f}, false},
      {"above the top", {0.0f, 2600.0f}, false},
      {"left of the left edge", {-2561.0f, 100.0f}, false},
      {"far below", {0.0f, -1e9f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFileContents contents = GoodContents();
    contents.record.savePositionX = c.at.x;
    contents.record.savePositionY = c.at.y;
    WriteBytes(kSaveFileName, EncodeSaveFile(contents));
    GameControl control;
    EXPECT_EQ(control.HasContinuableSave(), c.offered);
  }
}

// Gives each test a control and a small terrain in a working folder of its own, with a fixed game
// clock. Tests set the control's private state through ControlState, call SaveGame or LoadGame,
// then look at the file, the state and the red message lines.
class SaveGameTest : public ::testing::Test {
 protected:
  // The globals are noted before the first of them changes, and the grid sizes are set before the
  // terrain that is built from them.
  void SetUp() override {
    saved.SaveAll(GameTimer::gameTime, GameTimer::timeSinceStep, GameTerrain::gridWidth, GameTerrain::patchSize);
    // Far enough from zero that a run start in the past stays positive: 500000 - 125500 = 374500.
    GameTimer::gameTime = 500000;
    GameTimer::timeSinceStep = 0.0f;
    control = std::make_unique<GameControl>();
    // A 2 x 2 grid of 4-tile patches: the world is (-40, -40) .. (40, 40).
    GameTerrain::gridWidth = 2;
    // 2 patches of 4 tiles of 10 units are 80 units across, so a world starting at -40 ends at 40.
    GameTerrain::patchSize = 4;
    terrain = std::make_unique<GameTerrain>(Vector2(-40.0f, -40.0f), false);
    // Messages from the set-up are dropped, so a test counts just the lines it caused itself.
    GameMessageWindow::GetInstance().Clear();
  }
  // The syscall table goes first: tests hand the control a pointer to a local variable, which no
  // longer exists once the test body has returned. The globals come back last, when nothing built
  // on the test values is alive.
  void TearDown() override {
    GameControl::SetSaveSyscalls(nullptr);
    terrain.reset();
    control.reset();
    saved.Restore();
  }

  std::vector<std::string> RedLines() const { return RedMessageLines(); }

  platform::FakeHost host;
  WorkingFolder folder;
  SavedGlobals saved;
  std::unique_ptr<GameControl> control;
  std::unique_ptr<GameTerrain> terrain;
};

// Saves a known state, overwrites every part of it with something else, then loads, so that
// whatever matches afterwards must have come from the file.
TEST_F(SaveGameTest, RoundTripRestoresRecordRunClockAndBothSets) {
  struct Case {
    const char* name;
    std::vector<int> removed;
    std::vector<int> doors;
  };
  const Case cases[] = {
      {"no handles: the shortest file", {}, {}},
      {"several handles in both sets", {10004, 10009, 20010}, {10012, 10013}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveFileContents good = GoodContents();
    ControlState(*control).currentSave = good.record;
    // The run began 125.5 seconds ago, the run time in GoodContents.
    ControlState(*control).runStartTime = GameTimer::gameTime - 125500;
    // Cleared first so that the check after the save proves SaveGame sets it. LoadGame further
    // down depends on it, since without the request it loads nothing.
    ControlState(*control).loadSaveOnReset = false;
    terrain->removedObjects = {c.removed.begin(), c.removed.end()};
    ControlState(*control).openedDoors = {c.doors.begin(), c.doors.end()};

    ASSERT_TRUE(control->SaveGame());
    EXPECT_TRUE(ControlState(*control).loadSaveOnReset);
    // Each handle adds 4 bytes to the shortest file. The second case has 3 removed objects and 2
    // doors: 4153 + 12 + 8 = 4173.
    EXPECT_EQ(std::filesystem::file_size(kSaveFileName), 4153u + 4 * c.removed.size() + 4 * c.doors.size());
    EXPECT_TRUE(RedLines().empty());

    // Later, with the run state gone: the load brings it all back.
    GameTimer::gameTime += 60000;
    ControlState(*control).currentSave = SaveRecord();
    ControlState(*control).runStartTime = GameTimer::gameTime;
    // Values found in neither case, so a load that merged the sets instead of replacing them would
    // be noticed.
    terrain->removedObjects = {1, 2, 3};
    ControlState(*control).openedDoors = {4};
    ASSERT_TRUE(control->LoadGame());
    EXPECT_EQ(control->GetCurrentSave(), good.record);
    // The minute that passed since the save must not count. In the first case the clock is now
    // 560000, so the load has to move the run start to 434500 to give 125.5 again.
    EXPECT_FLOAT_EQ(control->GetRunTime(), 125.5f);
    EXPECT_EQ(terrain->removedObjects, (std::unordered_set<int>{c.removed.begin(), c.removed.end()}));
    EXPECT_EQ(ControlState(*control).openedDoors, (std::unordered_set<int>{c.doors.begin(), c.doors.end()}));
    for (int door : c.doors) EXPECT_TRUE(control->IsDoorOpened(door));
    EXPECT_FALSE(control->IsDoorOpened(999));
  }
}

// What a level reset's load makes of each file, with and without the
// request to load it.
TEST_F(SaveGameTest, LoadPerKindOfFile) {
  // An empty file or a different first byte counts as an old save. A file that starts correctly
  // but is cut short, or holds a refused value, counts as damaged.
  const std::string oldLine = "Sorry, your old save game is no longer valid.  Restarting with fresh save data.";
  const std::string damagedLine = "Sorry, your save game is damaged.  Restarting with fresh save data.";
  // Encodes the good contents with one change, so the file is well formed and its value alone is
  // the reason to refuse it.
  auto edited = [](std::function<void(SaveFileContents&)> edit) {
    SaveFileContents c = GoodContents();
    edit(c);
    return EncodeSaveFile(c);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    bool loadRequested;
    bool loaded;       // LoadGame's answer; the record and clock are the file's
    bool saveExists;   // afterwards
    std::string red;   // the one red line, or ""
  };
  // The cut at 3000 bytes is below the shortest file of 4153. The position 41 is one unit past
  // this fixture's right edge at 40, though the start-up probe's larger world would accept it.
  const Case cases[] = {
      {"no file", [] {}, true, false, false, ""},
      {"a folder of that name", [] { std::filesystem::create_directory(kSaveFileName); }, true, false, false, ""},
      {"empty file", [] { WriteBytes(kSaveFileName, {}); }, true, false, false, oldLine},
      {"first byte 11", [&] { auto b = EncodeSaveFile(GoodContents()); b[0] = 11; WriteBytes(kSaveFileName, b); },
       true, false, false, oldLine},
      {"cut short", [&] { auto b = EncodeSaveFile(GoodContents()); b.resize(3000); WriteBytes(kSaveFileName, b); },
       true, false, false, damagedLine},
      {"energy 0", [&] { WriteBytes(kSaveFileName, edited([](auto& c) { c.record.energy = 0; })); }, true, false,
       false, damagedLine},
      {"position outside the world",
       [&] { WriteBytes(kSaveFileName, edited([](auto& c) { c.record.savePositionX = 41.0f; })); }, true, false,
       false, damagedLine},
      {"valid, loaded", [&] { WriteBytes(kSaveFileName, EncodeSaveFile(GoodContents())); }, true, true, false, ""},
      {"valid, not asked to load: Continue is offered",
       [&] { WriteBytes(kSaveFileName, EncodeSaveFile(GoodContents())); }, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all, because one case leaves a folder under the save's name and the next must start
    // with nothing there.
    std::filesystem::remove_all(kSaveFileName);
    c.make();
    const std::vector<uint8_t> fileBefore = ReadBytes(kSaveFileName);
    GameMessageWindow::GetInstance().Clear();
    // Differs from the file in energy, 33 against 80, and in the explored map, so the checks can
    // tell whether the old state or the file's is in place.
    SaveRecord before;
    before.energy = 33.0f;
    before.explored[7] = 2;
    ControlState(*control).currentSave = before;
    // Starts as false so that the offer in the last case must come from LoadGame itself.
    ControlState(*control).saveExists = false;
    ControlState(*control).refusalReported = false;  // each case a file of its own
    ControlState(*control).loadSaveOnReset = c.loadRequested;
    ControlState(*control).runStartTime = GameTimer::gameTime;
    terrain->removedObjects = {10004};
    ControlState(*control).openedDoors = {10012};

    EXPECT_EQ(control->LoadGame(), c.loaded);
    // True just for the valid save that was not asked for. Once a save has been loaded, it is no
    // longer offered.
    EXPECT_EQ(control->HasContinuableSave(), c.saveExists);
    // Loading does not use up the request, whether it succeeds or not.
    EXPECT_EQ(ControlState(*control).loadSaveOnReset, c.loadRequested);
    if (c.loaded) {
      EXPECT_EQ(control->GetCurrentSave(), GoodContents().record);
      EXPECT_FLOAT_EQ(control->GetRunTime(), 125.5f);
    } else {
      // The player state stays; the explored map, removed objects and doors are cleared.
      SaveRecord expected = before;
      expected.explored[7] = 0;
      EXPECT_EQ(control->GetCurrentSave(), expected);
      EXPECT_FLOAT_EQ(control->GetRunTime(), 0.0f);
      EXPECT_TRUE(terrain->removedObjects.empty());
      EXPECT_TRUE(ControlState(*control).openedDoors.empty());
    }
    const std::vector<std::string> red = RedLines();
    if (c.red.empty()) {
      EXPECT_TRUE(red.empty());
    } else {
      EXPECT_EQ(red, std::vector<std::string>{c.red});
    }
    EXPECT_EQ(ReadBytes(kSaveFileName), fileBefore);  // the reader never writes
  }
}

// Syscalls that fail at one stage of the atomic write.
struct FailingCalls {
  // Static because the syscall table holds plain function pointers, which carry no state of their
  // own. 0 lets every call through to the real one. The value outlives a test, so whoever sets it
  // has to put it back.
  static inline int failAt = 0;  // 1 open, 2 write, 3 fsync, 4 rename
  static int Open(const char* path, int flags, mode_t mode) {
    if (failAt == 1) {
      // errno is set before returning, since the reason in the red line is looked up from it.
      errno = EACCES;
      return -1;
    }
    return platform::RealFileSyscalls().open(path, flags, mode);
  }
  static ssize_t Write(int fd, const void* d, std::size_t n) {
    if (failAt == 2) {
      errno = ENOSPC;
      return -1;
    }
    return platform::RealFileSyscalls().write(fd, d, n);
  }
  static int Fsync(int fd) {
    if (failAt == 3) {
      errno = EIO;
      return -1;
    }
    return platform::RealFileSyscalls().fsync(fd);
  }
  static int Rename(const char* a, const char* b) {
    if (failAt == 4) {
      errno = EXDEV;
      return -1;
    }
    return platform::RealFileSyscalls().rename(a, b);
  }
};

TEST_F(SaveGameTest, FailedWritesKeepTheOldFileAndSayWhy) {
  // Starts from the real table, so any entry not replaced here keeps working.
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.open = &FailingCalls::Open;
  calls.write = &FailingCalls::Write;
  calls.fsync = &FailingCalls::Fsync;
  calls.rename = &FailingCalls::Rename;
  // The control is given the address of a local, so the table has to stay alive for every save in
  // this test. TearDown takes it away again.
  GameControl::SetSaveSyscalls(&calls);
  SaveFileContents older = GoodContents();
  older.record.energy = 61.0f;
  const std::vector<uint8_t> old = EncodeSaveFile(older);
  struct Case {
    const char* name;
    int failAt;
    const char* reason;
  };
  // The reasons are the C library's texts for the errno that each failing call sets, as Linux
  // words them.
  const Case cases[] = {
      {"open", 1, "Permission denied"},
      {"write", 2, "No space left on device"},
      {"fsync", 3, "Input/output error"},
      {"rename", 4, "Invalid cross-device link"},
  };
  for (const Case& c : cases) {
    // Run with the flag both ways, because a failed save must neither set it nor clear it.
    for (const bool loadBefore : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (loadBefore ? ", loading on reset" : ""));
      // Uses a stream and not the syscall table, so the old file can be put in place whatever
      // stage is set to fail.
      WriteBytes(kSaveFileName, old);
      FailingCalls::failAt = c.failAt;
      GameMessageWindow::GetInstance().Clear();
      ControlState(*control).loadSaveOnReset = loadBefore;
      EXPECT_FALSE(control->SaveGame());
      EXPECT_EQ(ControlState(*control).loadSaveOnReset, loadBefore);
      EXPECT_EQ(ReadBytes(kSaveFileName), old);
      // No temporary file is left beside it.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
      const std::vector<std::string> red = RedLines();
      ASSERT_EQ(red.size(), 1u);
      // rfind with start 0 can match only at the very beginning, so this is a test for a prefix.
      EXPECT_EQ(red[0].rfind("Could not write save file \"vorla.sav\": ", 0), 0u) << red[0];
      EXPECT_NE(red[0].find(c.reason), std::string::npos) << red[0];
      EXPECT_NE(red[0].find(".  The game was not saved."), std::string::npos) << red[0];
    }
  }
  // The same wrappers now pass everything on, which shows that eight failed saves leave nothing
  // behind that blocks a later one.
  FailingCalls::failAt = 0;
  EXPECT_TRUE(control->SaveGame());
  EXPECT_EQ(ReadSaveFile(kSaveFileName).contents.record, control->GetCurrentSave());
}

// The load passes over a folder without a word, but a save has to say why it wrote nothing, and it
// must leave the folder in place.
TEST_F(SaveGameTest, AFolderOfThatNameIsRefused) {
  std::filesystem::create_directory(kSaveFileName);
  EXPECT_FALSE(control->SaveGame());
  EXPECT_FALSE(ControlState(*control).loadSaveOnReset);
  EXPECT_TRUE(std::filesystem::is_directory(kSaveFileName));
  EXPECT_EQ(RedLines(), std::vector<std::string>{
                            "Could not write save file \"vorla.sav\": not a regular file.  The game was not saved."});
}

// A save killed during its write leaves "vorla.sav.tmp.PID.N" beside the
// save. The start and every successful save remove those of the save whose
// writer is gone (or is this program); a name of any other shape, and the
// temporary of a writer still running, are left alone.
TEST_F(SaveGameTest, LeftoverTemporariesOfTheSaveAreRemovedAtStartAndAfterASave) {
  // Above the kernel's largest process id, so no such process.
  const std::string gone = "vorla.sav.tmp.4194305.";
  // A temporary with this program's own process id must be a leftover too: no write is under way
  // at the start or once a save has finished.
  const std::string mine = "vorla.sav.tmp." + std::to_string(::getpid()) + ".";
  const std::vector<std::string> removed = {gone + "0", gone + "17", mine + "1"};
  const std::vector<std::string> kept = {
      "vorla.sav.tmp.1.0",         // process 1 is alive: its write may be under way
      "vorla.sav.tmp.4194305",     // no counter
      "vorla.sav.tmp.4194305.x",   // not a number
      "vorla.sav.tmp.41x94305.0",  // not a number
      "vorla.sav.tmp.4194305.0.bak",
      "vorla.sav.tmp..0",
      "other.sav.tmp.4194305.0",
      "vorla.sav.bak",
  };
  auto make = [](const std::vector<std::string>& names) {
    // The three bytes are no valid save. The name alone decides what is removed.
    for (const std::string& name : names) WriteBytes(name, {1, 2, 3});
  };
  auto exists = [](const std::string& name) { return std::filesystem::exists(name); };
  make(removed);
  make(kept);
  // The program makes its control before the world exists.
  terrain.reset();
  {
    // Making the control is what triggers the clean-up. The inner block ends its life before the
    // terrain is rebuilt.
    GameControl starting;
    for (const std::string& name : removed) EXPECT_FALSE(exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(exists(name)) << name;
  }
  terrain = std::make_unique<GameTerrain>(Vector2(-40.0f, -40.0f), false);
  // The start removed these, so they are made again for the save. The kept ones are not, so the
  // same files must survive both clean-ups.
  make(removed);
  ASSERT_TRUE(control->SaveGame());
  for (const std::string& name : removed) EXPECT_FALSE(exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(exists(name)) << name;
  EXPECT_TRUE(exists(kSaveFileName));

  // A failed save touches none of them.
  make(removed);
  // Removal follows a successful write only, so with the write failing all three leftovers must
  // still be there.
  FailingCalls::failAt = 2;
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.write = &FailingCalls::Write;
  GameControl::SetSaveSyscalls(&calls);
  EXPECT_FALSE(control->SaveGame());
  FailingCalls::failAt = 0;
  for (const std::string& name : removed) EXPECT_TRUE(exists(name)) << name;
}

// A save the user made read-only is not replaced, also for a user whose
// writes the permission bits do not stop (the tests may run as root).
TEST_F(SaveGameTest, AReadOnlySaveIsRefusedAndLeftAsItWas) {
  const std::vector<uint8_t> old = EncodeSaveFile(GoodContents());
  // None of these modes has a write bit, and the execute bits of 0555 make no difference. The bits
  // themselves have to be checked, because replacing a file by rename needs write permission on
  // the folder and not on the file.
  for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0555)}) {
    SCOPED_TRACE(mode);
    WriteBytes(kSaveFileName, old);
    ASSERT_EQ(::chmod(kSaveFileName, mode), 0);
    GameMessageWindow::GetInstance().Clear();
    ControlState(*control).loadSaveOnReset = false;
    // Differs from the 80 in the file, so a save that went through would change the bytes.
    ControlState(*control).currentSave.energy = 99.0f;
    EXPECT_FALSE(control->SaveGame());
    EXPECT_FALSE(ControlState(*control).loadSaveOnReset);
    EXPECT_EQ(ReadBytes(kSaveFileName), old);
    struct stat st {};
    ASSERT_EQ(::stat(kSaveFileName, &st), 0);
    // The mask drops the file type and leaves the permission bits, which a replaced file could
    // have lost.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(RedLines(), std::vector<std::string>{
                              "Could not write save file \"vorla.sav\": it is read-only.  The game was not saved."});
    // One entry, the save itself: the refusal leaves no temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
    ::chmod(kSaveFileName, 0644);
  }
  // Writable again: saved.
  EXPECT_TRUE(control->SaveGame());
  // The 99 set in the loop is still in the control's record, so reading it back proves that the
  // file was really replaced this time.
  EXPECT_FLOAT_EQ(ReadSaveFile(kSaveFileName).contents.record.energy, 99.0f);
}

}  // namespace
