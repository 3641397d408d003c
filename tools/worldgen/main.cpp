// worldgen: writes the built-in world file.
//   worldgen [output]   (default resources/world/terrain.2dt)
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/worldgen/world_generator.h"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "resources/world/terrain.2dt";
  const std::vector<uint8_t> bytes = GenerateBuiltinWorldBytes();
  const std::string temp = out + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::fprintf(stderr, "worldgen: could not write %s\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "worldgen: could not replace %s\n", out.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  std::printf("worldgen: wrote %s (%zu bytes)\n", out.c_str(), bytes.size());
  return 0;
}
