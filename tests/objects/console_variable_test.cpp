/*
 * Feeds text lines to the console-variable table and checks three results: the variable's new
 * value, its printed form and the lines logged. File-scope registrars tie the variables to names
 * before main runs, and a LogCapture held by a test collects the log while it is alive. The table
 * and the variables last for the whole run, so a test that changes the shared values must end with
 * ResetValues, as later tests count on the defaults.
 */
#include "engine/core/console_variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects the log lines of the console-variable table for one test.
class LogCapture {
 public:
  // Lines still waiting from earlier tests are thrown away first, so that a test counts only its
  // own.
  LogCapture() {
    ConsoleVariableTable::GetInstance().TakePendingLines();
    // The sink holds a pointer to this object, so a capture must stay where it was built and must
    // not be copied or moved.
    ConsoleVariableTable::GetInstance().SetLogSink(
        [this](const Color& c, const std::string& t) { lines.push_back({t, c}); });
  }
  // Unhooks the sink before the vector it writes to is destroyed. It sets no sink rather than
  // restoring an earlier one, so captures must not be nested.
  ~LogCapture() { ConsoleVariableTable::GetInstance().SetLogSink(nullptr); }
  std::vector<ConsoleLogLine> lines;
};

// The registrars below refer to this storage. Being defined first in the same unit, it is ready
// before they are built and is destroyed after them. A changed default must be changed in
// ResetValues too.
bool g_testBool = false;
int g_testInt = 7;
float g_testFloat = 1.0f;
double g_testDouble = 0.5;
int8_t g_testInt8 = 0;
uint8_t g_testUInt8 = 0;
int16_t g_testInt16 = 0;
uint16_t g_testUInt16 = 0;
uint32_t g_testUInt = 0;
Vector2 g_testVector(0, 0);
float g_testFloat3[3] = {0, 0, 0};
Color g_testColor(0.1f, 0.1f, 0.1f, 1.0f);
// Room for 255 characters and the terminator, the length the truncation test expects.
char g_testChars[256] = "abc";
ConsoleString g_testString = "terrain.2dt";

std::string g_commandArgs;
// Keeps everything from the stream's current position to the end of the line, leading blanks
// included, so a test can see exactly where the table stopped reading.
void TestCommand(std::istream& args) {
  std::string rest;
  std::getline(args, rest);
  g_commandArgs = rest;
}

ConsoleVariable s_boolVar("objTestBool", g_testBool);
ConsoleVariable s_intVar("objTestInt", g_testInt);
ConsoleVariable s_floatVar("objTestFloat", g_testFloat);
// With the pointer form the caller names the type code, which must match the storage behind the
// pointer.
ConsoleVariable s_doubleVar("objTestDouble", &g_testDouble, ConsoleVariableType_Double);
ConsoleVariable s_int8Var("objTestInt8", &g_testInt8, ConsoleVariableType_Int8);
ConsoleVariable s_uint8Var("objTestUInt8", &g_testUInt8, ConsoleVariableType_UInt8);
ConsoleVariable s_int16Var("objTestInt16", &g_testInt16, ConsoleVariableType_Int16);
ConsoleVariable s_uint16Var("objTestUInt16", &g_testUInt16, ConsoleVariableType_UInt16);
ConsoleVariable s_uintVar("objTestUInt", &g_testUInt, ConsoleVariableType_UInt);
ConsoleVariable s_vectorVar("objTestGravity", g_testVector);
ConsoleVariable s_float3Var("objTestFloat3", g_testFloat3, ConsoleVariableType_Float3);
ConsoleVariable s_colorVar("objTestColor", g_testColor);
ConsoleVariable s_charsVar("objTestChars", g_testChars, ConsoleVariableType_CharArray);
ConsoleVariable s_stringVar("objTestString", g_testString);
ConsoleVariable s_commandVar("objTestCommand", &TestCommand);

// Repeats the initialisers above. Rows with refused input depend on it: "objTestInt x" must log 7.
void ResetValues() {
  g_testBool = false;
  g_testInt = 7;
  g_testFloat = 1.0f;
  g_testDouble = 0.5;
  g_testInt8 = 0;
  g_testUInt8 = 0;
  g_testInt16 = 0;
  g_testUInt16 = 0;
  g_testUInt = 0;
  g_testVector = Vector2(0, 0);
  g_testFloat3[0] = g_testFloat3[1] = g_testFloat3[2] = 0;
  g_testColor = Color(0.1f, 0.1f, 0.1f, 1.0f);
  std::strcpy(g_testChars, "abc");
  g_testString = "terrain.2dt";
  g_commandArgs.clear();
}

struct ParseCase {
  const char* line;
  const char* logged;  // the one green line the assignment logs
};

class ConsoleParseTest : public ::testing::TestWithParam<ParseCase> {
 protected:
  // Resetting on both sides makes the rows independent of their order and leaves the defaults for
  // the plain tests.
  void SetUp() override { ResetValues(); }
  void TearDown() override { ResetValues(); }
};

// Each line is executed on fresh values; the logged text shows what the
// variable holds afterwards (malformed input leaves the old value).
const ParseCase kParseCases[] = {
    {"objTestBool 1", "objTestBool = 1"},
    {"objTestBool 2", "objTestBool = 0"},
    {"objTestBool true", "objTestBool = 0"},
    {"objTestBool", "objTestBool = 0"},
    {"OBJTESTINT 42", "objTestInt = 42"},
    {"objTestInt -3", "objTestInt = -3"},
    {"objTestInt x", "objTestInt = 7"},
    {"objTestInt 99999999999", "objTestInt = 7"},
    {"objTestInt = 5", "objTestInt = 5"},
    {"objTestFloat 0.3", "objTestFloat = 0.3"},
    {"objTestFloat 1000", "objTestFloat = 1000"},
    {"objTestFloat 1e9", "objTestFloat = 1e+09"},
    {"objTestFloat 1e50", "objTestFloat = 1"},
    {"objTestFloat x", "objTestFloat = 1"},
    {"objTestFloat", "objTestFloat = 1"},
    {"objTestDouble 1e50", "objTestDouble = 1e+50"},
    {"objTestInt8 -5", "objTestInt8 = -5"},
    {"objTestInt8 300", "objTestInt8 = 44"},
    {"objTestUInt8 300", "objTestUInt8 = 44"},
    {"objTestUInt8 -1", "objTestUInt8 = 0"},
    {"objTestUInt8 70000", "objTestUInt8 = 0"},
    {"objTestInt16 -32768", "objTestInt16 = -32768"},
    {"objTestInt16 40000", "objTestInt16 = 0"},
    {"objTestUInt16 65535", "objTestUInt16 = 65535"},
    {"objTestUInt16 -1", "objTestUInt16 = 0"},
    {"objTestUInt 4294967295", "objTestUInt = 4294967295"},
    {"objTestUInt -1", "objTestUInt = 0"},
    {"objTestGravity 0 -130", "objTestGravity = (0, -130)"},
    {"objTestGravity (0, -130)", "objTestGravity = (0, -130)"},
    {"objTestGravity = 0,-130", "objTestGravity = (0, -130)"},
    {"objTestGravity 5 x", "objTestGravity = (5, 0)"},
    {"objTestGravity x 5", "objTestGravity = (0, 0)"},
    {"objTestFloat3 1 2 3", "objTestFloat3 = (1, 2, 3)"},
    {"objTestFloat3 1,2", "objTestFloat3 = (1, 2, 0)"},
    {"objTestColor (1, 0.5, 0.25, 0)", "objTestColor = (1, 0.5, 0.25, 0)"},
    {"objTestColor 1 0.5", "objTestColor = (1, 0.5, 0.1, 1)"},
    {"objTestString level2.2dt", "objTestString = \"level2.2dt\""},
    {"objTestString \"my file\"", "objTestString = \"my\""},
    {"objTestString \"", "objTestString = \"\"\""},
    {"objTestString", "objTestString = \"terrain.2dt\""},
    {"objTestChars hello", "objTestChars = \"hello\""},
    {"objTestChars a\"b\"c", "objTestChars = \"b\""},
};

// The true result means that the name was found, not that the value was accepted: "objTestInt x"
// also returns true and logs the kept 7 in green. For 8-bit types 300 is accepted and cut to its
// low byte, 300 - 256 = 44. 70000 is refused, since cutting it would have given 112 instead of the
// old 0.
TEST_P(ConsoleParseTest, AssignsOnlyWellFormedValuesAndLogsInGreen) {
  LogCapture log;
  EXPECT_TRUE(ConsoleVariableTable::GetInstance().ExecuteLine(GetParam().line));
  // Must be fatal, because the next checks index the first line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, GetParam().logged);
  EXPECT_EQ(log.lines[0].color, kConsoleValueColor);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConsoleParseTest, ::testing::ValuesIn(kParseCases));

// Components are stored one by one up to the first that fails. Starting from (1, 2) shows that y
// is kept, which the table's row cannot tell from y being zeroed, as it starts at 0.
TEST(ConsoleVariableTest, ComponentsAfterAFailureStayUnchanged) {
  ResetValues();
  g_testVector = Vector2(1, 2);
  LogCapture log;
  ConsoleVariableTable::GetInstance().ExecuteLine("objTestGravity 5 x");
  EXPECT_EQ(g_testVector, Vector2(5, 2));
  g_testColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
  // Reading ends at "oops", so the valid 4 after it never reaches alpha, which stays 0.4.
  ConsoleVariableTable::GetInstance().ExecuteLine("objTestColor 1 2 oops 4");
  EXPECT_EQ(g_testColor, Color(1, 2, 0.3f, 0.4f));
  ResetValues();
}

// The limit counts code points, not bytes. U+00E9 takes two bytes in UTF-8, so 255 of them fill
// 510 bytes; a limit of 255 bytes would end in the middle of the 128th character.
TEST(ConsoleVariableTest, LongStringsAreCutTo255CodePointsWithoutSplitting) {
  ResetValues();
  LogCapture log;
  std::string longAscii(300, 'a');
  ConsoleVariableTable::GetInstance().ExecuteLine("objTestString " + longAscii);
  EXPECT_EQ(g_testString, std::string(255, 'a'));

  std::string longWide;
  for (int i = 0; i < 300; ++i) longWide += "\xC3\xA9";  // U+00E9
  ConsoleVariableTable::GetInstance().ExecuteLine("objTestString " + longWide);
  EXPECT_EQ(g_testString.size(), 510u);
  EXPECT_EQ(g_testString, longWide.substr(0, 510));

  ConsoleVariableTable::GetInstance().ExecuteLine("objTestChars " + longAscii);
  EXPECT_EQ(std::string(g_testChars), std::string(255, 'a'));
  ResetValues();
}

// Unlike a value, a command receives the separators as well: the blank and the "=" after the name
// arrive untouched.
TEST(ConsoleVariableTest, CommandGetsTheRestOfTheLineAndLogsNothing) {
  ResetValues();
  LogCapture log;
  ConsoleVariableTable::GetInstance().ExecuteLine("objTestCommand = 1 two");
  EXPECT_EQ(g_commandArgs, " = 1 two");
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(s_commandVar.GetValueString(), "objTestCommand ");
}

TEST(ConsoleVariableTest, UnknownNamesAndUnknownCodes) {
  LogCapture log;
  auto& table = ConsoleVariableTable::GetInstance();
  // The name runs up to white space, so this whole text is looked up as one name. With blanks
  // around the "=" the same assignment works.
  EXPECT_FALSE(table.ExecuteLine("objTestGravity=0,-130"));
  EXPECT_FALSE(table.ExecuteLine(""));
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].text, "Command not found");
  EXPECT_EQ(log.lines[0].color, kConsoleErrorColor);

  int storage = 3;
  // No type has code 99, so the value can be neither printed nor assigned. Declared after its
  // storage, the registrar is destroyed before it.
  ConsoleVariable odd("objTestOddCode", &storage, 99);
  EXPECT_EQ(odd.GetValueString(), "objTestOddCode = (N/A)");
  log.lines.clear();
  table.ExecuteLine("objTestOddCode 5");
  EXPECT_EQ(storage, 3);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, "objTestOddCode = (N/A)");
  EXPECT_EQ(log.lines[0].color, kConsoleErrorColor);
}

// Runs over every registered variable, not just the ones above. The printed texts are compared, so
// digits beyond the printed precision don't count. A string holding a blank would fail here, since
// a quoted "my file" is read back as "my".
TEST(ConsoleVariableTest, PrintedValueExecutesBackToTheSameValue) {
  LogCapture log;
  auto& table = ConsoleVariableTable::GetInstance();
  g_testFloat = 0.123456f;
  g_testVector = Vector2(-1.5f, 2e-7f);
  // Walks a copy of the list, so the loop does not depend on the table's own container while lines
  // execute.
  for (ConsoleVariable* v : std::vector<ConsoleVariable*>(table.GetVariables())) {
    // Executing a command's printed text would run the command.
    if (v->GetType() == ConsoleVariableType_Command) continue;
    const std::string before = v->GetValueString();
    table.ExecuteLine(before);
    EXPECT_EQ(v->GetValueString(), before);
  }
  ResetValues();
}

// 'Z' sorts before 'z' in ASCII, so the capitalised name comes first although it was registered
// second.
TEST(ConsoleVariableTest, ListIsSortedCaseSensitivelyAndLookupIgnoresCase) {
  int a = 0, b = 0, c = 0;
  auto& table = ConsoleVariableTable::GetInstance();
  {
    ConsoleVariable lower("zzObjSort", a);
    ConsoleVariable upper("ZzObjSort", b);
    const auto& list = table.GetVariables();
    for (std::size_t i = 1; i < list.size(); ++i)
      EXPECT_LE(list[i - 1]->GetName(), list[i]->GetName());
    // Capitals sort first, so the lookup finds the capitalised one.
    EXPECT_EQ(table.FindVariable("zzobjsort"), &upper);

    // Two records under one name: the first registered one is found, and
    // removing by name removes the first match only.
    ConsoleVariable twin("ZzObjSort", c);
    EXPECT_EQ(table.FindVariable("ZZOBJSORT"), &upper);
  }
  // The block's end destroys twin, upper and lower in that order, and together they must leave no
  // entry of this name in any case.
  EXPECT_EQ(table.FindVariable("zzObjSort"), nullptr);
}

// Blanks, tabs, "(", "," and "=" are skipped, but ")" is returned as the next character. An input
// that runs out gives eof.
TEST(ConsoleVariableTest, SkipSeparatorsStopsAtClosingParenthesis) {
  std::istringstream in(" \t(,=)5");
  EXPECT_EQ(ConsoleVariableTable::SkipSeparators(in), ')');
  std::istringstream empty("");
  EXPECT_EQ(ConsoleVariableTable::SkipSeparators(empty), std::char_traits<char>::eof());
}

TEST(ConsoleVariableTest, LinesLoggedWithoutASinkWaitForTheConsole) {
  auto& table = ConsoleVariableTable::GetInstance();
  table.SetLogSink(nullptr);
  // Empties the queue so that the single line expected below can only come from this test.
  table.TakePendingLines();
  table.ExecuteLine("objTestInt");
  const auto lines = table.TakePendingLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "objTestInt = 7");
}

float g_lazyValue = 2.5f;
// The owner of a lazily registered variable.
void RunLazyOwner() {
  // Built on the first call only, so the second call in the test below adds no second record.
  static ConsoleVariable s_lazyVar("objTestLazy", g_lazyValue);
}

// Until its owner has run, the name is unknown and the assignment fails without touching the
// value.
TEST(ConsoleVariableTest, FunctionLocalRegistrarsJoinOnFirstRun) {
  LogCapture log;
  auto& table = ConsoleVariableTable::GetInstance();
  EXPECT_FALSE(table.ExecuteLine("objTestLazy 3"));
  EXPECT_EQ(g_lazyValue, 2.5f);
  RunLazyOwner();
  RunLazyOwner();
  EXPECT_TRUE(table.ExecuteLine("objTestLazy 3"));
  EXPECT_EQ(g_lazyValue, 3.0f);
}

// The queue holds 256 lines and drops the oldest: of 0 to 299 the first 300 - 256 = 44 go, leaving
// "44" to "299" in the order logged.
TEST(ConsoleVariableTest, PendingLinesKeepOnlyTheNewest) {
  auto& table = ConsoleVariableTable::GetInstance();
  table.SetLogSink(nullptr);
  table.TakePendingLines();
  for (int i = 0; i < 300; ++i) table.Log(kConsoleValueColor, std::to_string(i));
  const auto lines = table.TakePendingLines();
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines.front().text, "44");
  EXPECT_EQ(lines.back().text, "299");
}

}  // namespace
