#include "game/scan_int.h"

#include "engine/core/attribute_scan.h"

int ScanInt(std::string_view text, int fallback) {
  int value = fallback;
  ScanIntPrefix(text, &value);
  return value;
}
