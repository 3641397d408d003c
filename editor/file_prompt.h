// The editor's file-name prompt for "Save file as..." and "Load file...": a
// modal box drawn in the game's window (an edit box prefilled with the world
// file's name, up to ten world files of the working folder to pick from, as
// many as the window has room for, a line for messages, OK and Cancel).
// FilePrompt is the GL-free model: it checks a typed name and decides
// whether the prompt accepts it; the editor dialog owns its controls and
// runs the save or load it accepts.
//
// Names are used as typed, relative to the working folder, which never
// changes. Refused, with a line and nothing changed: a name empty after
// trimming spaces, longer than 4095 bytes, with control characters, naming a
// folder, or in a folder that does not exist. Save refuses to replace a file
// that is not a world file and asks for a second Return before replacing a
// world file other than the current one; Load takes world files, and a
// name no file has, which loads the built-in world as a start does.
#pragma once

#include <string>
#include <vector>

#include "engine/terrain/world_file_codec.h"

inline constexpr std::size_t kMaxFileNameBytes = 4095;
inline constexpr int kPromptListedFiles = 10;

// Why a typed name cannot name a file at all ("" when it can).
std::string CheckTypedFileName(const std::string& name);
// The file exists as a regular file and starts with the world file's version.
bool IsWorldFile(const std::string& path);
// Up to ten regular files of the folder ending in ".2dt" (any case), sorted.
std::vector<std::string> ListWorldFiles(const std::string& folder = ".");

class FilePrompt {
 public:
  enum class Kind { Save, Load };
  enum class Outcome { Open, Accepted, Cancelled };

  // current: the world file's name now ("terrainFilename").
  void Open(Kind kind, const std::string& current);
  void Close() { open = false; }
  bool IsOpen() const { return open; }
  Kind GetKind() const { return kind; }
  const char* Title() const { return kind == Kind::Save ? "Save file as..." : "Load file..."; }

  // Return with this name typed: Accepted (the name is in Chosen()), or Open
  // with a message saying why not (or asking for a second Return).
  Outcome Submit(const std::string& typed);
  // Escape or Cancel.
  Outcome Cancel();
  // A file picked from the list: its name goes into the box.
  void Pick(const std::string& name) {
    text = name;
    message.clear();
    confirming.clear();
  }

  const std::string& Chosen() const { return chosen; }
  // The box's text at opening and after picks; the listed files; the line.
  std::string text;
  std::vector<std::string> files;
  std::string message;

 private:
  bool open = false;
  Kind kind = Kind::Save;
  std::string current;
  std::string chosen;
  std::string confirming;  // the name a second Return replaces
};
