// GameControl's set-up and drawing: the engine settings the constructor
// writes, the device objects, the aim cursor, the debug text and the map
// icons. The run is in game_control_rules.cpp, the resources and bindings in
// game_control_resources.cpp, the save game in game_control_save.cpp.
#include "game/control/game_control.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/control/application.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_timer.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/text_helper.h"
#include "engine/render/game_font.h"
#include "engine/render/game_render.h"
#include "engine/render/terrain_render.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/resource_ids.h"
#include "game/control/run_rules.h"
#include "game/player/player.h"
#include "game/scan_int.h"
#include "platform/host.h"

// Used for the shape of each GameProjectileSolid, whose mass therefore follows from its radius.
float g_projectileDensity = 1.0f;
// Null while there is no player, so each reader here tests it or passes the null on.
GamePlayer* g_player = nullptr;
GamePopupMessage* g_popupMessage = nullptr;

// constinit demands a compile-time value, so these hold their defaults before the console
// variables below are constructed with them.
constinit float g_mouseAlpha = 0.15f;
constinit float g_mouseSize = 1.0f;
constinit float g_mouseLinesSize = 40.0f;

namespace {

ConsoleVariable s_mouseAlphaVar("mouseAlpha", g_mouseAlpha);
ConsoleVariable s_mouseSizeVar("mouseSize", g_mouseSize);
ConsoleVariable s_mouseLinesSizeVar("mouseLinesSize", g_mouseLinesSize);

// The world file's start position is the player's.
class PlayerTerrainHooks : public TerrainGameHooks {
 public:
  std::optional<Vector2> PlayerPosition() override {
    // An empty optional says that no player exists, which a zero position could not.
    if (!g_player) return std::nullopt;
    return g_player->GetXFormWorld().GetPosition();
  }
};
// Static, as SetTerrainGameHooks gets a pointer to it: the object outlives the GameControl that
// registers it.
PlayerTerrainHooks s_playerTerrainHooks;

// The right stick beyond this length takes the aim over from the mouse.
constexpr float kRightStickAimThreshold = 0.2f;

// Writes a scalar into a variable of any scalar storage; false for the
// non-scalar types.
bool WriteScalar(const ConsoleVariable& variable, double value) {
  void* address = variable.GetAddress();
  // Integer storage gets the nearest whole number, halves away from zero (2.5 becomes 3). The
  // casts below do not check the range, so a caller has to keep the value within the target type:
  // 300 in a UInt8 would become 44.
  const long long whole = std::llround(value);
  switch (variable.GetType()) {
    // Tests the unrounded value, so 0.3 is true although it rounds to 0.
    case ConsoleVariableType_Bool: *static_cast<bool*>(address) = value != 0.0; return true;
    case ConsoleVariableType_Int8: *static_cast<int8_t*>(address) = static_cast<int8_t>(whole); return true;
    case ConsoleVariableType_UInt8: *static_cast<uint8_t*>(address) = static_cast<uint8_t>(whole); return true;
    case ConsoleVariableType_Int16: *static_cast<int16_t*>(address) = static_cast<int16_t>(whole); return true;
    case ConsoleVariableType_UInt16: *static_cast<uint16_t*>(address) = static_cast<uint16_t>(whole); return true;
    case ConsoleVariableType_Int: *static_cast<int32_t*>(address) = static_cast<int32_t>(whole); return true;
    case ConsoleVariableType_UInt: *static_cast<uint32_t*>(address) = static_cast<uint32_t>(whole); return true;
    case ConsoleVariableType_Float: *static_cast<float*>(address) = static_cast<float>(value); return true;
    case ConsoleVariableType_Double: *static_cast<double*>(address) = value; return true;
    // Vector2 and Color variables land here; ApplySetting then records the name as mismatched.
    default: return false;
  }
}

// Writes a value into a variable of exactly that type; false for any other.
template <typename T>
bool WriteExact(const ConsoleVariable& variable, ConsoleVariableType type, const T& value) {
  // Nothing ties T to the enumerator, and the cast from void* is unchecked, so each call has to
  // pass a matching pair.
  if (variable.GetType() != type) return false;
  *static_cast<T*>(variable.GetAddress()) = value;
  return true;
}

// Writes a setting through the registry: a name no variable carries is noted
// as unresolved, a variable that cannot take the value as mismatched.
template <typename Write>
void ApplySetting(std::string_view name, Write write, std::vector<std::string>& unresolved,
                  std::vector<std::string>& mismatched) {
  // The lookup by name spares this code the declarations of the variables it sets. A failure does
  // not stop start-up; it only adds the name to one of the two lists.
  const ConsoleVariable* variable = ConsoleVariableTable::GetInstance().FindVariable(name);
  if (!variable) {
    unresolved.emplace_back(name);
  } else if (!write(*variable)) {
    mismatched.emplace_back(name);
  }
}

}  // namespace

GameControl::GameControl() {
  // The physics world and the terrain read the settings below when they are
  // created, so both must still be missing.
  assert(g_physics == nullptr && "GameControl must be constructed before EngineInit");
  assert(g_terrain == nullptr && "GameControl must be constructed before the first level reset");

  creditsStartTime = GameTimer::gameTime;
  // Alt+Enter toggles full screen; Escape belongs to the game (pause), not quit.
  platform::GetHost().SetHotkeyHandling(true, false, false);
  SetTerrainGameHooks(&s_playerTerrainHooks);
  ApplyEngineSettings();
  // "Continue" is offered only for a save that a load can continue from; a
  // damaged file or one placed outside the world counts as no save, like one
  // of another version.
  saveExists = ReadContinuableSave().status == SaveFileStatus::Valid;
  // What saves killed mid-write left beside the file.
  RemoveLeftoverSaveTemporaries();
}

GameControl::~GameControl() = default;

// The cast is unchecked: it relies on g_gameControl holding a GameControl or null, and null stays
// null.
GameControl* GetGameControl() { return static_cast<GameControl*>(g_gameControl); }

// GameWeapon::GetAimAngleToPlayer finds its target through this call and takes null as no target.
GameObject* GameControl::GetPlayer() { return g_player; }

float GameplayAspectFor(int width, int height, float previous) {
  // A window without area, as when minimised, keeps the old ratio and avoids a division by zero.
  if (height <= 0 || width <= 0) return previous;
  // Both casts come before the division: 1280 by 720 gives 1.78, where integers would give 1.
  return run_rules::ClampGameplayAspect(static_cast<float>(width) / static_cast<float>(height));
}

Color DoorIconColor(int kind) {
  switch (kind) {
    case 1: return Color(1.0f, 0.0f, 0.0f, 1.0f);
    case 2: return Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Any kind other than 1 and 2 gets pale blue, zero included.
    default: return Color(0.5f, 0.5f, 1.0f, 1.0f);
  }
}

void GameControl::InitDeviceObjects() {
  GameControlBase::InitDeviceObjects();
  // A set-up that comes after the terrain was made draws the map texture again; at an earlier one
  // there is no terrain to draw.
  if (g_terrain) GameTerrainRender::RenderMapTexture();
  if (g_camera) g_camera->gameplayAspect = GameplayAspectFor(g_screenWidth, g_screenHeight, g_camera->gameplayAspect);
  // Never two fonts, even when a set-up arrives without a release before it.
  g_gameFont.reset();
  // The reset above matters because make_unique builds the new font before the assignment frees
  // the old one.
  g_gameFont = std::make_unique<GameFont>();
}

void GameControl::ReleaseDeviceObjects() {
  GameControlBase::ReleaseDeviceObjects();
  g_gameFont.reset();
}

void GameControl::RenderPost() {
  if (g_input) {
    // The stick is tested before the mouse, so moving both in one frame leaves the cursor visible.
    if (g_input->GetGamepadRightStick().Length() > kRightStickAimThreshold) aimCursorVisible = false;
    // Comparing positions catches moves that cursorDelta does not report. The flag keeps the first
    // frame from counting as a move away from a position that was never recorded.
    const bool movedSinceLastFrame = aimCursorLastFrameSet && g_input->cursor != aimCursorLastFrame;
    if (g_input->cursorDelta.Length() > 0.0f || movedSinceLastFrame) aimCursorVisible = true;
    aimCursorLastFrame = g_input->cursor;
    aimCursorLastFrameSet = true;
  }
  // Only the drawing depends on mode and pause; the tracking above ignores them, so the cursor
  // state is current when play resumes.
  if (aimCursorVisible && mode == GameMode_Play && !IsTitleScreen() && !paused) DrawAimCursor();
  GameControlBase::RenderPost();
}

void GameControl::DrawAimCursor() {
  if (!g_render || !g_camera || !g_input) return;
  const XForm2 camera = g_camera->GetInterpolatedXForm();
  // Takes the camera's angle, so the cross stays aligned with the screen when the camera turns.
  const XForm2 cursor(XForm2::TransformPoint(g_input->GetInterpolatedMouseViewOffset(), camera), camera.angle);
  // Line length follows the zoom: at zoom 50, a size of 40 gives arms of 20 world units.
  const float u = g_camera->GetInterpolatedZoom() / 100.0f;

  if (g_mouseLinesSize > 0.0f) {
    const float l = g_mouseLinesSize * u;
    const Vector2 ends[4] = {{0.0f, l}, {0.0f, -l}, {l, 0.0f}, {-l, 0.0f}};
    const Vector2 centre = cursor.GetPosition();
    // Each arm fades from g_mouseAlpha at the centre to nothing at its tip.
    const uint32_t inner = Color::ToDeviceColor(Color(1.0f, 1.0f, 1.0f, g_mouseAlpha));
    const uint32_t outer = Color::ToDeviceColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    // The zero-colour vertices at both ends keep the strip invisible between lines.
    for (const Vector2& end : ends) {
      const Vector2 tip = XForm2::TransformPoint(end, cursor);
      g_render->AddLineVertex(centre, 0);
      g_render->AddLineVertex(centre, inner);
      g_render->AddLineVertex(tip, outer);
      g_render->AddLineVertex(tip, 0);
    }
  }
  const Color white(1.0f, 1.0f, 1.0f, g_mouseAlpha);
  // The smaller circle is drawn over the larger one, which makes the middle of the dot stronger.
  g_render->DrawQuad(cursor, Vector2(3.0f * g_mouseSize, 3.0f * g_mouseSize), white, texture_ids::kCircle, true);
  g_render->DrawQuad(cursor, Vector2(1.5f * g_mouseSize, 1.5f * g_mouseSize), white, texture_ids::kCircle, true);
  // Lines over the circles.
  g_render->FlushLines();
  g_render->FlushTriangles();
}

void GameControl::RenderDebugText() {
  GameControlBase::RenderDebugText();
  TextHelper* text = g_textHelper;
  if (!text) return;
  text->Begin();
  // The switch is tested between Begin and End, so the pair stays balanced when the text is off.
  if (g_debugInfoEnable) {
    text->SetForegroundColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    text->DrawTextLine("------------------------");
    text->DrawFormattedTextLine("Score: %d", score);
    text->DrawFormattedTextLine("Time Scale: %.2f", static_cast<double>(timeScale));
    text->DrawFormattedTextLine("Time: %.2f", static_cast<double>(GetRunTime()));
    text->DrawFormattedTextLine("Interp: %.2f", static_cast<double>(frameInterpolation));
    // Without a player they read 0.
    const float throttle = g_player ? g_player->throttle : 0.0f;
    const float gear = g_player ? g_player->gear : 0.0f;
    text->DrawFormattedTextLine("Thrust: %.2f", static_cast<double>(throttle));
    text->DrawFormattedTextLine("Gear: %.2f", static_cast<double>(gear));
    // Stay zero without an input object, so that the two stick lines are printed either way.
    Vector2 left, right;
    float leftTrigger = 0.0f, rightTrigger = 0.0f;
    if (g_input) {
      left = g_input->GetGamepadLeftStick();
      right = g_input->GetGamepadRightStick();
      leftTrigger = g_input->GetGamepadLeftTrigger();
      rightTrigger = g_input->GetGamepadRightTrigger();
    }
    text->DrawFormattedTextLine("Left Stick:  %.2f, %.2f, %.2f", static_cast<double>(left.x),
                                static_cast<double>(left.y), static_cast<double>(leftTrigger));
    text->DrawFormattedTextLine("Right Stick: %.2f, %.2f, %.2f", static_cast<double>(right.x),
                                static_cast<double>(right.y), static_cast<double>(rightTrigger));
  }
  text->End();
}

void GameControl::RenderMapIcons() {
  if (!g_render || !g_terrain) return;
  // The grid is square: the width bounds both loops.
  const int w = g_terrain->GetDims().gridWidth;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < w; ++y) {
      const GameTerrainPatch* patch = g_terrain->GetPatch(x, y);
      if (!patch) continue;
      // Icons come from the stubs stored in the patches, so drawing them does not need the live
      // objects.
      for (const GameObjectStub& stub : patch->stubs) {
        Color color;
        XForm2 xf(stub.x, stub.y, 0.0f);
        Vector2 scale(20.0f, 20.0f);
        if (stub.type == type_ids::kDoor) {
          // A door shows its own size and angle, and the integer scanned from its stub chooses the
          // colour; the other icons keep the scale of 20 by 20.
          color = DoorIconColor(ScanInt(stub));
          xf.angle = stub.angle;
          scale = Vector2(stub.sx, stub.sy);
        } else if (stub.type == type_ids::kSavePoint) {
          color = Color(1.0f, 1.0f, 0.0f, 1.0f);
        } else if (stub.type == type_ids::kPickupSpawner) {
          color = Color(0.7f, 0.0f, 1.0f, 1.0f);
        } else {
          continue;
        }
        g_render->DrawBuffer(g_render->quad, color, GameRender::MakeSpriteMatrix(xf, scale), 0);
      }
    }
  }
}

void GameControl::ApplyEngineSettings() {
  // In table order; values equal to the engine default are written as well.
  SetConsoleSetting("debugInfoEnable", 0.0);
  SetConsoleSetting("ambientLightColor", Color(0.05f, 0.05f, 0.05f, 1.0f));
  SetConsoleSetting("emissiveBlurAlpha", 0.5);
  SetConsoleSetting("usePointFiltering", 1.0);
  SetConsoleSetting("emissiveBlurSize", 1.5);
  // GameWeapon::GetAimAngle branches on this: with it set, straight up is 90 degrees, not 0.
  TarvikMath::angleFromXAxis = true;  // angle 0 points along +x
  SetConsoleSetting("lightEnable", 1.0);
  SetConsoleSetting("backgroundLightBlurAlpha", 0.3);
  SetConsoleSetting("normalMappingEnable", 0.0);
  SetConsoleSetting("visionOverbrightRadius", 12.0);
  SetConsoleSetting("emissiveBlurPassCount", 2.0);
  SetConsoleSetting("visionSoftening", 0.5);
  SetConsoleSetting("projectilesCollide", 1.0);
  GameTerrain::layerCount = 2;
  SetConsoleSetting("visionRadius", 160.0);
  GameTerrain::gridWidth = 32;
  GameTerrain::patchSize = 16;
  SetConsoleSetting("shadowSoftening", 0.1);
  GameTerrain::physicsStreamingRadius = 1;
  GameTerrain::renderCacheRadius = 1;
  SetConsoleSetting("backgroundLightRedrawAlpha", 0.0);
  SetConsoleSetting("shadowMapTextureSize", 512.0);
  SetConsoleSetting("lightTextureSize", 256.0);
  SetConsoleSetting("particleShadowRenderAlpha", 0.6);
  SetConsoleSetting("defaultFriction", 0.3);
  SetConsoleSetting("defaultRestitution", 0.1);
  SetConsoleSetting("defaultDensity", 1.0);
  SetConsoleSetting("defaultLinearDampening", 0.2);
  SetConsoleSetting("defaultAngularDampening", 0.05);
  g_physicsWorldHalfSize = 5000.0f;
  SetConsoleSetting("physicsUpdateIterations", 4.0);
  g_projectileDensity = 1.0f;
  GameTerrain::tileSize = 10.0f;
  // Half of tileSize times the square root of two: 10 x 1.41421356 / 2. The two have to change
  // together.
  GameTerrain::halfTileDiagonal = 7.0710678f;
  GameTerrain::InitSplitTables();
  // Picks the Vector2 overload, which needs a variable of exactly that type. Where gravity is this
  // vector, the up rotation in GameWeapon::GetAimAngle is zero.
  SetConsoleSetting("gravity", Vector2(0.0f, -130.0f));
  SetConsoleSetting("terrainTextureWrapScale", 1.0);
  SetConsoleSetting("soundVolume", 0.9);
  SetConsoleSetting("soundRollOffFactor", 0.1);
  SetConsoleSetting("soundDopplerDistanceFactor", 0.1);
  SetConsoleSetting("enableSoundTimeScale", 0.0);
  SetConsoleSetting("autoSaveTerrain", 1.0);
  SetConsoleSetting("gamepadRightStickEmulationSpeed", 0.01);
  backBufferClearColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
  SetConsoleSetting("editorBackBufferClearColor", Color(0.5f, 0.5f, 0.5f, 1.0f));
}

// Accepts any scalar variable, so one double serves flags, counts and factors alike.
void GameControl::SetConsoleSetting(std::string_view name, double value) {
  ApplySetting(name, [&](const ConsoleVariable& v) { return WriteScalar(v, value); }, unresolvedSettings,
               mismatchedSettings);
}

// No conversion here: a variable of another type stays unchanged and its name goes to
// mismatchedSettings.
void GameControl::SetConsoleSetting(std::string_view name, const Vector2& value) {
  ApplySetting(name, [&](const ConsoleVariable& v) { return WriteExact(v, ConsoleVariableType_Vector2, value); },
               unresolvedSettings, mismatchedSettings);
}

void GameControl::SetConsoleSetting(std::string_view name, const Color& value) {
  ApplySetting(name, [&](const ConsoleVariable& v) { return WriteExact(v, ConsoleVariableType_Color, value); },
               unresolvedSettings, mismatchedSettings);
}
