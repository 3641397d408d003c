#include "platform/host.h"

#include <time.h>

#include <memory>

#include "platform/sdl_host.h"

namespace platform {

namespace {

Host* g_installedHost = nullptr;

}  // namespace

Host& GetHost() {
  if (g_installedHost) return *g_installedHost;
  // Created on first use; owns no window until Init. Destroyed at exit after
  // Shutdown has released everything.
  static SdlHost defaultHost;
  return defaultHost;
}

void SetHost(Host* host) { g_installedHost = host; }

uint32_t MilliClock() { return GetHost().MilliClock(); }

void SleepMs(int milliseconds) { GetHost().SleepMs(milliseconds); }

uint32_t MonotonicMilliClock() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // modulo 2^32
}

bool CursorVisible(bool gameplayActive, bool windowed, bool overView) {
  if (!gameplayActive) return true;
  return windowed && !overView;
}

}  // namespace platform
