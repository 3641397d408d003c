/*
 * Ties console names to variables or command functions, so that a line of text can show or change
 * them. Each ConsoleVariable registers with the one shared table in its constructor. ExecuteLine
 * finds the entry for the first word and passes the rest of the stream to ParseValue, which picks
 * a reader by type code, writes through the stored address and logs the result. The address is
 * untyped, so it must match the type code and stay valid while the entry is in use. Log output
 * goes to the sink or waits in a bounded list.
 */
#include "engine/core/console_variable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// Counts bytes for a CharArray, whose buffer must therefore hold 256 with the terminator, but code
// points for a ConsoleString.
constexpr std::size_t kMaxStringLength = 255;
// Lines kept while no log sink is installed.
constexpr std::size_t kMaxPendingLines = 256;

// Reads one integer as a wide type and range-checks it against [lo, hi]:
// stream extraction into narrow unsigned types wraps negative input without
// failing, so every integer code reads through long long.
bool ReadInteger(std::istream& in, long long lo, long long hi, long long& out) {
  long long v = 0;
  if (!(in >> v)) return false;
  if (v < lo || v > hi) {
    // An out-of-range number leaves the stream failed, just as text that is not a number does.
    in.setstate(std::ios::failbit);
    return false;
  }
  out = v;
  return true;
}

// Reads a double; rejects values out of the float range when asked (the
// standard extraction stores the largest float for "1e50").
bool ReadReal(std::istream& in, bool asFloat, double& out) {
  double v = 0.0;
  if (!(in >> v)) return false;
  if (!std::isfinite(v) ||
      (asFloat && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))) {
    in.setstate(std::ios::failbit);
    return false;
  }
  out = v;
  return true;
}

bool ReadFloat(std::istream& in, float& value) {
  double v = 0.0;
  if (!ReadReal(in, true, v)) return false;
  value = static_cast<float>(v);
  return true;
}

// Reads the components of a float vector one by one, with separators between
// them; a failure leaves this and every later component unchanged.
void ReadFloats(std::istream& in, float* values, int count) {
  // Components before the failure are already stored: "5 x" on (1, 2) gives (5, 2).
  for (int i = 0; i < count; ++i) {
    // The separators before the first component are the caller's job; ParseValue skips them.
    if (i > 0) ConsoleVariableTable::SkipSeparators(in);
    if (!ReadFloat(in, values[i])) return;
  }
}

// One whitespace-delimited token; a quoted token keeps what lies between its
// first double quote and the next one (or the token's end).
bool ReadStringToken(std::istream& in, std::string& value) {
  std::string token;
  if (!(in >> token)) return false;
  const std::size_t quote = token.find('"');
  // Extraction stops at white space, so a quoted text with blanks yields only its first word. A
  // lone quote character is too short to be a quoted token and is kept as it is.
  if (quote != std::string::npos && token.size() >= 2) {
    const std::size_t end = token.find('"', quote + 1);
    value = token.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
  } else {
    value = token;
  }
  return true;
}

// The stream's default of six significant digits hides float rounding: 0.1f widens to about
// 0.100000001 but prints as 0.1.
void WriteNumber(std::ostream& out, double v) { out << v; }

// " = (a, b, ...)", each number as WriteNumber writes it.
void WriteTuple(std::ostream& out, std::initializer_list<float> values) {
  out << " = (";
  const char* separator = "";
  for (const float v : values) {
    out << separator;
    WriteNumber(out, v);
    separator = ", ";
  }
  out << ")";
}

}  // namespace

std::string ConsoleLowerName(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::string ConsoleCutUtf8(std::string_view text, std::size_t maxCodePoints) {
  std::size_t count = 0;
  std::size_t i = 0;
  // The cut falls only before a lead byte, so a character is not split. With a limit of 1, a
  // two-byte letter followed by "a" returns both bytes of the letter and drops the "a".
  while (i < text.size()) {
    // Start of a code point: anything but a continuation byte 10xxxxxx.
    if (count == maxCodePoints) break;
    ++count;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

// ---- ConsoleVariable ----

ConsoleVariable::ConsoleVariable(const char* name_, void* address_, int type_)
    : name(name_ ? name_ : ""), address(address_), type(type_) {
  // The name must be set before this call, because AddVariable sorts by it at once.
  ConsoleVariableTable::GetInstance().AddVariable(this);
}

ConsoleVariable::ConsoleVariable(const char* name_, bool& value)
    : ConsoleVariable(name_, &value, ConsoleVariableType_Bool) {}
ConsoleVariable::ConsoleVariable(const char* name_, int& value)
    : ConsoleVariable(name_, &value, ConsoleVariableType_Int) {}
ConsoleVariable::ConsoleVariable(const char* name_, float& value)
    : ConsoleVariable(name_, &value, ConsoleVariableType_Float) {}
ConsoleVariable::ConsoleVariable(const char* name_, Vector2& value)
    : ConsoleVariable(name_, &value, ConsoleVariableType_Vector2) {}
ConsoleVariable::ConsoleVariable(const char* name_, Color& value)
    : ConsoleVariable(name_, &value, ConsoleVariableType_Color) {}
ConsoleVariable::ConsoleVariable(const char* name_, ConsoleString& value)
    : ConsoleVariable(name_, &value, ConsoleVariableType_String) {}
// The function pointer is stored as a void*; the Command type code tells ParseValue to cast it
// back before calling.
ConsoleVariable::ConsoleVariable(const char* name_, ConsoleCommand command)
    : ConsoleVariable(name_, reinterpret_cast<void*>(command), ConsoleVariableType_Command) {}

ConsoleVariable::~ConsoleVariable() { ConsoleVariableTable::GetInstance().RemoveVariable(this); }

std::string ConsoleVariable::GetValueString() const {
  std::ostringstream out;
  // The classic locale keeps the decimal point a "." and adds no digit grouping, whatever the
  // global locale is.
  out.imbue(std::locale::classic());
  out << name;
  switch (type) {
    case ConsoleVariableType_Bool:
      out << " = " << (*static_cast<const bool*>(address) ? 1 : 0);
      break;
    case ConsoleVariableType_Int8:
      // Without the cast the stream would print a character instead of a number.
      out << " = " << static_cast<int>(*static_cast<const int8_t*>(address));
      break;
    case ConsoleVariableType_UInt8:
      out << " = " << static_cast<int>(*static_cast<const uint8_t*>(address));
      break;
    case ConsoleVariableType_Int16:
      out << " = " << *static_cast<const int16_t*>(address);
      break;
    case ConsoleVariableType_UInt16:
      out << " = " << *static_cast<const uint16_t*>(address);
      break;
    case ConsoleVariableType_Int:
      out << " = " << *static_cast<const int32_t*>(address);
      break;
    case ConsoleVariableType_UInt:
      out << " = " << *static_cast<const uint32_t*>(address);
      break;
    case ConsoleVariableType_Float:
      out << " = ";
      WriteNumber(out, *static_cast<const float*>(address));
      break;
    case ConsoleVariableType_Double:
      out << " = ";
      WriteNumber(out, *static_cast<const double*>(address));
      break;
    case ConsoleVariableType_Vector2: {
      const auto& v = *static_cast<const Vector2*>(address);
      WriteTuple(out, {v.x, v.y});
      break;
    }
    case ConsoleVariableType_Float3: {
      const auto* f = static_cast<const float*>(address);
      WriteTuple(out, {f[0], f[1], f[2]});
      break;
    }
    case ConsoleVariableType_Color: {
      const auto& c = *static_cast<const Color*>(address);
      WriteTuple(out, {c.r, c.g, c.b, c.a});
      break;
    }
    case ConsoleVariableType_CharArray: {
      const char* s = static_cast<const char*>(address);
      // The length is bounded, so a missing terminator cannot make the read run on past 256 bytes.
      out << " = \"" << std::string_view(s, strnlen(s, kMaxStringLength + 1)) << "\"";
      break;
    }
    case ConsoleVariableType_String:
      out << " = \"" << *static_cast<const ConsoleString*>(address) << "\"";
      break;
    case ConsoleVariableType_Command:
      out << " ";
      break;
    default:
      out << " = (N/A)";
      break;
  }
  return out.str();
}

// A value that does not parse leaves the variable as it was, and the current value is logged
// either way. That is why entering a bare name displays its value.
void ConsoleVariable::ParseValue(std::istream& args) const {
  args.imbue(std::locale::classic());
  // Lets "name 1", "name = 1" and "name = (1, 2)" all work. A command gets its arguments
  // untouched, including the blank after its name.
  if (type != ConsoleVariableType_Command) ConsoleVariableTable::SkipSeparators(args);
  long long n = 0;
  switch (type) {
    case ConsoleVariableType_Bool:
      // Only 0 and 1 are accepted; "2" or "true" changes nothing.
      if (ReadInteger(args, 0, 1, n)) *static_cast<bool*>(address) = (n == 1);
      break;
    // Small negative values survive the mask: -1 & 0xFF is 255, which casts back to -1. A value
    // such as 300 wraps to 44.
    case ConsoleVariableType_Int8:
      // A 16-bit read keeps its low 8 bits.
      if (ReadInteger(args, INT16_MIN, INT16_MAX, n))
        *static_cast<int8_t*>(address) = static_cast<int8_t>(static_cast<uint8_t>(n & 0xFF));
      break;
    case ConsoleVariableType_UInt8:
      if (ReadInteger(args, 0, UINT16_MAX, n))
        *static_cast<uint8_t*>(address) = static_cast<uint8_t>(n & 0xFF);
      break;
    case ConsoleVariableType_Int16:
      if (ReadInteger(args, INT16_MIN, INT16_MAX, n)) *static_cast<int16_t*>(address) = static_cast<int16_t>(n);
      break;
    case ConsoleVariableType_UInt16:
      if (ReadInteger(args, 0, UINT16_MAX, n)) *static_cast<uint16_t*>(address) = static_cast<uint16_t>(n);
      break;
    case ConsoleVariableType_Int:
      if (ReadInteger(args, INT32_MIN, INT32_MAX, n)) *static_cast<int32_t*>(address) = static_cast<int32_t>(n);
      break;
    case ConsoleVariableType_UInt:
      if (ReadInteger(args, 0, UINT32_MAX, n)) *static_cast<uint32_t*>(address) = static_cast<uint32_t>(n);
      break;
    case ConsoleVariableType_Float:
      ReadFloat(args, *static_cast<float*>(address));
      break;
    case ConsoleVariableType_Double: {
      double d = 0.0;
      if (ReadReal(args, false, d)) *static_cast<double*>(address) = d;
      break;
    }
    case ConsoleVariableType_Vector2: {
      auto& v = *static_cast<Vector2*>(address);
      // Starting from the current values lets components that are missing from the input keep what
      // they had.
      float f[2] = {v.x, v.y};
      ReadFloats(args, f, 2);
      v = Vector2(f[0], f[1]);
      break;
    }
    case ConsoleVariableType_Float3:
      ReadFloats(args, static_cast<float*>(address), 3);
      break;
    case ConsoleVariableType_Color: {
      auto& c = *static_cast<Color*>(address);
      float f[4] = {c.r, c.g, c.b, c.a};
      ReadFloats(args, f, 4);
      c = Color(f[0], f[1], f[2], f[3]);
      break;
    }
    case ConsoleVariableType_CharArray: {
      std::string value;
      if (ReadStringToken(args, value)) {
        char* dst = static_cast<char*>(address);
        // Longer input is cut to leave room for the terminator.
        const std::size_t len = std::min(value.size(), kMaxStringLength);
        std::memcpy(dst, value.data(), len);
        dst[len] = '\0';
      }
      break;
    }
    case ConsoleVariableType_String: {
      std::string value;
      // A missing token is malformed input: the value stays.
      if (ReadStringToken(args, value))
        *static_cast<ConsoleString*>(address) = ConsoleCutUtf8(value, kMaxStringLength);
      break;
    }
    case ConsoleVariableType_Command: {
      auto command = reinterpret_cast<ConsoleCommand>(address);
      // The handler reads its own arguments from the stream. No value is logged afterwards, since
      // there is none to show.
      if (command) command(args);
      return;
    }
    default:
      ConsoleVariableTable::GetInstance().Log(kConsoleErrorColor, name + " = (N/A)");
      return;
  }
  ConsoleVariableTable::GetInstance().Log(kConsoleValueColor, GetValueString());
}

// ---- ConsoleVariableTable ----

ConsoleVariableTable& ConsoleVariableTable::GetInstance() {
  // Construct on first use: the first registrar creates the table, so its
  // destructor runs after every registrar's.
  static ConsoleVariableTable table;
  return table;
}

void ConsoleVariableTable::AddVariable(ConsoleVariable* variable) {
  // Sorting after each insertion keeps the list ordered for whoever walks it; the stable sort
  // leaves equal names in registration order.
  variables.push_back(variable);
  std::stable_sort(variables.begin(), variables.end(),
                   [](const ConsoleVariable* a, const ConsoleVariable* b) {
                     return a->GetName() < b->GetName();
                   });
}

void ConsoleVariableTable::RemoveVariable(const ConsoleVariable* variable) {
  auto it = std::find_if(variables.begin(), variables.end(), [&](const ConsoleVariable* v) {
    return v->GetName() == variable->GetName();
  });
  if (it != variables.end()) variables.erase(it);
}

ConsoleVariable* ConsoleVariableTable::FindVariable(std::string_view name) const {
  const std::string query = ConsoleLowerName(name);
  // A linear scan is needed because the list is sorted with case while the query ignores it, so a
  // binary search could miss. The first match wins.
  for (ConsoleVariable* v : variables) {
    if (ConsoleLowerName(v->GetName()) == query) return v;
  }
  return nullptr;
}

bool ConsoleVariableTable::ExecuteLine(std::string_view line) {
  std::istringstream in{std::string(line)};
  in.imbue(std::locale::classic());
  std::string name;
  in >> name;
  // An empty or blank line takes the same "Command not found" path as an unknown name.
  ConsoleVariable* variable = name.empty() ? nullptr : FindVariable(name);
  if (!variable) {
    Log(kConsoleErrorColor, "Command not found");
    return false;
  }
  // Reading a name that ends the line sets eofbit; clearing it hands ParseValue or a command
  // handler a stream in a good state.
  in.clear();
  variable->ParseValue(in);
  // True means the name was found, not that the value parsed.
  return true;
}

int ConsoleVariableTable::SkipSeparators(std::istream& args) {
  for (;;) {
    // Peeking leaves the first non-separator unread and returns it to the caller. End of input
    // matches no separator, so the loop ends there too.
    const int c = args.peek();
    if (c == ' ' || c == '\t' || c == '(' || c == ',' || c == '=') {
      args.get();
      continue;
    }
    return c;
  }
}

void ConsoleVariableTable::Log(const Color& color, const std::string& text) {
  if (sink) {
    sink(color, text);
    return;
  }
  // Without a console nothing drains the lines: keep only the newest.
  if (pending.size() >= kMaxPendingLines) pending.erase(pending.begin());
  pending.push_back({text, color});
}

void ConsoleVariableTable::SetLogSink(LogSink newSink) {
  // Set before the replay, so a line logged from inside the sink goes straight to it and does not
  // change pending during the loop. An empty sink switches back to buffering.
  sink = std::move(newSink);
  if (sink) {
    for (const auto& line : pending) sink(line.color, line.text);
    pending.clear();
  }
}

std::vector<ConsoleLogLine> ConsoleVariableTable::TakePendingLines() {
  std::vector<ConsoleLogLine> lines;
  // The swap hands over the lines, oldest first, and leaves pending empty, so no line is delivered
  // twice.
  lines.swap(pending);
  return lines;
}
