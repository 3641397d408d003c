// GameConsole: the drop-down debug console. It keeps a coloured log of the
// newest 32 lines, an input line with history and a name search, executes
// lines against the console-variable table and runs script files
// ("autoexec.cfg" at start, "parseFile" on demand). "~" (virtual key 192)
// toggles it; while it is active the input manager hides the keyboard from
// the game. Created on first use.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_message_window.h"
#include "engine/core/tarvik_math.h"

class ConsoleVariable;

class GameConsole {
 public:
  static constexpr int kToggleKey = 192;
  static constexpr size_t kMaxQueuedKeys = 256;
  static constexpr size_t kMaxLogLines = 32;
  static constexpr int kMaxPrintfLength = 255;
  // Script files may include others this deep (the outermost counts as 1).
  static constexpr int kMaxScriptDepth = 8;

  struct QueuedKey {
    int vk = 0;
    bool shift = false;
    bool caps = false;
    // The console was open when the key went down: only such keys are
    // typed, also when the console closed again before the frame's update
    // (a line typed with its Return and then "~" still runs).
    bool open = false;
  };

  static GameConsole& GetInstance();
  GameConsole(const GameConsole&) = delete;
  GameConsole& operator=(const GameConsole&) = delete;

  // Adds a line at the newest end of the log (used as it stands, never as a format).
  void AddLine(const Color& color, const std::string& text);
  // printf-style, cut to 255 code points, white.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Every key-down, with the Shift and Caps Lock state of that key event and
  // whether the console is open: keys are queued and typed later, when the
  // live state may have changed.
  void OnKeyDown(int vk, bool shift, bool caps);
  // Once per frame with the unscaled, clamped frame time.
  void Update(float elapsed);
  void Render();

  void ExecuteLine(const std::string& line);
  // Runs a script; false when it could not be read (then reported in red
  // unless silentWhenMissing, as for "autoexec.cfg" at start).
  bool ParseFile(const std::string& path, bool silentWhenMissing);
  void PrintWelcome();
  bool PopKey(QueuedKey& key);

  bool IsActive() const { return active; }
  bool IsOpen() const { return active; }
  void SetActive(bool on);

  // A US-layout character for a virtual key (0: none).
  static char KeyChar(int vk, bool shift, bool caps);

  static void HelpCommand(std::istream& args);
  static void ListCommand(std::istream& args);
  static void ClearCommand(std::istream& args);
  static void ParseFileCommand(std::istream& args);

  // Hooks: whether a text box has the keyboard focus (unset: none), how to take
  // the focus from the GUI on a toggle, and an observer of every logged line.
  bool (*textEntryFocused)() = nullptr;
  void (*clearGuiFocus)() = nullptr;
  std::function<void(const Color& color, const std::string& text)> logSink;

  // Oldest first.
  std::vector<LogLine> log;
  std::deque<QueuedKey> keyQueue;
  std::string inputLine;
  std::vector<ConsoleVariable*> matches;
  std::vector<std::string> history;
  int selectionIndex = 0;
  bool active = false;
  float openness = 0.0f;

 private:
  GameConsole();
  void ProcessKey(const QueuedKey& key);
  void Search();
  int scriptDepth = 0;
};
