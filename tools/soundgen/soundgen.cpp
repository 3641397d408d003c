// Writes the game's built-in sounds: soundgen [output folder], by default
// resources/sounds. Each file is written to a temporary name and renamed
// only after a complete write.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/soundgen/sound_synth.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "resources/sounds";
  for (const soundgen::SoundDef& def : soundgen::AllSounds()) {
    const std::vector<unsigned char> bytes = soundgen::WaveFile(soundgen::Render(def));
    const std::string path = folder + "/" + def.name + ".wav";
    const std::string temp = path + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) {
        std::fprintf(stderr, "soundgen: could not write %s\n", temp.c_str());
        std::remove(temp.c_str());
        return 1;
      }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "soundgen: could not rename %s\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  }
  return 0;
}
