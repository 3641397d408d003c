// Writes the game's built-in sounds: soundgen [output folder], by default
// resources/sounds. Each file replaces its old copy only after a complete
// write.
#include <cstdio>
#include <string>

#include "tools/common/asset_files.h"
#include "tools/soundgen/sound_synth.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "resources/sounds";
  for (const soundgen::SoundDef& def : soundgen::AllSounds()) {
    const std::vector<unsigned char> bytes = soundgen::WaveFile(soundgen::Render(def));
    const std::string path = folder + "/" + def.name + ".wav";
    if (!assetgen::SaveBinaryFile(path, bytes.data(), bytes.size())) return 1;
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}
