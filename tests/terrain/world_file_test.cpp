/*
 * Pins the world file format and what loading and saving do with it, first at the codec and then
 * through the terrain. A hand-built 590-byte file and the same world as data are the common
 * reference: codec tests encode, decode, cut and mutate it, and terrain tests load altered copies
 * from a temporary folder. Loading goes from the local file to a built-in resource and last to a
 * clear world, and a replaced resource finder lets tests choose what is built in. Saving runs
 * through replaceable system calls, so that failures can be injected.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/terrain/world_file_codec.h"
#include "platform/file_io.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

// Little-endian byte builder for hand-made fixtures.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) { b.push_back(v); return *this; }
  // Shifting writes the low byte first on any host: 0x01020304 gives 04 03 02 01.
  Bytes& U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); return *this; }
  Bytes& I32(int v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
  // n counts raw bytes, so a caller that wants a terminating zero includes it, as the 5 for the
  // four characters of the fixture's text does.
  Bytes& Raw(const void* p, std::size_t n) { auto* c = static_cast<const uint8_t*>(p); b.insert(b.end(), c, c + n); return *this; }
  Bytes& Zeros(std::size_t n) { b.insert(b.end(), n, 0); return *this; }
};

constexpr WorldDims kSmall{2, 4, 2};

// The 2/4/2 fixture: markers in patch (col 0, row 1) at tiles (1,0,0),
// (0,1,0), (0,0,1), and one record in patch (1, 1).
std::vector<uint8_t> GoldenBytes() {
  Bytes f;
  // 25 header bytes: version at 0, start position at 1 and 5, grid width at 9, patch size at 13,
  // layer count at 17, next handle at 21.
  f.U8(11).F32(1.5f).F32(-2.5f).I32(2).I32(4).I32(2).I32(100);
  // A patch takes 4 * 4 * 2 words of 4 bytes plus a 4-byte record count: 128 + 4 = 132.
  f.Zeros(132);  // c0 r0 at 25
  // c0 r1 at 157
  std::vector<uint8_t> patch(128, 0);
  const uint8_t m1[4] = {0x80, 3, 4, 5}, m2[4] = {0x00, 6, 7, 0}, m3[4] = {0x51, 8, 0, 9};
  // The word index is x * 4 + y + layer * 16, so tile (1, 0, 0) is word 4, at byte 16.
  std::memcpy(&patch[16], m1, 4);
  std::memcpy(&patch[4], m2, 4);
  std::memcpy(&patch[64], m3, 4);
  f.Raw(patch.data(), patch.size()).U32(0);
  // Patches are stored column by column, unlike the row-by-row index of WorldData, so (1, 0) comes
  // after (0, 1).
  f.Zeros(132);  // c1 r0 at 289
  f.Zeros(128).U32(1);  // c1 r1 at 421
  // Eight 4-byte fields from byte 553: type, x, y, angle, sx, sy, handle at 577 and text length at
  // 581. The length counts the terminating zero, and 553 + 32 + 5 = 590.
  f.I32(5).F32(-3.0f).F32(4.0f).F32(0.25f).F32(2.0f).F32(3.0f).I32(7).I32(5);
  f.Raw("a\\nb", 5);
  return f.b;
}

// The same world as GoldenBytes, built through the data types; the two must be changed together.
WorldData GoldenWorld() {
  WorldData w;
  w.Reset(kSmall);
  w.header.startPosition = {1.5f, -2.5f};
  w.header.nextObjectHandle = 100;
  auto& p = w.patches[2];  // col 0 + row 1 * 2
  p.tiles[4] = {0x80, 3, 4, 5};
  p.tiles[1] = {0x00, 6, 7, 0};
  p.tiles[16] = {0x51, 8, 0, 9};
  GameObjectStub s;
  s.type = 5;
  s.x = -3;
  s.y = 4;
  s.angle = 0.25f;
  s.sx = 2;
  s.sy = 3;
  s.handle = 7;
  s.SetText("a\\nb");
  w.patches[3].stubs.push_back(s);
  return w;
}

bool SameStub(const GameObjectStub& a, const GameObjectStub& b) {
  // Bit comparison tells -0.0 from 0.0 and lets identical NaNs match, which == would not; strcmp
  // ignores bytes after the terminator.
  return a.type == b.type && std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.angle) == std::bit_cast<uint32_t>(b.angle) && a.sx == b.sx &&
         a.sy == b.sy && a.handle == b.handle && std::strcmp(a.text, b.text) == 0;
}

TEST(WorldCodec, GoldenLayout) {
  const std::vector<uint8_t> expected = GoldenBytes();
  ASSERT_EQ(expected.size(), 590u);
  EXPECT_EQ(EncodeWorld(GoldenWorld()), expected);
  const WorldData golden = GoldenWorld();
  // The size computed before writing is the written size, records included.
  const auto patchAt = [&](int i) {
    const WorldPatchData& p = golden.patches[static_cast<std::size_t>(i)];
    return WorldPatchView{p.tiles, &p.stubs};
  };
  EXPECT_EQ(EncodedWorldSize(kSmall, patchAt), 590u);

  const WorldDecodeResult r = DecodeWorld(expected, kSmall);
  ASSERT_EQ(r.status, WorldDecodeStatus::Clean);
  EXPECT_EQ(r.world.header.startPosition, Vector2(1.5f, -2.5f));
  EXPECT_EQ(r.world.header.nextObjectHandle, 100);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.world.patches[i].tiles, golden.patches[i].tiles) << i;
  ASSERT_EQ(r.world.patches[3].stubs.size(), 1u);
  EXPECT_TRUE(SameStub(r.world.patches[3].stubs.front(), golden.patches[3].stubs.front()));
  EXPECT_STREQ(r.world.patches[3].stubs.front().text, "a\\nb");  // never converted
}

TEST(WorldCodec, RealDimensionsWithoutRecordsHaveTheDocumentedSize) {
  WorldData w;
  w.Reset({32, 16, 2});
  // 25 + 32 * 32 patches * (16 * 16 * 2 * 4 + 4) = 25 + 1024 * 2052.
  EXPECT_EQ(EncodeWorld(w).size(), 2101273u);
}

// Every cut of the fixture decodes without harm and keeps exactly the whole
// tile words before the cut.
TEST(WorldCodec, EveryCutKeepsThePrefix) {
  const std::vector<uint8_t> full = GoldenBytes();
  const WorldData golden = GoldenWorld();
  const std::size_t patchOffset[4] = {25, 157, 289, 421};  // index col + row*2 -> offset
  // From memory order to file order: index 1 is column 1, row 0, the third patch in the file at
  // 289, and index 2 is column 0, row 1, at 157.
  const std::size_t offsetOfIndex[4] = {patchOffset[0], patchOffset[2], patchOffset[1], patchOffset[3]};
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    const std::span<const uint8_t> part(full.data(), cut);
    const WorldDecodeResult r = DecodeWorld(part, kSmall);
    // Version, start position and the three dimensions fill bytes 0 to 20; with those present the
    // header counts as accepted even if the next handle is cut.
    if (cut < 21) {
      EXPECT_FALSE(r.HeaderAccepted()) << cut;
      continue;
    }
    ASSERT_EQ(r.status, WorldDecodeStatus::Damaged) << cut;
    EXPECT_EQ(r.findings.truncatedAt, cut);
    for (int p = 0; p < 4; ++p) {
      for (std::size_t i = 0; i < 32; ++i) {
        // A word counts only when its last byte lies before the cut: at cut 160, the word at 157
        // to 160 is missing one byte and must read as empty.
        const bool whole = offsetOfIndex[p] + 4 * i + 4 <= cut;
        const GameTerrainTile want = whole ? golden.patches[p].tiles[i] : GameTerrainTile();
        ASSERT_EQ(r.world.patches[p].tiles[i], want) << "cut " << cut << " patch " << p << " word " << i;
      }
    }
    if (cut > 553) {
      // The record being read is kept with the fields present.
      ASSERT_EQ(r.world.patches[3].stubs.size(), 1u) << cut;
      const GameObjectStub& s = r.world.patches[3].stubs.front();
      // The type is complete once bytes 553 to 556 are there and the handle once 577 to 580 are; a
      // handle cut short stays 0.
      if (cut >= 557) {
        EXPECT_EQ(s.type, 5);
      }
      if (cut >= 581) {
        EXPECT_EQ(s.handle, 7);
      }
      else {
        EXPECT_EQ(s.handle, 0);
      }
    }
  }
}

// Deterministic mutations: the decoder's invariants hold for any input.
TEST(WorldCodec, MutatedInputsKeepTheInvariants) {
  const std::vector<uint8_t> base = GoldenBytes();
  // The fixed seed and the standard-defined mt19937 sequence repeat the same inputs on each run,
  // so a failing round can be reproduced.
  std::mt19937 rng(12345);
  const int ints[] = {0, -1, INT_MIN, INT_MAX, 256, 257};
  // 1e-40f is denormal: finite, yet far below the 0.1 floor for sizes.
  const float floats[] = {NAN, INFINITY, -INFINITY, -0.0f, 1e38f, 1e-40f};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> m = base;
    const int kind = static_cast<int>(rng() % 5);
    const std::size_t at = rng() % m.size();
    if (kind == 0) {
      m[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
    } else if (kind == 1 && at + 4 <= m.size()) {
      const uint32_t v = static_cast<uint32_t>(ints[rng() % 6]);
      std::memcpy(&m[at], &v, 4);
    } else if (kind == 2 && at + 4 <= m.size()) {
      const float v = floats[rng() % 6];
      std::memcpy(&m[at], &v, 4);
    } else if (kind == 3) {
      m.resize(at);
    } else {
      // Kinds 1 and 2 land here as well when fewer than 4 bytes remain from at. The source range
      // is base, not m, since inserting may move m's own storage.
      m.insert(m.begin() + static_cast<long>(at), base.begin() + 553, base.end());  // duplicate the record
    }
    const WorldDecodeResult r = DecodeWorld(m, kSmall);
    if (!r.HeaderAccepted()) continue;
    std::size_t records = 0;
    int maxHandle = INT_MIN;
    for (const auto& p : r.world.patches) {
      for (const GameObjectStub& s : p.stubs) {
        ++records;
        ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.angle) &&
                    std::isfinite(s.sx) && std::isfinite(s.sy));
        // The magnitude is tested because a negative size is valid and keeps its sign when large
        // enough.
        ASSERT_GE(std::fabs(s.sx), 0.1f);
        ASSERT_GE(std::fabs(s.sy), 0.1f);
        ASSERT_LT(strnlen(s.text, 256), 256u);
        maxHandle = std::max(maxHandle, s.handle);
      }
    }
    // A record's fixed fields take 32 bytes, so the input bounds how many can be read, plus one
    // cut short at the end. A huge stored count must not create more.
    ASSERT_LE(records, m.size() / 32 + 1);
    // With INT_MAX as the largest handle, no greater next handle exists.
    if (records && maxHandle < INT_MAX) {
      ASSERT_GT(r.world.header.nextObjectHandle, maxHandle);
    }
    ASSERT_TRUE(std::isfinite(r.world.header.startPosition.x));
    // A decoded world re-encodes to something that decodes to itself.
    const std::vector<uint8_t> again = EncodeWorld(r.world);
    const WorldDecodeResult r2 = DecodeWorld(again, kSmall);
    ASSERT_EQ(r2.status, WorldDecodeStatus::Clean);
    ASSERT_EQ(EncodeWorld(r2.world), again);
  }
}

// ---- through the terrain ----

class WorldFileTest : public ::testing::Test {
 protected:
  // By default nothing is built in, so a rejected file ends at the clear world. SmallTerrain's
  // destructor removes the finder again.
  void SetUp() override { GameTerrain::SetResourceFinder(&NoResource); }
  static std::span<const unsigned char> NoResource(std::string_view) { return {}; }

  // Something in the world, so that a fallback visibly clears it.
  void Dirty() {
    // Patch (0, 0) is empty in the golden world, so both marks must vanish after a successful load
    // as well as after a fallback.
    terrain->GetPatch(0, 0)->TileAt(0, 0, 0) = {0, 9, 9, 9};
    GameObjectStub s;
    s.handle = 55;
    terrain->GetPatch(0, 0)->stubs.push_back(s);
  }
  bool IsClear() {
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r) {
        const auto* p = terrain->GetPatch(c, r);
        if (!p->stubs.empty()) return false;
        for (const auto& t : p->GetTiles())
          if (!(t == GameTerrainTile())) return false;
      }
    return true;
  }

  SmallTerrain terrain;
  TempFolder folder;
};

struct GameHooks : TerrainGameHooks {
  std::optional<Vector2> player;
  std::optional<Vector2> PlayerPosition() override { return player; }
};

TEST_F(WorldFileTest, RoundTripThroughSaveAndLoad) {
  // While it lives, the dimensions are 2/16/2 and messages go to big, or to other once that
  // exists, not to the fixture's terrain.
  SmallTerrain big({2, 16, 2});
  GameTerrain& t = *big;
  int i = 0;
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 2; ++r)
      for (GameTerrainTile& w : t.GetPatch(c, r)->GetTiles()) {
        // 4 patches of 512 words run i up to 2047, so each of the 256 split codes occurs eight
        // times.
        w.split = static_cast<uint8_t>(i);
        w.set1 = static_cast<uint8_t>(1 + i % 255);
        w.set2 = static_cast<uint8_t>(i * 7);  // stale on unsplit words
        w.atlas = i % 3 == 0 ? 0x12 : 0;
        ++i;
      }
  const std::string text113(113, 'x'), text255(255, 'y');
  // Covers repeated handles (0 and 12 twice each), a negative type and texts up to the longest
  // that fits, 255 characters plus the terminator.
  const struct { int type; int handle; const char* text; } records[] = {
      {0, 0, ""}, {-1, 11, "1"}, {38, 12, text113.c_str()}, {5, 12, text255.c_str()}, {37, 0, "a\\nb"}};
  int k = 0;
  for (const auto& rec : records) {
    GameObjectStub s;
    s.type = rec.type;
    s.x = static_cast<float>(k) - 70.0f;
    s.y = 3.5f * static_cast<float>(k);
    s.angle = -0.5f;
    s.sx = -3.0f;
    s.sy = 0.25f;
    s.handle = rec.handle;
    s.SetText(rec.text);
    // Even k goes to patch (0, 1) and odd k to (1, 1), which gives the three and two records
    // looked up below.
    t.GetPatch(k % 2, 1)->stubs.push_back(s);
    ++k;
  }
  t.nextObjectHandle = 4321;
  GameHooks hooks;
  hooks.player = Vector2(12.5f, -7.0f);
  SetTerrainGameHooks(&hooks);
  const std::string path = folder.File("terrain.2dt");
  const bool saved = t.SaveFile(path);
  // Unhooked before the assertion: a failed ASSERT_TRUE returns at once and would leave the global
  // pointing at the dead local hooks.
  SetTerrainGameHooks(nullptr);
  ASSERT_TRUE(saved) << (big.messages.errors.empty() ? "" : big.messages.errors[0]);
  // Saving takes the player's position as the start position and stores it in the terrain too, so
  // Encode is called only afterwards.
  EXPECT_EQ(t.startPosition, Vector2(12.5f, -7.0f));
  const std::vector<uint8_t> before = t.Encode();

  SmallTerrain other({2, 16, 2});
  const TerrainLoadResult r = other->LoadFile(path);
  EXPECT_EQ(r.outcome, TerrainLoadOutcome::Clean);
  EXPECT_EQ(r.source, TerrainLoadSource::File);
  EXPECT_TRUE(other.messages.errors.empty());
  EXPECT_EQ(other->Encode(), before);
  EXPECT_EQ(other->nextObjectHandle, 4321);
  EXPECT_EQ(GameObject::nextHandle, 4321);
  EXPECT_EQ(other->startPosition, Vector2(12.5f, -7.0f));
  ASSERT_EQ(other->GetPatch(0, 1)->stubs.size(), 3u);
  EXPECT_EQ(std::strlen(std::next(other->GetPatch(0, 1)->stubs.begin(), 1)->text), 113u);
  EXPECT_EQ(std::strlen(std::next(other->GetPatch(1, 1)->stubs.begin(), 0)->text), 1u);
  EXPECT_EQ(std::strlen(std::next(other->GetPatch(1, 1)->stubs.begin(), 1)->text), 255u);

  // Without a player the start position written is (0, 0).
  ASSERT_TRUE(t.SaveFile(path));
  EXPECT_EQ(t.startPosition, Vector2(0.0f, 0.0f));
}

struct MalformedCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> mutate;
  TerrainLoadOutcome outcome;
  const char* message;  // substring of a red line, or "" for none
  int nextHandle;       // the handle counter afterwards
  std::size_t records;  // records kept in patch (1, 1)
};

// memcpy writes host byte order, which matches the file on a little-endian host; at + 4 must not
// exceed the buffer size.
void PutI32(std::vector<uint8_t>& b, std::size_t at, int v) { std::memcpy(&b[at], &v, 4); }
void PutF32(std::vector<uint8_t>& b, std::size_t at, float v) { std::memcpy(&b[at], &v, 4); }

TEST_F(WorldFileTest, MalformedFiles) {
  // Offsets build on the record at 553: + 4 is x, + 16 sx, + 24 the handle, + 28 the text length;
  // 421 + 128 is the record count of patch (1, 1). A count of -1 gives 2 records because a second
  // one, begun at the end of the data, is kept. A 300-byte text ends the data at 585 + 300 = 885.
  // The handle counter is 10000 where the data was refused or its next handle was cut, and stays
  // 100 when a record holds INT_MAX, as nothing higher exists.
  const MalformedCase cases[] = {
      {"empty", [](auto& b) { b.clear(); }, TerrainLoadOutcome::Rejected, "Local terrain file version mismatch.  Using built in terrain.", 10000, 0},
      {"version 10", [](auto& b) { b[0] = 10; }, TerrainLoadOutcome::Rejected, "version mismatch", 10000, 0},
      {"ends in the start position", [](auto& b) { b.resize(7); }, TerrainLoadOutcome::Rejected, "Local terrain file size mismatch.  Using built in terrain.", 10000, 0},
      {"ends in W", [](auto& b) { b.resize(12); }, TerrainLoadOutcome::Rejected, "size mismatch", 10000, 0},
      {"negative W", [](auto& b) { PutI32(b, 9, -2); }, TerrainLoadOutcome::Rejected, "size mismatch", 10000, 0},
      {"other P", [](auto& b) { PutI32(b, 13, 16); }, TerrainLoadOutcome::Rejected, "size mismatch", 10000, 0},
      {"NaN start", [](auto& b) { PutF32(b, 1, NAN); }, TerrainLoadOutcome::Clean, "invalid start position, using (0, 0)", 100, 1},
      {"ends in the next handle", [](auto& b) { b.resize(23); }, TerrainLoadOutcome::Damaged, "ends at byte 23; the rest of the world is empty", 10000, 0},
      {"ends in a tile array", [](auto& b) { b.resize(170); }, TerrainLoadOutcome::Damaged, "ends at byte 170", 100, 0},
      {"huge record count", [](auto& b) { PutI32(b, 421 + 128, -1); }, TerrainLoadOutcome::Damaged, "ends at byte 590", 100, 2},
      {"ends in a record", [](auto& b) { b.resize(560); }, TerrainLoadOutcome::Damaged, "ends at byte 560", 100, 1},
      {"negative text length", [](auto& b) { PutI32(b, 553 + 28, -4); }, TerrainLoadOutcome::Damaged, "invalid text length -4 at byte 581", 100, 1},
      {"huge text length", [](auto& b) { PutI32(b, 553 + 28, INT_MAX); }, TerrainLoadOutcome::Damaged, "ends at byte 590", 100, 1},
      {"long text without NUL", [](auto& b) { b.resize(585); PutI32(b, 581, 300); b.resize(885, 'z'); }, TerrainLoadOutcome::Damaged, "1 attribute texts longer than 255 bytes were cut", 100, 1},
      // 256 bytes without a zero lose the last one to the terminator; with a zero as the 256th, nothing is lost.
      {"256-byte text without NUL", [](auto& b) { b.resize(585); PutI32(b, 581, 256); b.resize(841, 'z'); }, TerrainLoadOutcome::Damaged, "1 attribute texts longer than 255 bytes were cut", 100, 1},
      {"256-byte text ending in NUL", [](auto& b) { b.resize(585); PutI32(b, 581, 256); b.resize(840, 'z'); b.push_back(0); }, TerrainLoadOutcome::Clean, "", 100, 1},
      {"NaN position", [](auto& b) { PutF32(b, 553 + 4, NAN); }, TerrainLoadOutcome::Damaged, "1 placed objects with invalid numbers dropped (first at byte 553)", 100, 0},
      {"infinite size", [](auto& b) { PutF32(b, 553 + 16, -INFINITY); }, TerrainLoadOutcome::Damaged, "invalid numbers dropped", 100, 0},
      {"next handle below a record", [](auto& b) { PutI32(b, 21, 3); }, TerrainLoadOutcome::Clean, "next object handle 3 raised to 8", 8, 1},
      {"next handle equal to a record's", [](auto& b) { PutI32(b, 21, 7); }, TerrainLoadOutcome::Clean, "next object handle 7 raised to 8", 8, 1},
      {"record holding the largest handle", [](auto& b) { PutI32(b, 553 + 24, INT_MAX); }, TerrainLoadOutcome::Clean, "holds the largest possible handle", 100, 1},
      {"trailing bytes", [](auto& b) { b.push_back(1); b.push_back(2); }, TerrainLoadOutcome::Clean, "", 100, 1},
  };
  const std::string path = folder.File("terrain.2dt");
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = GoldenBytes();
    c.mutate(bytes);
    WriteBytes(path, bytes);
    Dirty();
    terrain.messages.errors.clear();
    const TerrainLoadResult r = terrain->LoadFile(path);
    EXPECT_EQ(r.outcome, c.outcome);
    if (*c.message) {
      EXPECT_TRUE(terrain.messages.AnyErrorContains(c.message))
          << (terrain.messages.errors.empty() ? "no message" : terrain.messages.errors[0]);
    } else {
      EXPECT_TRUE(terrain.messages.errors.empty());
    }
    EXPECT_EQ(GameObject::nextHandle, c.nextHandle);
    EXPECT_EQ(terrain->GetPatch(1, 1)->stubs.size(), c.records);
    EXPECT_TRUE(terrain->GetPatch(0, 0)->stubs.empty());  // nothing of the old world stays
    EXPECT_EQ(ReadBytes(path), bytes);                    // the user's file is untouched
    EXPECT_EQ(terrain->GetLastLoadOutcome(path), c.outcome);
    if (c.outcome == TerrainLoadOutcome::Rejected) {
      EXPECT_TRUE(IsClear());
    }
    for (int col = 0; col < 2; ++col)
      for (int row = 0; row < 2; ++row)
        for (const GameObjectStub& s : terrain->GetPatch(col, row)->stubs)
          EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.sx));
  }
}

TEST_F(WorldFileTest, SizesAndStartFromRejectedData) {
  std::vector<uint8_t> bytes = GoldenBytes();
  // sx is at 569 and sy at 573. Sizes under 0.1 in magnitude become +0.1, and the sign goes too:
  // -0.02 also turns into 0.1.
  PutF32(bytes, 553 + 16, 0.05f);
  PutF32(bytes, 553 + 20, -0.02f);
  const std::string path = folder.File("terrain.2dt");
  WriteBytes(path, bytes);
  terrain->LoadFile(path);
  const GameObjectStub& s = terrain->GetPatch(1, 1)->stubs.front();
  EXPECT_EQ(s.sx, 0.1f);
  EXPECT_EQ(s.sy, 0.1f);

  // The start position of data refused for its size is kept when the
  // fallback finds nothing.
  bytes = GoldenBytes();
  // A layer count of 3 against 2 refuses the data, but the start position at bytes 1 to 8 comes
  // before the dimensions and has been read by then.
  PutI32(bytes, 17, 3);
  WriteBytes(path, bytes);
  // Cleared because the first load set the same value.
  terrain->startPosition = {};
  terrain->LoadFile(path);
  EXPECT_EQ(terrain->startPosition, Vector2(1.5f, -2.5f));
}

TEST_F(WorldFileTest, UnreadableLocalFiles) {
  const std::string dir = folder.File("terrain.2dt");
  std::filesystem::create_directory(dir);
  TerrainLoadResult r = terrain->LoadFile(dir);
  EXPECT_EQ(r.outcome, TerrainLoadOutcome::Rejected);
  EXPECT_TRUE(terrain.messages.AnyErrorContains("could not be read: Is a directory.  Using built in terrain."));
  EXPECT_TRUE(terrain.messages.AnyErrorContains("No built in terrain named"));

  const std::string plain = folder.File("plain");
  WriteBytes(plain, {1, 2, 3});
  terrain.messages.errors.clear();
  // A file used as a folder in the path gives ENOTDIR, which counts as unreadable rather than
  // missing.
  r = terrain->LoadFile(plain + "/terrain.2dt");
  EXPECT_EQ(r.outcome, TerrainLoadOutcome::Rejected);
  EXPECT_TRUE(terrain.messages.AnyErrorContains("Not a directory"));

  // Larger than any world: refused unread (a sparse file costs no disk).
  const std::string huge = folder.File("huge.2dt");
  // The golden bytes at the front would load, since trailing bytes are accepted; only the size can
  // cause the refusal.
  WriteBytes(huge, GoldenBytes());
  std::filesystem::resize_file(huge, kMaxWorldFileBytes + 1);
  terrain.messages.errors.clear();
  EXPECT_EQ(terrain->LoadFile(huge).outcome, TerrainLoadOutcome::Rejected);
  EXPECT_TRUE(terrain.messages.AnyErrorContains("could not be read: file too large."));
}

// ---- the fallback ladder against an injected resource table ----

std::vector<uint8_t> g_resource;
std::span<const unsigned char> FakeResource(std::string_view name) {
  // Names match without regard to ASCII case but otherwise in full, with no folder stripped. The
  // returned span points into g_resource, which must not change while a load is reading it.
  std::string lower(name);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (lower != "terrain.2dt") return {};
  return {g_resource.data(), g_resource.size()};
}

TEST_F(WorldFileTest, FallbackLadder) {
  GameTerrain::SetResourceFinder(&FakeResource);
  // local edits the file in the folder and builtIn edits the resource, each starting from
  // GoldenBytes; a cleared resource is the same as having none.
  struct Case {
    const char* name;
    const char* file;            // local file name in the folder
    bool writeLocal;
    std::function<void(std::vector<uint8_t>&)> local, builtIn;
    TerrainLoadSource source;
    std::vector<std::string> messages;
  };
  auto keep = [](std::vector<uint8_t>&) {};
  // A missing file under the default name falls back silently, a missing file under another name
  // is reported, and a refused one is reported in both cases. The messages are listed in the order
  // of the steps tried.
  const Case cases[] = {
      {"missing file", "terrain.2dt", false, keep, keep, TerrainLoadSource::BuiltIn, {}},
      {"version 10", "terrain.2dt", true, [](auto& b) { b[0] = 10; }, keep, TerrainLoadSource::BuiltIn,
       {"Local terrain file version mismatch.  Using built in terrain."}},
      {"W = 31", "terrain.2dt", true, [](auto& b) { PutI32(b, 9, 31); }, keep, TerrainLoadSource::BuiltIn,
       {"Local terrain file size mismatch.  Using built in terrain."}},
      // Another name has no built-in copy of its own: the built-in world all
      // the same, a missing file named in one line.
      {"other name, missing", "level2.2dt", false, keep, keep, TerrainLoadSource::BuiltIn,
       {"Terrain file \"level2.2dt\" not found.  Using built in terrain."}},
      {"other name in a folder, missing", "maps/level2.2dt", false, keep, keep, TerrainLoadSource::BuiltIn,
       {"Terrain file \"maps/level2.2dt\" not found.  Using built in terrain."}},
      {"the default name as ./terrain.2dt, missing: silent", "./terrain.2dt", false, keep, keep,
       TerrainLoadSource::BuiltIn, {}},
      {"other name, bad version", "level2.2dt", true, [](auto& b) { b[0] = 10; }, keep, TerrainLoadSource::BuiltIn,
       {"Local terrain file version mismatch.  Using built in terrain."}},
      {"other name, other size", "level2.2dt", true, [](auto& b) { PutI32(b, 9, 31); }, keep,
       TerrainLoadSource::BuiltIn, {"Local terrain file size mismatch.  Using built in terrain."}},
      {"other name, missing, no built-in world", "level2.2dt", false, keep, [](auto& b) { b.clear(); },
       TerrainLoadSource::Clear,
       {"Terrain file \"level2.2dt\" not found.  Using built in terrain.",
        "No built in terrain named \"terrain.2dt\".  Using clear terrain."}},
      {"built-in bad version", "terrain.2dt", false, keep, [](auto& b) { b[0] = 12; }, TerrainLoadSource::Clear,
       {"Built in terrain version mismatch.  Using clear terrain."}},
      {"built-in bad size", "terrain.2dt", false, keep, [](auto& b) { PutI32(b, 17, 1); }, TerrainLoadSource::Clear,
       {"Built in terrain file size mismatch.  Using clear terrain."}},
      {"missing resource", "terrain.2dt", false, keep, [](auto& b) { b.clear(); }, TerrainLoadSource::Clear, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_resource = GoldenBytes();
    c.builtIn(g_resource);
    const std::string path = folder.File(c.file);
    // Removes what an earlier case wrote, so a case without a local file finds none.
    std::filesystem::remove(path);
    if (c.writeLocal) {
      std::vector<uint8_t> b = GoldenBytes();
      c.local(b);
      WriteBytes(path, b);
    }
    // The resource is looked up by the path's file name only when it is
    // exactly the name: "folder/terrain.2dt" must miss, so load by name.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    Dirty();
    terrain.messages.errors.clear();
    const TerrainLoadResult r = terrain->LoadFile(c.file);
    std::filesystem::current_path(old);
    EXPECT_EQ(r.source, c.source);
    std::vector<std::string> want = c.messages;
    for (std::string& m : want) {
      const std::string prefix = folder.File("");
      if (m.find(prefix) != std::string::npos) m.replace(m.find(prefix), prefix.size(), "");
    }
    EXPECT_EQ(terrain.messages.errors, want);
    if (c.source == TerrainLoadSource::BuiltIn) {
      EXPECT_EQ(terrain->GetPatch(1, 1)->stubs.size(), 1u);
    }
    if (c.source == TerrainLoadSource::Clear) {
      EXPECT_TRUE(IsClear());
    }
  }
  // Folders are never stripped from the name.
  g_resource = GoldenBytes();
  EXPECT_FALSE(terrain->LoadBuiltIn("temp/terrain_3.2dt"));
  EXPECT_FALSE(terrain->LoadBuiltIn("./terrain.2dt"));
  EXPECT_TRUE(terrain->LoadBuiltIn("TERRAIN.2DT"));
}

// Loads write straight into the patches: whatever the old world held, every
// cut of the data leaves exactly what a fresh decode of the same bytes gives
// (tiles past the cut zero, no old record, flags and counter reset).
TEST_F(WorldFileTest, LoadsOverAFullWorldMatchAFreshDecode) {
  GameTerrain::SetResourceFinder(&FakeResource);
  const std::vector<uint8_t> full = GoldenBytes();
  const std::string path = folder.File("terrain.2dt");
  auto fillEverything = [&] {
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r) {
        GameTerrainPatch& p = *terrain->GetPatch(c, r);
        // This word is not empty and occurs nowhere in the golden world, so a position that the
        // load skips is noticed.
        for (GameTerrainTile& t : p.GetTiles()) t = {0x21, 7, 8, 9};
        GameObjectStub s;
        s.handle = 99;
        p.stubs.push_back(s);
        p.objectsSpawned = true;
        p.dirty = true;
      }
    terrain->nextObjectHandle = 777;
    GameObject::nextHandle = 777;
  };
  // ASSERT_EQ returns from the lambda only, not from the test, and needs the lambda to return
  // void.
  auto expectFresh = [&](const WorldDecodeResult& fresh) {
    if (!fresh.HeaderAccepted()) {
      EXPECT_TRUE(IsClear());
      EXPECT_EQ(GameObject::nextHandle, GameTerrain::kClearNextHandle);
      return;
    }
    EXPECT_EQ(terrain->nextObjectHandle, fresh.world.header.nextObjectHandle);
    EXPECT_EQ(GameObject::nextHandle, fresh.world.header.nextObjectHandle);
    EXPECT_EQ(terrain->startPosition, fresh.world.header.startPosition);
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r) {
        const GameTerrainPatch& p = *terrain->GetPatch(c, r);
        const WorldPatchData& want = fresh.world.patches[static_cast<std::size_t>(c + r * 2)];
        ASSERT_EQ(p.GetTiles(), want.tiles) << "patch " << c << ", " << r;
        ASSERT_EQ(p.stubs.size(), want.stubs.size()) << "patch " << c << ", " << r;
        for (auto a = p.stubs.begin(), b = want.stubs.begin(); a != p.stubs.end(); ++a, ++b)
          EXPECT_TRUE(SameStub(*a, *b));
        EXPECT_FALSE(p.objectsSpawned);
        EXPECT_FALSE(p.dirty);
      }
  };
  // Includes the full length, so the undamaged data is compared too. The direct decode is the
  // reference for both ways of loading.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    g_resource.assign(full.begin(), full.begin() + static_cast<long>(cut));
    const WorldDecodeResult fresh = DecodeWorld(g_resource, kSmall);

    fillEverything();
    // A damaged resource still counts as loaded; false means refused at the header.
    EXPECT_EQ(terrain->LoadBuiltIn("terrain.2dt"), fresh.HeaderAccepted());
    expectFresh(fresh);

    WriteBytes(path, g_resource);
    fillEverything();
    const TerrainLoadResult r = terrain->LoadFile(path);
    // A refused file falls back to clear: no resource has the folder's path as its name.
    EXPECT_EQ(r.source, fresh.HeaderAccepted() ? TerrainLoadSource::File : TerrainLoadSource::Clear);
    expectFresh(fresh);
  }
}

// ---- atomic save ----

struct FailingCalls {
  static inline int failAt = 0;  // 1 write (after 100 bytes), 2 fsync, 3 close, 4 rename
  static inline std::size_t written = 0;
  static ssize_t Write(int fd, const void* d, std::size_t n) {
    if (failAt == 1) {
      // The first 100 bytes go through, possibly as a short write, so the disk fills up in the
      // middle of the data and a partial file exists when the error comes.
      if (written >= 100) {
        errno = ENOSPC;
        return -1;
      }
      n = std::min<std::size_t>(n, 100 - written);
    }
    const ssize_t r = platform::RealFileSyscalls().write(fd, d, n);
    if (r > 0) written += static_cast<std::size_t>(r);
    return r;
  }
  static int Fsync(int fd) {
    if (failAt == 2) { errno = EIO; return -1; }
    return platform::RealFileSyscalls().fsync(fd);
  }
  static int Close(int fd) {
    // The descriptor is closed for real before the error is reported; otherwise each injected
    // failure would leak one.
    const int r = platform::RealFileSyscalls().close(fd);
    if (failAt == 3) { errno = EIO; return -1; }
    return r;
  }
  static int Rename(const char* a, const char* b) {
    // Fails before anything is moved, so the complete new file is left for the save to clean up.
    if (failAt == 4) { errno = EXDEV; return -1; }
    return platform::RealFileSyscalls().rename(a, b);
  }
};

TEST_F(WorldFileTest, FailedSavesLeaveTheOldFile) {
  const std::string path = folder.File("terrain.2dt");
  const std::vector<uint8_t> old = GoldenBytes();
  // Starts from the real table so that the calls not replaced keep working. The terrain is given
  // this local's address, so no save may happen after the test body ends; the fixture's destructor
  // then clears the setting.
  platform::FileSyscalls calls = platform::RealFileSyscalls();
  calls.write = &FailingCalls::Write;
  calls.fsync = &FailingCalls::Fsync;
  calls.close = &FailingCalls::Close;
  calls.rename = &FailingCalls::Rename;
  GameTerrain::SetSaveSyscalls(&calls);
  for (int failAt = 1; failAt <= 4; ++failAt) {
    SCOPED_TRACE(failAt);
    // Written anew each round so that damage from one failure cannot carry over into the next.
    WriteBytes(path, old);
    FailingCalls::failAt = failAt;
    FailingCalls::written = 0;
    terrain.messages.errors.clear();
    EXPECT_FALSE(terrain->SaveFile(path));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"terrain.2dt"});
    EXPECT_TRUE(terrain.messages.AnyErrorContains("Could not write terrain file \"" + path + "\""));
    EXPECT_TRUE(terrain.messages.AnyErrorContains(".  Nothing was saved."));
  }
  // The same replaced calls now succeed, which shows that the injected errors caused the failures.
  // Resetting the static also leaves it neutral for later use.
  FailingCalls::failAt = 0;
  EXPECT_TRUE(terrain->SaveFile(path));
  EXPECT_EQ(ReadBytes(path), terrain->Encode());
}

TEST_F(WorldFileTest, SaveRefusesForeignTargetsAndKeepsModes) {
  const std::string foreign = folder.File("notes.txt");
  WriteBytes(foreign, {'h', 'i'});
  EXPECT_FALSE(terrain->SaveFile(foreign));
  EXPECT_TRUE(terrain.messages.AnyErrorContains("Not saving over \"" + foreign + "\": it is not a terrain file."));
  EXPECT_EQ(ReadBytes(foreign), (std::vector<uint8_t>{'h', 'i'}));

  const std::string dir = folder.File("adir");
  std::filesystem::create_directory(dir);
  EXPECT_FALSE(terrain->SaveFile(dir));
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  EXPECT_FALSE(terrain->SaveFile(foreign + "/terrain.2dt"));  // ENOTDIR
  EXPECT_TRUE(terrain.messages.AnyErrorContains("Not a directory"));

  const std::string world = folder.File("world.2dt");
  WriteBytes(world, GoldenBytes());
  ::chmod(world.c_str(), 0640);
  EXPECT_TRUE(terrain->SaveFile(world));
  struct stat st {};
  ::stat(world.c_str(), &st);
  // Saving ends in a rename of a new file over the old one, so the old permission bits survive
  // only if they are carried over.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(terrain->SaveFile(folder.File("empty_new.2dt")));  // new files anywhere writable
}

TEST_F(WorldFileTest, LinksAtTheTarget) {
  const std::string real = folder.File("real.2dt");
  const std::string link = folder.File("link.2dt");
  WriteBytes(real, GoldenBytes());
  std::filesystem::create_symlink(real, link);
  // A world file reached through a link: the file it points to is replaced.
  EXPECT_TRUE(terrain->SaveFile(link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), terrain->Encode());

  // An undo slot that is a link is replaced itself; its target is untouched.
  WriteBytes(real, GoldenBytes());
  EXPECT_TRUE(terrain->SaveFile(link, SaveKind::Snapshot));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), GoldenBytes());
}

TEST_F(WorldFileTest, AutoSaveGuardAndSnapshots) {
  const std::string path = folder.File("terrain.2dt");
  std::vector<uint8_t> cut = GoldenBytes();
  // 300 lies inside the tiles of the third patch, which start at 289, so the header is accepted
  // and the load counts as damaged.
  cut.resize(300);
  WriteBytes(path, cut);
  EXPECT_EQ(terrain->LoadFile(path).outcome, TerrainLoadOutcome::Damaged);
  // Refused, because the world in memory holds only what could be read of that file.
  EXPECT_FALSE(terrain->SaveFile(path, SaveKind::Auto));
  EXPECT_TRUE(terrain.messages.AnyErrorContains("Auto-save skipped: \"" + path + "\" did not load cleanly."));
  EXPECT_EQ(ReadBytes(path), cut);
  // An explicit save overrides the guard and lifts it: the file now matches the world, so the
  // auto-save that follows goes through.
  EXPECT_TRUE(terrain->SaveFile(path, SaveKind::Explicit));
  EXPECT_TRUE(terrain->SaveFile(path, SaveKind::Auto));

  // A missing file may always be created by an auto-save.
  std::filesystem::remove(path);
  EXPECT_TRUE(terrain->SaveFile(path, SaveKind::Auto));

  // An undo slot never written changes nothing.
  Dirty();
  // Encoding covers tiles, records, start position and next handle, so one comparison shows
  // whether the failed loads changed them.
  const std::vector<uint8_t> before = terrain->Encode();
  EXPECT_FALSE(terrain->LoadSnapshot(folder.File("temp_terrain_4.2dt")));
  EXPECT_EQ(terrain->Encode(), before);
  WriteBytes(folder.File("slot.2dt"), cut);
  // LoadFile keeps what it can of such data; a snapshot is all or nothing.
  EXPECT_FALSE(terrain->LoadSnapshot(folder.File("slot.2dt")));
  EXPECT_EQ(terrain->Encode(), before);
  // Refused after its record was read: nothing of it reaches the next undo.
  std::vector<uint8_t> inText = GoldenBytes();
  // Bytes 553 to 584 hold the complete fixed fields and 585 the first text byte, so the cut comes
  // after the record has been started.
  inText.resize(586);
  WriteBytes(folder.File("slot.2dt"), inText);
  EXPECT_FALSE(terrain->LoadSnapshot(folder.File("slot.2dt")));
  EXPECT_EQ(terrain->Encode(), before);
  // A complete one replaces the world whole: its tiles, its records and none of the old.
  WriteBytes(folder.File("slot.2dt"), GoldenBytes());
  EXPECT_TRUE(terrain->LoadSnapshot(folder.File("slot.2dt")));
  EXPECT_EQ(terrain->GetPatch(1, 1)->stubs.size(), 1u);
  // Also proves that the start position and next handle came from the slot.
  EXPECT_EQ(terrain->Encode(), GoldenBytes());
}

}  // namespace
