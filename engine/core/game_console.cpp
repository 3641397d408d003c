/*
 * Turns queued key-downs into an edited input line, runs finished lines against the
 * console-variable table and draws the coloured log. OnKeyDown stores keys with their modifier and
 * open state, Update types them through ProcessKey, and Return hands the line to ExecuteLine.
 * Script files take the same route line by line, and a command may start another script, so
 * ParseFile can re-enter itself. The table's output comes back through a sink that ends in
 * AddLine. Render reads this state and changes none of it.
 */
#include "engine/core/game_console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <istream>
#include <sstream>

#include "engine/core/console_variable.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_timer.h"
#include "engine/core/text_helper.h"
#include "platform/gfx/device.h"
#include "platform/host.h"
#include "platform/window_message.h"

namespace {

constexpr Color kBannerColor(1.0f, 1.0f, 0.5f, 1.0f);
constexpr Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr Color kInputColor(0.5f, 0.5f, 1.0f, 1.0f);
constexpr Color kErrorColor(1.0f, 0.5f, 0.5f, 1.0f);
constexpr Color kMatchColor(0.8f, 0.8f, 0.8f, 1.0f);
constexpr Color kPanelColor(0.0f, 0.0f, 0.0f, 0.8f);
constexpr Color kNoOutline(0.0f, 0.0f, 0.0f, 0.0f);

ConsoleVariable s_helpCommand("help", &GameConsole::HelpCommand);
ConsoleVariable s_listCommand("list", &GameConsole::ListCommand);
ConsoleVariable s_clearCommand("clear", &GameConsole::ClearCommand);
ConsoleVariable s_parseFileCommand("parseFile", &GameConsole::ParseFileCommand);

// Removes the last UTF-8 code point.
void PopCodePoint(std::string& s) {
  if (s.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte: for the two bytes C3 A9, i
  // moves from 1 to 0 and both go.
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

// Decrements the script depth however a script ends.
class DepthGuard {
 public:
  // Copying is deleted because a copy's destructor would decrement the shared counter a second
  // time.
  explicit DepthGuard(int& depth) : depth(depth) { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth;
};

}  // namespace

GameConsole& GameConsole::GetInstance() {
  static GameConsole instance;
  return instance;
}

// Works on this object and not through GetInstance, which must not be re-entered while its static
// is still being constructed.
GameConsole::GameConsole() {
  AddLine(kBannerColor, "Booting Tarvik Engine 0.536...");
  AddLine(kWhite, "");
  ConsoleVariableTable& table = ConsoleVariableTable::GetInstance();
  // Lines the table held back are logged before the sink is set, so they stand ahead of what it
  // sends later.
  for (const ConsoleLogLine& line : table.TakePendingLines()) AddLine(line.color, line.text);
  table.SetLogSink([this](const Color& color, const std::string& text) { AddLine(color, text); });
}

void GameConsole::AddLine(const Color& color, const std::string& text) {
  log.push_back({text, color});
  std::fprintf(stderr, "console [%s] %s\n", LogColorName(color).c_str(), text.c_str());
  if (logSink) logSink(color, text);
}

void GameConsole::Printf(const char* format, ...) {
  if (!format) return;
  char buffer[2048];
  va_list args;
  va_start(args, format);
  // Writes at most 2047 bytes and a terminator, so long text can end inside a multi-byte
  // character; the tail is trimmed before the cut by code points.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  AddLine(kWhite, ConsoleCutUtf8(TrimPartialUtf8Tail(buffer), kMaxPrintfLength));
}

void GameConsole::PrintWelcome() {
  AddLine(kBannerColor, "Tarvik Engine 0.536");
  AddLine(kWhite, "Type 'help' for more info about the debug console.");
  AddLine(kWhite, "");
}

// Sets the flag alone: matches, selection, GUI focus and mouse capture stay as they are, unlike
// with the toggle key.
void GameConsole::SetActive(bool on) { active = on; }

void GameConsole::OnKeyDown(int vk, bool shift, bool caps) {
  // Handled at once and not queued, so the keys after it are stamped with the new state. It comes
  // before the text-entry test and so works while a text box has the focus. The input line and the
  // history survive a toggle.
  if (vk == kToggleKey) {
    active = !active;
    matches.clear();
    selectionIndex = 0;
    if (clearGuiFocus) clearGuiFocus();
    platform::GetHost().SetMouseCapture(false);
    return;
  }
  if (keyQueue.size() >= kMaxQueuedKeys) return;
  if (textEntryFocused && textEntryFocused()) return;
  keyQueue.push_back({vk, shift, caps, active});
}

bool GameConsole::PopKey(QueuedKey& key) {
  if (keyQueue.empty()) return false;
  key = keyQueue.front();
  keyQueue.pop_front();
  return true;
}

void GameConsole::Update(float elapsed) {
  // Slides at 10 per second: a frame of 1/60 s adds about 0.167, so the sixth one reaches fully
  // open.
  openness = std::clamp(openness + (active ? 10.0f : -10.0f) * elapsed, 0.0f, 1.0f);
  QueuedKey key;
  while (PopKey(key)) ProcessKey(key);
  // Trimmed once per update, after the commands ran, so the log can exceed the limit in between.
  // With 40 lines the oldest 8 go.
  if (log.size() > kMaxLogLines) log.erase(log.begin(), log.end() - static_cast<long>(kMaxLogLines));
}

char GameConsole::KeyChar(int vk, bool shift, bool caps) {
  char c = 0;
  if (vk == ' ' || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    c = static_cast<char>(vk);
  } else {
    switch (vk) {
      case 186: c = ';'; break;
      case 187: c = '='; break;
      case 188: c = ','; break;
      case 189: c = '-'; break;
      case 190: c = '.'; break;
      case 191: c = '/'; break;
      case 219: c = '['; break;
      case 220: c = '\\'; break;
      case 221: c = ']'; break;
      case 222: c = '\''; break;
      default: return 0;
    }
  }
  // Letters start as capitals and turn lower case without Caps Lock; Shift then flips the case, so
  // Caps Lock with Shift gives 'a'.
  if (c >= 'A' && c <= 'Z' && !caps) c = static_cast<char>(c + 32);
  if (!shift) return c;
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  static constexpr char kDigits[] = ")!@#$%^&*(";
  // Shift with '2' reads kDigits[2], which is '@'.
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  switch (c) {
    case '\'': return '"';
    case ',': return '<';
    case '-': return '_';
    case '.': return '>';
    case '/': return '?';
    case ';': return ':';
    case '=': return '+';
    case '[': return '{';
    case '\\': return '|';
    case ']': return '}';
    default: return c;
  }
}

void GameConsole::Search() {
  matches.clear();
  const std::string needle = ConsoleLowerName(inputLine);
  for (ConsoleVariable* v : ConsoleVariableTable::GetInstance().GetVariables()) {
    if (ConsoleLowerName(v->GetName()).find(needle) != std::string::npos) matches.push_back(v);
  }
  selectionIndex = 0;
  // The first match replaces the typed text, so another Tab searches for this new text. Without a
  // match the line stays.
  if (!matches.empty()) inputLine = matches.front()->GetValueString();
}

void GameConsole::ProcessKey(const QueuedKey& key) {
  const int vk = key.vk;
  if ((vk >= platform::VK_F1 && vk <= platform::VK_F12) || vk == platform::VK_ESCAPE || !key.open) return;
  switch (vk) {
    case platform::VK_BACK:
    case platform::VK_DELETE: PopCodePoint(inputLine); return;
    case platform::VK_TAB: Search(); return;
    case platform::VK_RETURN: {
      if (!inputLine.empty()) history.push_back(inputLine);
      // One past the newest entry, so the next Up recalls the newest: with 3 entries, 3 becomes 2.
      selectionIndex = static_cast<int>(history.size());
      matches.clear();
      // Copied so that inputLine is already empty when the command runs. An empty line is still
      // echoed and executed, just not remembered.
      const std::string line = inputLine;
      inputLine.clear();
      AddLine(kInputColor, line);
      ExecuteLine(line);
      return;
    }
    case platform::VK_UP:
    case platform::VK_DOWN: {
      const bool up = vk == platform::VK_UP;
      // Matches go before history until Return, a toggle or a search without hits clears them;
      // typing does not.
      const int n = !matches.empty() ? static_cast<int>(matches.size()) : static_cast<int>(history.size());
      if (n == 0) return;
      int i = selectionIndex;
      // Right after Enter the index is one past the newest entry: wrap from anywhere out of range.
      if (up) {
        i = (i <= 0 || i > n) ? n - 1 : i - 1;
      } else {
        i = (i + 1 > n - 1 || i < 0) ? 0 : i + 1;
      }
      selectionIndex = i;
      inputLine = !matches.empty() ? matches[static_cast<size_t>(i)]->GetValueString() : history[static_cast<size_t>(i)];
      return;
    }
    default: break;
  }
  if (char c = KeyChar(vk, key.shift, key.caps)) inputLine.push_back(c);
}

void GameConsole::ExecuteLine(const std::string& line) { ConsoleVariableTable::GetInstance().ExecuteLine(line); }

bool GameConsole::ParseFile(const std::string& path, bool silentWhenMissing) {
  // Stops scripts that include themselves or each other: the ninth nested level is refused.
  if (scriptDepth >= kMaxScriptDepth) {
    AddLine(kErrorColor, "Script nesting too deep, \"" + path + "\" not parsed");
    return false;
  }
  // Binary mode leaves line ends untouched on every platform, so a trailing CR is removed by hand
  // below.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (!silentWhenMissing) AddLine(kErrorColor, "File \"" + path + "\" not found");
    return false;
  }
  // Placed after the open test, so a missing file does not count as a level.
  DepthGuard guard(scriptDepth);
  AddLine(kWhite, "Parsing file \"" + path + "\"");
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CRLF scripts
    if (line.empty() || line[0] == '#') continue;
    AddLine(kWhite, line);
    // May come back into ParseFile through "parseFile"; file and line are locals, so the outer
    // script resumes at its next line.
    ExecuteLine(line);
  }
  AddLine(kWhite, "Finished parsing file \"" + path + "\"");
  AddLine(kWhite, "");
  return true;
}

void GameConsole::HelpCommand(std::istream&) {
  GameConsole& c = GetInstance();
  static constexpr const char* kLines[] = {
      "Press ~ anytime to bring up the debug console.",
      "While the console is active it will block all keyboard input to the game.",
      "Use up and down to cycle through previous commands.",
      "To search for commands just type a sub string and press tab.",
      "When searching you can press up and down to cycle through matches.",
      "You can also just press tab on a blank line and cycle through all commands.",
  };
  c.AddLine(kWhite, "");
  for (const char* l : kLines) c.AddLine(kWhite, l);
  c.AddLine(kWhite, "");
}

void GameConsole::ListCommand(std::istream&) {
  GameConsole& c = GetInstance();
  c.AddLine(kWhite, "");
  for (ConsoleVariable* v : ConsoleVariableTable::GetInstance().GetVariables()) c.AddLine(kWhite, v->GetName());
  c.AddLine(kWhite, "");
}

// A typed "clear" vanishes too, since its echo is logged before the command runs.
void GameConsole::ClearCommand(std::istream&) { GetInstance().log.clear(); }

void GameConsole::ParseFileCommand(std::istream& args) {
  std::string path;
  args >> path;
  GetInstance().ParseFile(path, false);
}

void GameConsole::Render() {
  if (!(openness > 0.0f)) return;
  const int width = g_screenWidth;
  const int height = g_screenHeight;
  const int lineHeight = g_textHelper ? g_textHelper->GetLineHeight() : TextHelper::kLineHeight;
  const float panel = static_cast<float>(std::min(200, height));
  // Top of the input line: with a screen height of 600, a line height of 15 and full openness it
  // is 200 - 15 = 185. It slides out at the top as openness falls.
  const float y = openness * panel - static_cast<float>(lineHeight);
  if (gfx::Device* device = gfx::GetDevice()) device->SetRenderState(gfx::RenderState::Lighting, 1);
  // The second vector acts as half the size: in that example the centre is at 54 and the half
  // height 150, so the panel ends at 204, just below the input line.
  RenderScreenQuad(Vector2(width * 0.5f, y - height * 0.25f + static_cast<float>(lineHeight) + 4.0f),
                   Vector2(width * 0.5f, height * 0.25f), kPanelColor, kNoOutline);
  if (!g_textHelper) return;
  TextHelper& text = *g_textHelper;
  text.Begin();
  text.SetForegroundColor(kInputColor);
  text.SetInsertionPos(20, static_cast<int>(y));
  // Flips three times per 1000 units of gameTime: 400 gives 1, shown; 700 gives 2, hidden.
  const bool cursorOn = (static_cast<int>(GameTimer::gameTime / 1000.0 * 3) & 1) != 0;
  text.DrawTextLine(cursorOn ? inputLine + "_" : inputLine, true);
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    text.SetForegroundColor(it->color);
    text.DrawTextLine(it->text, true);
  }
  if (!matches.empty()) {
    const float y2 = y + static_cast<float>(lineHeight) + 4.0f;
    if (matches.size() > 1) {
      // The selected match already stands in the input line, so the box holds one line fewer: 4
      // matches of height 15 give 45, plus a margin.
      const float m = static_cast<float>(matches.size() - 1) * static_cast<float>(lineHeight);
      RenderScreenQuad(Vector2(280.0f, y2 + m * 0.5f + 4.0f), Vector2(256.0f, m * 0.5f + 4.0f), kPanelColor, kNoOutline);
    }
    text.SetForegroundColor(kMatchColor);
    text.SetInsertionPos(30, static_cast<int>(y2));
    const size_t sel = static_cast<size_t>(std::max(selectionIndex, 0));
    // Lists the matches after the selected one, then those before it: with 4 matches and index 1
    // selected the order is 2, 3, 0, as Down reaches them.
    for (size_t i = sel + 1; i < matches.size(); ++i) text.DrawTextLine(matches[i]->GetValueString());
    for (size_t i = 0; i < sel && i < matches.size(); ++i) text.DrawTextLine(matches[i]->GetValueString());
  }
  text.End();
}
