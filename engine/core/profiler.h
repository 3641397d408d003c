#pragma once
// The profiler: named code scopes timed with a high-resolution clock, shown as
// a table of smoothed and peak time per frame while "profilerEnable" is on.
//
// Use a function-local static entry and a scope object on the stack:
//
//     static ProfilerEntry s_entry("GamePhysics::Update()", Color(1, 1, 1, 1), 5);
//     ProfilerScope scope(s_entry);
//
// or the TARVIK_PROFILE_SCOPE macro, which does both.
#include <climits>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"

class TextHelper;

// The colour of a scope's row in the table where nothing marks it out.
inline constexpr Color kProfileWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The colour of the engine's own frame scopes.
inline constexpr Color kProfileYellow(1.0f, 1.0f, 0.0f, 1.0f);

struct ProfilerEntry {
  // Fills the record and joins the entry list (stable-sorted by sort key).
  ProfilerEntry(const char* name, const Color& color, int sortKey);
  // Leaves the entry list.
  ~ProfilerEntry();

  ProfilerEntry(const ProfilerEntry&) = delete;
  ProfilerEntry& operator=(const ProfilerEntry&) = delete;

  static constexpr int kNoHighTime = INT_MAX;

  std::string name;
  Color color;
  int sortKey = 0;
  float frameTime = 0.0f;  // seconds in the scope since the last profiler draw
  float average = 0.0f;    // smoothed seconds per frame
  float high = 0.0f;       // peak seconds per frame
  int highTime = kNoHighTime;  // game-clock ms of the peak
};

// Times the enclosing block and adds it to the entry's frame time.
class ProfilerScope {
 public:
  explicit ProfilerScope(ProfilerEntry& entry);
  ~ProfilerScope();

  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;

 private:
  ProfilerEntry& entry;
  double startSeconds;
};

#define TARVIK_PROFILE_CONCAT2(a, b) a##b
#define TARVIK_PROFILE_CONCAT(a, b) TARVIK_PROFILE_CONCAT2(a, b)
// A function-local entry registered on the first run, and a scope to the end
// of the enclosing block.
#define TARVIK_PROFILE_SCOPE(name, color, sortKey)                                          \
  static ProfilerEntry TARVIK_PROFILE_CONCAT(s_profilerEntry_, __LINE__)(name, color,      \
                                                                          sortKey);         \
  ProfilerScope TARVIK_PROFILE_CONCAT(profilerScope_, __LINE__)(                            \
      TARVIK_PROFILE_CONCAT(s_profilerEntry_, __LINE__))

class TarvikProfiler {
 public:
  // Every entry, ascending by sort key (equal keys in registration order).
  static std::vector<ProfilerEntry*>& GetEntryList();

  // Draws the table through the current text helper and updates the
  // statistics; with "profilerEnable" off it zeroes every entry instead.
  // Called once per frame.
  static void Render();

  // The same, with the inputs made explicit: the text helper to draw with
  // (null draws nothing), the game clock in ms, the seconds since the last
  // fixed step, and whether the main window has the keyboard focus.
  static void Render(TextHelper* text, int gameTimeMs, float timeSinceStep, bool hasFocus);

  // The clock scopes read, in seconds. Tests install a fake; null restores
  // the steady clock.
  using ClockFunction = double (*)();
  static void SetClock(ClockFunction clock);
  static double Now();
};

// The "profilerEnable" console variable.
extern bool g_profilerEnable;
