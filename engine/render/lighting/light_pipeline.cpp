// The lighting pipeline's frame: console entries, render targets and
// shaders, the order of the passes, the light-map camera, blur and
// filtering, the composite over the picture, the debug views and dumps.
#include <cmath>
#include <cstdio>
#include <istream>
#include <set>
#include <string>
#include <utility>

#include "engine/core/control_hooks.h"
#include "engine/core/attribute_scan.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_message_window.h"
#include "engine/core/object_group.h"
#include "engine/core/profiler.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_internal.h"
#include "engine/render/lighting/light_programs.h"

// ---------------------------------------------------------------- settings

bool g_lightDebug = false;
bool g_shadowSaveTextures = false;
bool g_lightPixelRoundingEnable = true;
bool g_lightEnable = true;
bool g_visionPassEnable = false;
bool g_shadowEnable = true;
bool g_emissiveLightEnable = true;
bool g_backgroundLightEnable = true;
// The shipped budget of dynamic lights; the atlas that holds them is sized when the device objects
// are created, so that is also where this budget is read for the tiles.
int g_maxDynamicLights = 32;
int g_maxSimpleLights = 128;
int g_emissiveBlurPassCount = 3;
int g_backgroundLightPassCount = 10;
float g_lightAlphaScale = 1.0f;
float g_lightHaloAlpha = 0.4f;
float g_lightTextureSize = 256.0f;
float g_shadowMapTextureSize = 1024.0f;
// How many times wider than the light-map view the shadow maps reach. It also sets the snapping
// step in GetLightMapCamera, so changing it moves the grid that the other maps snap to as well.
float g_shadowMapScale = 3.0f;
float g_lightCullScale = 1.0f;
float g_defaultLightRadius = 100.0f;
float g_visionRadius = 150.0f;
float g_visionOverbrightRadius = 5.0f;
float g_visionSoftening = 0.8f;
float g_visionCastScale = 1.6f;
float g_shadowSoftening = 0.1f;
float g_shadowCastScale = 2.0f;
float g_shadowLightHeightDefault = 40.0f;
float g_emissiveBlurAlpha = 0.3f;
float g_emissiveBlurSize = 1.0f;
float g_emissiveTextureSize = 512.0f;
float g_backgroundLightSoftening = 0.1f;
// The shift starts at this value and grows by it each pass. With 2 and the 10 default passes it
// runs 2, 4, up to 20, and each is divided by 256, so the last pass moves the picture by 20 / 256
// = 0.078 device units per unit of direction.
float g_backgroundLightCastScale = 2.0f;
// Weight of each of the four shifted copies in the soft composite. 4 x 0.25 = 1, so the default
// softens the background light without changing its overall level.
float g_backgroundLightBlurAlpha = 0.25f;
// Offset of those copies as a fraction of the quad's half size: 0.005 of a half width of 400 is 2
// world units. Exactly 0 draws one unshifted copy instead, and the blur alpha then plays no part.
float g_backgroundLightBlurSize = 0.005f;
float g_backgroundLightHeight = 0.5f;
// Any value above 0 makes the background light use the fixed-function passes, because the casters
// are drawn again between them, and it also forces the shadow map's blur for the frame.
float g_backgroundLightRedrawAlpha = 0.0f;
// 0 derives the size from the back buffer; any other value asks for a square map. It is read in
// InitDeviceObjects, so a change shows only after the device objects are created again.
float g_finalLightTextureSize = 0.0f;
float g_finalLightTextureCameraScale = 1.2f;
// The final light map is cleared to this before any light is added. With black, whatever no light
// reaches is multiplied by 0 and ends up black on screen.
Color g_ambientLightColor{0.0f, 0.0f, 0.0f, 1.0f};
// The emissive map is cleared to this and later added to the final light map, so white means full
// light wherever the emissive pass draws nothing over it.
Color g_emissiveBackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
// The alpha acts as a strength: the composite multiplies the colour by it, so white at 0.8 adds
// 0.8 per channel at most for a single copy.
Color g_backgroundLightColor{1.0f, 1.0f, 1.0f, 0.8f};
Vector2 g_backgroundLightDirection{-1.0f, -1.0f};

using TarvikMath::PI;
using TarvikMath::TWO_PI;

namespace {

// Declared ahead because the console entry below takes its address, while the definition needs
// ShowTextureName.
void ShowTextureCommand(std::istream& args);

// Statics of one source file are initialised in the order they are defined, so the settings above
// already hold their defaults when these entries bind to them. Keep the entries below the
// variables.
ConsoleVariable s_lightDebug("lightDebug", g_lightDebug);
// This entry runs a handler instead of binding a variable, since the view is a class static and
// its name is logged on every change.
ConsoleVariable s_lightShowTexture("lightShowTexture", ShowTextureCommand);
ConsoleVariable s_shadowSaveTextures("shadowSaveTextures", g_shadowSaveTextures);
ConsoleVariable s_lightPixelRoundingEnable("lightPixelRoundingEnable", g_lightPixelRoundingEnable);
ConsoleVariable s_lightEnable("lightEnable", g_lightEnable);
ConsoleVariable s_maxDynamicLights("maxDynamicLights", g_maxDynamicLights);
ConsoleVariable s_maxSimpleLights("maxSimpleLights", g_maxSimpleLights);
ConsoleVariable s_lightAlphaScale("lightAlphaScale", g_lightAlphaScale);
ConsoleVariable s_lightHaloAlpha("lightHaloAlpha", g_lightHaloAlpha);
ConsoleVariable s_ambientLightColor("ambientLightColor", g_ambientLightColor);
ConsoleVariable s_lightTextureSize("lightTextureSize", g_lightTextureSize);
ConsoleVariable s_shadowMapTextureSize("shadowMapTextureSize", g_shadowMapTextureSize);
ConsoleVariable s_shadowMapScale("shadowMapScale", g_shadowMapScale);
ConsoleVariable s_lightCullScale("lightCullScale", g_lightCullScale);
ConsoleVariable s_defaultLightRadius("defaultLightRadius", g_defaultLightRadius);
ConsoleVariable s_visionPassEnable("visionPassEnable", g_visionPassEnable);
ConsoleVariable s_visionRadius("visionRadius", g_visionRadius);
ConsoleVariable s_visionOverbrightRadius("visionOverbrightRadius", g_visionOverbrightRadius);
ConsoleVariable s_visionSoftening("visionSoftening", g_visionSoftening);
ConsoleVariable s_visionCastScale("visionCastScale", g_visionCastScale);
ConsoleVariable s_shadowEnable("shadowEnable", g_shadowEnable);
ConsoleVariable s_shadowSoftening("shadowSoftening", g_shadowSoftening);
ConsoleVariable s_shadowCastScale("shadowCastScale", g_shadowCastScale);
ConsoleVariable s_shadowLightHeightDefault("shadowLightHeightDefault", g_shadowLightHeightDefault);
ConsoleVariable s_emissiveLightEnable("emissiveLightEnable", g_emissiveLightEnable);
ConsoleVariable s_emissiveBlurPassCount("emissiveBlurPassCount", g_emissiveBlurPassCount);
ConsoleVariable s_emissiveBlurAlpha("emissiveBlurAlpha", g_emissiveBlurAlpha);
ConsoleVariable s_emissiveBlurSize("emissiveBlurSize", g_emissiveBlurSize);
ConsoleVariable s_emissiveBackgroundColor("emissiveBackgroundColor", g_emissiveBackgroundColor);
ConsoleVariable s_emissiveTextureSize("emissiveTextureSize", g_emissiveTextureSize);
ConsoleVariable s_backgroundLightEnable("backgroundLightEnable", g_backgroundLightEnable);
ConsoleVariable s_backgroundLightColor("backgroundLightColor", g_backgroundLightColor);
ConsoleVariable s_backgroundLightDirection("backgroundLightDirection", g_backgroundLightDirection);
ConsoleVariable s_backgroundLightSoftening("backgroundLightSoftening", g_backgroundLightSoftening);
ConsoleVariable s_backgroundLightCastScale("backgroundLightCastScale", g_backgroundLightCastScale);
ConsoleVariable s_backgroundLightBlurAlpha("backgroundLightBlurAlpha", g_backgroundLightBlurAlpha);
ConsoleVariable s_backgroundLightBlurSize("backgroundLightBlurSize", g_backgroundLightBlurSize);
ConsoleVariable s_backgroundLightHeight("backgroundLightHeight", g_backgroundLightHeight);
ConsoleVariable s_backgroundLightPassCount("backgroundLightPassCount", g_backgroundLightPassCount);
ConsoleVariable s_backgroundLightRedrawAlpha("backgroundLightRedrawAlpha", g_backgroundLightRedrawAlpha);
ConsoleVariable s_finalLightTextureSize("finalLightTextureSize", g_finalLightTextureSize);
ConsoleVariable s_finalLightTextureCameraScale("finalLightTextureCameraScale", g_finalLightTextureCameraScale);

// All handles start null, so a frame that runs before InitDeviceObjects finds no finalLightMap and
// only walks the timers.
LightTargets s_targets;
bool s_timersOnly = false;

// Numbers above 5 fall under the final view, which matches GlobalRender: none of its branches
// takes them, so it keeps the final light map.
const char* ShowTextureName(int view) {
  switch (view) {
    case 0: return "0 None";
    case 2: return "2 Normals";
    case 3: return "3 Specular";
    case 4: return "4 ShadowMap";
    case 5: return "5 Emissive";
    default: return "1 Final";
  }
}

void ShowTextureCommand(std::istream& args) {
  std::string token;
  args >> token;
  // Stays 0, the normal picture, when the scan stores nothing.
  int view = 0;
  ScanIntPrefix(token, &view);
  GameLight::showTexture = view;
  ConsoleVariableTable::GetInstance().Log(kConsoleValueColor, std::string("Show Texture: ") + ShowTextureName(view));
}

// A size variable as the target size it asks for: finite, above 0 and not
// above the device's maximum, fractions truncated; 0 otherwise (the
// creation then fails with its message).
int CheckedSize(float value, int maximum) {
  // The range is tested before the cast because converting a NaN or a float outside int's range is
  // undefined. 256.7 becomes 256, while 0.5 is refused here and gives 0.
  if (!std::isfinite(value) || value < 1.0f || value > static_cast<float>(maximum)) return 0;
  return static_cast<int>(value);
}

// The text goes through "%s" so that a percent sign in a message is never read as a format.
void Error(const char* message) { GameMessageWindow::GetInstance().PrintfError("%s", message); }

// The handle is cleared even without a device, so releasing twice does no harm and every later
// null test sees the target as gone.
void Release(gfx::Device* device, gfx::Target& target) {
  if (target && device) device->ReleaseRenderTarget(target);
  target = gfx::Target{};
}
// The constant table is reset together with its shader, since its entries mean nothing without it.
void Release(gfx::Device* device, gfx::PixelShader& shader, gfx::ConstantTable& constants) {
  if (shader && device) device->ReleasePixelShader(shader);
  shader = gfx::PixelShader{};
  constants = gfx::ConstantTable{};
}

// The walk that only runs the lights' timers (lighting off or in the editor).
void WalkTimersOnly() {
  // The flag is up only for the length of the walk. Left set, it would make the next ordinary
  // frame look like a timer walk to everything that asks TimersOnly.
  s_timersOnly = true;
  g_objectGroup.UpdateLight();
  s_timersOnly = false;
}

// Everything the frame expects after the lighting: the back buffer, colour
// pass, no material flags, white ambient, alpha blending, plain stages.
void RestoreFrameState(gfx::Device* device) {
  // The scene has to end before the render target changes. No new one is opened here: the back
  // buffer is left bound with no scene on it.
  lighting::EndScene();
  gRenderPass = RenderPass::Color;
  gRenderNormalMapPass = false;
  gRenderSpecularPass = false;
  device->SetRenderTarget(0, device->GetBackBuffer());
  device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
  lighting::RestoreAlphaBlendAndStages();
  // RestoreAlphaBlendAndStages clears the textures of stages 1 and up only, so stage 0 could still
  // hold one of the light maps.
  device->SetTexture(0, gfx::Texture{});
  device->SetTransform(gfx::TransformType::World, gfx::Mat4::Identity());
}

}  // namespace

// ---------------------------------------------------------------- helpers

namespace lighting {

bool perLightPasses = false;

gfx::Device* Device() { return g_render ? g_render->GetDevice() : nullptr; }

bool TimersOnly() { return s_timersOnly; }

// The null test comes before the open scene is ended, so a null target leaves the current target
// and its scene as they were. When SetRenderTarget fails, however, the old scene has already ended
// and none is open.
bool BeginTarget(gfx::Target target) {
  gfx::Device* device = Device();
  if (!device || !target) return false;
  if (device->InScene()) device->EndScene();
  if (!device->SetRenderTarget(0, target)) return false;
  device->BeginScene();
  return true;
}

void EndScene() {
  if (gfx::Device* device = Device(); device && device->InScene()) device->EndScene();
}

// The result is source x first factor + destination x second. The pairs used here are one / one to
// add light, zero / source colour to multiply the picture by a map, and source alpha / inverse
// source alpha for ordinary drawing.
void SetBlend(uint32_t source, uint32_t destination) {
  gfx::Device* device = Device();
  if (!device) return;
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(gfx::RenderState::SrcBlend, source);
  device->SetRenderState(gfx::RenderState::DestBlend, destination);
  device->SetRenderState(gfx::RenderState::BlendOp, gfx::kBlendOpAdd);
}

// Coordinates are then device units, -1 to 1 across the target, as DrawFull expects. The world
// matrix is left alone because every draw sets its own. Anything placed in the world needs the
// camera prepared again first.
void SetIdentityTransforms() {
  gfx::Device* device = Device();
  if (!device) return;
  device->SetTransform(gfx::TransformType::View, gfx::Mat4::Identity());
  device->SetTransform(gfx::TransformType::Projection, gfx::Mat4::Identity());
}

void RestoreAlphaBlendAndStages() {
  gfx::Device* device = Device();
  if (!device) return;
  SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  using gfx::TextureStageState;
  device->SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopModulate);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopModulate);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
  device->SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaDiffuse);
  // The background composite binds buffers to stages 1 and 2. Unbinding them here keeps a texture
  // from still being bound for reading when a later pass draws into it.
  for (int stage = 1; stage < gfx::kStageCount; ++stage) {
    device->SetTextureStageState(stage, TextureStageState::ColorOp, gfx::kTopDisable);
    device->SetTextureStageState(stage, TextureStageState::AlphaOp, gfx::kTopDisable);
    device->SetTexture(stage, gfx::Texture{});
  }
  device->SetPixelShader(gfx::PixelShader{});
}

void DrawFull(gfx::Texture texture, const Color& color, const Vector2& shift, float scale) {
  if (!g_render) return;
  // Matrices apply left to right, so the quad is scaled about its centre and then moved. The other
  // order would scale the shift too, and it would no longer be in plain device units.
  const gfx::Mat4 world = gfx::Mat4::Scaling(scale, scale, 1.0f) * gfx::Mat4::Translation(shift.x, shift.y, 0.0f);
  const GameVertexBuffer& q = g_render->quad;
  g_render->DrawTexturedPrimitive(color, world, texture, q.buffer, q.primitiveCount, q.primitiveType, q.stride,
                                  q.format);
}

Vector2 HalfTexelShift(const Vector2& size, const Vector2& half) {
  // The quad is 2 x half wide over size texels, so half / size is half a texel: 200 units over 256
  // texels give 0.78 per texel and 0.39 here, before gfx::kHalfTexel scales it. Minus on x and
  // plus on y mean left and up.
  return Vector2(size.x > 0.0f ? -half.x / size.x * gfx::kHalfTexel : 0.0f,
                 size.y > 0.0f ? half.y / size.y * gfx::kHalfTexel : 0.0f);
}

void RenderWorld(RenderPass pass) {
  gRenderPass = pass;
  // A true answer from the hook means the objects are already drawn; drawing the group as well
  // would put them in the map twice.
  if (!GetControlHooks().RenderObjects()) g_objectGroup.Render();
  gRenderPass = RenderPass::Color;
}

// The comparison is false for NaN, so NaN also becomes the minimum.
float AtLeastTenth(float scale) { return scale >= kMinCameraScale ? scale : kMinCameraScale; }

float CastScale(float& variable) {
  // Written as a negated comparison so that NaN is raised as well. The write goes to the setting
  // itself: 0.5 is 1.05 from then on.
  if (!(variable >= kMinCastScale)) variable = kMinCastScale;
  return variable;
}

// Limits the count from above only. Zero and negative counts pass through; a loop such as the one
// in BlurTexture then does not run, and a caller that needs at least one pass must see to it.
int CappedPasses(int count) { return count < kMaxPassCount ? count : kMaxPassCount; }

Vector2 Square(int size) { return Vector2(static_cast<float>(size), static_cast<float>(size)); }

Vector2 FinalSize() {
  return Vector2(static_cast<float>(s_targets.finalWidth), static_cast<float>(s_targets.finalHeight));
}

gfx::Mat4 NormalMatrix(const Vector2& c, const Vector2& viewHalf, const Vector2& at, const Vector2& half) {
  gfx::Mat4 m;
  // An empty or NaN view cannot be divided by; the matrix is returned as constructed.
  if (!(viewHalf.x > 0.0f) || !(viewHalf.y > 0.0f)) return m;
  const float sx = half.x / viewHalf.x, sy = half.y / viewHalf.y;
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  // Solves for the buffer coordinate of the quad's left edge. With a view half width of 400 and a
  // quad of half width 100 centred 200 to the right, sx is 0.25 and this is 0.5 + 0.25 - 0.125 =
  // 0.625; u from 0 to 1 then covers 0.625 to 0.875. The next line subtracts instead because v
  // runs down while y runs up.
  m.m[3][0] = 0.5f + (at.x - c.x) / (2.0f * viewHalf.x) - 0.5f * sx;
  m.m[3][1] = 0.5f - (at.y - c.y) / (2.0f * viewHalf.y) - 0.5f * sy;
  return m;
}

void ReportOnce(const std::string& message) {
  static std::set<std::string> reported;
  if (reported.insert(message).second) std::fprintf(stderr, "%s\n", message.c_str());
}

void Dump(gfx::Target target, const char* fileName, gfx::ImageFormat format) {
  if (!g_shadowSaveTextures || !target) return;
  gfx::Device* device = Device();
  if (!device) return;
  if (!device->SaveImage(target, fileName, format)) {
    ReportOnce(std::string("lighting: could not write \"") + fileName + "\"");
  }
}

SquareCameraScope::SquareCameraScope() {
  // Without a camera the scope stays inactive and savedAspect keeps its 1, so there is nothing to
  // put back later.
  if (!g_camera) return;
  savedAspect = g_camera->aspect;
  savedGameplayAspect = g_camera->gameplayAspect;
  // With both aspects at 1, GetLightMapCamera gets a correction factor of 1 and a width equal to
  // the height, which is what makes the view square.
  g_camera->aspect = 1.0f;
  g_camera->gameplayAspect = 1.0f;
  active = true;
}

SquareCameraScope::~SquareCameraScope() { Restore(); }

void SquareCameraScope::Restore() {
  // Makes a second call do nothing, so an early Restore and the destructor can both run without
  // overwriting aspects set in between.
  if (!active) return;
  g_camera->aspect = savedAspect;
  g_camera->gameplayAspect = savedGameplayAspect;
  active = false;
}

XForm2 EmissiveCamera(const SquareCameraScope& square, Vector2* halfSize, float* zoomOverride) {
  // Uses the saved aspect because the open scope has set the camera's own to 1. A zoom of 600 at
  // an aspect of 1.5 gives 900, the width of the normal view, as the side of the square before the
  // camera scale.
  const float zoom = g_camera ? g_camera->GetInterpolatedZoom() * square.savedAspect : 0.0f;
  if (zoomOverride) *zoomOverride = zoom;
  return GameLight::GetLightMapCamera(Square(s_targets.emissiveSize), halfSize, &zoom);
}

}  // namespace lighting

// ---------------------------------------------------------------- statics

int GameLight::dynamicLightCount = 0;
int GameLight::simpleLightCount = 0;
int GameLight::showTexture = 0;
bool GameLight::forceLiteralPasses = false;

LightTargets& GameLight::Targets() { return s_targets; }

// ---------------------------------------------------------------- device objects

void GameLight::InitDeviceObjects() {
  // Releasing first lets this be called again on a live device without losing the old handles.
  // From here the required targets are made in order and the first failure ends the work; emissive
  // light and normal mapping can fail on their own and switch off only themselves.
  ReleaseDeviceObjects();
  gfx::Device* device = lighting::Device();
  if (!device) return;
  LightTargets& t = s_targets;
  const int maximum = device->Backend().MaxTextureSize();

  t.lightSize = CheckedSize(g_lightTextureSize, maximum);
  t.shadowSize = CheckedSize(g_shadowMapTextureSize, maximum);
  t.emissiveSize = CheckedSize(g_emissiveTextureSize, maximum);
  if (g_finalLightTextureSize != 0.0f) {
    // An unusable value such as -1 also comes here and turns into 0; it does not fall back to the
    // back buffer's size.
    t.finalWidth = t.finalHeight = CheckedSize(g_finalLightTextureSize, maximum);
  } else {
    // Half the back buffer, rounded down to a multiple of 4: 1920 gives 960, and 1366 gives
    // 170.75, cut to 170, so 680.
    t.finalWidth = 4 * static_cast<int>(static_cast<float>(device->BackBufferWidth()) * 0.5f * 0.25f);
    t.finalHeight = 4 * static_cast<int>(static_cast<float>(device->BackBufferHeight()) * 0.5f * 0.25f);
  }

  // One required target with its size, the message for a failure and the setting that failure
  // switches off.
  struct Step {
    gfx::Target* target;
    int width, height;
    const char* message;
    bool* feature;
  };
  // Shared with shadowMap2 further down, so the message alone does not tell which of the two
  // targets failed.
  const char* const kShadowSwapMessage = "Shadow map swap texture failed to create!   Lights disabled.";
  const Step lights[] = {
      {&t.lightTexture, t.lightSize, t.lightSize, "Light map texture failed to create!   Lights disabled.",
       &g_lightEnable},
      {&t.lightSwap, t.lightSize, t.lightSize, "Light swap texture failed to create!   Lights disabled.",
       &g_lightEnable},
      {&t.shadowMap, t.shadowSize, t.shadowSize, "Shadow map texture failed to create!   Lights disabled.",
       &g_lightEnable},
      {&t.shadowSwap, t.shadowSize, t.shadowSize, kShadowSwapMessage, &g_lightEnable},
  };
  for (const Step& s : lights) {
    *s.target = device->CreateRenderTarget(s.width, s.height);
    if (!*s.target) {
      Error(s.message);
      *s.feature = false;
      // Targets made so far stay until the next release, and finalLightMap stays null. That null
      // is what stops GlobalUpdate if lighting is switched on again from the console.
      return;
    }
  }
  // An emissive failure ends the emissive pair only; the lights go on.
  t.emissiveMap = device->CreateRenderTarget(t.emissiveSize, t.emissiveSize);
  if (!t.emissiveMap) {
    Error("Emissive map texture failed to create!   Emissive lights disabled.");
    g_emissiveLightEnable = false;
  } else {
    t.emissiveSwap = device->CreateRenderTarget(t.emissiveSize, t.emissiveSize);
    // The first map is kept although its partner is missing; the emissive passes test both before
    // they draw.
    if (!t.emissiveSwap) {
      Error("Emissive map swap texture failed to create!   Emissive lights disabled.");
      g_emissiveLightEnable = false;
    }
  }
  t.shadowMap2 = device->CreateRenderTarget(t.shadowSize, t.shadowSize);
  if (!t.shadowMap2) {
    Error(kShadowSwapMessage);
    g_lightEnable = false;
    return;
  }
  // Made last of the required targets, so a non-null final map implies that both light textures
  // and the three shadow targets exist. GlobalUpdate relies on this when it tests the final map
  // alone. Keep new required targets ahead of it.
  t.finalLightMap = device->CreateRenderTarget(t.finalWidth, t.finalHeight);
  if (!t.finalLightMap) {
    Error("Final light map texture failed to create. Lights disabled!");
    g_lightEnable = false;
    return;
  }

  if (g_normalMappingEnable) {
    // Same size as the final light map, and drawn with the same view, so one texel covers the same
    // spot in all three. Any failure in this chain ends normal mapping only, and the lights go on
    // without it.
    t.normalBuffer = device->CreateRenderTarget(t.finalWidth, t.finalHeight);
    if (t.normalBuffer) t.specularBuffer = device->CreateRenderTarget(t.finalWidth, t.finalHeight);
    if (!t.normalBuffer || !t.specularBuffer) {
      Error("Normal map texture failed to create. Normal mapping disabled!");
      g_normalMappingEnable = false;
    } else if (!g_render->LoadPixelShader("shadowLightShader.psh", &t.shadowLightShader, &t.shadowLightConstants)) {
      Error("Shadow light shader failed to create. Normal mapping disabled!");
      g_normalMappingEnable = false;
    } else if (!g_render->LoadPixelShader("backgroundLightShader.psh", &t.backgroundLightShader,
                                          &t.backgroundLightConstants)) {
      Error("Background light shader failed to create. Normal mapping disabled!");
      g_normalMappingEnable = false;
    } else {
      // Compiled but never set: its failure changes nothing.
      g_render->LoadPixelShader("visionShader.psh", &t.visionShader, &t.visionConstants);
    }
  }

  // The programs come first, since the atlas pair stays null where the stretch program is missing.
  lighting::CreatePrograms(*device, t);
  lighting::CreateAtlas(*device, t);
}

// Every handle held by LightTargets must be listed here. InitDeviceObjects begins with this call
// and then overwrites the members, so a handle left out would be lost while still live on the
// device.
void GameLight::ReleaseDeviceObjects() {
  gfx::Device* device = lighting::Device();
  LightTargets& t = s_targets;
  // The pending blur belongs to a map that is about to go; left set, the next reader would try to
  // blur a null target.
  t.shadowBlurPending = false;
  // Ping-pong passes exchange handles between members but never copy one, so each handle is still
  // in exactly one member and is released once.
  for (gfx::Target* target : {&t.lightTexture, &t.lightSwap, &t.shadowMap, &t.shadowSwap, &t.shadowMap2,
                              &t.emissiveMap, &t.emissiveSwap, &t.finalLightMap, &t.normalBuffer,
                              &t.specularBuffer, &t.lightAtlas, &t.lightAtlasSwap}) {
    Release(device, *target);
  }
  t.atlasColumns = t.atlasRows = 0;
  // The entries hold plain pointers to lights and wait for a batch that can no longer be drawn.
  lighting::AtlasQueue().clear();
  // The result and the handle it was checked for are dropped together, so the mask is checked
  // afresh for the new targets.
  t.maskEdgeBlack = false;
  t.maskCheckedOf = gfx::Texture{};
  Release(device, t.shadowLightShader, t.shadowLightConstants);
  Release(device, t.backgroundLightShader, t.backgroundLightConstants);
  Release(device, t.visionShader, t.visionConstants);
  for (int form = 0; form < 4; ++form) Release(device, t.stretchTilePrograms[form], t.stretchTileConstants[form]);
  Release(device, t.stretchProgram, t.stretchConstants);
  Release(device, t.stretchFetchProgram, t.stretchFetchConstants);
  Release(device, t.stretchFalloffProgram, t.stretchFalloffConstants);
  Release(device, t.stretchFetchFalloffProgram, t.stretchFetchFalloffConstants);
  Release(device, t.blurProgram, t.blurConstants);
  Release(device, t.blurFetchProgram, t.blurFetchConstants);
  Release(device, t.compositeProgram, t.compositeConstants);
  Release(device, t.backgroundPassProgram, t.backgroundPassConstants);
  Release(device, t.backgroundPairProgram, t.backgroundPairConstants);
}

// ---------------------------------------------------------------- frame

void GameLight::GlobalUpdate() {
  // Casters and material buffers are drawn first because the lights read them; then the final map
  // is cleared, the lights add themselves, and the ambient and vision passes follow. Every early
  // return still walks the lights so that their fade timers run on.
  gfx::Device* device = lighting::Device();
  {
    TARVIK_PROFILE_SCOPE("GameLight::GlobalPreUpdate()", kProfileWhite, 10);
    // Reset ahead of the early returns, so the counts do not keep the last lit frame's numbers
    // while lighting is off.
    dynamicLightCount = 0;
    simpleLightCount = 0;
    // Lights queued outside a frame's walk have no final map to go into.
    lighting::AtlasQueue().clear();
    if (InEditor() || !g_lightEnable || !device || !g_camera) {
      WalkTimersOnly();
      return;
    }
    // g_render needs no test of its own: Device() returns null without it, and that case has
    // already returned.
    if (!g_render->GetTexture(5)) {
      Error("Light mask texture not found. Lighting disabled!");
      // Switching the setting off also keeps the message from being repeated every frame.
      g_lightEnable = false;
    } else if (!g_render->GetTexture(2)) {
      Error("Circle texture not found. Lighting disabled!");
      g_lightEnable = false;
    }
    // Tested again because the texture checks above may just have cleared it.
    if (!g_lightEnable) {
      WalkTimersOnly();
      return;
    }
    if (!s_targets.finalLightMap) {
      // Switched back on without a device reset: nothing to draw into.
      lighting::ReportOnce("lighting: the light maps do not exist; lights are not drawn until the next device reset");
      WalkTimersOnly();
      return;
    }

    // These three bind targets of their own, so they have to finish before the final map is bound
    // for the lights.
    lighting::RenderShadowMapCasters();
    RenderNormalMap();
    RenderSpecularMap();

    // Dumped before the clear, so the file shows the finished map of the previous frame with its
    // ambient and emissive light.
    lighting::Dump(s_targets.finalLightMap, "shadowMapFinal.jpg");
    lighting::BeginTarget(s_targets.finalLightMap);
    const Color a = g_ambientLightColor;
    device->Clear(gfx::kClearTarget, Color::ToDeviceColor(Color(a.r, a.g, a.b, a.a)));
    // The passes above left the camera on the light-map view; the walk needs the normal
    // interpolated one.
    g_camera->PrepareForRenderInterpolated();
    g_objectGroup.UpdateLight();
    // The walk only queues the dynamic lights that use the atlas, so they reach the final map here
    // and not before.
    RenderAtlasLights();
  }
  {
    TARVIK_PROFILE_SCOPE("GameLight::GlobalPostUpdate()", kProfileWhite, 11);
    // GlobalRender shows the specular buffer in view 3, not the final map these passes add to, so
    // their work would not be seen.
    if (showTexture != 3) {
      RenderAmbientLights();
      // Has to follow the background light: both use lightTexture, and GlobalRender later draws
      // whatever it holds as the vision map. A pass added after this one must leave that texture
      // alone.
      RenderVision();
    }
    // The shadow-map view shows the blurred map.
    if (showTexture == 4) lighting::BlurShadowMap();
  }
  RestoreFrameState(device);
  // The blur and background passes leave identity transforms behind, so the world's view is set
  // again for the colour pass.
  g_camera->PrepareForRenderInterpolated();
}

// Any of the early returns leaves the picture as it is, fully lit. Otherwise one quad covers the
// view, with its texture and placement chosen by the debug view, and the transforms found on entry
// are put back at the end.
void GameLight::GlobalRender() {
  TARVIK_PROFILE_SCOPE("GameLight::GlobalRender()", kProfileWhite, 12);
  gfx::Device* device = lighting::Device();
  if (InEditor() || !g_lightEnable || !device || !g_camera) return;
  LightTargets& t = s_targets;
  if (!t.finalLightMap) return;

  const gfx::Mat4 savedView = device->GetTransform(gfx::TransformType::View);
  const gfx::Mat4 savedProjection = device->GetTransform(gfx::TransformType::Projection);
  SetLightFiltering(true);
  // Zero / source colour makes the result picture x light: 0.8 under a light of 0.5 becomes 0.4,
  // and a light of 1 leaves the pixel unchanged.
  lighting::SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);

  Vector2 size = lighting::FinalSize();
  Vector2 half;
  // The same call, with the same size, that placed the map when it was drawn. Another size would
  // snap to another grid and the light would slide against the world.
  XForm2 xf = GetLightMapCamera(size, &half);
  gfx::Texture texture = t.finalLightMap.AsTexture();
  if (showTexture > 0) {
    // A debug view covers the picture instead of multiplying it. View 1 matches no branch below
    // and so shows the final light map itself.
    lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
    if (showTexture == 2) {
      texture = t.normalBuffer.AsTexture();
    } else if (showTexture == 3) {
      texture = t.specularBuffer.AsTexture();
    } else if (showTexture == 4) {
      // The shadow map is taken at the view height rather than the current zoom, and reaches
      // further by the shadow scale, so the quad has to be placed the same way.
      const float v = GetViewHeight();
      size = lighting::Square(t.shadowSize);
      xf = GetLightMapCamera(size, &half, &v);
      half = half * lighting::AtLeastTenth(g_shadowMapScale);
      texture = t.shadowMap.AsTexture();
    } else if (showTexture == 5) {
      size = lighting::Square(t.emissiveSize);
      // Ends with this branch, so the camera has its own aspect again before it is prepared below.
      lighting::SquareCameraScope square;
      xf = lighting::EmissiveCamera(square, &half);
      texture = t.emissiveMap.AsTexture();
    }
  }
  // size and half must belong to the texture chosen above, or the correction is taken from the
  // wrong texel size.
  xf.SetPosition(xf.GetPosition() + lighting::HalfTexelShift(size, half));
  g_camera->PrepareForRenderInterpolated();
  device->SetRenderState(gfx::RenderState::Ambient, lighting::kAmbientWhite);
  DrawTextureQuad(texture, Color(1, 1, 1, 1), xf, half);

  // A second multiply over the square of vision radius around the focus, or around the origin when
  // there is none. Pixels outside the square are not touched.
  if (g_visionPassEnable && showTexture == 0 && g_visionRadius > 0.0f && t.lightTexture) {
    lighting::SetBlend(gfx::kBlendZero, gfx::kBlendSrcColor);
    const Vector2 focus = GetControlHooks().GetFocusPosInterpolated().value_or(Vector2());
    DrawTextureQuad(t.lightTexture.AsTexture(), Color(1, 1, 1, 1), XForm2(focus, 0.0f),
                    Vector2(g_visionRadius, g_visionRadius));
  }

  device->SetTransform(gfx::TransformType::View, savedView);
  device->SetTransform(gfx::TransformType::Projection, savedProjection);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
}

// ---------------------------------------------------------------- camera and quads

float GameLight::GetViewHeight() {
  if (!g_camera) return 0.0f;
  const float z = g_camera->GetInterpolatedZoom();
  // Using the larger value keeps these maps at one world size while the zoom moves below maxZoom:
  // 400 with a maximum of 600 gives 600.
  return z > g_camera->maxZoom ? z : g_camera->maxZoom;
}

XForm2 GameLight::GetLightMapCamera(const Vector2& size, Vector2* halfSizeOut, const float* zoomOverride) {
  if (!g_camera) {
    if (halfSizeOut) *halfSizeOut = Vector2();
    return XForm2();
  }
  Vector2 p = g_camera->GetInterpolatedXForm().GetPosition();
  float fix = 1.0f;
  if (!InEditor() && !(g_camera->aspect > g_camera->gameplayAspect) && g_camera->aspect > 0.0f) {
    // Keeps the view at least as wide as the gameplay aspect on a narrower screen. An aspect of
    // 1.25 against 1.5 gives 1.2, and the width becomes zoom x 1.2 x 1.25 = zoom x 1.5.
    fix = g_camera->gameplayAspect / g_camera->aspect;
  }
  const float zoom = zoomOverride ? *zoomOverride : g_camera->GetInterpolatedZoom();
  // A zoom of 500 with a camera scale of 1.2 and no correction is 600 high; at an aspect of 1.5 it
  // is 900 wide, so the half size is (450, 300).
  const float h = zoom * lighting::AtLeastTenth(g_finalLightTextureCameraScale) * fix;
  const float w = h * g_camera->aspect;
  if (g_lightPixelRoundingEnable) {
    const float scale = lighting::AtLeastTenth(g_shadowMapScale);
    // One texel of a map stretched over the shadow maps' reach. A width of 768 x 3 over 1024
    // texels is 2.25, so x = 10 snaps to 4 x 2.25 = 9. Moving in whole steps keeps shadow edges
    // from shimmering as the camera drifts.
    const float stepX = w * scale / size.x;
    const float stepY = h * scale / size.y;
    // Truncation toward zero, as the snapping has always done; a step that
    // is not positive and finite leaves the axis as it is.
    if (std::isfinite(stepX) && stepX > 0.0f && std::isfinite(p.x / stepX)) p.x = std::trunc(p.x / stepX) * stepX;
    if (std::isfinite(stepY) && stepY > 0.0f && std::isfinite(p.y / stepY)) p.y = std::trunc(p.y / stepY) * stepY;
  }
  if (halfSizeOut) *halfSizeOut = Vector2(w * 0.5f, h * 0.5f);
  return XForm2(p, 0.0f);
}

void GameLight::SetLightFiltering(bool linear) {
  gfx::Device* device = lighting::Device();
  if (!device) return;
  // Asking for linear always gives linear; asking for the other gives point sampling only if the
  // game's own setting wants it.
  const bool point = g_usePointFiltering && !linear;
  for (int s = 0; s < gfx::kStageCount; ++s) {
    device->SetSamplerState(s, gfx::SamplerState::MinFilter, point ? gfx::kFilterPoint : gfx::kFilterLinear);
    device->SetSamplerState(s, gfx::SamplerState::MagFilter, point ? gfx::kFilterPoint : gfx::kFilterLinear);
    device->SetSamplerState(s, gfx::SamplerState::MipFilter, point ? gfx::kFilterNone : gfx::kFilterLinear);
  }
}

void GameLight::DrawTextureQuad(gfx::Texture texture, const Color& color, const XForm2& xf, const Vector2& halfSize) {
  if (!g_render) return;
  const GameVertexBuffer& q = g_render->quad;
  g_render->DrawTexturedPrimitive(color, GameRender::MakeSpriteMatrix(xf, halfSize), texture, q.buffer,
                                  q.primitiveCount, q.primitiveType, q.stride, q.format);
}

// For draws whose pixel shader reads textures the caller has bound beforehand, as the background
// light's composite does.
void GameLight::DrawUntexturedQuad(const XForm2& xf, const Vector2& halfSize) {
  if (!g_render) return;
  g_render->DrawBufferUntextured(GameRender::MakeSpriteMatrix(xf, halfSize), g_render->quad);
}

uint32_t GameLight::EncodeNormalColor(float x, float y, float z, float alpha) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length > 0.0f && std::isfinite(length)) {
    x /= length;
    y /= length;
    z /= length;
  } else {
    // A zero or non-finite vector has no direction; every channel then encodes as 128.
    x = y = z = 0.0f;
  }
  // -1 maps to 1, 0 to 128 and 1 to 255, so (0, 0, 1) with full alpha packs to 0xFF8080FF. Input
  // within -1..1 never goes negative before the cast.
  auto channel = [](float v) { return static_cast<uint32_t>(128.0f + 127.0f * v) & 0xFFu; };
  // NaN fails the first comparison and becomes 0.
  const float a = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
  return (static_cast<uint32_t>(255.0f * a) << 24) | (channel(x) << 16) | (channel(y) << 8) | channel(z);
}

bool GameLight::SegmentIntersectsCamera(const Line2& segment) {
  if (!g_camera) return false;
  const XForm2& inverse = g_camera->renderInverseXForm;
  // Moved into the camera's space so that a turned camera can still be tested against its upright
  // view rectangle, edge by edge.
  const Line2 s(XForm2::TransformPoint(segment.p1, inverse), XForm2::TransformPoint(segment.p2, inverse));
  const GameRect& r = g_camera->viewRect;
  const Vector2 corners[4] = {{r.minX, r.minY}, {r.maxX, r.minY}, {r.maxX, r.maxY}, {r.minX, r.maxY}};
  for (int i = 0; i < 4; ++i) {
    if (TarvikMath::SegmentsIntersect(s, Line2(corners[i], corners[(i + 1) % 4]))) return true;
  }
  return false;
}

// ---------------------------------------------------------------- material buffers

namespace {

void RenderMaterialBuffer(gfx::Target target, uint32_t clearArgb, bool normalPass, const char* dumpName) {
  gfx::Device* device = lighting::Device();
  // When a condition fails the buffer is not even cleared and keeps its old content.
  if (!g_lightEnable || !g_normalMappingEnable || !g_render->normalMapShader || !target || !device) return;
  GameLight::SetLightFiltering(false);
  lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha);
  // The same view and zoom as the final light map gets for its ambient composites; NormalMatrix
  // assumes this when it maps a light's quad onto the buffers.
  const XForm2 view = GameLight::GetLightMapCamera(lighting::FinalSize());
  g_camera->PrepareForRender(view, g_camera->GetInterpolatedZoom() *
                                       lighting::AtLeastTenth(g_finalLightTextureCameraScale));
  lighting::BeginTarget(target);
  device->Clear(gfx::kClearTarget, clearArgb);
  (normalPass ? gRenderNormalMapPass : gRenderSpecularPass) = true;
  lighting::RenderWorld(RenderPass::Color);
  // Both flags are cleared whichever was set, so later colour passes draw the objects normally
  // again.
  gRenderNormalMapPass = gRenderSpecularPass = false;
  lighting::EndScene();
  lighting::Dump(target, dumpName);
}

}  // namespace

void GameLight::RenderNormalMap() {
  // Cleared to a normal facing straight out of the picture, so spots no object covers are lit as a
  // flat surface.
  RenderMaterialBuffer(s_targets.normalBuffer, EncodeNormalColor(0.0f, 0.0f, 1.0f, 1.0f), true,
                       "normalMapBuffer.jpg");
}

void GameLight::RenderSpecularMap() {
  // Black means no highlight where nothing is drawn.
  RenderMaterialBuffer(s_targets.specularBuffer, 0xFF000000u, false, "specularMapBuffer.jpg");
}

// ---------------------------------------------------------------- blur

void GameLight::BlurTexture(gfx::Target& texture, gfx::Target& swap, const Vector2& size, float alpha,
                            const Vector2& blurSize, int passes) {
  // Each pass reads texture, writes swap and then exchanges the two handles, so the result is in
  // texture after an odd or even number of passes. The references are usually members of
  // LightTargets, so the exchange holds for every later pass. With no passes the texture stays as
  // it was.
  gfx::Device* device = lighting::Device();
  if (!device || !texture || !swap || !(size.x > 0.0f) || !(size.y > 0.0f)) return;
  const int n = lighting::CappedPasses(passes);
  const Vector2 half = lighting::HalfTexelShift(size);
  // Device units span 2 across the target, so blurSize / size is half a texel per unit of
  // blurSize: 1 on a 512 map moves each copy by 1 / 512, where a texel is 2 / 512.
  const Vector2 taps[4] = {{blurSize.x / size.x, 0.0f},
                           {-blurSize.x / size.x, 0.0f},
                           {0.0f, blurSize.y / size.y},
                           {0.0f, -blurSize.y / size.y}};
  for (int pass = 0; pass < n; ++pass) {
    lighting::BeginTarget(swap);
    // The four copies are added onto this, so anything left from the last use of the swap target
    // would show through.
    device->Clear(gfx::kClearTarget, 0xFF000000u);
    lighting::SetIdentityTransforms();
    for (int s = 0; s < 2; ++s) {
      device->SetSamplerState(s, gfx::SamplerState::MinFilter, gfx::kFilterLinear);
      device->SetSamplerState(s, gfx::SamplerState::MagFilter, gfx::kFilterLinear);
      device->SetSamplerState(s, gfx::SamplerState::MipFilter, gfx::kFilterLinear);
    }
    if (!lighting::DrawBlurProgram(texture.AsTexture(), alpha, taps, half)) {
      // Each copy adds alpha x the source, so an even area comes out at 4 x alpha: 0.25 keeps its
      // brightness, while 0.3 gives 1.2 per pass and about 1.73 after three, up to the target's
      // limit.
      lighting::SetBlend(gfx::kBlendSrcAlpha, gfx::kBlendOne);
      for (const Vector2& tap : taps) lighting::DrawFull(texture.AsTexture(), Color(1, 1, 1, alpha), tap + half);
    }
    lighting::EndScene();
    std::swap(texture, swap);
  }
}
