// The built-in world's records as the drives read them: a record by handle,
// and a text decal's box as the game's font draws it.
#pragma once

#include <optional>
#include <string>

#include "engine/core/tarvik_math.h"
#include "engine/render/game_font.h"
#include "game/level/text_objects.h"
#include "tools/worldgen/world_generator.h"

inline const GameObjectStub* BuiltinRecord(int handle) {
  static const WorldData world = GenerateBuiltinWorld();
  for (const WorldPatchData& p : world.patches)
    for (const GameObjectStub& s : p.stubs)
      if (s.handle == handle) return &s;
  return nullptr;
}

// Lines centred on the decal's x, the block on its y, a line height of twice
// its size y.
struct SignBox {
  Vector2 centre, half;
  std::string text;
};

inline std::optional<SignBox> BuiltinSign(int handle) {
  const GameObjectStub* s = BuiltinRecord(handle);
  if (!s) return std::nullopt;
  // The text as the decal keeps it: line breaks decoded, cut at its colour.
  char decoded[kAttributeTextSize];
  CopyAttributeText(*s, decoded);
  const std::string all(decoded);
  const std::string text = all.substr(0, all.find('#'));
  static const GameFont font;
  Vector2 lo, hi;
  font.MeasureText(text.c_str(), &lo, &hi);
  const float scale = 2.0f * s->sy / font.lineHeight;
  return SignBox{Vector2(s->x, s->y), Vector2(0.5f * (hi.x - lo.x) * scale, 0.5f * (hi.y - lo.y) * scale), text};
}
