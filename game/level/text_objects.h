// Text in the level, drawn with the bitmap font:
// - GameTextDecal (type 37): a designer's text. Its record's attribute text
//   is the text, optionally followed by "#r g b a kind" (colour and how the
//   text meets the lighting: 0 lit, 1 lit but not in the normal map, 2 also
//   glowing, 3 only shaping the normal map, 4 over the lit picture); the
//   record's size y is half the line height.
// - GamePopupMessage: the game's one floating message (help blocks, "Game
//   saved."), shown for a time and faded out over its last quarter.
// - GameHelpBlock (type 33): a solid block of half size = the record's size
//   x with its own light; a shot of the player shows its text through the
//   popup, plays a sound and flashes for 3 s (once per second at most).
// In the attribute texts the two characters backslash and "n" are a line
// break. A record whose size is not finite or not above 0 is reported with a
// red line; its object draws nothing (and a help block has no shape).
#pragma once

#include <cstddef>

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"

struct GameObjectStub;
class GameLight;

inline constexpr std::size_t kAttributeTextSize = 256;
inline constexpr std::size_t kPopupTextSize = 1024;

// The record's attribute text with "\n" pairs decoded into line feeds; at
// most 254 bytes of it are kept (the 255th only as the "n" of a pair).
void CopyAttributeText(const GameObjectStub& stub, char (&buffer)[kAttributeTextSize]);

// A decal record decoded: text cut at its first "#", colour and kind.
struct DecalLook {
  char text[kAttributeTextSize] = {};
  float height = 0.0f;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int kind = 0;
};
void DecodeTextDecal(const GameObjectStub& stub, DecalLook& look);

class GameTextDecal : public GameObject {
 public:
  static constexpr int kRenderGroup = -10;

  static GameObject* Create(const GameObjectStub& stub);
  // The editor's preview: the decoded text at the record's transform, flags 3.
  static void RenderStub(const GameObjectStub& stub, float alpha);
  static const char* GetAttributeHelp() { return "text # r g b a type"; }

  explicit GameTextDecal(const GameObjectStub& stub);
  void Render() override;
  void RenderPost() override;

  char text[kAttributeTextSize] = {};
  float height = 0.0f;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int kind = 0;
  bool valid = true;  // false: the record's size was unusable
};

class GamePopupMessage : public GameObject {
 public:
  static constexpr int kRenderGroup = 10000;

  GamePopupMessage(const XForm2& xform, const Color& color, float height, float duration);
  // Clears g_popupMessage when it points here.
  ~GamePopupMessage() override;

  // Moves the message there at once (no slide) and shows the text.
  void Show(const XForm2& xform, const char* text, float height, float duration, const Color& color);
  // 1 for the first three quarters of the duration, then down to 0.
  float GetFade() const;
  void RenderPost() override;
  bool IsStreamingExempt() const override { return true; }

  char text[kPopupTextSize] = {};
  float height = 0.0f;
  Color color;
  int showTime = GameTimer::NOT_SET;
  float duration = 0.0f;
};

class GameHelpBlock : public GameObject {
 public:
  static constexpr int kRenderGroup = 1010;

  static GameObject* Create(const GameObjectStub& stub);

  explicit GameHelpBlock(const GameObjectStub& stub);
  void Render() override;
  void CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                    PhysicsShape* otherShape) override;
  [[no_unique_address]] HandlesContacts handles{this, ContactEvent_Add};

  // 0 at a hit, back to 1 over 3 s (1 when never hit).
  float GetRest() const;
  Color GetBlockColor() const;
  Color GetOverlayColor() const;
  Color GetLightColor() const;

  Vector2 halfSize;
  char text[kAttributeTextSize] = {};
  int hitTime = GameTimer::NOT_SET;
  GameLight* light = nullptr;
  bool valid = true;
};
