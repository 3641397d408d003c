// The debug console: executing lines, typing through queued key-downs,
// history and search, script files with their nesting limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "engine/core/console_variable.h"
#include "engine/core/game_console.h"
#include "platform/window_message.h"
#include "tests/support/fake_host.h"

namespace {

namespace fs = std::filesystem;
using platform::VK_BACK;
using platform::VK_DOWN;
using platform::VK_RETURN;
using platform::VK_TAB;
using platform::VK_UP;

// Drives the GameConsole singleton the way the game does and checks the input line, the history,
// the log and the variables it changes. OnKeyDown queues a key with its modifiers, and Update
// turns the queue into edits of inputLine. Return runs the line through ExecuteLine, which finds a
// variable or command by name; ParseFile feeds it the lines of a script. Output reaches the tests
// through logSink, which fills logged. The variables below are globals bound to console names, so
// their values carry over from one test to the next.
float s_float = 1.0f;
int s_int = 0;
bool s_bool = true;
Vector2 s_vec;
ConsoleString s_string = "start";
std::string s_commandArgs;
// Takes the rest of the line as it stands, leading space included, so the test can see exactly
// what a command receives.
void TestCommand(std::istream& args) { std::getline(args, s_commandArgs); }

// Constructing the object makes the name known to the console and ties it to the variable, so
// writes by name land in the globals above.
ConsoleVariable s_floatVar("zzConsoleTestFloat", s_float);
ConsoleVariable s_intVar("zzConsoleTestInt", s_int);
ConsoleVariable s_boolVar("zzConsoleTestBool", s_bool);
ConsoleVariable s_vecVar("zzConsoleTestVec", s_vec);
ConsoleVariable s_stringVar("zzConsoleTestString", s_string);
ConsoleVariable s_commandVar("zzConsoleTestCommand", &TestCommand);

// Colour of error messages; kBlue is that of the echoed input line.
constexpr Color kRed(1.0f, 0.5f, 0.5f, 1.0f);
constexpr Color kBlue(0.5f, 0.5f, 1.0f, 1.0f);

struct Logged {
  Color color;
  std::string text;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console is a singleton, so anything typed, logged or left open by an earlier test has to
    // be wiped here.
    GameConsole& c = console();
    c.log.clear();
    c.keyQueue.clear();
    c.inputLine.clear();
    c.matches.clear();
    c.history.clear();
    c.selectionIndex = 0;
    c.active = false;
    c.openness = 0.0f;
    c.textEntryFocused = nullptr;
    c.clearGuiFocus = nullptr;
    // The sink captures this fixture, so TearDown must remove it before the fixture is destroyed;
    // a later log line would otherwise call into a dead object.
    c.logSink = [this](const Color& color, const std::string& text) { logged.push_back({color, text}); };
    // The process id keeps test processes running in parallel out of each other's folders.
    dir = fs::temp_directory_path() / ("console_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    oldCwd = fs::current_path();
    // Scripts are opened by bare name, so the working directory has to be the folder Write fills.
    fs::current_path(dir);
  }
  void TearDown() override {
    console().logSink = nullptr;
    console().textEntryFocused = nullptr;
    console().active = false;
    // Leave the folder before deleting it, so the process does not stay in a directory that is
    // gone.
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  static GameConsole& console() { return GameConsole::GetInstance(); }
  // Queues the whole list before a single Update, so the keys count as one frame and share one
  // modifier state.
  void Type(const std::vector<int>& keys, bool shift = false, bool caps = false) {
    for (int vk : keys) console().OnKeyDown(vk, shift, caps);
    console().Update(0.016f);
  }
  void Open() {
    // The key is a toggle: sending it to an open console would close it.
    if (!console().IsActive()) console().OnKeyDown(GameConsole::kToggleKey, false, false);
  }
  void Write(const std::string& name, const std::string& content) {
    // Binary mode keeps "\r\n" as written, which the line-end test depends on.
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Logged& l : logged) out.push_back(l.text);
    return out;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind with position 0 can match just at the start, so this counts the lines that begin with
    // the prefix.
    for (const Logged& l : logged) n += l.text.rfind(prefix, 0) == 0;
    return n;
  }

  platform::FakeHost host;
  std::vector<Logged> logged;
  fs::path dir;
  fs::path oldCwd;
};

TEST_F(ConsoleTest, ExecutesLines) {
  struct Case {
    const char* line;
    const char* lastLog;  // null: do not check the text
    bool error;
  } cases[] = {
      {"zzConsoleTestFloat 2.5", nullptr, false}, {"ZZCONSOLETESTINT 7", nullptr, false},
      {"  zzConsoleTestBool 0", nullptr, false},  {"zzConsoleTestVec (1, -2)", nullptr, false},
      {"zzConsoleTestFloat abc", nullptr, false}, {"zzConsoleTestCommand a b", nullptr, false},
      {"noSuchName 1", "Command not found", true}, {"", "Command not found", true},
      {"#comment", "Command not found", true},
  };
  for (const Case& c : cases) {
    logged.clear();
    console().ExecuteLine(c.line);
    if (c.lastLog) {
      ASSERT_FALSE(logged.empty()) << c.line;
      EXPECT_EQ(logged.back().text, c.lastLog) << c.line;
    }
    if (c.error) {
      EXPECT_EQ(logged.back().color, kRed) << c.line;
    }
  }
  EXPECT_EQ(s_float, 2.5f);  // the malformed value left it alone
  // The line spelled the name in capitals, so lookup ignores case.
  EXPECT_EQ(s_int, 7);
  EXPECT_FALSE(s_bool);
  EXPECT_EQ(s_vec, Vector2(1.0f, -2.0f));
  // The space after the command's name is still there: a command gets the remainder untrimmed.
  EXPECT_EQ(s_commandArgs, " a b");
}

TEST_F(ConsoleTest, PrintableKeys) {
  struct Case {
    int vk;
    bool shift, caps;
    // 0 means the key types nothing.
    char c;
  } cases[] = {
      {'A', false, false, 'a'}, {'A', true, false, 'A'}, {'A', false, true, 'A'}, {'A', true, true, 'a'},
      {'1', false, false, '1'}, {'1', true, false, '!'}, {'0', true, false, ')'}, {'9', true, true, '('},
      {189, true, false, '_'},  {187, true, false, '+'}, {222, true, false, '"'}, {220, false, false, '\\'},
      {220, true, false, '|'},  {32, true, false, ' '},  {104, false, false, 0},  {107, true, false, 0},
      {112, false, false, 0},   {27, false, false, 0},   {0, false, false, 0},    {255, true, true, 0},
      {-7, false, false, 0},    {100000, true, false, 0},
  };
  // Shift and Caps Lock cancel out for letters ('A' with both gives 'a'), while digits follow
  // Shift alone ('9' with both gives '('). Codes outside the key range, such as -7 and 100000,
  // must give 0 and not read past a table.
  for (const Case& c : cases) EXPECT_EQ(GameConsole::KeyChar(c.vk, c.shift, c.caps), c.c) << c.vk;
}

TEST_F(ConsoleTest, OnlyKeysTypedWhileOpenAreTyped) {
  Type({'A'});
  EXPECT_EQ(console().inputLine, "");  // queued while closed, dropped at processing
  // A key pressed before the toggle in the same frame was the game's.
  console().OnKeyDown('B', false, false);
  console().OnKeyDown(GameConsole::kToggleKey, false, false);
  Type({'C', platform::VK_F5, platform::VK_ESCAPE, 104});
  // 'B' came before the toggle and is dropped although the same update handles it; F5, Escape and
  // 104 have no character.
  EXPECT_EQ(console().inputLine, "c");
  EXPECT_TRUE(console().IsActive());
  // Typed with its Return, then the toggle that closes it, in one frame: the
  // line still runs; what follows the toggle is the game's.
  console().OnKeyDown('D', false, false);
  console().OnKeyDown(platform::VK_RETURN, false, false);
  console().OnKeyDown('E', false, false);
  console().OnKeyDown(GameConsole::kToggleKey, false, false);
  Type({'F'});
  EXPECT_FALSE(console().IsActive());
  // The "c" from the previous update was still on the line, so 'D' and Return complete "cd".
  EXPECT_EQ(console().history, std::vector<std::string>{"cd"});
  // 'E' came after Return but before the closing toggle, so it starts a new line; 'F' came after
  // the toggle and is dropped.
  EXPECT_EQ(console().inputLine, "e");
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "cd"), texts.end()) << "the line was not run";
}

TEST_F(ConsoleTest, EachQueuedKeyKeepsItsOwnModifiers) {
  Open();
  // One frame's keys, Shift and Caps Lock changing between them: the update
  // types each with the state it was pressed with.
  console().OnKeyDown('S', true, false);
  console().OnKeyDown('S', false, false);
  console().OnKeyDown('1', true, false);
  console().OnKeyDown('Q', false, true);
  console().OnKeyDown('Q', true, true);
  console().Update(0.016f);
  // In order: Shift gives S, none gives s, Shift turns 1 into !, Caps Lock gives Q, and both
  // together give q.
  EXPECT_EQ(console().inputLine, "Ss!Qq");
}

TEST_F(ConsoleTest, QueueHoldsAtMost256Keys) {
  Open();
  // No Update runs in between, so the queue has to hold them all at once; the last 44 are dropped.
  for (int i = 0; i < 300; ++i) console().OnKeyDown('X', false, false);
  console().Update(0.016f);
  // Exactly 256 letters also shows that the toggle sent by Open takes no place in the queue.
  EXPECT_EQ(console().inputLine.size(), 256u);
}

TEST_F(ConsoleTest, FocusedTextBoxKeepsKeysButNotTheToggle) {
  // Stands for a GUI text box that has the focus; letters then belong to it and must not reach the
  // input line.
  console().textEntryFocused = [] { return true; };
  Open();
  Type({'A', 'B'});
  EXPECT_TRUE(console().IsActive());
  EXPECT_EQ(console().inputLine, "");
}

TEST_F(ConsoleTest, EnterHistoryAndBackspace) {
  Open();
  // Return on an empty line is still echoed and run, giving an empty blue line and then the error,
  // but it leaves no history entry.
  Type({VK_RETURN});
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[0].text, "");
  EXPECT_EQ(logged[0].color, kBlue);
  EXPECT_EQ(logged[1].text, "Command not found");
  EXPECT_TRUE(console().history.empty());
  Type({'A', '1', VK_RETURN});
  Type({'B', '2', VK_RETURN});
  Type({VK_DOWN});  // one past the newest wraps to the oldest
  EXPECT_EQ(console().inputLine, "a1");
  // Two entries, a1 at 0 and b2 at 1: Up from 0 goes round to 1, and the Down after it goes round
  // to 0 again.
  Type({VK_UP});
  EXPECT_EQ(console().inputLine, "b2");  // wraps from 0 to the newest
  Type({VK_DOWN});
  EXPECT_EQ(console().inputLine, "a1");
  Type({VK_RETURN, VK_UP});
  EXPECT_EQ(console().inputLine, "a1");  // the line just entered
  // The last character takes two bytes in UTF-8; Backspace has to remove both, or half a character
  // would remain.
  console().inputLine = "x\xC3\xA9";
  Type({VK_BACK});
  EXPECT_EQ(console().inputLine, "x");
  // The first Backspace empties the line; the second and Delete then have nothing to remove and
  // must do no harm.
  Type({VK_BACK, VK_BACK, platform::VK_DELETE});
  EXPECT_EQ(console().inputLine, "");
}

TEST_F(ConsoleTest, TabSearch) {
  Open();
  Type({VK_TAB});
  const auto& all = ConsoleVariableTable::GetInstance().GetVariables();
  ASSERT_FALSE(all.empty());
  // An empty search text matches the whole table, and the line shows the first entry with its
  // value.
  EXPECT_EQ(console().matches.size(), all.size());
  EXPECT_EQ(console().inputLine, all.front()->GetValueString());
  console().inputLine = "qqqqnomatch";
  Type({VK_TAB});
  // Without a match the typed text stays, so it can be corrected.
  EXPECT_EQ(console().inputLine, "qqqqnomatch");
  EXPECT_TRUE(console().matches.empty());
  console().inputLine = "ZZCONSOLETESTF";
  Type({VK_TAB});
  ASSERT_EQ(console().matches.size(), 1u);
  // The typed capitals are replaced by the registered spelling. Just the part before the value is
  // compared, because other tests change s_float.
  EXPECT_EQ(console().inputLine.rfind("zzConsoleTestFloat = ", 0), 0u);
  Type({VK_UP});  // one match: stays on it
  EXPECT_EQ(console().inputLine.rfind("zzConsoleTestFloat = ", 0), 0u);
}

TEST_F(ConsoleTest, LogKeepsTheNewest32AfterAnUpdate) {
  for (int i = 0; i < 40; ++i) console().Printf("line %d", i);
  // The log is trimmed here, so it may be longer than 32 until the update.
  console().Update(0.016f);
  ASSERT_EQ(console().log.size(), 32u);
  EXPECT_EQ(console().log.back().text, "line 39");
  EXPECT_EQ(console().log.front().text, "line 8");
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\xE2\x82\xAC";  // €
  console().Printf("%s", wide.c_str());
  // The limit is 255 characters, not bytes: at three bytes each that is 765, and the cut falls
  // between characters.
  EXPECT_EQ(console().log.back().text.size(), 255u * 3u);
  console().Printf("%s", "\xFF\xC3");  // invalid UTF-8 passes without harm
  console().ExecuteLine("clear");
  EXPECT_TRUE(console().log.empty());
}

TEST_F(ConsoleTest, ScriptFiles) {
  // Expected run: 3 is set, the # line and the empty line are skipped, the indented # line is
  // executed and gives the single error, then 4 is set. So # marks a comment just in the first
  // column.
  Write("lf.cfg", "zzConsoleTestInt 3\n#skipped\n\n  #not skipped\nzzConsoleTestInt 4");
  Write("crlf.cfg", "zzConsoleTestInt 3\r\n#skipped\r\n\r\n  #not skipped\r\nzzConsoleTestInt 4");
  std::vector<std::string> logs[2];
  int i = 0;
  for (const char* name : {"lf.cfg", "crlf.cfg"}) {
    logged.clear();
    // Reset for each file, or the second could pass on the value left by the first.
    s_int = 0;
    EXPECT_TRUE(console().ParseFile(name, false));
    EXPECT_EQ(s_int, 4) << name;  // the last line without a newline runs
    EXPECT_EQ(Count("Command not found"), 1) << name;
    for (std::string t : Texts()) {
      const size_t q = t.find(name);
      // The messages quote the file name, the one part allowed to differ; with it cut out, the two
      // logs must match line for line.
      if (q != std::string::npos) t.erase(q, std::string(name).size());
      logs[i].push_back(t);
    }
    ++i;
  }
  // A carriage return left at the end of a line would show up here as a difference in the logged
  // text.
  EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(ConsoleTest, MissingFiles) {
  // With true as second argument a missing file is reported by the return value alone; the
  // parseFile command below logs it in red.
  EXPECT_FALSE(console().ParseFile("autoexec.cfg", true));
  EXPECT_TRUE(logged.empty());
  console().ExecuteLine("parseFile nothere.cfg");
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().text, "File \"nothere.cfg\" not found");
  EXPECT_EQ(logged.back().color, kRed);
  Write("autoexec.cfg", "zzConsoleTestInt 11\n");
  EXPECT_TRUE(console().ParseFile("autoexec.cfg", true));
  EXPECT_EQ(s_int, 11);
}

TEST_F(ConsoleTest, SelfAndMutualIncludesStopAtTheNestingLimit) {
  Write("self.cfg", "parseFile self.cfg\n");
  Write("a.cfg", "parseFile b.cfg\n");
  Write("b.cfg", "parseFile a.cfg\n");
  for (const char* name : {"self.cfg", "a.cfg"}) {
    logged.clear();
    // The outermost script still counts as parsed although an inner include was refused.
    EXPECT_TRUE(console().ParseFile(name, false));
    // Eight levels open and the ninth is refused with one message. The a/b pair gives the same
    // numbers, so the limit counts depth and not repeats of one name.
    EXPECT_EQ(Count("Parsing file"), 8) << name;
    // As many ends as starts: each opened level is also left again.
    EXPECT_EQ(Count("Finished parsing file"), 8) << name;
    EXPECT_EQ(Count("Script nesting too deep"), 1) << name;
  }
  // The depth is back to zero: a plain script runs again.
  Write("plain.cfg", "zzConsoleTestInt 5\n");
  EXPECT_TRUE(console().ParseFile("plain.cfg", false));
  EXPECT_EQ(s_int, 5);
}

TEST_F(ConsoleTest, HelpAndList) {
  console().ExecuteLine("help");
  EXPECT_EQ(Count("Press ~ anytime"), 1);
  // Drops the help text so that the counts below see the output of list alone.
  logged.clear();
  console().ExecuteLine("list");
  EXPECT_EQ(Count("zzConsoleTestFloat"), 1);
  // Commands are listed along with variables, each once.
  EXPECT_EQ(Count("parseFile"), 1);
}

}  // namespace
