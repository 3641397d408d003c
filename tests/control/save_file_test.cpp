// The save file's layout and its validating reader, and the control's probe
// that offers "Continue" only for a save a load can continue from.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/control/game_control.h"
#include "game/control/save_file.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_host.h"

namespace {

// Pins down the save format byte by byte and the verdict on files that do not follow it. One
// filled sample is encoded, inspected at fixed offsets and decoded again. The probe cases start
// from those valid bytes or from a few raw ones, alter them and write them under the save's name.
// ReadSaveFile must then give the listed status, and a GameControl built afterwards must offer to
// continue exactly when that status is Valid.
SaveFileContents SampleContents() {
  SaveFileContents c;
  c.record.explored[0] = 1;
  c.record.explored[5 * 32 + 1] = 2;
  c.record.explored[1023] = 4;
  c.record.energy = 42.5f;
  c.record.maxEnergy = 120.0f;
  c.record.missiles = 7;
  c.record.maxMissiles = 10;
  c.record.longShotCount = 2;
  c.record.hasMiningLaser = true;
  c.record.bounceCount = 3;
  c.record.hasJumpBoosters = true;
  c.record.savePositionX = -1730.0f;
  c.record.savePositionY = -2260.5f;
  c.record.savePositionAngle = 0.25f;
  c.runTime = 125.5f;
  c.removedObjects = {17223, 10001};
  c.openedDoors = {36984};
  return c;
}

// Builds the value from single bytes, lowest first, so the result does not depend on the byte
// order of the machine running the test. The four bytes from at on must lie inside b.
uint32_t U32At(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
float F32At(const std::vector<uint8_t>& b, std::size_t at) { return std::bit_cast<float>(U32At(b, at)); }

// The fields sit at their fixed little-endian offsets, reserved bytes are 0.
TEST(SaveFileLayout, FieldsAtTheirOffsets) {
  const std::vector<uint8_t> b = EncodeSaveFile(SampleContents());
  // The fixed part is 1 version byte, 4140 bytes of record, 4 of run time and two 4-byte counts,
  // 4153 in all. Each handle adds 4, so two removed objects and one door give 4165. The assertion
  // also keeps the reads below inside the vector.
  ASSERT_EQ(b.size(), 4153u + 4 * 2 + 4 * 1);
  EXPECT_EQ(b[0], 12);
  EXPECT_EQ(U32At(b, 1 + 0), 1u);
  // Each explored entry takes 4 bytes: index 5 * 32 + 1 = 161 lies 644 bytes into the record, and
  // all 1024 fill its first 4096.
  EXPECT_EQ(U32At(b, 1 + 4 * (5 * 32 + 1)), 2u);
  EXPECT_EQ(U32At(b, 1 + 4 * 1023), 4u);
  EXPECT_FLOAT_EQ(F32At(b, 1 + 4096), 42.5f);
  EXPECT_FLOAT_EQ(F32At(b, 1 + 4100), 120.0f);
  EXPECT_EQ(U32At(b, 1 + 4104), 7u);
  EXPECT_EQ(U32At(b, 1 + 4108), 10u);
  EXPECT_EQ(U32At(b, 1 + 4112), 2u);
  EXPECT_EQ(b[1 + 4116], 1);
  // The OR is 0 only if all three bytes are. They pad the one-byte flag to 4, which puts the next
  // field at 4120.
  EXPECT_EQ(b[1 + 4117] | b[1 + 4118] | b[1 + 4119], 0);
  EXPECT_EQ(U32At(b, 1 + 4120), 3u);
  EXPECT_EQ(b[1 + 4124], 1);
  EXPECT_EQ(b[1 + 4125] | b[1 + 4126] | b[1 + 4127], 0);
  EXPECT_FLOAT_EQ(F32At(b, 1 + 4128), -1730.0f);
  EXPECT_FLOAT_EQ(F32At(b, 1 + 4132), -2260.5f);
  EXPECT_FLOAT_EQ(F32At(b, 1 + 4136), 0.25f);
  EXPECT_FLOAT_EQ(F32At(b, 4141), 125.5f);
  EXPECT_EQ(U32At(b, 4145), 2u);
  // Handles come out in the order the sample lists them, not sorted.
  EXPECT_EQ(U32At(b, 4149), 17223u);
  EXPECT_EQ(U32At(b, 4153), 10001u);
  // This count follows the first list directly, so its offset depends on that list's length: 4149
  // + 2 * 4 = 4157. With nothing removed it would sit at 4149.
  EXPECT_EQ(U32At(b, 4157), 1u);
  EXPECT_EQ(U32At(b, 4161), 36984u);
}

TEST(SaveFileLayout, EmptySetsGiveTheShortestFileAndTheInitialRecordRoundTrips) {
  const SaveFileContents initial;
  const std::vector<uint8_t> b = EncodeSaveFile(initial);
  EXPECT_EQ(b.size(), 4153u);
  const SaveFileReadResult r = DecodeSaveFile(b);
  ASSERT_EQ(r.status, SaveFileStatus::Valid);
  EXPECT_EQ(r.contents, initial);
  // The comparison above would still hold if a default changed, since both sides would change with
  // it; these literals fix the starting values themselves.
  EXPECT_FLOAT_EQ(r.contents.record.energy, 50.0f);
  EXPECT_FLOAT_EQ(r.contents.record.maxEnergy, 100.0f);
  EXPECT_FLOAT_EQ(r.contents.record.savePositionX, -890.0f);
  EXPECT_FLOAT_EQ(r.contents.record.savePositionY, 2099.0f);
  EXPECT_FLOAT_EQ(r.contents.record.savePositionAngle, 1.5707964f);
}

// Reserved bytes are ignored when read, so a writer that left garbage there
// still gives a valid save.
TEST(SaveFileLayout, ReservedBytesAreIgnored) {
  std::vector<uint8_t> b = EncodeSaveFile(SampleContents());
  // Record offsets 4117 and 4127 are padding behind the flags at 4116 and 4124; the flags
  // themselves stay as encoded.
  b[1 + 4117] = 0xAB;
  b[1 + 4127] = 0xCD;
  const SaveFileReadResult r = DecodeSaveFile(b);
  ASSERT_EQ(r.status, SaveFileStatus::Valid);
  EXPECT_EQ(r.contents, SampleContents());
}

// How a file on disk is judged, and what the control's constructor makes of it.
struct ProbeCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(const std::filesystem::path& file)> make;  // null: no file
  SaveFileStatus status;
};

// Binary mode matters: text mode on Windows would turn each byte 10 into two bytes and shift every
// later offset.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Valid() { return EncodeSaveFile(SampleContents()); }
std::vector<uint8_t> Edited(std::function<void(std::vector<uint8_t>&)> edit) {
  std::vector<uint8_t> b = Valid();
  edit(b);
  return b;
}
// The inverse of U32At. It overwrites in place, so the file keeps its length and only the stored
// number changes.
void PutU32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The first byte is judged before the rest: an empty file or one starting with 11 is WrongVersion,
// while a fault behind a 12 is Damaged. The counts patched at 4145 and 4157 sit there only because
// the sample has two removed objects. 0xFFFFFFFF stands for -1 when read as a signed count.
const ProbeCase kProbeCases[] = {
    {"NoFile", nullptr, SaveFileStatus::Missing},
    {"Empty", [](const auto& f) { WriteBytes(f, {}); }, SaveFileStatus::WrongVersion},
    {"FirstByte11", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { b[0] = 11; })); },
     SaveFileStatus::WrongVersion},
    {"ValidFile", [](const auto& f) { WriteBytes(f, Valid()); }, SaveFileStatus::Valid},
    {"VersionByteOnly", [](const auto& f) { WriteBytes(f, {12}); }, SaveFileStatus::Damaged},
    {"CutInsideTheRecord", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { b.resize(2000); })); },
     SaveFileStatus::Damaged},
    {"CutInsideTheDoorList", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { b.pop_back(); })); },
     SaveFileStatus::Damaged},
    {"ByteAfterTheLastHandle", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { b.push_back(0); })); },
     SaveFileStatus::Damaged},
    {"NegativeRemovedCount", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { PutU32(b, 4145, 0xFFFFFFFFu); })); },
     SaveFileStatus::Damaged},
    // A count far beyond the file's end is refused without trying to hold it.
    {"HugeDoorCount", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { PutU32(b, 4157, 0x7FFFFFFFu); })); },
     SaveFileStatus::Damaged},
    {"FlagNeitherZeroNorOne", [](const auto& f) { WriteBytes(f, Edited([](auto& b) { b[1 + 4116] = 2; })); },
     SaveFileStatus::Damaged},
    {"FolderOfThatName", [](const auto& f) { std::filesystem::create_directory(f); }, SaveFileStatus::Missing},
    // Beyond any save this game writes: judged by the first byte, never read whole
    // (the sparse tail costs no disk).
    {"OversizedCurrentVersion",
     [](const auto& f) {
       // The 4165 valid bytes stay in front and resize_file extends the file with zeros to 17 MiB,
       // so the first byte is still 12.
       WriteBytes(f, Valid());
       std::filesystem::resize_file(f, 17u << 20);
     },
     SaveFileStatus::Damaged},
    {"OversizedOtherVersion",
     [](const auto& f) {
       // Same size, but with 11 in front: the version decides before the length does.
       WriteBytes(f, {11});
       std::filesystem::resize_file(f, 17u << 20);
     },
     SaveFileStatus::WrongVersion},
};

class SaveFileProbeTest : public ::testing::TestWithParam<ProbeCase> {
 protected:
  platform::FakeHost host;
  WorkingFolder folder;
};

TEST_P(SaveFileProbeTest, ReaderAndConstructorAgree) {
  const ProbeCase& c = GetParam();
  if (c.make) c.make(kSaveFileName);
  const SaveFileReadResult r = ReadSaveFile(kSaveFileName);
  EXPECT_EQ(r.status, c.status);
  if (c.status == SaveFileStatus::Valid) {
    EXPECT_EQ(r.contents, SampleContents());
  }

  // Built only after the file is in place, because the constructor is what looks at it.
  auto control = std::make_unique<GameControl>();
  // Missing, WrongVersion and Damaged all have to come out as false here.
  EXPECT_EQ(control->HasContinuableSave(), c.status == SaveFileStatus::Valid);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFileProbeTest, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
