// Helpers of the world checker's tests: the rules a list of findings names,
// a readable listing of them, and a check of a small world built from source.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/worldgen/world_checker.h"
#include "tools/worldgen/world_generator.h"

inline std::set<std::string> Rules(const std::vector<WorldViolation>& list) {
  std::set<std::string> rules;
  for (const WorldViolation& v : list) rules.insert(v.rule);
  return rules;
}

inline std::string Describe(const std::vector<WorldViolation>& list) {
  std::string text;
  for (const WorldViolation& v : list) text += FormatViolation(v) + "\n";
  return text;
}

// The findings of one rule.
inline std::vector<WorldViolation> OfRule(const std::vector<WorldViolation>& list, const std::string& rule) {
  std::vector<WorldViolation> out;
  for (const WorldViolation& v : list)
    if (v.rule == rule) out.push_back(v);
  return out;
}

inline std::vector<WorldViolation> CheckSmallWorld(const std::string& source,
                                                   std::string_view font = BuiltinFontDescription()) {
  const WorldBuild b = BuildWorldFromSource(source);
  EXPECT_TRUE(b.errors.empty()) << b.errors.front();
  return CheckWorld(b.world, b.routes, font);
}
