// A start that fails before the program reads autoexec.cfg (no display,
// exit 2; no window, exit 6) ends with its code and leaves every file of
// the working folder as it was: the editor was never made, so the exit runs
// none of its clean-up, also of undo files an earlier session left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/control/application.h"
#include "engine/terrain/game_terrain.h"
#include "tests/control/working_folder.h"
#include "tests/support/booted_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/saved_globals.h"

namespace fs = std::filesystem;

namespace {

// Every file under the folder: its bytes and its time of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Files() {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(".")) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().string()] = {std::string(std::istreambuf_iterator<char>(in), {}), e.last_write_time()};
  }
  return files;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(FailedStart, TouchesNoFile) {
  struct Case {
    const char* name;
    int platform::FakeWindowState::*failure;
    int code;
  };
  const Case cases[] = {
      {"no display", &platform::FakeWindowState::startVideoResult, platform::kExitNoVideo},
      {"no window", &platform::FakeWindowState::createWindowResult, platform::kExitWindowFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedGlobals saved;
    saved.SaveAll(g_terrainFilename);
    WorkingFolder folder;
    fs::create_directory("temp");
    const std::string world(1, '\x0B');
    Write("autoexec.cfg", "terrainFilename temp/terrain_50.2dt\n");
    Write("temp/terrain_50.2dt", world + "the world autoexec.cfg names");
    Write("temp/terrain_3.2dt", world + "another world under a slot's name");
    // An earlier session's undo file and the record that makes it the ring's.
    Write("temp/terrain_4.2dt", world + "a crash's undo file");
    Write("temp/undo_files.txt", "terrain_4.2dt\n");
    Write("temp/kept_worlds.txt", "terrain.kept-1.2dt\n");
    Write("terrain.kept-1.2dt", world + "a kept world");
    const auto before = Files();
    {
      platform::FakeHost host;
      host.state().*c.failure = c.code;
      // As the program entry: the pre-init fails, the shutdown runs.
      EXPECT_EQ(PreInitEngine({"-windowed"}), c.code);
      EngineShutdown();
    }
    const auto after = Files();
    std::string changed;
    for (const auto& [path, file] : before) {
      if (!after.contains(path)) changed += " deleted " + path;
      else if (after.at(path) != file) changed += " changed " + path;
    }
    for (const auto& [path, file] : after) {
      if (!before.contains(path)) changed += " made " + path;
    }
    EXPECT_EQ(changed, "") << "the failed start touched files";
  }
}

}  // namespace
