// Command-line options of the host framework: "-name" or "-name:value", the
// name in any case.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace platform {

namespace {

// Only ASCII letters change, whatever the C locale; other bytes pass through as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The whole text must be a number: "12x" stops strtol at the x and fails. Leading white space and
// a sign are accepted, as strtol skips or reads them. On failure out keeps its value.
bool ParseInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Where long has 64 bits, 3000000000 raises no ERANGE and only the INT_MAX comparison stops it;
  // where long has 32 bits, errno does.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // strtof reads "inf" and "nan" without an error, so they need the isfinite check.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

// Never fails as a whole: a rejected argument adds a warning (if the caller passed a list) and
// leaves its field as it was. When an option is repeated, the last accepted one wins.
Options ParseOptions(int argc, const char* const* argv, std::vector<std::string>* warnings) {
  Options o;
  auto warn = [&](const std::string& arg, const char* why) {
    if (warnings) warnings->push_back("ignored option \"" + arg + "\": " + why);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg.size() < 2 || arg[0] != '-') {
      warn(arg, "not an option");
      continue;
    }
    const std::size_t colon = arg.find(':');
    // The first colon splits the argument: "-Width:800" has it at 6, giving the name "width" from
    // 5 characters and the value "800". Later colons stay in the value, so a trace path may
    // contain them.
    const std::string name = Lower(std::string_view(arg).substr(1, colon == std::string::npos ? arg.npos : colon - 1));
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? arg.substr(colon + 1) : std::string();

    // Options without a value.
    if (name == "windowed" || name == "fullscreen" || name == "forceref" || name == "forcehal" ||
        name == "forcehwvp" || name == "forceswvp" || name == "noerrormsgboxes" || name == "nostats") {
      if (hasValue) {
        warn(arg, "takes no value");
        continue;
      }
      if (name == "windowed") o.windowed = true;
      if (name == "fullscreen") o.windowed = false;
      // The others are accepted and have no effect: nothing is ever modal.
      continue;
    }

    const bool known = name == "width" || name == "height" || name == "adapter" || name == "startx" ||
                       name == "starty" || name == "forcevsync" || name == "constantframetime" ||
                       name == "quitafterframe" || name == "trace";
    // Tested before the value, so a misspelt name without a value is reported as unknown.
    if (!known) {
      warn(arg, "unknown option");
      continue;
    }
    if (!hasValue || value.empty()) {
      warn(arg, "needs a value after ':'");
      continue;
    }
    int n = 0;
    if (name == "trace") {
      o.traceFile = value;
    } else if (name == "constantframetime") {
      float s = 0.0f;
      if (!ParseFloat(value, s) || s < 0.0f) {
        warn(arg, "expects seconds >= 0");
        continue;
      }
      // This branch and the trace one must stay ahead of the ParseInt test, which fills n for the
      // branches below it and would refuse their values.
      o.constantFrameTime = s;
    } else if (!ParseInt(value, n)) {
      warn(arg, "expects a whole number");
    } else if (name == "width" || name == "height") {
      if (n <= 0) {
        warn(arg, "expects a size above 0");
        continue;
      }
      // A positive size that is too small is raised to the minimum, not ignored, so it has its own
      // warning text.
      const int smallest = name == "width" ? kMinWindowWidth : kMinWindowHeight;
      if (n < smallest) {
        if (warnings) {
          warnings->push_back("option \"" + arg + "\" is below the smallest window, " +
                              std::to_string(kMinWindowWidth) + " x " + std::to_string(kMinWindowHeight) + ": " +
                              std::to_string(smallest) + " is used");
        }
        n = smallest;
      }
      (name == "width" ? o.width : o.height) = n;
    } else if (name == "adapter") {
      // No upper limit here: SdlBackend::CreateWindow replaces an index beyond the last display
      // with 0.
      if (n < 0) {
        warn(arg, "expects a display index >= 0");
        continue;
      }
      o.adapter = n;
    } else if (name == "startx") {
      o.startX = n;
    } else if (name == "starty") {
      o.startY = n;
    } else if (name == "forcevsync") {
      if (n != 0 && n != 1) {
        warn(arg, "expects 0 or 1");
        continue;
      }
      o.forceVsync = n == 1;
    } else if (name == "quitafterframe") {
      if (n <= 0) {
        warn(arg, "expects a frame count above 0");
        continue;
      }
      o.quitAfterFrame = n;
    }
  }
  return o;
}

}  // namespace platform
