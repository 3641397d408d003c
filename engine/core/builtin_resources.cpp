/*
 * Looks up embedded files by name in a table that is built on first use and then stays unchanged,
 * so the spans handed out keep pointing at valid entries.
 */
#include "engine/core/builtin_resources.h"

#include <algorithm>
#include <string>
#include <vector>

namespace builtin_detail {
extern const BuiltinResource kTable[];
extern const unsigned char* const kEnds[];
extern const size_t kCount;
}  // namespace builtin_detail

namespace {
const std::vector<BuiltinResource>& Table() {
  // Sizes come from the end labels, filled in once.
  static const std::vector<BuiltinResource> table = [] {
    std::vector<BuiltinResource> t;
    for (size_t i = 0; i < builtin_detail::kCount; ++i) {
      BuiltinResource r = builtin_detail::kTable[i];
      // kEnds runs parallel to kTable: entry i must mark the end of the data of resource i.
      r.size = static_cast<size_t>(builtin_detail::kEnds[i] - r.data);
      t.push_back(r);
    }
    return t;
  }();
  return table;
}
}  // namespace

std::span<const unsigned char> FindBuiltinResource(std::string_view fileName) {
  std::string key(fileName);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // ASCII only, locale-free
  const auto& t = Table();
  // The binary search needs kTable sorted by byte order with lower-case names; an entry out of
  // place might not be found.
  auto it = std::lower_bound(t.begin(), t.end(), key,
                             [](const BuiltinResource& r, const std::string& k) { return r.name < k; });
  // lower_bound gives the first name not less than the key, which may be a different file.
  if (it == t.end() || it->name != key) return {};
  return {it->data, it->size};
}

std::span<const BuiltinResource> AllBuiltinResources() { return Table(); }
