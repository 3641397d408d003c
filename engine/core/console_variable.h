#pragma once
// Console variables and commands: named records that point at a global value
// (or a command function) and know how to print and parse it.
//
// Registration: define a registrar next to the variable, either at namespace
// scope (registers before main) or as a function-local static (registers the
// first time the owning function runs):
//
//     bool g_devMode = false;
//     static ConsoleVariable s_devModeVar("devMode", g_devMode);
//
// Registrars never touch namespace-scope containers: the table they join is
// created on first use (ConsoleVariableTable::GetInstance), so the order of
// static initialisation across translation units does not matter.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tarvik_math.h"

// Storage codes of a console variable.
enum ConsoleVariableType : int {
  ConsoleVariableType_Bool = 1,        // bool
  ConsoleVariableType_Int8 = 2,        // int8_t
  ConsoleVariableType_UInt8 = 3,       // uint8_t
  ConsoleVariableType_Int16 = 4,       // int16_t
  ConsoleVariableType_UInt16 = 5,      // uint16_t
  ConsoleVariableType_Int = 6,         // int32_t
  ConsoleVariableType_UInt = 7,        // uint32_t
  ConsoleVariableType_Float = 8,       // float
  ConsoleVariableType_Double = 9,      // double
  ConsoleVariableType_Vector2 = 10,    // Vector2
  ConsoleVariableType_Float3 = 11,     // float[3]
  ConsoleVariableType_Color = 12,      // Color
  ConsoleVariableType_CharArray = 13,  // char[256], NUL-terminated, at most 255 bytes
  ConsoleVariableType_String = 14,     // ConsoleString, at most 255 code points
  ConsoleVariableType_Command = 15,    // ConsoleCommand
};

// A string console variable: UTF-8 text cut to 255 code points on assignment.
using ConsoleString = std::string;

// A console command receives the rest of the executed line (classic locale).
using ConsoleCommand = void (*)(std::istream& args);

// Colours of the lines the console variables write to the log.
inline constexpr Color kConsoleValueColor{0.5f, 1.0f, 0.5f, 1.0f};
inline constexpr Color kConsoleErrorColor{1.0f, 0.5f, 0.5f, 1.0f};

class ConsoleVariable {
 public:
  // Registrars: store name, address and type code and join the table.
  ConsoleVariable(const char* name, bool& value);
  ConsoleVariable(const char* name, int& value);
  ConsoleVariable(const char* name, float& value);
  ConsoleVariable(const char* name, Vector2& value);
  ConsoleVariable(const char* name, Color& value);
  ConsoleVariable(const char* name, ConsoleString& value);
  ConsoleVariable(const char* name, ConsoleCommand command);
  // Any type code, including those without a typed registrar (2-5, 7, 9, 11, 13).
  ConsoleVariable(const char* name, void* address, int type);
  // Leaves the table (the first entry carrying this name).
  ~ConsoleVariable();

  ConsoleVariable(const ConsoleVariable&) = delete;
  ConsoleVariable& operator=(const ConsoleVariable&) = delete;

  const std::string& GetName() const { return name; }
  void* GetAddress() const { return address; }
  int GetType() const { return type; }

  // The name followed by the value ("timeScale = 1", "gravity = (0, -130)",
  // a command as "name ").
  std::string GetValueString() const;

  // Reads a new value from the argument stream (positioned right after the
  // name), assigns it when it parses and logs the value text. A command is
  // called with the stream itself.
  void ParseValue(std::istream& args) const;

 private:
  std::string name;
  void* address = nullptr;
  int type = 0;
};

// One line written to the console log by the console-variable machinery.
struct ConsoleLogLine {
  std::string text;
  Color color;
};

// The sorted table of every registered variable and command. Created on first
// use; the console UI reads it and installs itself as the log sink.
class ConsoleVariableTable {
 public:
  using LogSink = std::function<void(const Color& color, const std::string& text)>;

  static ConsoleVariableTable& GetInstance();

  // Appends and re-sorts (stable, by byte order of the name: capitals first).
  void AddVariable(ConsoleVariable* variable);
  // Removes the first entry whose name equals the record's name exactly.
  void RemoveVariable(const ConsoleVariable* variable);
  // The first record whose name matches ignoring the case of A-Z, or null.
  ConsoleVariable* FindVariable(std::string_view name) const;
  const std::vector<ConsoleVariable*>& GetVariables() const { return variables; }

  // Executes one line: the first whitespace-delimited token names the
  // variable, the rest goes to ConsoleVariable::ParseValue. Logs
  // "Command not found" and returns false when no record has the name.
  bool ExecuteLine(std::string_view line);

  // Skips blanks, tabs, '(', ',' and '='; returns the next character without
  // taking it (EOF at the end of the stream).
  static int SkipSeparators(std::istream& args);

  // Log output. Without a sink the newest 256 lines are kept until
  // TakePendingLines.
  void Log(const Color& color, const std::string& text);
  void SetLogSink(LogSink sink);
  std::vector<ConsoleLogLine> TakePendingLines();

 private:
  ConsoleVariableTable() = default;

  std::vector<ConsoleVariable*> variables;
  LogSink sink;
  std::vector<ConsoleLogLine> pending;
};

// Lower-cases A-Z only (locale-independent); other bytes stay as they are.
std::string ConsoleLowerName(std::string_view name);

// Cuts UTF-8 text to at most maxCodePoints code points, never splitting one.
std::string ConsoleCutUtf8(std::string_view text, std::size_t maxCodePoints);
