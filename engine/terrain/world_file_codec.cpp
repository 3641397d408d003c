/*
 * Turns a world into packed bytes and back. DecodeWorldInto checks the version and dimensions,
 * then asks its target for the storage of one patch after another and fills it; DecodeWorld is the
 * same pass with a target that writes into its own result. A refused header leaves the target
 * untouched, while damage after the header keeps what was readable and is noted in the findings.
 * Encoding walks the patches in the same column-outer order, and Reader and Writer shift bytes
 * explicitly, so field order does not depend on the host.
 */
#include "engine/terrain/world_file_codec.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

void WorldData::Reset(const WorldDims& d) {
  dims = d;
  header = WorldHeader();
  // Cleared before the resize because resize alone would keep the records of patches that already
  // exist.
  patches.clear();
  patches.resize(static_cast<std::size_t>(d.PatchCount()));
  for (WorldPatchData& p : patches) p.tiles.assign(static_cast<std::size_t>(d.TilesPerPatch()), {});
}

namespace {

// Reads whole fields only: a field with bytes missing is never partly copied.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : bytes(b) {}

  std::size_t Offset() const { return pos; }
  // Relies on pos never passing the end; beyond it this unsigned difference would wrap to a huge
  // number and Has would accept anything.
  std::size_t Remaining() const { return bytes.size() - pos; }
  bool Has(std::size_t n) const { return Remaining() >= n; }

  bool U8(uint8_t& v) {
    if (!Has(1)) return false;
    v = bytes[pos++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Has(4)) return false;
    v = static_cast<uint32_t>(bytes[pos]) | (static_cast<uint32_t>(bytes[pos + 1]) << 8) |
        (static_cast<uint32_t>(bytes[pos + 2]) << 16) |
        (static_cast<uint32_t>(bytes[pos + 3]) << 24);
    pos += 4;
    return true;
  }
  bool I32(int& v) {
    uint32_t u;
    // A failed read leaves v as it was, so callers see their own default in a missing field.
    if (!U32(u)) return false;
    v = std::bit_cast<int32_t>(u);
    return true;
  }
  bool F32(float& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = std::bit_cast<float>(u);
    return true;
  }
  const uint8_t* Here() const { return bytes.data() + pos; }
  // Unchecked: callers must pass at most Remaining().
  void Skip(std::size_t n) { pos += n; }

 private:
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;
};

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& o) : out(o) {}
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
  }
  void I32(int v) { U32(std::bit_cast<uint32_t>(static_cast<int32_t>(v))); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
  }

 private:
  std::vector<uint8_t>& out;
};

bool Finite(float v) { return std::isfinite(v); }

// Works on the magnitude but returns a positive size: -0.05 becomes 0.1, while -0.5 stays. A NaN
// would pass through, so non-finite records have to be dropped first.
float RaiseSmallSize(float c) { return std::fabs(c) < 0.1f ? 0.1f : c; }

// Length on file including the terminator: "abc" gives 4, an empty text 1. The limit keeps the
// scan inside the buffer even if it holds no zero. The size calculation and the encoder both use
// this, so that they agree.
std::size_t StubTextBytes(const GameObjectStub& s) {
  return strnlen(s.text, GameObjectStub::kTextSize - 1) + 1;
}

// Reads one record. Returns false when decoding must stop (end of data or a
// structural error); the record read so far is still in 'stub'.
enum class StubRead { Complete, Truncated, NegativeLength };

StubRead ReadStub(Reader& r, GameObjectStub& s, WorldDecodeFindings& f) {
  if (!r.I32(s.type) || !r.F32(s.x) || !r.F32(s.y) || !r.F32(s.angle) || !r.F32(s.sx) ||
      !r.F32(s.sy) || !r.I32(s.handle))
    return StubRead::Truncated;
  // Taken before the read so that the finding points at the length field, not behind it.
  const std::size_t lengthAt = r.Offset();
  int n = 0;
  if (!r.I32(n)) return StubRead::Truncated;
  if (n < 0) {
    f.negativeTextLength = true;
    f.negativeTextLengthValue = n;
    f.negativeTextLengthAt = lengthAt;
    return StubRead::NegativeLength;
  }
  const std::size_t length = static_cast<std::size_t>(n);
  // Three limits apply: length is what the file claims, present is what the data still holds, and
  // window is the part of that which can matter to the buffer. A claim of 300 with 500 bytes left
  // gives present 300 and window 256; without a zero in the window, 255 bytes are kept, yet all
  // 300 are skipped.
  const std::size_t present = length < r.Remaining() ? length : r.Remaining();
  const std::size_t window = present < GameObjectStub::kTextSize ? present : GameObjectStub::kTextSize;
  const uint8_t* text = r.Here();
  const void* nul = window ? std::memchr(text, 0, window) : nullptr;
  std::size_t keep = nul ? static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - text) : window;
  if (keep > GameObjectStub::kTextSize - 1) keep = GameObjectStub::kTextSize - 1;
  std::memcpy(s.text, text, keep);
  s.text[keep] = '\0';
  // The text ran out: the part that was there is already stored and terminated, so the caller can
  // still keep the record.
  if (present < length) {
    r.Skip(present);
    return StubRead::Truncated;
  }
  // No zero among the first 256 bytes: the 256th gives way to the terminator.
  if (length >= GameObjectStub::kTextSize && !nul) ++f.cutTexts;
  r.Skip(length);
  return StubRead::Complete;
}

}  // namespace

namespace {

// Copies the whole words present into a patch's tiles and zeroes the rest.
// A word's bytes are in file order, so the copy is the same on any host.
void FillTiles(std::span<GameTerrainTile> to, const uint8_t* from, std::size_t words) {
  static_assert(sizeof(GameTerrainTile) == 4 && std::is_trivially_copyable_v<GameTerrainTile>);
  // With words at 0 nothing is copied, so a null 'from' is allowed; the whole patch is then
  // zeroed.
  const std::size_t n = words < to.size() ? words : to.size();
  if (n) std::memcpy(to.data(), from, n * sizeof(GameTerrainTile));
  if (n < to.size()) std::memset(static_cast<void*>(to.data() + n), 0, (to.size() - n) * sizeof(GameTerrainTile));
}

// Decodes into a scratch world of its own.
class WorldDataTarget final : public WorldDecodeTarget {
 public:
  explicit WorldDataTarget(WorldData& w) : world(w) {}
  // Creates the patches that PatchTiles and PatchStubs index without a check, so it has to run
  // before them.
  void Begin(const WorldDims& dims) override { world.Reset(dims); }
  std::span<GameTerrainTile> PatchTiles(int i) override {
    return world.patches[static_cast<std::size_t>(i)].tiles;
  }
  StubList& PatchStubs(int i) override { return world.patches[static_cast<std::size_t>(i)].stubs; }

 private:
  WorldData& world;
};

}  // namespace

WorldDecodeResult DecodeWorld(std::span<const uint8_t> bytes, const WorldDims& expected) {
  WorldDecodeResult result;
  WorldDataTarget target(result.world);
  const WorldDecodeResult decoded = DecodeWorldInto(bytes, expected, target);
  // Copied member by member: the patches were written straight into result.world, and assigning
  // the whole of 'decoded' would replace them with its empty list.
  result.status = decoded.status;
  result.findings = decoded.findings;
  result.world.dims = decoded.world.dims;
  result.world.header = decoded.world.header;
  return result;
}

WorldDecodeResult DecodeWorldInto(std::span<const uint8_t> bytes, const WorldDims& expected,
                                  WorldDecodeTarget& target) {
  WorldDecodeResult result;
  WorldDecodeFindings& f = result.findings;
  Reader r(bytes);

  uint8_t version = 0;
  if (!r.U8(version) || version != kWorldFileVersion) {
    result.status = WorldDecodeStatus::VersionMismatch;
    return result;
  }
  // Set in advance, so each early return up to target.Begin reports a size mismatch.
  result.status = WorldDecodeStatus::SizeMismatch;
  float sx = 0, sy = 0;
  if (!r.F32(sx) || !r.F32(sy)) return result;
  f.startPositionRead = true;
  // One bad coordinate resets both. This finding alone does not make the world Damaged.
  if (!Finite(sx) || !Finite(sy)) {
    f.invalidStartPosition = true;
    sx = sy = 0.0f;
  }
  result.world.header.startPosition = {sx, sy};
  result.world.dims = expected;
  // Read into the findings rather than into locals, so a caller can still see the file's
  // dimensions after a refusal.
  if (!r.I32(f.fileGridWidth) || !r.I32(f.filePatchSize) || !r.I32(f.fileLayerCount)) return result;
  if (f.fileGridWidth != expected.gridWidth || f.filePatchSize != expected.patchSize ||
      f.fileLayerCount != expected.layerCount)
    return result;

  target.Begin(expected);
  result.status = WorldDecodeStatus::Clean;

  auto truncate = [&] {
    f.truncated = true;
    f.truncatedAt = bytes.size();
  };

  bool stop = false;
  // Data ending here still gives an accepted world: the patch loop is skipped and the zeroing loop
  // below covers all patches.
  if (!r.I32(result.world.header.nextObjectHandle)) {
    result.world.header.nextObjectHandle = 10000;
    truncate();
    stop = true;
  }
  const int w = expected.gridWidth;
  const int patchCount = expected.PatchCount();
  const std::size_t words = static_cast<std::size_t>(expected.TilesPerPatch());
  // Wider than a handle, so the start value lies below any int and means "no record kept", and
  // adding 1 later cannot overflow.
  long long maxHandle = LLONG_MIN;
  // Patches in file order: column outer, row inner. Each one visited gets
  // all its tiles written; once the data ends, the rest are zeroed.
  auto patchAt = [w](int order) { return order / w + (order % w) * w; };  // col + row * W
  int order = 0;
  for (; order < patchCount && !stop; ++order) {
    const int index = patchAt(order);
    // Any byte value is a valid word. Data that ends inside the tiles keeps
    // every whole word before the end.
    const std::size_t present = r.Remaining() / sizeof(GameTerrainTile);
    const std::size_t copied = present < words ? present : words;
    FillTiles(target.PatchTiles(index), r.Here(), copied);
    r.Skip(copied * sizeof(GameTerrainTile));
    if (copied < words) {
      truncate();
      stop = true;
      // Continue, not break: the increment moves past this patch. With break, the zeroing loop
      // would ask for its tiles a second time and wipe the words just copied.
      continue;
    }
    uint32_t count = 0;
    if (!r.U32(count)) {
      truncate();
      stop = true;
      continue;
    }
    StubList& stubs = target.PatchStubs(index);
    // The count is never trusted for allocation: reading ends at the data's end.
    for (uint32_t k = 0; k < count && !stop; ++k) {
      const std::size_t recordAt = r.Offset();
      GameObjectStub stub;
      const StubRead read = ReadStub(r, stub, f);
      if (read == StubRead::Truncated) {
        truncate();
        stop = true;
      } else if (read == StubRead::NegativeLength) {
        // Without a valid length the start of the next record is unknown, so decoding ends here.
        // The text was never read and is left empty.
        stub.text[0] = '\0';
        stop = true;
      }
      // Comes before the handle is counted, so a dropped record has no influence on
      // nextObjectHandle.
      if (!Finite(stub.x) || !Finite(stub.y) || !Finite(stub.angle) || !Finite(stub.sx) ||
          !Finite(stub.sy)) {
        if (f.droppedStubs++ == 0) f.firstDroppedAt = recordAt;
        continue;
      }
      stub.sx = RaiseSmallSize(stub.sx);
      stub.sy = RaiseSmallSize(stub.sy);
      if (stub.handle > maxHandle) maxHandle = stub.handle;
      stubs.push_back(stub);
    }
  }
  for (; order < patchCount; ++order)
    FillTiles(target.PatchTiles(patchAt(order)), nullptr, 0);

  int& next = result.world.header.nextObjectHandle;
  // The next handle must lie above those in use: with next 10000 and a highest handle of 12000 it
  // becomes 12001. Equality also raises it. If INT_MAX is in use, next stays as read and only the
  // overflow is reported.
  if (maxHandle != LLONG_MIN && static_cast<long long>(next) <= maxHandle) {
    if (maxHandle >= INT_MAX) {
      f.nextHandleOverflow = true;
    } else {
      f.nextHandleRaised = true;
      f.nextHandleFrom = next;
      f.nextHandleTo = static_cast<int>(maxHandle + 1);
      next = f.nextHandleTo;
    }
  }
  // A raised or overflowing next handle is left out on purpose of this test: such a world still
  // counts as Clean.
  if (f.truncated || f.negativeTextLength || f.cutTexts > 0 || f.droppedStubs > 0)
    result.status = WorldDecodeStatus::Damaged;
  return result;
}

// A patch of 16 x 16 x 2 tiles without records takes 4 * 512 + 4 = 2052 bytes; 32 x 32 of them
// plus the header make 2101273.
std::size_t EncodedWorldSize(const WorldDims& dims,
                             const std::function<WorldPatchView(int patchIndex)>& patchAt) {
  std::size_t size = kWorldHeaderBytes;
  for (int i = 0; i < dims.PatchCount(); ++i) {
    const WorldPatchView v = patchAt(i);
    size += 4 * v.tiles.size() + 4;
    if (v.stubs)
      for (const GameObjectStub& s : *v.stubs) size += kStubFixedBytes + StubTextBytes(s);
  }
  return size;
}

std::vector<uint8_t> EncodeWorld(const WorldHeader& header, const WorldDims& dims,
                                 const std::function<WorldPatchView(int patchIndex)>& patchAt) {
  std::vector<uint8_t> out;
  // The size pass calls patchAt for every patch before the writing pass does so again, so patchAt
  // must give the same answer both times.
  out.reserve(EncodedWorldSize(dims, patchAt));
  Writer wr(out);
  wr.U8(kWorldFileVersion);
  wr.F32(header.startPosition.x);
  wr.F32(header.startPosition.y);
  wr.I32(dims.gridWidth);
  wr.I32(dims.patchSize);
  wr.I32(dims.layerCount);
  wr.I32(header.nextObjectHandle);
  const int w = dims.gridWidth;
  for (int col = 0; col < w; ++col) {
    for (int row = 0; row < w; ++row) {
      // The tile count is not written to the file. The view must hold exactly TilesPerPatch()
      // words, or a decoder would read everything after it out of step.
      const WorldPatchView v = patchAt(col + row * w);
      static_assert(sizeof(GameTerrainTile) == 4);
      wr.Bytes(v.tiles.data(), v.tiles.size() * sizeof(GameTerrainTile));
      wr.U32(v.stubs ? static_cast<uint32_t>(v.stubs->size()) : 0u);
      if (!v.stubs) continue;
      for (const GameObjectStub& s : *v.stubs) {
        const std::size_t n = StubTextBytes(s);
        wr.I32(s.type);
        wr.F32(s.x);
        wr.F32(s.y);
        wr.F32(s.angle);
        wr.F32(s.sx);
        wr.F32(s.sy);
        wr.I32(s.handle);
        wr.I32(static_cast<int>(n));
        // The terminator is written separately, so a text that fills its buffer without a zero
        // still ends in one on file.
        wr.Bytes(s.text, n - 1);
        wr.U8(0);
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodeWorld(const WorldData& world) {
  // The views point into 'world' and copy nothing; world.patches must hold PatchCount() entries.
  return EncodeWorld(world.header, world.dims, [&](int i) {
    const WorldPatchData& p = world.patches[static_cast<std::size_t>(i)];
    return WorldPatchView{p.tiles, &p.stubs};
  });
}
