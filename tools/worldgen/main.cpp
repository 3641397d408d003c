// worldgen: builds the built-in world from world.txt, checks its content
// rules over the world as the game reads it back, and writes it only when
// nothing is violated.
//   worldgen [output]        (default resources/world/terrain.2dt)
//   worldgen --check file    checks an existing world file
//   worldgen --preview file  writes a 512 x 512 review PNG of the built-in world and
//                            its legend (file.legend.txt)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/common/asset_files.h"
#include "tools/worldgen/world_checker.h"
#include "tools/worldgen/world_generator.h"
#include "tools/worldgen/world_preview.h"

namespace {

bool Report(const std::vector<WorldViolation>& violations) {
  for (const WorldViolation& v : violations) std::fprintf(stderr, "worldgen: %s\n", FormatViolation(v).c_str());
  return violations.empty();
}

int CheckFile(const std::string& path, const std::vector<WorldRoute>& routes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "worldgen: could not read %s\n", path.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!Report(CheckWorldBytes(bytes, routes))) return 1;
  std::printf("worldgen: %s meets every rule\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const WorldBuild build = GenerateBuiltinWorldBuild();
  for (const std::string& e : build.errors) std::fprintf(stderr, "worldgen: world.txt %s\n", e.c_str());
  if (!build.errors.empty()) return 1;
  if (argc > 2 && std::string(argv[1]) == "--check") return CheckFile(argv[2], build.routes);
  if (argc > 2 && std::string(argv[1]) == "--preview") {
    const std::string legend = std::string(argv[2]) + ".legend.txt";
    if (!WritePreviewPng(argv[2], RenderWorldPreview(build.world), 512, 512) ||
        !assetgen::SaveTextFile(legend, RenderPreviewLegend(build.world))) {
      std::fprintf(stderr, "worldgen: could not write %s\n", argv[2]);
      return 1;
    }
    std::printf("worldgen: wrote %s and %s\n", argv[2], legend.c_str());
    return 0;
  }

  // Anything else that looks like an option is refused rather than taken
  // for the output path.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: worldgen [output] | --check file | --preview file\n");
    return 2;
  }
  const std::string out = argc > 1 ? argv[1] : "resources/world/terrain.2dt";
  const std::vector<uint8_t> bytes = EncodeWorld(build.world);
  if (!Report(CheckWorldBytes(bytes, build.routes))) {
    std::fprintf(stderr, "worldgen: not writing %s\n", out.c_str());
    return 1;
  }
  if (!assetgen::SaveBinaryFile(out, bytes.data(), bytes.size())) return 1;
  std::printf("worldgen: wrote %s (%zu bytes)\n", out.c_str(), bytes.size());
  return 0;
}
