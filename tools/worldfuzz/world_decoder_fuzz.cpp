// Fuzz target for the world file decoder, on the small 2/4/2 world.
//
// With libFuzzer (clang only):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
//     -DVORLASSA_LIBFUZZER -I. tools/worldfuzz/world_decoder_fuzz.cpp -o build-x/worldfuzz
//   build-x/worldfuzz -max_len=4096 corpus/
// Any other build makes a replayer: worldfuzz FILE... runs each file through
// the same checks (to reproduce a finding without libFuzzer); with no files
// it writes the seed world to stdout.
//
// Checks, beyond memory safety: every record kept is finite with sizes of at
// least 0.1 and a terminated text, no more records than the data could
// hold, the next handle above every record handle, and a decoded world
// re-encodes to bytes that decode cleanly to the same bytes again.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// The tool links the same codec as the game.
#include "engine/terrain/world_file_codec.cpp"

namespace {

constexpr WorldDims kFuzzDims{2, 4, 2};

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "world decoder check failed: %s\n", what);
  std::abort();
}

void CheckDecode(std::span<const uint8_t> bytes) {
  const WorldDecodeResult r = DecodeWorld(bytes, kFuzzDims);
  if (!r.HeaderAccepted()) {
    Require(r.world.patches.empty(), "patches filled for a refused header");
    return;
  }
  Require(r.world.patches.size() == static_cast<std::size_t>(kFuzzDims.PatchCount()),
          "patch count");
  std::size_t records = 0;
  long long maxHandle = LLONG_MIN;
  for (const WorldPatchData& p : r.world.patches) {
    Require(p.tiles.size() == static_cast<std::size_t>(kFuzzDims.TilesPerPatch()), "tile count");
    for (const GameObjectStub& s : p.stubs) {
      ++records;
      Require(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.angle) &&
                  std::isfinite(s.sx) && std::isfinite(s.sy),
              "non-finite record kept");
      Require(std::fabs(s.sx) >= 0.1f && std::fabs(s.sy) >= 0.1f, "size below 0.1");
      Require(std::memchr(s.text, 0, GameObjectStub::kTextSize) != nullptr, "unterminated text");
      if (s.handle > maxHandle) maxHandle = s.handle;
    }
  }
  Require(records <= bytes.size() / kStubFixedBytes + 1, "more records than the data holds");
  Require(std::isfinite(r.world.header.startPosition.x) &&
              std::isfinite(r.world.header.startPosition.y),
          "non-finite start position");
  if (records && maxHandle < INT_MAX)
    Require(r.world.header.nextObjectHandle > maxHandle, "next handle not above the records");

  const std::vector<uint8_t> again = EncodeWorld(r.world);
  const WorldDecodeResult r2 = DecodeWorld(again, kFuzzDims);
  Require(r2.status == WorldDecodeStatus::Clean, "re-encoded world not clean");
  Require(EncodeWorld(r2.world) == again, "re-encoded world not stable");
}

// A small valid world with one record: the seed of a corpus.
std::vector<uint8_t> SeedWorld() {
  WorldData w;
  w.Reset(kFuzzDims);
  w.header.startPosition = {1.5f, -2.5f};
  w.header.nextObjectHandle = 100;
  w.patches[2].tiles[4] = {0x80, 3, 4, 5};
  GameObjectStub s;
  s.type = 5;
  s.x = -3;
  s.y = 4;
  s.sx = 2;
  s.sy = 3;
  s.handle = 7;
  std::memcpy(s.text, "a\\nb", 5);
  w.patches[3].stubs.push_back(s);
  return EncodeWorld(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CheckDecode(std::span<const uint8_t>(data, size));
  return 0;
}

#ifndef VORLASSA_LIBFUZZER
int main(int argc, char** argv) {
  if (argc < 2) {
    const std::vector<uint8_t> seed = SeedWorld();
    std::fwrite(seed.data(), 1, seed.size(), stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    CheckDecode(bytes);
  }
  return 0;
}
#endif
