/*
 * Collects the time that code scopes spend per frame and turns it into a table of averages and
 * peaks. Entries register themselves in one shared pointer list, ProfilerScope objects add elapsed
 * seconds to their entry, and Render draws the figures, folds the new times in and clears them.
 * Because the clearing happens there, a frame here means the span between two Render calls.
 */
#include "engine/core/profiler.h"

#include <algorithm>
#include <chrono>

#include "engine/core/console_variable.h"
#include "engine/core/game_timer.h"
#include "engine/core/text_helper.h"
#include "platform/host.h"

bool g_profilerEnable = false;
static ConsoleVariable s_profilerEnableVar("profilerEnable", g_profilerEnable);

namespace {

TarvikProfiler::ClockFunction g_clock = nullptr;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr int kNameColumn = 30;
constexpr int kAverageColumn = 430;
constexpr int kHighColumn = 580;
constexpr int kHeaderY = 50;
constexpr int kRowGap = 15;
// A peak above this many seconds, and more than twice the average, is red.
constexpr float kRedHighThreshold = 0.0001f;

}  // namespace

ProfilerEntry::ProfilerEntry(const char* name_, const Color& color_, int sortKey_)
    : name(name_ ? name_ : ""), color(color_), sortKey(sortKey_) {
  auto& list = TarvikProfiler::GetEntryList();
  list.push_back(this);
  std::stable_sort(list.begin(), list.end(), [](const ProfilerEntry* a, const ProfilerEntry* b) {
    return a->sortKey < b->sortKey;
  });
}

ProfilerEntry::~ProfilerEntry() {
  auto& list = TarvikProfiler::GetEntryList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ProfilerScope::ProfilerScope(ProfilerEntry& entry_) : entry(entry_), startSeconds(TarvikProfiler::Now()) {}

ProfilerScope::~ProfilerScope() {
  entry.frameTime += static_cast<float>(TarvikProfiler::Now() - startSeconds);
}

// The list finishes construction before any entry's constructor does, so at exit it outlives the
// static entries that still erase themselves from it.
std::vector<ProfilerEntry*>& TarvikProfiler::GetEntryList() {
  static std::vector<ProfilerEntry*> list;
  return list;
}

void TarvikProfiler::SetClock(ClockFunction clock) { g_clock = clock; }

double TarvikProfiler::Now() { return g_clock ? g_clock() : SteadySeconds(); }

void TarvikProfiler::Render() {
  Render(g_textHelper, GameTimer::gameTime, GameTimer::timeSinceStep,
         platform::GetHost().HasKeyboardFocus());
}

void TarvikProfiler::Render(TextHelper* text, int gameTimeMs, float timeSinceStep, bool hasFocus) {
  TARVIK_PROFILE_SCOPE("TarvikProfiler::Render()", Color(1, 1, 1, 1), 1000);
  auto& list = GetEntryList();
  if (!g_profilerEnable) {
    for (ProfilerEntry* e : list) {
      e->frameTime = 0.0f;
      e->average = 0.0f;
      e->high = 0.0f;
    }
    return;
  }

  const Color white(1, 1, 1, 1);
  const Color red(1, 0, 0, 1);
  int lineHeight = TextHelper::kLineHeight;
  if (text) {
    lineHeight = text->GetLineHeight();
    text->Begin();
    text->SetForegroundColor(white);
    text->SetInsertionPos(kNameColumn, kHeaderY);
    // This first header line also registers DrawTextLine's own static entry, so the list does not
    // grow on its account while the loop below walks it.
    text->DrawTextLine("Profiler Entry Name");
    text->SetInsertionPos(kAverageColumn, kHeaderY);
    text->DrawTextLine("Ave Time");
    text->SetInsertionPos(kHighColumn, kHeaderY);
    text->DrawTextLine("High Time");
  }

  int y = kHeaderY + lineHeight + kRowGap;
  for (ProfilerEntry* e : list) {
    // Drawn first, updated after: the table shows last frame's statistics.
    if (text) {
      text->SetForegroundColor(e->color);
      text->SetInsertionPos(kNameColumn, y);
      text->DrawTextLine(e->name);
      text->SetInsertionPos(kAverageColumn, y);
      text->DrawFormattedTextLine("%.5f", e->average * 1000.0);
      if (2.0f * e->average < e->high && e->high > kRedHighThreshold) text->SetForegroundColor(red);
      text->SetInsertionPos(kHighColumn, y);
      text->DrawFormattedTextLine("%.5f", e->high * 1000.0);
    }
    // Without focus the average and peak freeze, yet the frame time is still cleared below, so it
    // does not pile up until focus returns.
    if (hasFocus) {
      if (e->high < e->frameTime) {
        e->high = e->frameTime;
        e->highTime = gameTimeMs;
      }
      const float sinceHigh =
          e->highTime == ProfilerEntry::kNoHighTime
              ? 0.0f
              : static_cast<float>(static_cast<long long>(gameTimeMs) - e->highTime) / 1000.0f +
                    timeSinceStep;
      // A peak holds for one second: set at 5000 ms, it gives way at 6001 ms to the current
      // frame's time. highTime stays as it was, so the value then follows each frame until a
      // longer one restarts the hold.
      if (sinceHigh > 1.0f) e->high = e->frameTime;
      // With a steady 1 ms the average goes from 0 to 0.05, then 0.0975, and creeps towards 1.
      e->average = 0.95f * e->average + 0.05f * e->frameTime;
    }
    e->frameTime = 0.0f;
    y += lineHeight;
  }

  if (text) text->End();
}
