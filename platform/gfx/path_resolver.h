// Finds files the way a case-insensitive file system would: each path
// component is tried exactly first, then by ASCII case-folded match in its
// directory listing (exact case wins, else the first in byte order). Only
// regular files are found.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

class PathResolver {
 public:
  // The path on disk of a regular file matching path, or nothing.
  std::optional<std::string> Resolve(const std::string& path);
  // Directory listings are cached until this is called (one registration pass).
  void ClearCache() { listings_.clear(); }

 private:
  const std::vector<std::string>& Listing(const std::string& directory);
  std::map<std::string, std::vector<std::string>> listings_;
};

// One-shot resolve without a cache.
std::optional<std::string> ResolvePathCase(const std::string& path);

}  // namespace gfx
