// GameLight: the world object that adds coloured light to the scene, and the
// lighting pipeline its statics run. Each frame, before the back buffer is
// cleared, the pipeline draws the shadow casters into screen-aligned shadow
// maps, lets every visible light add itself to the final light map (a simple
// light draws the radial "lightMask" texture, a dynamic one first builds its
// own light texture with image-based shadows and a cone mask), adds the
// background light and the emissive glow, and optionally builds a vision map;
// after the world's colour pass the final light map is multiplied over the
// picture. White is full light, black none.
//
// Placed-object record (type 34): attribute text
// "radius r g b a overbright halo cone coneFade gel shadows renderGroup height",
// read in order until the first value that does not read; the rest keep their
// defaults (radius "defaultLightRadius", white, full circle, shadows on,
// render group 10000, height "shadowLightHeightDefault"). Radius not above 0
// (NaN, inf included) becomes 0 and the light never draws; colour clamped to
// 0..1 with NaN as 0; overbright and halo not above 0 become 0; cone and
// coneFade clamped to 0..2pi (NaN 0), both 0 means the full circle; gel not
// above 0 becomes 0.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"
#include "engine/render/game_render.h"
#include "platform/gfx/device.h"

struct GameObjectStub;

// Console entries of the lighting ("normalMappingEnable" and
// "defaultShadowColor" belong to the render core).
extern bool g_lightDebug;                    // "lightDebug", 0
extern bool g_shadowSaveTextures;            // "shadowSaveTextures", 0
extern bool g_lightPixelRoundingEnable;      // "lightPixelRoundingEnable", 1
extern bool g_lightEnable;                   // "lightEnable", 1
extern bool g_visionPassEnable;              // "visionPassEnable", 0
extern bool g_shadowEnable;                  // "shadowEnable", 1
extern bool g_emissiveLightEnable;           // "emissiveLightEnable", 1
extern bool g_backgroundLightEnable;         // "backgroundLightEnable", 1
extern int g_maxDynamicLights;               // "maxDynamicLights", 32
extern int g_maxSimpleLights;                // "maxSimpleLights", 128
extern int g_emissiveBlurPassCount;          // "emissiveBlurPassCount", 3
extern int g_backgroundLightPassCount;       // "backgroundLightPassCount", 10
extern float g_lightAlphaScale;              // "lightAlphaScale", 1
extern float g_lightHaloAlpha;               // "lightHaloAlpha", 0.4
extern float g_lightTextureSize;             // "lightTextureSize", 256
extern float g_shadowMapTextureSize;         // "shadowMapTextureSize", 1024
extern float g_shadowMapScale;               // "shadowMapScale", 3
extern float g_lightCullScale;               // "lightCullScale", 1
extern float g_defaultLightRadius;           // "defaultLightRadius", 100
extern float g_visionRadius;                 // "visionRadius", 150
extern float g_visionOverbrightRadius;       // "visionOverbrightRadius", 5
extern float g_visionSoftening;              // "visionSoftening", 0.8
extern float g_visionCastScale;              // "visionCastScale", 1.6
extern float g_shadowSoftening;              // "shadowSoftening", 0.1
extern float g_shadowCastScale;              // "shadowCastScale", 2
extern float g_shadowLightHeightDefault;     // "shadowLightHeightDefault", 40
extern float g_emissiveBlurAlpha;            // "emissiveBlurAlpha", 0.3
extern float g_emissiveBlurSize;             // "emissiveBlurSize", 1
extern float g_emissiveTextureSize;          // "emissiveTextureSize", 512
extern float g_backgroundLightSoftening;     // "backgroundLightSoftening", 0.1
extern float g_backgroundLightCastScale;     // "backgroundLightCastScale", 2
extern float g_backgroundLightBlurAlpha;     // "backgroundLightBlurAlpha", 0.25
extern float g_backgroundLightBlurSize;      // "backgroundLightBlurSize", 0.005
extern float g_backgroundLightHeight;        // "backgroundLightHeight", 0.5
extern float g_backgroundLightRedrawAlpha;   // "backgroundLightRedrawAlpha", 0
extern float g_finalLightTextureSize;        // "finalLightTextureSize", 0
extern float g_finalLightTextureCameraScale; // "finalLightTextureCameraScale", 1.2
extern Color g_ambientLightColor;            // "ambientLightColor", (0, 0, 0, 1)
extern Color g_emissiveBackgroundColor;      // "emissiveBackgroundColor", (1, 1, 1, 1)
extern Color g_backgroundLightColor;         // "backgroundLightColor", (1, 1, 1, 0.8)
extern Vector2 g_backgroundLightDirection;   // "backgroundLightDirection", (-1, -1)

// The render targets and shaders of the pipeline, with the sizes they were
// created at (every pass reads these, never the live size variables). The
// pairs are roles: ping-pong passes exchange the handles.
struct LightTargets {
  gfx::Target lightTexture, lightSwap;
  gfx::Target shadowMap, shadowSwap, shadowMap2;
  gfx::Target emissiveMap, emissiveSwap;
  gfx::Target finalLightMap;
  // The shadow map's blur waits for its first reader of the frame (a
  // shadowed light, the background light's redraw, the debug view): a frame
  // without one skips a full pass over the map.
  bool shadowBlurPending = false;
  gfx::Target normalBuffer, specularBuffer;
  int lightSize = 0, shadowSize = 0, emissiveSize = 0;
  int finalWidth = 0, finalHeight = 0;

  gfx::PixelShader shadowLightShader, backgroundLightShader, visionShader;
  gfx::ConstantTable shadowLightConstants, backgroundLightConstants, visionConstants;

  // Single-draw versions of the ping-pong loops (null when they did not
  // compile: the fixed-function sequence runs instead). The stretch and the
  // blur have second forms reading texels directly where their reads fall
  // on texel centres (a mask of the light texture's size; taps at most a
  // texel away along the rows and columns).
  // The background light's four-copy composite has one as well, and its
  // passes a second form that runs two of them in one draw.
  // The stretch's last pass has forms that apply the radial fall-off too.
  gfx::PixelShader stretchProgram, blurProgram, backgroundPassProgram, stretchFetchProgram, blurFetchProgram,
      compositeProgram, backgroundPairProgram, stretchFalloffProgram, stretchFetchFalloffProgram;
  gfx::ConstantTable stretchConstants, blurConstants, backgroundPassConstants, stretchFetchConstants,
      blurFetchConstants, compositeConstants, backgroundPairConstants, stretchFalloffConstants,
      stretchFetchFalloffConstants;
};

// One line of a light record's editor preview.
struct LightPreviewLine {
  Vector2 a, b;
  uint32_t argb = 0;
};

class GameLight : public GameObject {
 public:
  GameLight(const XForm2& local, GameObject* parent, const Color& color, float radius, bool shadows);

  // Factory of type 34, its editor preview and texts.
  static GameObject* Create(const GameObjectStub& stub);
  static void RenderStub(const GameObjectStub& stub, float alpha);
  static const char* GetAttributeHelp();
  static const char* GetDescription();
  // The preview of a record: radius and overbright circles, and for a cone
  // its two edges and two fade edges, in world space, alpha x the given one.
  static std::vector<LightPreviewLine> BuildStubPreview(const GameObjectStub& stub, float alpha);

  // ---- virtual operations, in slot order ----
  void UpdateLight() override;
  void Render() override;
  bool IsStreamingExempt() const override { return keepAlive; }

  // Starts the timer now for seconds (truncated to ms) and fades out, as a
  // sine pulse when pulse is set.
  void FadeOut(float seconds, bool pulse);
  // 1 without a timer; sin(pi t) with both flags, t with the pulse alone,
  // 1 - t with fadeActive alone (t the timer's fraction).
  float GetFade() const;
  // Shadows on or a cone narrower than the full circle.
  bool IsDynamic() const;

  // ---- fields (creation sites set them directly) ----
  Color color;
  float radius = 0.0f;
  float overbright = 0.0f;
  float halo = 0.0f;
  float height = 40.0f;
  float cone = TarvikMath::TWO_PI;
  float coneFade = 0.0f;
  float coneOutsideLevel = 0.0f;
  bool shadows = true;
  bool fadeActive = false;
  bool fadePulse = false;
  bool keepAlive = false;
  GameTextureID gel = 0;
  GameTimer fadeTimer;

  static constexpr int kRenderGroup = 10000;

  // ---- the pipeline ----
  static int dynamicLightCount;
  static int simpleLightCount;
  // The debug view of "lightShowTexture" (0 none).
  static int showTexture;
  // Tests: run the fixed-function sequences even where a single-draw
  // program exists.
  static bool forceLiteralPasses;

  static void InitDeviceObjects();
  static void ReleaseDeviceObjects();
  // Every lighting pass, before the back buffer is cleared.
  static void GlobalUpdate();
  // The final light map multiplied over the picture (and the debug views).
  static void GlobalRender();

  // The view of a lighting texture of the given size: the camera's
  // interpolated position (snapped to the texel grid), angle 0.
  static XForm2 GetLightMapCamera(const Vector2& size, Vector2* halfSizeOut = nullptr,
                                  const float* zoomOverride = nullptr);
  static float GetViewHeight();
  // passes blur passes of texture through swap; the result ends in texture.
  static void BlurTexture(gfx::Target& texture, gfx::Target& swap, const Vector2& size, float alpha,
                          const Vector2& blurSize, int passes);
  static void SetLightFiltering(bool linear);
  static void DrawTextureQuad(gfx::Texture texture, const Color& color, const XForm2& xf, const Vector2& halfSize);
  static void DrawUntexturedQuad(const XForm2& xf, const Vector2& halfSize);
  // 128 + 127 x the normalised components, alpha 255 x alpha.
  static uint32_t EncodeNormalColor(float x, float y, float z, float alpha);
  static bool SegmentIntersectsCamera(const Line2& segment);

  static void RenderNormalMap();
  static void RenderSpecularMap();
  // The background light and the emissive glow: both maps first, then both
  // composites in one bind of the final light map.
  static void RenderAmbientLights();
  static void RenderVisionShadowMap();
  static void RenderVision();
  void RenderDynamicLight();
  void RenderConeMask(float angle);

  static LightTargets& Targets();

 private:
  explicit GameLight(const GameObjectStub& stub);
  void DrawIntoFinalMap(const Vector2& at, const Color& c, gfx::Texture texture);
  bool ConeReachesView(const XForm2& at) const;
};
