#pragma once
// The overlay font: the program's "Arial" 24, Liberation Sans from the
// program's one font loader (platform/ui/ttf_fonts.h), rasterised line by
// line into textures and drawn as screen-space quads by the render core
// (the text helper in core sees only TextFont).
#include <memory>

#include "engine/core/text_helper.h"

// The program's "Arial" 24 font: Liberation Sans Regular, sized so
// that its cell is 24 pixels high, kerning off. Opened from the built-in copy,
// or from a local "LiberationSans-Regular.ttf" that opens (one that does not
// is reported in a red line). Null, after a red line, when no font opens.
// Delete it before the render device goes.
std::unique_ptr<TextFont> CreateArialFont();
// The point size at which that font's cell is 24 pixels high (0 without a font).
int FindArialPointSize();
