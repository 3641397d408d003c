// Screenshot numbering and writing (no device needed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/snapshot.h"
#include "platform/gfx/image_io.h"

namespace {

namespace fs = std::filesystem;

// Checks screenshot names and numbers as plain functions, then real files in a temporary folder,
// then the request queue. WriteSnapshot takes its number from what the folder holds and returns
// the path, or an empty string on failure. SaveSnapshot just adds a request, which
// CaptureSnapshots later consumes. The folder setting and the pending requests outlast a test, so
// the fixture resets both.
TEST(SnapshotNumbering, NextNumberFromTheFolderListing) {
  struct Case {
    std::vector<std::string> names;
    int next;
  } cases[] = {
      {{}, 0},
      {{"snapshot_0041.png", "snapshot_0007.png"}, 42},
      {{"snapshot_9999.png", "snapshot_10000.png"}, 10001},  // not by name order
      {{"snapshot_0003.png", "snapshot_old.png"}, 4},         // non-numeric ignored
      {{"snapshot_old.png"}, 0},
      {{"Snapshot_0005.PNG"}, 6},                             // case-insensitive mounts
      {{"snapshot_0012_b.png"}, 13},                          // leading digits count
      {{"snapshot_-3.png", "snapshot_+4.png", "snapshot_.png"}, 0},
      {{"snapshot_99999999999999.png", "snapshot_0002.png"}, 3},  // overflow ignored
      {{"snapshot_2147483647.png"}, 0},                           // no number after it
      {{"snapshot_0008.jpg", "other_0009.png", "snapshot_0001.png.bak"}, 0},
  };
  for (const Case& c : cases) {
    std::string all;
    for (const std::string& n : c.names) all += n + " ";
    EXPECT_EQ(NextSnapshotNumber(c.names), c.next) << all;
  }
}

TEST(SnapshotNumbering, FileNamesHaveAtLeastFourDigits) {
  EXPECT_EQ(SnapshotFileName(0), "snapshot_0000.png");
  EXPECT_EQ(SnapshotFileName(42), "snapshot_0042.png");
  // Four is a minimum width: a longer number is written in full, which is why numbering compares
  // values and not names.
  EXPECT_EQ(SnapshotFileName(10001), "snapshot_10001.png");
}

struct SnapshotFolderTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // The test's name is part of the path, so tests in this fixture do not see each other's files.
    dir = fs::temp_directory_path() /
          ("vorlassa_snapshots_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an aborted run would shift the expected numbers.
    fs::remove_all(dir);
    // Set but not created, so the first write has to make the folder itself.
    SetSnapshotFolder((dir / "snapshots").string());
  }
  void TearDown() override {
    SetSnapshotFolder("snapshots");
    ClearSnapshotRequests();
    fs::remove_all(dir);
  }
};

TEST_F(SnapshotFolderTest, WritesNumberedFilesIntoANewFolder) {
  // Four RGBA pixels: red and green in the top row, blue and dark grey below.
  const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
  EXPECT_EQ(fs::path(WriteSnapshot(2, 2, rgba.data())).filename(), "snapshot_0000.png");
  EXPECT_EQ(fs::path(WriteSnapshot(2, 2, rgba.data())).filename(), "snapshot_0001.png");
  { std::ofstream(dir / "snapshots" / "snapshot_0041.png") << "x"; }
  // The highest number on disk is now 41, so the next is 42; a counter kept in memory would have
  // given 2.
  EXPECT_EQ(fs::path(WriteSnapshot(2, 2, rgba.data())).filename(), "snapshot_0042.png");

  gfx::Image image;
  ASSERT_TRUE(gfx::DecodeImageFile((dir / "snapshots" / "snapshot_0001.png").string(), &image));
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.rgba[0], 255);  // top-left red, row 0 is the top
  // Byte 5 is the green of pixel 1 and byte 10 the blue of pixel 2, the first of the second row,
  // so a swapped channel or flipped row would show.
  EXPECT_EQ(image.rgba[5], 255);
  EXPECT_EQ(image.rgba[10], 255);
}

TEST_F(SnapshotFolderTest, AFailedWriteLeavesNoFile) {
  // The folder path is taken by a regular file, so nothing can be written.
  fs::create_directories(dir);
  { std::ofstream(dir / "snapshots") << "not a folder"; }
  // Exactly 2 * 2 * 4 bytes: the picture is valid and the folder alone causes the failure.
  const std::vector<unsigned char> rgba(16, 255);
  EXPECT_EQ(WriteSnapshot(2, 2, rgba.data()), "");
  // The file in the way is neither replaced nor deleted.
  EXPECT_TRUE(fs::is_regular_file(dir / "snapshots"));
  EXPECT_EQ(WriteSnapshot(0, 2, rgba.data()), "");
}

TEST_F(SnapshotFolderTest, RequestsWaitForThePresentAndNeedADevice) {
  SaveSnapshot();
  SaveSnapshot();
  EXPECT_EQ(PendingSnapshotCount(), 2);
  EXPECT_FALSE(fs::exists(dir / "snapshots"));  // nothing is read inside the step
  // No device: the requests are dropped, nothing is written.
  EXPECT_EQ(CaptureSnapshots(), 0);
  EXPECT_EQ(PendingSnapshotCount(), 0);
  EXPECT_FALSE(fs::exists(dir / "snapshots"));
}

}  // namespace
