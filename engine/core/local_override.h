// Local overrides: a file in the working folder whose name matches a built-in
// resource replaces it. Every kind of resource finds its file by the same
// rule (each path component exact first, else ASCII case-folded, as a
// case-insensitive file system would), and a file that exists but cannot be
// used is reported in one red line while the next candidate or the built-in
// copy is used and the file is left untouched.
#pragma once

#include <optional>
#include <string>

// The path on disk of the local override of this name, or nothing.
std::optional<std::string> FindLocalOverride(const std::string& name);

// The line for a local file that cannot be used:
// Could not use local file "<path>": <reason>.
std::string UnusableLocalFileLine(const std::string& path, const std::string& reason);
// That line in red in the message window.
void ReportUnusableLocalFile(const std::string& path, const std::string& reason);
