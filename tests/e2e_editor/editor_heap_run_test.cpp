// End-to-end runs of one editor visit that was once seen to end in a heap
// corruption (glibc's "malloc(): unsorted double linked list corrupted",
// exit 134) shortly after F4: the world file is a copy of the built-in world
// named like an undo slot (temp/terrain_7.2dt), a new game is started, F4 is
// pressed at frame 470, then the layer key 2 and D nine times. The visit is
// run at three paces, with glibc's heap checks on where they can be
// loaded (an overrun or a double free aborts at the next free instead of
// passing unseen), and every run must end cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "engine/core/builtin_resources.h"
#include "tests/support/e2e_run.h"

namespace fs = std::filesystem;

namespace {

// glibc's checking allocator: with it preloaded, MALLOC_CHECK_=3 aborts on
// the first damaged block it frees. A sanitizer build has its own allocator.
constexpr const char* kCheckingAllocator = "/lib/x86_64-linux-gnu/libc_malloc_debug.so.0";

// The program started through a wrapper that loads the checking allocator
// (when there is one and the program is no sanitizer build), so that only
// the program runs with it, not the script's tools.
std::string CheckedProgram() {
  return std::string("real=\"$VORLASSA\"\n") +
         "if [ -r " + kCheckingAllocator + " ] && ! ldd \"$real\" 2>/dev/null | grep -q libasan; then\n"
         "  printf '#!/bin/sh\\nLD_PRELOAD=" + kCheckingAllocator +
         " MALLOC_CHECK_=3 MALLOC_PERTURB_=165 exec \"%s\" \"$@\"\\n' \"$real\" > checked.sh\n"
         "  chmod +x checked.sh; VORLASSA=./checked.sh\n"
         "fi\n";
}

struct Pace {
  const char* args;       // extra program arguments
  const char* keyDelay;   // xdotool's delay between the keys, in ms
};

class EditorHeapRun : public e2e::RunFolderTest {
 protected:
  EditorHeapRun() : RunFolderTest("vorlassa_editor_heap_") {}

  void Visit(const Pace& pace) {
    const std::span<const unsigned char> builtIn = FindBuiltinResource("terrain.2dt");
    ASSERT_FALSE(builtIn.empty());
    const std::string world(reinterpret_cast<const char*>(builtIn.data()), builtIn.size());
    fs::create_directories(Path("temp"));
    std::ofstream(Path("temp/terrain_7.2dt"), std::ios::binary) << world;
    std::ofstream(Path("autoexec.cfg")) << "devMode 1\nterrainFilename temp/terrain_7.2dt\nlightEnable 0\n";
    const std::string script =
        CheckedProgram() + e2e::StartInPlay(pace.args) + e2e::GameClockFunctions() +
        // F4 at frame 470 (at once when play began later).
        "while [ \"$(frame)\" -lt 470 ] && kill -0 $pid 2>/dev/null; do next_frame || break; done\n"
        "xdotool key F4\nnext_frame\n"
        "xdotool key --delay " + pace.keyDelay + " 2 d d d d d d d d d\n"
        "for i in $(seq 40); do next_frame || break; done\n"
        "kill -0 $pid 2>/dev/null || { wait $pid; exit $?; }\n"
        "xdotool key Escape\n" + e2e::kAwaitExit;
    const int code = Run(script, 240);
    ASSERT_NE(code, 90) << "no window appeared";
    ASSERT_NE(code, 88) << "play never began";
    EXPECT_EQ(code, 0) << "the program did not end cleanly (134: aborted by the heap checks)";
    const std::string err = Stderr();
    for (const char* sign : {"malloc", "free(", "corrupted", "double free"}) {
      EXPECT_EQ(err.find(sign), std::string::npos) << sign;
    }
    // The editor was visited (its exit saved the world) and left no slot.
    EXPECT_EQ(fs::file_size(Path("temp/terrain_7.2dt")), world.size());
    EXPECT_FALSE(fs::exists(Path("temp/terrain_0.2dt"))) << "the clean exit left the first undo slot";
  }
};

// Real time, the keys apart.
TEST_F(EditorHeapRun, InRealTimeEndsCleanly) {
  SKIP_WITHOUT_XVFB();
  Visit({"", "60"});
}

// Two fixed steps a frame.
TEST_F(EditorHeapRun, AtTwoStepsAFrameEndsCleanly) {
  SKIP_WITHOUT_XVFB();
  Visit({"-constantframetime:0.0344827586", "60"});
}

// The ten keys in one burst, several between two steps.
TEST_F(EditorHeapRun, WithTheKeysInOneBurstEndsCleanly) {
  SKIP_WITHOUT_XVFB();
  Visit({"", "1"});
}

}  // namespace
