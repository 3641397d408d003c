/*
 * Maps a path whose letter case may be wrong to a regular file on disk. Resolve first tries the
 * path as given, then walks its components, growing a prefix and consulting Listing only where the
 * exact spelling does not fit. Listings stay cached in the object, so files added later can go
 * unnoticed until the cache is cleared.
 */
#include "platform/gfx/path_resolver.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gfx {
namespace {

// Bytes outside A-Z pass unchanged, so accented letters in UTF-8 still differ by case.
std::string FoldAscii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Empty pieces vanish: "a\b//c/" gives a, b, c. A leading slash is lost too, so Resolve checks for
// it separately.
std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

}  // namespace

const std::vector<std::string>& PathResolver::Listing(const std::string& directory) {
  auto it = listings_.find(directory);
  if (it != listings_.end()) return it->second;
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened gives an empty list, which is cached as well.
  for (std::filesystem::directory_iterator dir(directory.empty() ? "." : directory, ec), end; !ec && dir != end;
       dir.increment(ec)) {
    names.push_back(dir->path().filename().string());
  }
  // Directory iteration has no fixed order; sorting makes the choice repeatable, with "A.png"
  // before "a.png".
  std::sort(names.begin(), names.end());
  return listings_.emplace(directory, std::move(names)).first->second;
}

std::optional<std::string> PathResolver::Resolve(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (IsRegularFile(path)) return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts = SplitComponents(path);
  if (parts.empty()) return std::nullopt;
  std::string resolved = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    auto joined = [&](const std::string& name) {
      if (resolved.empty()) return name;
      if (resolved.back() == '/') return resolved + name;
      return resolved + "/" + name;
    };
    auto fits = [&](const std::string& candidate) { return last ? IsRegularFile(candidate) : IsDirectory(candidate); };
    std::string next;
    // Directory iteration leaves out "." and "..", so they are accepted here unchecked.
    if (part == "." || part == ".." || fits(joined(part))) {
      next = joined(part);
    } else {
      const std::string folded = FoldAscii(part);
      for (const std::string& name : Listing(resolved)) {
        if (FoldAscii(name) == folded && fits(joined(name))) {
          next = joined(name);
          break;
        }
      }
      if (next.empty()) return std::nullopt;
    }
    resolved = next;
  }
  // Catches paths ending in "." or "..", which skipped the file test above.
  if (!IsRegularFile(resolved)) return std::nullopt;
  return resolved;
}

std::optional<std::string> ResolvePathCase(const std::string& path) {
  PathResolver resolver;
  return resolver.Resolve(path);
}

}  // namespace gfx
