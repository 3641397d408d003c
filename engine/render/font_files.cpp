/*
 * Looks up the bytes of a font file by name, taking a local override if it opens as a font and the
 * built-in resource otherwise. The result pairs a view of the bytes with shared ownership of a
 * local file's memory; a built-in font carries no owner.
 */
#include "engine/render/font_files.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/builtin_resources.h"
#include "engine/core/local_override.h"
#include "platform/file_io.h"

namespace {

// A local font above this size is refused (the built-in ones are 400 KB).
constexpr std::size_t kMaxLocalFontBytes = 64u << 20;

std::optional<ui::FontBytes> LocalFont(const std::string& fileName, bool report) {
  const std::optional<std::string> path = FindLocalOverride(fileName);
  if (!path) return std::nullopt;
  platform::ReadFileResult read = platform::ReadWholeFile(*path, kMaxLocalFontBytes);
  if (read.status != platform::ReadStatus::Ok) {
    if (report) ReportUnusableLocalFile(*path, read.error.empty() ? "cannot be read" : read.error);
    return std::nullopt;
  }
  ui::FontBytes bytes;
  // The view below points into this vector, so the bytes must stay with their shared owner for as
  // long as the view is used.
  bytes.owned = std::make_shared<const std::vector<unsigned char>>(std::move(read.bytes));
  bytes.data = std::span<const unsigned char>(bytes.owned->data(), bytes.owned->size());
  if (!ui::IsUsableFont(bytes)) {
    if (report) ReportUnusableLocalFile(*path, "not a TrueType or OpenType font");
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

ui::FontBytes FindFontFile(const std::string& fileName, bool report) {
  if (std::optional<ui::FontBytes> local = LocalFont(fileName, report)) return std::move(*local);
  return ui::FontBytes{FindBuiltinResource(fileName), nullptr};
}

ui::FontSource ProgramFontSource(bool report) {
  // The flag is captured by value, so the source stays valid after this call returns.
  return [report](const std::string& fileName) { return FindFontFile(fileName, report); };
}
