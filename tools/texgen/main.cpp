// texgen: writes every built-in texture image of the game (except the font
// page and the watermark, which fontgen makes) as PNG.
//
//   texgen [output-dir] [--contact-sheet file.png]
//
// output-dir defaults to resources/textures. The output is deterministic: two
// runs write identical files. With TEXGEN_TRACE set, each name is printed to
// stderr before it is made (to find the image behind a failed check).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "tools/texgen/assets.h"
#include "tools/common/asset_files.h"

using namespace texgen;

namespace {

// Every image side by side on a checker background, for looking at the set.
Image ContactSheet(const std::vector<std::pair<std::string, Image>>& images) {
  constexpr int kCell = 132, kCols = 12;
  const int rows = int(images.size() + kCols - 1) / kCols;
  Image sheet(kCols * kCell, rows * kCell);
  for (int j = 0; j < sheet.h; ++j)
    for (int i = 0; i < sheet.w; ++i) {
      const float v = ((i / 8 + j / 8) % 2) ? 0.32f : 0.22f;
      sheet.at(i, j) = Rgb(v, v, v * 1.1f, 1);
    }
  for (std::size_t n = 0; n < images.size(); ++n) {
    const Image& img = images[n].second;
    const int ox = int(n % kCols) * kCell + 2, oy = int(n / kCols) * kCell + 2;
    const int side = std::max(img.w, img.h);
    for (int j = 0; j < 128; ++j)
      for (int i = 0; i < 128; ++i) {
        const int sx = i * side / 128, sy = j * side / 128;
        if (sx >= img.w || sy >= img.h) continue;
        Over(sheet.at(ox + i, oy + j), img.at(sx, sy));
      }
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = "resources/textures";
  std::filesystem::path sheetPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--contact-sheet") == 0 && i + 1 < argc) sheetPath = argv[++i];
    else dir = argv[i];
  }
  std::vector<Asset> assets;
  AddEffectTextures(assets);
  AddActorTextures(assets);
  AddTileTextures(assets);

  std::set<std::string> names;
  std::vector<std::pair<std::string, Image>> made;
  for (const Asset& a : assets) {
    if (!names.insert(a.name).second) {
      std::fprintf(stderr, "texture %s is listed twice\n", a.name.c_str());
      return 1;
    }
    if (std::getenv("TEXGEN_TRACE")) std::fprintf(stderr, "%s\n", a.name.c_str());
    Image img = a.make();
    if (img.w != a.w || img.h != a.h) {
      std::fprintf(stderr, "texture %s is %d x %d, expected %d x %d\n", a.name.c_str(), img.w, img.h, a.w, a.h);
      return 1;
    }
    BleedRgb(img, a.name.rfind("tile_", 0) == 0);
    if (!assetgen::SavePngRgba(dir / (a.name + ".png"), img.w, img.h, ToBytes(img))) return 1;
    if (!sheetPath.empty()) made.emplace_back(a.name, std::move(img));
  }
  if (!sheetPath.empty()) {
    const Image sheet = ContactSheet(made);
    if (!assetgen::SavePngRgba(sheetPath, sheet.w, sheet.h, ToBytes(sheet))) return 1;
  }
  std::printf("%zu textures written to %s\n", assets.size(), dir.string().c_str());
  return 0;
}
