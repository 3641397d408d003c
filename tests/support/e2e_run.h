// Helpers for end-to-end runs of the real program: shell quoting, whole-file
// reads, a fresh working folder per test and a scripted run under Xvfb.
#pragma once

#include <string>

namespace e2e {

// Single-quoted for sh.
std::string Quote(const std::string& s);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// std::system; the exit status, or -1 when the shell did not exit normally.
int RunShell(const std::string& command);

// Runs `script` (sh) under a fresh Xvfb display of 1280x1024x24, with the
// working folder `dir`, the software renderer and the null sound driver set,
// and $VORLASSA naming the program. The whole run is killed after
// `timeoutSeconds`. Returns the script's exit status (124: timed out).
int RunUnderXvfb(const std::string& dir, const std::string& script, int timeoutSeconds = 120);

// Creates an empty folder under the test temp folder, named after the test.
std::string MakeTestFolder(const std::string& prefix);

}  // namespace e2e
