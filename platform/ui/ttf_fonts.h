// The program's one font loader and rasteriser, over SDL2_ttf: faces by
// (face name, cell height in pixels), measured and rasterised on the CPU.
// The dialog layer's fonts and the overlay text both come from here.
// "Arial" is Liberation Sans Regular and "Arial Bold" Liberation Sans Bold;
// the point size is the one whose font height equals the cell height, the
// line advance is that height, and kerning is off.
//
// Font files are found through a FontSource by file name, so the faces open
// from memory (the built-in copies, or a local file read by the engine) and
// never from a system font folder.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"

typedef struct _TTF_Font TTF_Font;

namespace ui {

// The bytes of a font file. SDL2_ttf reads them for as long as a face made
// from them is open, so bytes read into memory are owned here and shared with
// the faces; built-in bytes need no owner.
struct FontBytes {
  std::span<const unsigned char> data;
  std::shared_ptr<const std::vector<unsigned char>> owned;
};
// The font file of that name ("LiberationSans-Bold.ttf"), or empty data.
using FontSource = std::function<FontBytes(const std::string& fileName)>;

// The font file name of a face name; empty for a face the program does not have.
std::string FontFileForFace(const std::string& face);
// Whether the bytes open as a TrueType or OpenType font.
bool IsUsableFont(const FontBytes& bytes);
// The smallest point size whose font height reaches the cell height; 0 when
// the bytes do not open as a font.
int FindPointSizeForHeight(const FontBytes& bytes, int heightPx);

class TtfFontSet : public FontSet {
 public:
  using ErrorSink = std::function<void(const std::string& message)>;

  // Each font file is asked of the source once, when a face first needs it.
  explicit TtfFontSet(FontSource source);
  ~TtfFontSet() override;
  TtfFontSet(const TtfFontSet&) = delete;
  TtfFontSet& operator=(const TtfFontSet&) = delete;

  // Where "cannot open face" lines go (stderr by default); one per face.
  void SetErrorSink(ErrorSink sink) { errorSink = std::move(sink); }

  int AddFont(const std::string& face, int heightPx) override;
  int LineHeight(int font) const override;
  int MeasureLine(int font, std::string_view line) override;
  bool IsAvailable(int font) const;

  // One line as white RGBA pixels with the glyph coverage in alpha, rows
  // top first: the part of the line's image from column skipX and row skipY
  // on, at most maxWidth wide and maxHeight high (0: no limit). With a width
  // limit the line is cut after the first glyph past skipX + maxWidth before
  // rasterising, so a very long line stays within the texture size limit.
  // False for an empty line or image, a face that is not available or a
  // rasteriser failure.
  bool RasterLine(int font, std::string_view line, int skipX, int skipY, int maxWidth, int maxHeight, int& width,
                  int& height, std::vector<unsigned char>& rgba);

 private:
  struct Face {
    std::string name;
    int heightPx = 0;
    TTF_Font* font = nullptr;  // null: not available
  };
  const Face* Get(int font) const;
  const FontBytes& File(const std::string& fileName);

  FontSource source;
  std::vector<std::pair<std::string, FontBytes>> files;  // asked of the source, kept while faces read them
  std::vector<Face> faces;
  std::vector<std::string> reportedFaces;
  ErrorSink errorSink;
  std::string scratch;
};

}  // namespace ui
