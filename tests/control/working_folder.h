// A fresh, empty working folder for the duration of a test: the game reads
// and writes its save, world and override files relative to it, so a stale
// file from an earlier run must never change a result.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class WorkingFolder {
 public:
  WorkingFolder() : saved(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlassa_control_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    folder = pattern;
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::filesystem::current_path(saved);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }

 private:
  std::filesystem::path saved;
  std::filesystem::path folder;
};
