#include "engine/core/local_override.h"

#include "engine/core/game_message_window.h"
#include "platform/gfx/path_resolver.h"

std::optional<std::string> FindLocalOverride(const std::string& name) { return gfx::ResolvePathCase(name); }

void ReportUnusableLocalFile(const std::string& path, const std::string& reason) {
  GameMessageWindow::GetInstance().PrintfError("Could not use local file \"%s\": %s.", path.c_str(), reason.c_str());
}
