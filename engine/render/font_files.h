// Where the program's fonts come from: the built-in copies of the font files
// (resources/font), or a local file of the same name that opens as a font.
// Every font set of the program (the dialogs', the overlay's) finds its files
// here, so no font is ever read from a system font folder.
#pragma once

#include <string>

#include "platform/ui/ttf_fonts.h"

// The font file of that name: the local override when it can be used, else
// the built-in copy (empty data when there is neither). With report, a local
// file that cannot be used is named in one red line.
ui::FontBytes FindFontFile(const std::string& fileName, bool report = true);

// A font source over FindFontFile, for ui::TtfFontSet.
ui::FontSource ProgramFontSource(bool report = true);
