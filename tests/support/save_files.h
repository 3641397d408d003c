// A save file written into the working folder as a save of the game leaves
// it, for tests that start from a saved run.
#pragma once

#include <cstdint>
#include <fstream>
#include <vector>

#include "game/control/save_file.h"

inline void WriteSaveFile(const SaveFileContents& contents) {
  const std::vector<uint8_t> bytes = EncodeSaveFile(contents);
  std::ofstream(kSaveFileName, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
