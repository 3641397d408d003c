// Fonts of the dialog layer and the overlay text over SDL2_ttf: faces by
// (face name, cell height in pixels), measured and rasterised on the CPU.
// "Arial" is Liberation Sans Regular and "Arial Bold" Liberation Sans Bold;
// the point size is the one whose font height equals the cell height, the
// line advance is that height, and kerning is off.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"

typedef struct _TTF_Font TTF_Font;

namespace ui {

// The font file of a face name; empty for a face the program does not have.
std::string FontFileForFace(const std::string& face);
// The smallest point size whose font height reaches the cell height; 0 when
// the file cannot be opened.
int FindPointSizeForHeight(const std::string& file, int heightPx);

class TtfFontSet : public FontSet {
 public:
  using ErrorSink = std::function<void(const std::string& message)>;

  TtfFontSet();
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
  // top first. With maxWidth > 0 the line is cut after the first glyph that
  // passes maxWidth before rasterising (a very long line stays within the
  // texture size limit) and the image is cropped to maxWidth; with
  // maxHeight > 0 it is cropped to maxHeight. False for an empty line, a
  // face that is not available or a rasteriser failure.
  bool RasterLine(int font, std::string_view line, int maxWidth, int maxHeight, int& width, int& height,
                  std::vector<unsigned char>& rgba);

 private:
  struct Face {
    std::string name;
    int heightPx = 0;
    TTF_Font* font = nullptr;  // null: not available
  };
  const Face* Get(int font) const;

  std::vector<Face> faces;
  std::vector<std::string> reportedFaces;
  ErrorSink errorSink;
  std::string scratch;
};

}  // namespace ui
