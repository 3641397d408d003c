#include "engine/core/builtin_resources.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuiltinResources, FoundByFileNameInAnyCase) {
  auto a = FindBuiltinResource("readme_probe.txt");
  auto b = FindBuiltinResource("README_PROBE.TXT");
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()), a.size()), "hello");
  EXPECT_EQ(a.data(), b.data());
  EXPECT_TRUE(FindBuiltinResource("no_such_file.png").empty());
  EXPECT_TRUE(FindBuiltinResource("").empty());
}

TEST(BuiltinResources, TableIsSortedAndSized) {
  auto all = AllBuiltinResources();
  ASSERT_FALSE(all.empty());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(std::string(all[i - 1].name), std::string(all[i].name));
}
