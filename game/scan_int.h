// Integers from attribute texts, read the way "%d" reads them: leading white
// space skipped, an optional sign, then decimal digits up to the first other
// character. Every object that reads a number from its record's text uses
// this, so "  2", "+1" and "3 rest" mean the same everywhere.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

struct GameObjectStub;

// The number at the start of text, or fallback when no digit follows the
// optional sign. Values beyond the int range saturate.
int ScanInt(std::string_view text, int fallback = 0);
// The same for a placed-object record's attribute text, read no further than
// the record's text field.
int ScanInt(const GameObjectStub& stub, int fallback = 0);

// A float read the way "%f" reads one: leading white space skipped, then the
// longest prefix strtof accepts (decimal, exponent, hex, "inf", "nan"). True
// when a number was read; *consumed (when given) is then the count of bytes
// through its end.
bool ScanFloat(std::string_view text, float& value, std::size_t* consumed = nullptr);

// Numbers one after another, the way "%d %d" reads them: values[k] is set
// for each number read, stopping at the first that fails, so later entries
// keep the defaults the caller put there. Returns how many were read.
int ScanInts(std::string_view text, std::span<int> values);
