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
//
// The lighting's console settings are in light_settings.h; its targets and
// the helpers of its passes are internal (light_internal.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/game_timer.h"
#include "engine/core/tarvik_math.h"

struct GameObjectStub;
struct LightTargets;
namespace gfx {
struct Target;
struct Texture;
struct Viewport;
}  // namespace gfx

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
  int gel = 0;  // a texture id, 0 none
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
  // The dynamic lights queued by UpdateLight, drawn side by side in the
  // atlas and then into the final light map.
  static void RenderAtlasLights();

 private:
  explicit GameLight(const GameObjectStub& stub);
  // The light texture's start state, cleared white when `fill` is set (the
  // bound target's viewport spans the light's square); identity transforms
  // afterwards.
  void DrawStartState(const Vector2& p, bool casts, bool fill);
  // `tile`: the light's square in the atlas (null: the whole texture).
  void DrawIntoFinalMap(const Vector2& at, const Color& c, gfx::Texture texture, const gfx::Viewport* tile = nullptr);
  bool ConeReachesView(const XForm2& at) const;
};
