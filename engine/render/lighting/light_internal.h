// The lighting's targets and programs, and the helpers shared by its
// passes: the device, target switching with a scene per target, full-target
// quads in device units, blend shorthands, the clamps every pass applies to
// values read from the console, and dumps.
#pragma once

#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/lighting/game_light.h"
#include "engine/render/lighting/light_settings.h"
#include "platform/gfx/device.h"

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
  // The frame's dynamic lights side by side: tiles of lightSize, atlasColumns
  // x atlasRows, a ping-pong pair (null where they did not create or the
  // stretch program is missing: each light then draws alone).
  gfx::Target lightAtlas, lightAtlasSwap;
  int atlasColumns = 0, atlasRows = 0;
  // Whether the light mask, drawn as the fall-off draws it, is black on the
  // outer texels of the light's square; checked for maskCheckedOf (a handle
  // the device never gives out again).
  bool maskEdgeBlack = false;
  gfx::Texture maskCheckedOf;
  // The stretch's forms over one atlas tile: mask fetch x 2 + fall-off.
  gfx::PixelShader stretchTilePrograms[4];
  gfx::ConstantTable stretchTileConstants[4];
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

namespace lighting {

// Pass counts and magnifications read from the console are capped here at
// use, so a huge value neither hangs the frame nor overflows a vertex.
inline constexpr int kMaxPassCount = 64;
inline constexpr float kMaxShift = 512.0f;
// Cast scales below this are written back (a scale of 1 would never grow).
inline constexpr float kMinCastScale = 1.05f;
// Camera scales are used as at least this for the frame.
inline constexpr float kMinCameraScale = 0.1f;
// The ambient render state: white lets a draw's colour through, black hides it.
inline constexpr uint32_t kAmbientWhite = 0x00FFFFFFu;
inline constexpr uint32_t kAmbientBlack = 0u;

gfx::Device* Device();

// Tests: every dynamic light drawn alone in the light texture, as where the
// atlas is missing.
extern bool perLightPasses;

// A dynamic light waiting for its atlas batch, with the colour it adds.
struct AtlasLight {
  GameLight* light = nullptr;
  XForm2 at;
  Color colour;
};
// True when dynamic lights go through the atlas this frame.
bool AtlasActive();
std::vector<AtlasLight>& AtlasQueue();
// Creates the atlas pair for the light budget (nothing when it fails).
void CreateAtlas(gfx::Device& device, LightTargets& targets);

// True while GlobalUpdate walks the lights for their timers only.
bool TimersOnly();

// Ends the open scene, binds the target and opens a scene on it. False (and
// nothing bound) for a null target.
bool BeginTarget(gfx::Target target);
// Ends the open scene, if any.
void EndScene();

void SetBlend(uint32_t source, uint32_t destination);
void SetIdentityTransforms();
// Blending back to source alpha / inverse source alpha, stage 0 back to
// texture x diffuse, stages 1 and 2 off without textures, no pixel shader.
void RestoreAlphaBlendAndStages();

// The render core's unit quad over the whole target (identity transforms),
// shifted by shift in device units and scaled by scale about the centre.
void DrawFull(gfx::Texture texture, const Color& color, const Vector2& shift, float scale = 1.0f);
// The old API's half-texel correction (gfx::kHalfTexel of a texel up and to
// the left) for a quad of half size `half` over a texture of `size` texels;
// a full-target quad in device units has half size (1, 1). No shift along
// an empty axis.
Vector2 HalfTexelShift(const Vector2& size, const Vector2& half = Vector2(1.0f, 1.0f));

// The world drawn in the given render pass, unless the control's hooks
// draw it; the pass is the colour pass again afterwards.
void RenderWorld(RenderPass pass);

float AtLeastTenth(float scale);
// Raises a cast-scale variable to the minimum (writing it) and returns it.
float CastScale(float& variable);
int CappedPasses(int count);
// size x size as a vector.
Vector2 Square(int size);
Vector2 FinalSize();

// "normalMatrix": maps the quad's (u, v) onto the buffers covering the final
// light map's view (centre, half size), for a quad centred at `at` with half
// size `half`.
gfx::Mat4 NormalMatrix(const Vector2& viewCentre, const Vector2& viewHalf, const Vector2& at, const Vector2& half);

// Writes the target to the working folder while "shadowSaveTextures" is on;
// a failure is reported once per file name.
void Dump(gfx::Target target, const char* fileName, gfx::ImageFormat format = gfx::ImageFormat::Jpeg);

// One stderr line per distinct message for the run.
void ReportOnce(const std::string& message);

// Sets the camera's aspect and gameplay aspect to 1 for the emissive square
// view and puts them back when it goes.
class SquareCameraScope {
 public:
  SquareCameraScope();
  ~SquareCameraScope();
  SquareCameraScope(const SquareCameraScope&) = delete;
  SquareCameraScope& operator=(const SquareCameraScope&) = delete;
  void Restore();
  float savedAspect = 1.0f;

 private:
  float savedGameplayAspect = 0.0f;
  bool active = false;
};

// The emissive map's square view under an open square scope: transform,
// half size, and the zoom override it is taken at (the interpolated zoom x
// the saved aspect, so that the square covers the full view width).
XForm2 EmissiveCamera(const SquareCameraScope& square, Vector2* halfSize, float* zoomOverride = nullptr);
// The shadow maps' view (half size already x "shadowMapScale").
XForm2 ShadowCamera(Vector2* halfSize);
// The shadow maps' camera, the map bound and cleared white, and the world
// rendered in the given pass (the casters drawn dark).
void RenderCasters(gfx::Target map, RenderPass pass);
// The shadow maps of the frame with the first map's blur left pending.
void RenderShadowMapCasters();
// Blurs the first shadow map if its blur is pending (its readers call this
// before they bind a target of their own).
void BlurShadowMap();
// A shadow map drawn white where it lies in the world (the current view).
void DrawShadowMapInWorld(gfx::Target map);
// True when the shadow maps' square in the world holds the square
// p +- reach.
bool ShadowMapCovers(const Vector2& p, float reach);
// Copies the bound target into its partner, exchanges the handles and binds
// the new target (holding the copy).
void PingPong(gfx::Target& target, gfx::Target& swap);
// Between passes of a loop: PingPong for the fixed-function passes; for a
// single-draw program (which rewrites the whole target from its partner)
// only the exchange and the bind.
void NextPass(gfx::Target& target, gfx::Target& swap, bool program);
// The smear of the light texture: numPasses of (add grey(pass) x lightMask,
// multiply by the previous state magnified by (size + c) / size), c starting
// at 2 and growing by the cast scale each pass (capped at 4 x size). The
// previous state is read from the swap partner; the bound target must hold
// it too unless `targetHoldsPrevious` is false (then a fixed-function first
// pass copies it there first). With `falloff` the last pass also multiplies
// by lightMask where it runs through the program: the answer says whether
// it did, so that the caller draws the fall-off only when not.
bool Stretch(float& castScale, int numPasses, float (*grey)(int pass), bool targetHoldsPrevious = true,
             bool falloff = false);

}  // namespace lighting
