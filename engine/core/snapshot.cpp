/*
 * Turns queued requests into numbered PNG files. SaveSnapshot raises a counter and hooks
 * CaptureSnapshots in before the present; that reads the back buffer once and calls WriteSnapshot
 * for each request, which lists the folder to find the next number. The counter and the folder
 * name are the only state kept between calls, so numbering follows whatever files exist at that
 * moment.
 */
#include "engine/core/snapshot.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/gfx/device.h"
#include "platform/gfx/image_io.h"
#include "platform/host.h"

namespace {

int s_pendingSnapshots = 0;

std::string& SnapshotFolder() {
  static std::string folder = "snapshots";
  return folder;
}

// Only s is lowered, and only for ASCII letters, so the prefix must itself be given in lower case.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  const std::size_t start = s.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[start + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads do not throw on a missing folder; the list stays empty and numbering
  // starts at 0.
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  return names;
}

}  // namespace

void SaveSnapshot() {
  ++s_pendingSnapshots;
  // Installed at every request: the current host may have been replaced.
  platform::GetHost().SetPrePresentHook([] { CaptureSnapshots(); });
}

int PendingSnapshotCount() { return s_pendingSnapshots; }

void ClearSnapshotRequests() { s_pendingSnapshots = 0; }

const std::string& GetSnapshotFolder() { return SnapshotFolder(); }

void SetSnapshotFolder(const std::string& folder) { SnapshotFolder() = folder; }

int NextSnapshotNumber(const std::vector<std::string>& fileNames) {
  constexpr std::string_view kPrefix = "snapshot_";
  constexpr std::string_view kSuffix = ".png";
  int highest = -1;
  for (const std::string& name : fileNames) {
    if (name.size() < kPrefix.size() + kSuffix.size()) continue;
    if (!StartsWithNoCase(name, kPrefix) || !EndsWithNoCase(name, kSuffix)) continue;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size() - kSuffix.size();
    // from_chars would accept a minus sign, so the digit test is what keeps "snapshot_-5.png" out.
    if (first >= last || *first < '0' || *first > '9') continue;
    int value = 0;
    // Parsing stops at the first non-digit: "snapshot_0012_old.png" counts as 12 and makes the
    // next number 13.
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc()) continue;
    // The number after the highest must still be an int.
    if (value == INT_MAX) continue;
    if (value > highest) highest = value;
  }
  return highest + 1;
}

std::string SnapshotFileName(int number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "snapshot_%04d.png", number);
  return buffer;
}

std::string WriteSnapshot(int width, int height, const unsigned char* rgba) {
  if (width <= 0 || height <= 0 || !rgba) return {};
  const std::string& folder = SnapshotFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The folder is listed again for every file, so a second request in the same frame sees the
  // first picture and takes the number after it.
  const std::string path = (std::filesystem::path(folder) / SnapshotFileName(NextSnapshotNumber(ListFolder(folder)))).string();
  // The image writer goes through a temporary file, so a failed write leaves
  // neither a partial picture nor a used number behind.
  if (!gfx::SaveImageRgb(path, width, height, rgba, gfx::ImageFormat::Png)) {
    std::fprintf(stderr, "could not save screenshot \"%s\"\n", path.c_str());
    return {};
  }
  // Written in the frame it shows, after that frame's trace line.
  platform::GetHost().TraceLine("Snapshot " + path);
  return path;
}

int CaptureSnapshots() {
  if (s_pendingSnapshots <= 0) return 0;
  const int requests = s_pendingSnapshots;
  // Cleared before the device is looked up, so requests that meet no device or an unreadable
  // buffer are dropped, not retried on the next frame.
  s_pendingSnapshots = 0;
  gfx::Device* device = gfx::GetDevice();
  if (!device) return 0;
  int width = 0;
  int height = 0;
  const std::vector<unsigned char> pixels = device->ReadPixels(device->GetBackBuffer(), &width, &height);
  if (pixels.empty()) {
    std::fprintf(stderr, "could not read the back buffer for a screenshot\n");
    return 0;
  }
  int written = 0;
  for (int i = 0; i < requests; ++i) {
    if (!WriteSnapshot(width, height, pixels.data()).empty()) ++written;
  }
  return written;
}
