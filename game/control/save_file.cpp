#include "game/control/save_file.h"

#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/file_io.h"

namespace {

// Larger files are not saves this game wrote (a save holds a few thousand
// handles at most); refusing them keeps a stray huge file from being read.
constexpr std::size_t kMaxSaveFileBytes = 16u << 20;

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out(out) {}
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Zeros(int n) { out.insert(out.end(), n, 0); }

 private:
  std::vector<uint8_t>& out;
};

// Reads little-endian values; any read past the end sets failed and yields 0.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes(bytes) {}
  bool failed = false;
  std::size_t Remaining() const { return bytes.size() - at; }
  uint8_t U8() {
    if (!Take(1)) return 0;
    return bytes[at - 1];
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    const uint8_t* p = bytes.data() + at - 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }
  void Skip(std::size_t n) { Take(n); }
  // A stored 0/1 flag; any other value marks the file as damaged.
  bool Flag() {
    const uint8_t v = U8();
    if (v > 1) failed = true;
    return v != 0;
  }

 private:
  bool Take(std::size_t n) {
    if (failed || Remaining() < n) {
      failed = true;
      return false;
    }
    at += n;
    return true;
  }
  std::span<const uint8_t> bytes;
  std::size_t at = 0;
};

void WriteRecord(Writer& w, const SaveRecord& r) {
  for (int32_t cell : r.explored) w.I32(cell);
  w.F32(r.energy);
  w.F32(r.maxEnergy);
  w.I32(r.missiles);
  w.I32(r.maxMissiles);
  w.I32(r.longShotCount);
  w.U8(r.hasMiningLaser ? 1 : 0);
  w.Zeros(3);
  w.I32(r.bounceCount);
  w.U8(r.hasJumpBoosters ? 1 : 0);
  w.Zeros(3);
  w.F32(r.savePositionX);
  w.F32(r.savePositionY);
  w.F32(r.savePositionAngle);
}

void ReadRecord(Reader& r, SaveRecord& out) {
  for (int32_t& cell : out.explored) cell = r.I32();
  out.energy = r.F32();
  out.maxEnergy = r.F32();
  out.missiles = r.I32();
  out.maxMissiles = r.I32();
  out.longShotCount = r.I32();
  out.hasMiningLaser = r.Flag();
  r.Skip(3);
  out.bounceCount = r.I32();
  out.hasJumpBoosters = r.Flag();
  r.Skip(3);
  out.savePositionX = r.F32();
  out.savePositionY = r.F32();
  out.savePositionAngle = r.F32();
}

// A count followed by that many handles; false when the count is negative
// or the handles do not fit in what is left (checked before allocating).
bool ReadHandles(Reader& r, std::vector<int32_t>& out) {
  const int32_t n = r.I32();
  if (r.failed || n < 0 || static_cast<std::size_t>(n) > r.Remaining() / 4) return false;
  out.resize(static_cast<std::size_t>(n));
  for (int32_t& handle : out) handle = r.I32();
  return !r.failed;
}

// The first value outside its limits, or "" when all are inside. The
// position is only checked for being finite here: whether it lies in the
// world is known to the loader, which knows the terrain.
std::string CheckValues(const SaveFileContents& c) {
  const SaveRecord& r = c.record;
  const float floats[] = {r.energy, r.maxEnergy, r.savePositionX, r.savePositionY, r.savePositionAngle, c.runTime};
  for (float f : floats) {
    if (!std::isfinite(f)) return "a value is not a finite number";
  }
  if (!(r.energy > 0.0f && r.energy <= kSaveMaxEnergy)) return "energy out of range";
  if (!(r.maxEnergy >= kSaveMinMaxEnergy && r.maxEnergy <= kSaveMaxEnergy)) return "maximum energy out of range";
  const int32_t counts[] = {r.missiles, r.maxMissiles, r.longShotCount, r.bounceCount};
  for (int32_t n : counts) {
    if (n < 0 || n > kSaveMaxCount) return "an upgrade count out of range";
  }
  for (int32_t cell : r.explored) {
    if (cell < 0 || cell > kSaveMaxExploredCode) return "an explored-map cell out of range";
  }
  if (!(c.runTime >= 0.0f && c.runTime <= kSaveMaxRunTime)) return "run time out of range";
  return "";
}

}  // namespace

namespace {

// The process id of a name "<save>.tmp.PID.N", or -1 for any other name.
long TemporaryWriter(const std::string& name) {
  const std::string prefix = std::string(kSaveFileName) + ".tmp.";
  if (name.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string rest = name.substr(prefix.size());
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos) return -1;
  auto digits = [](const std::string& t) {
    return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string pid = rest.substr(0, dot);
  if (!digits(pid) || !digits(rest.substr(dot + 1))) return -1;
  return std::stol(pid);
}

bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace

void RemoveLeftoverSaveTemporaries() {
  std::error_code error;
  std::vector<std::filesystem::path> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const long pid = TemporaryWriter(entry.path().filename().string());
    if (pid < 0 || !entry.is_regular_file(error)) continue;
    if (pid == ::getpid() || !ProcessRuns(pid)) leftovers.push_back(entry.path());
  }
  for (const auto& path : leftovers) std::filesystem::remove(path, error);
}

std::vector<uint8_t> EncodeSaveFile(const SaveFileContents& contents) {
  std::vector<uint8_t> out;
  out.reserve(kSaveFileFixedSize + 4 * (contents.removedObjects.size() + contents.openedDoors.size()));
  Writer w(out);
  w.U8(kSaveFileVersion);
  WriteRecord(w, contents.record);
  w.F32(contents.runTime);
  w.I32(static_cast<int32_t>(contents.removedObjects.size()));
  for (int32_t handle : contents.removedObjects) w.I32(handle);
  w.I32(static_cast<int32_t>(contents.openedDoors.size()));
  for (int32_t handle : contents.openedDoors) w.I32(handle);
  return out;
}

SaveFileReadResult DecodeSaveFile(std::span<const uint8_t> bytes) {
  SaveFileReadResult result;
  if (bytes.empty() || bytes[0] != kSaveFileVersion) {
    result.status = SaveFileStatus::WrongVersion;
    return result;
  }
  Reader r(bytes.subspan(1));
  SaveFileContents contents;
  ReadRecord(r, contents.record);
  contents.runTime = r.F32();
  const bool complete = !r.failed && ReadHandles(r, contents.removedObjects) &&
                        ReadHandles(r, contents.openedDoors) && r.Remaining() == 0;
  if (!complete) {
    result.status = SaveFileStatus::Damaged;
    result.reason = "cut short, a bad count or flag, or bytes after the end";
    return result;
  }
  if (std::string problem = CheckValues(contents); !problem.empty()) {
    result.status = SaveFileStatus::Damaged;
    result.reason = std::move(problem);
    return result;
  }
  result.status = SaveFileStatus::Valid;
  result.contents = std::move(contents);
  return result;
}

SaveFileReadResult ReadSaveFile(const std::string& path) {
  SaveFileReadResult result;
  std::error_code error;
  // Checked before opening: opening a pipe for reading would block.
  if (!std::filesystem::is_regular_file(path, error)) return result;  // Missing
  const platform::ReadFileResult read = platform::ReadWholeFile(path, kMaxSaveFileBytes);
  if (read.status == platform::ReadStatus::Ok) return DecodeSaveFile(read.bytes);
  if (read.status == platform::ReadStatus::Missing) return result;
  // Too large to be a save of ours (or not readable at all): judge the
  // version byte alone; the rest is never read.
  std::ifstream in(path, std::ios::binary);
  char first = 0;
  if (!in.get(first)) return result;  // Missing
  result.status = static_cast<uint8_t>(first) == kSaveFileVersion ? SaveFileStatus::Damaged
                                                                  : SaveFileStatus::WrongVersion;
  if (result.status == SaveFileStatus::Damaged) result.reason = "larger than any save";
  return result;
}

SaveFileReadResult ReadSaveFile(const std::string& path, const WorldSquare& world) {
  SaveFileReadResult result = ReadSaveFile(path);
  if (result.status != SaveFileStatus::Valid) return result;
  const SaveRecord& r = result.contents.record;
  const bool inside = r.savePositionX >= world.low.x && r.savePositionX <= world.low.x + world.size &&
                      r.savePositionY >= world.low.y && r.savePositionY <= world.low.y + world.size;
  if (!inside) {
    result.status = SaveFileStatus::Damaged;
    result.reason = "the save position lies outside the world";
    result.contents = SaveFileContents();
  }
  return result;
}
