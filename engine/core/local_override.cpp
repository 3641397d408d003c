/*
 * Delegates override lookup to the platform's path resolver, and formats and prints the failure
 * line.
 */
#include "engine/core/local_override.h"

#include "engine/core/game_message_window.h"
#include "platform/gfx/path_resolver.h"

std::optional<std::string> FindLocalOverride(const std::string& name) { return gfx::ResolvePathCase(name); }

std::string UnusableLocalFileLine(const std::string& path, const std::string& reason) {
  return "Could not use local file \"" + path + "\": " + reason + ".";
}

void ReportUnusableLocalFile(const std::string& path, const std::string& reason) {
  // Passing the line through "%s" keeps percent signs in a path from acting as conversions.
  GameMessageWindow::GetInstance().PrintfError("%s", UnusableLocalFileLine(path, reason).c_str());
}
