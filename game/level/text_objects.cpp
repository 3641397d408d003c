/*
 * Turns the text of placed records into decals and help blocks, runs the popup message, and draws
 * text with the one game font. Record text passes through CopyAttributeText first, and a decal's
 * text is then split into words, colour and kind. A help block does not draw its text: a player's
 * shot hands it to the popup held in g_popupMessage, which stamps the time and fades itself from
 * that stamp. Decals and help blocks check their size once at construction and draw nothing if it
 * is unusable.
 */
#include "game/level/text_objects.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_message_window.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/core/object_types.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/game_font.h"
#include "engine/render/game_render.h"
#include "engine/terrain/placed_objects.h"
#include "game/control/game_control.h"
#include "game/control/resource_ids.h"
#include "game/scan_int.h"

namespace {

ObjectTypeInfo s_textDecalType("GameTextDecal", type_ids::kTextDecal, texture_ids::kGameFont, Color(1, 1, 1, 1),
                               &GameTextDecal::Create, &GameTextDecal::RenderStub, &GameTextDecal::GetAttributeHelp);
ObjectTypeInfo s_helpBlockType("GameHelpBlock", type_ids::kHelpBlock, texture_ids::kHelpBlock, Color(0, 1, 0, 1),
                               &GameHelpBlock::Create);

constexpr int kCentred = GameFontFlag_CenterLines | GameFontFlag_CenterBlock;

bool UsableSize(float s) { return std::isfinite(s) && s > 0.0f; }

void ReportBadSize(const char* type, const GameObjectStub& stub) {
  GameMessageWindow::GetInstance().PrintfError("%s %d: size (%g, %g) is not usable; it is not drawn.", type,
                                               stub.handle, stub.sx, stub.sy);
}

void DrawFontText(const Color& color, const char* text, const XForm2& xf, float height, int flags) {
  if (g_gameFont) g_gameFont->DrawText(color, text, xf, height, flags);
}

}  // namespace

// Decodes in place with two indices: i reads and j writes. A pair takes two reads and one write,
// so j never overtakes i and no unread byte is overwritten.
void CopyAttributeText(const GameObjectStub& stub, char (&buffer)[kAttributeTextSize]) {
  // Zero-filled first: the walk below looks one byte past the text.
  std::memset(buffer, 0, sizeof buffer);
  std::size_t length = 0;
  while (length < kAttributeTextSize - 1 && stub.text[length] != '\0') ++length;
  std::memcpy(buffer, stub.text, length);
  std::size_t j = 0;
  for (std::size_t i = 0; i < kAttributeTextSize - 2; ++i, ++j) {
    if (buffer[i] == '\\' && buffer[i + 1] == 'n') {
      ++i;
      // The line feed goes into the second place of the pair, where i now stands, and the copy
      // below moves it down: a, backslash, n, b becomes a, line feed, b.
      buffer[i] = '\n';
    }
    buffer[j] = buffer[i];
  }
  buffer[j] = '\0';
}

// Defaults are written first, so an early end still leaves a complete look: Exit#1 0.5 gives red 1
// and green 0.5, with blue and alpha still 1 and kind 0.
void DecodeTextDecal(const GameObjectStub& stub, DecalLook& look) {
  CopyAttributeText(stub, look.text);
  look.height = stub.sy;
  look.color = Color(1, 1, 1, 1);
  look.kind = 0;
  char* hash = std::strchr(look.text, '#');
  if (!hash) return;
  // "#%f %f %f %f %d": the numbers read before the first failure are kept.
  std::string_view rest(hash + 1);
  float* channels[4] = {&look.color.r, &look.color.g, &look.color.b, &look.color.a};
  bool all = true;
  for (float* channel : channels) {
    float value = 0.0f;
    std::size_t used = 0;
    if (!ScanFloat(rest, value, &used)) {
      all = false;
      break;
    }
    // A channel that is not finite keeps its default.
    if (std::isfinite(value)) *channel = value;
    rest.remove_prefix(used);
  }
  // The kind follows the four channels, so it is read only when each of them scanned; otherwise
  // what is left does not start at the kind's place.
  if (all) look.kind = ScanInt(rest, look.kind);
  *hash = '\0';
}

// ---------------------------------------------------------------- decal

GameObject* GameTextDecal::Create(const GameObjectStub& stub) { return new GameTextDecal(stub); }

GameTextDecal::GameTextDecal(const GameObjectStub& stub) : GameObject(stub) {
  renderGroup = kRenderGroup;
  DecalLook look;
  DecodeTextDecal(stub, look);
  std::memcpy(text, look.text, sizeof text);
  height = look.height;
  color = look.color;
  kind = look.kind;
  valid = UsableSize(stub.sy);
  if (!valid) ReportBadSize("GameTextDecal", stub);
}

void GameTextDecal::Render() {
  if (!valid) return;
  const XForm2 xf = GetInterpolatedXForm();
  switch (kind) {
    case 1:
      DrawFontText(color, text, xf, 2.0f * height, kCentred | GameFontFlag_NoNormalMap);
      break;
    case 2:
      if (g_render) g_render->BeginEmissive();
      DrawFontText(color, text, xf, 2.0f * height, kCentred);
      if (g_render) g_render->EndEmissive();
      break;
    case 3:
      // Kind 3 leaves no colour in the picture: outside the normal map pass nothing is drawn.
      if (gRenderNormalMapPass) DrawFontText(color, text, xf, 2.0f * height, kCentred);
      break;
    case 4:
      break;  // drawn over the lit picture in RenderPost
    default:
      DrawFontText(color, text, xf, 2.0f * height, kCentred);
      break;
  }
}

void GameTextDecal::RenderPost() {
  if (valid && kind == 4) DrawFontText(color, text, GetInterpolatedXForm(), 2.0f * height, kCentred);
}

// Decodes the record on each call, so the preview follows its current text. The kind is not
// consulted: a text of kind 3 or 4 shows here like a plain one.
void GameTextDecal::RenderStub(const GameObjectStub& stub, float alpha) {
  if (!UsableSize(stub.sy)) return;
  DecalLook look;
  DecodeTextDecal(stub, look);
  DrawFontText(look.color, look.text, XForm2(stub.x, stub.y, stub.angle), 2.0f * look.height, kCentred);
}

// ---------------------------------------------------------------- popup

GamePopupMessage::GamePopupMessage(const XForm2& xform, const Color& color_, float height_, float duration_)
    : GameObject(xform, nullptr, true), height(height_), color(color_), duration(duration_) {
  renderGroup = kRenderGroup;
  std::strcpy(text, "Test");
  showTime = GameTimer::gameTime;
}

GamePopupMessage::~GamePopupMessage() {
  // Another popup may already hold the pointer, so it is cleared only if it is this one.
  if (g_popupMessage == this) g_popupMessage = nullptr;
}

void GamePopupMessage::Show(const XForm2& xform, const char* value, float height_, float duration_,
                            const Color& color_) {
  worldXForm = xform;
  if (body) {
    SetPhysicsXForm(xform);
  } else {
    localXForm = xform;
  }
  // Without this the interpolated drawing would glide from the old place to the new one.
  ResetLastXForm();
  // A null text leaves n at 0 and shows an empty message; a longer one is cut at 1023 bytes.
  std::size_t n = 0;
  while (value && n < kPopupTextSize - 1 && value[n] != '\0') ++n;
  if (n) std::memcpy(text, value, n);
  text[n] = '\0';
  duration = duration_;
  height = height_;
  color = color_;
  showTime = GameTimer::gameTime;
}

float GamePopupMessage::GetFade() const {
  if (showTime == GameTimer::NOT_SET) return 0.0f;
  // The bounds are reversed, so the result falls with time: for a duration of 5 s it is 1 until
  // 3.75 s, 0.5 at 4.375 s and 0 from 5 s on.
  return TarvikMath::Percent(duration, 0.75f * duration, SecondsSince(showTime));
}

void GamePopupMessage::RenderPost() {
  if (IsDestroyed()) return;
  Color c = color;
  c.a = color.a * GetFade();
  if (!(c.a > 0.0f)) return;
  DrawFontText(c, text, GetInterpolatedXForm(), 2.0f * height, kCentred);
}

// ---------------------------------------------------------------- help block

GameObject* GameHelpBlock::Create(const GameObjectStub& stub) { return new GameHelpBlock(stub); }

GameHelpBlock::GameHelpBlock(const GameObjectStub& stub) : GameObject(stub) {
  CopyAttributeText(stub, text);
  // Only size x is read, so the block is square.
  const float s = stub.sx;
  halfSize = Vector2(s, s);
  renderGroup = kRenderGroup;
  valid = UsableSize(s);
  if (!valid) {
    ReportBadSize("GameHelpBlock", stub);
    return;
  }
  CreatePhysicsBody(GetXFormWorld());
  ShapeDef shape;
  shape.type = ShapeType::Polygon;
  shape.vertices = {Vector2(-s, -s), Vector2(s, -s), Vector2(s, s), Vector2(-s, s)};
  shape.friction = g_defaultFriction;
  shape.restitution = g_defaultRestitution;
  shape.density = 0.0f;  // stays static
  shape.isSensor = false;
  shape.categoryBits = 1;
  shape.maskBits = 0xFFFF;
  shape.groupIndex = 0;
  AddPhysicsShape(shape);
  // The block's own light, a child that goes with it.
  light = new GameLight(XForm2(0.0f, 0.0f, 0.0f), this, Color(0.8f, 1.0f, 0.8f, 0.7f), 90.0f, true);
  light->overbright = 1.5f * s;
}

float GameHelpBlock::GetRest() const {
  if (hitTime == GameTimer::NOT_SET) return 1.0f;
  // 1.5 s after a hit this is 0.5, so the colours are halfway between their flash and rest values.
  return TarvikMath::Percent(0.0f, 3.0f, SecondsSince(hitTime));
}

Color GameHelpBlock::GetBlockColor() const {
  return TarvikMath::Lerp(Color(0, 1, 1, 1), Color(0, 1, 0, 1), GetRest());
}
Color GameHelpBlock::GetOverlayColor() const {
  return TarvikMath::Lerp(Color(1, 1, 1, 1), Color(1, 0.7f, 0, 1), GetRest());
}
Color GameHelpBlock::GetLightColor() const {
  return TarvikMath::Lerp(Color(1, 1, 1, 1), Color(0.2f, 1, 0.2f, 0.7f), GetRest());
}

void GameHelpBlock::Render() {
  if (!valid || !g_render) return;
  const XForm2 xf = GetInterpolatedXForm();
  g_render->DrawQuad(xf, halfSize, GetBlockColor(), texture_ids::kHelpBlock, true);
  // The light's colour is set while drawing, so it follows the flash as long as the block is
  // rendered.
  if (light) light->color = GetLightColor();
  g_render->DrawQuad(xf, halfSize, GetOverlayColor(), texture_ids::kHelpBlock2, true);
}

void GameHelpBlock::CollisionAdd(GameObject* other, const ContactPoint& contactPoint, PhysicsShape* ownShape,
                                 PhysicsShape* otherShape) {
  if (!other || other->GetTeam() != GameTeam_Player || !other->IsProjectile()) return;
  // A hit within a second is dropped whole and does not renew the stamp, so steady fire still
  // triggers the block again once the second is over.
  if (hitTime != GameTimer::NOT_SET && SecondsSince(hitTime) < 1.0f) return;
  hitTime = GameTimer::gameTime;
  if (g_popupMessage) {
    // Angle 0 keeps the text upright on a turned block.
    g_popupMessage->Show(XForm2(GetXFormWorld().GetPosition(), 0.0f), text, 5.0f, 5.0f, Color(1, 1, 1, 1));
  }
  if (g_sound) g_sound->PlaySound(this, sound_ids::kPickupMissileSound, 1.0f, 1.0f, 0.0f);
}
