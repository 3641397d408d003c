// Writes the game's music: musicgen [output folder] [-seconds N], by default
// resources/music with the whole loops (-seconds renders only the first N
// seconds of each, as a shorter loop). Each file replaces its old copy only
// after a complete write.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/asset_files.h"
#include "tools/musicgen/music_synth.h"

int main(int argc, char** argv) {
  std::string folder = "resources/music";
  double seconds = 0.0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      folder = arg;
    }
  }
  for (const musicgen::Track& track : musicgen::AllTracks()) {
    const long frames = static_cast<long>(seconds * musicgen::kRate);
    const std::vector<unsigned char> bytes = musicgen::EncodeTrack(musicgen::Render(track, frames), track.name);
    const std::string path = folder + "/" + track.name + ".ogg";
    if (bytes.empty() || !assetgen::SaveBinaryFile(path, bytes.data(), bytes.size())) return 1;
    std::printf("%s: %zu bytes, %.2f s\n", path.c_str(), bytes.size(),
                static_cast<double>(frames > 0 ? std::min(frames, track.Frames()) : track.Frames()) / musicgen::kRate);
  }
  return 0;
}
