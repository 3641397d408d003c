/*
 * Looks up built-in resources by full file name, extension included, in either letter case, and
 * expects an empty result for a miss. The list of them all is then checked for order and non-zero
 * sizes.
 */
#include "engine/core/builtin_resources.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuiltinResources, FoundByFileNameInAnyCase) {
  auto a = FindBuiltinResource("terrain.2dt");
  auto b = FindBuiltinResource("TERRAIN.2DT");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(a.size(), b.size());
  // The texture and the sound of one name are different resources.
  auto png = FindBuiltinResource("digGun.png");
  auto wav = FindBuiltinResource("DIGGUN.WAV");
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(wav.empty());
  // A PNG signature opens with the byte 0x89, so its letters start at offset 1.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 1, 3), "PNG");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.data()), 4), "RIFF");
  EXPECT_TRUE(FindBuiltinResource("no_such_file.png").empty());
  EXPECT_TRUE(FindBuiltinResource("digGun").empty());
  EXPECT_TRUE(FindBuiltinResource("").empty());
}

TEST(BuiltinResources, TableIsSortedWithUniqueNames) {
  auto all = AllBuiltinResources();
  ASSERT_FALSE(all.empty());
  // Strict less-than between neighbours also rules out duplicates.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(std::string(all[i - 1].name), std::string(all[i].name));
  for (const auto& r : all) EXPECT_GT(r.size, 0u) << r.name;
}
