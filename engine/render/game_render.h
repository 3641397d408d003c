// The render core: the one record through which the engine draws. It holds
// the texture table (diffuse, normal, specular and emissive maps by id), the
// unit geometry, the coloured line and triangle batches, the pass-aware draw
// operations and the normal-map pixel shader.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/tarvik_math.h"
#include "platform/gfx/device.h"
#include "platform/gfx/path_resolver.h"

class b2Shape;

// An index into all four texture tables at once; 0 is "no texture".
using GameTextureID = int;
inline constexpr int kMaxTextureSlots = 1024;

// The ambient render state that leaves lit colours as they are (the emissive
// pass draws under it).
inline constexpr uint32_t kAmbientWhite = 0x00FFFFFFu;

struct GameTextureSlot {
  std::string name;      // the name the image was found under; empty when empty
  gfx::Texture texture;  // owned; null when the slot is empty
  bool builtin = false;  // decoded from the built-in resources, not from a local file
};

using UnitVertex = gfx::UnitVertex;
using ColorVertex = gfx::ColorVertex;

// A vertex buffer and how to draw it.
struct GameVertexBuffer {
  gfx::VertexBuffer buffer;  // owned by whoever created the record
  int primitiveCount = 0;    // a draw with 0 or less draws nothing
  int vertexCount = 0;       // capacity or size in vertices
  int startVertex = 0;       // first vertex drawn (several draws sharing one buffer)
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TriangleStrip;
  int stride = 0;
  uint32_t format = 0;

  // Creates the buffer; false (and an empty record) on failure.
  bool Create(gfx::Device& device, int vertices, uint32_t fvf, gfx::PrimitiveType type, int primitives,
              gfx::Usage usage, const void* initialData);
  void Release(gfx::Device& device);
};

// Render pass of the lighting pipeline; Color outside the lighting passes.
enum class RenderPass : int { Color = 0, Emissive = 1, Shadow = 2, Shadow2 = 3, Vision = 4 };

extern RenderPass gRenderPass;
extern bool gRenderNormalMapPass;      // the normal-map pass draws (with pass Color)
extern bool gRenderSpecularPass;       // the specular pass draws (with pass Color)
extern int gShadowColorOverrideCount;  // above 0 while override scopes are open

// Console variables read by the render core.
extern bool g_normalMappingEnable;   // "normalMappingEnable", 1
extern Color g_defaultShadowColor;   // "defaultShadowColor", (0, 0, 0, 1)
extern bool g_usePointFiltering;     // "usePointFiltering", 0
extern float g_tileSetUVFix;         // "tileSetUVFix", 0.97

class GameRender {
 public:
  static constexpr int kBatchSize = 2000;
  // Sprites one quad batch holds (six vertices each).
  static constexpr int kQuadBatchQuads = 1024;
  static constexpr int kMaxPolygonPoints = 256;
  static constexpr int kMaxCircleSegments = 24;

  // Circle test used by culled draws: (world point, radius) -> on screen.
  using OnScreenTest = std::function<bool(const Vector2&, float)>;

  // Draws through gfx::GetDevice() and the camera's on-screen test.
  GameRender();
  explicit GameRender(gfx::Device* device, OnScreenTest onScreen = {});
  ~GameRender();
  GameRender(const GameRender&) = delete;
  GameRender& operator=(const GameRender&) = delete;

  gfx::Device* GetDevice() const { return device; }

  // --- lifecycle and textures
  void ResetTextureSlots();
  void InitDeviceObjects();
  void ReleaseDeviceObjects();
  bool LoadTexture(const std::string& name, GameTextureID id);
  bool LoadTextureSlot(GameTextureSlot& slot, const std::string& name);
  bool LoadTextureFile(const std::string& pathWithoutExtension, GameTextureSlot& slot);
  void ReleaseTextures();
  void SetDefaultFiltering();

  // The texture of an id in each table; null for an empty slot or an id
  // outside 0..1023.
  gfx::Texture GetTexture(GameTextureID id) const;
  gfx::Texture GetNormalTexture(GameTextureID id) const;
  gfx::Texture GetSpecularTexture(GameTextureID id) const;
  gfx::Texture GetEmissiveTexture(GameTextureID id) const;

  // --- batches
  void AddLineVertex(const Vector2& position, uint32_t argb);
  void AddTriangleVertex(const Vector2& position, uint32_t argb);
  void FlushLines();
  void FlushTriangles();
  // In the emissive pass: draws the triangle batch glowing with its vertex
  // colours (lighting off, normal blending kept) instead of as an occluder.
  // Elsewhere the same as FlushTriangles.
  void FlushTrianglesGlowing();
  // Draws the queued sprites. Any later device call does it too, so callers
  // never need to; the count of queued sprites is exposed for tests.
  void FlushQuads();
  int QueuedQuadCount() const { return static_cast<int>(queuedQuadVertices.size() / 6); }

  // --- shapes (outlines into the line batch, fills into the triangle batch)
  void AddPolygonOutline(const Vector2* points, int count, uint32_t argb);
  void AddPolygonFill(const Vector2* points, int count, uint32_t argb);
  void AddQuadFill(const Vector2* points, const XForm2& xf, uint32_t argb);
  void AddPolygon(const Vector2* points, int count, const XForm2& xf, uint32_t fillArgb, uint32_t outlineArgb);
  void AddCircleOutline(const XForm2& xf, const Vector2& radii, uint32_t argb);
  void AddCircleFill(const XForm2& xf, const Vector2& radii, uint32_t argb);
  void AddSegment(const Vector2& a, const XForm2& xf, const Vector2& b, uint32_t argb);
  void AddBoxOutline(const XForm2& xf, const Vector2& halfSize, uint32_t argb);
  void AddBoxFill(const XForm2& xf, const Vector2& halfSize, uint32_t argb);
  void AddRectOutline(const GameRect& rect, uint32_t argb);
  void AddPhysicsShape(const b2Shape* shape, uint32_t outlineArgb, const XForm2& xf, uint32_t fillArgb);

  // --- draws
  void DrawQuad(const XForm2& xf, const Vector2& halfSize, const Color& color, GameTextureID id, bool cull = false);
  void DrawBuffer(const GameVertexBuffer& vb, const Color& color, const gfx::Mat4& world, GameTextureID id);
  void DrawBufferForPass(const gfx::Mat4& world, const Color& color, GameTextureID id, const GameVertexBuffer& vb);
  void DrawTexturedPrimitive(const Color& color, const gfx::Mat4& world, gfx::Texture texture,
                             gfx::VertexBuffer buffer, int primitiveCount, gfx::PrimitiveType type, int stride,
                             uint32_t format, int startVertex = 0);
  void DrawBufferUntextured(const gfx::Mat4& world, const GameVertexBuffer& vb);
  void DrawAtlasCell(const Color& color, const GameVertexBuffer& vb, int cellsAcross, int cellsDown, int column,
                     int row, const gfx::Mat4& world, GameTextureID id);
  void DrawScreenSpace(const gfx::Mat4& matrix, const GameVertexBuffer& vb, const Color& color, GameTextureID id);
  void DrawScreenSpaceTexture(gfx::Texture texture, const GameVertexBuffer& vb, const gfx::Mat4& matrix,
                              const Color& color);
  void DrawScreenSpaceAtlasCell(int cellsAcross, int cellsDown, const gfx::Mat4& matrix, int column, int row,
                                const Color& color, GameTextureID id);

  // --- render passes and blending
  void SetNormalBlend();
  void SetAdditiveBlend();
  static bool IsMaterialMapPass();
  void BeginEmissive();
  void EndEmissive();
  // Opens an override scope; returns whether it raised the counter, which
  // the matching End must be given.
  static bool BeginShadowColorOverride();
  static void EndShadowColorOverride(bool raised);
  // Stage set-ups of the pass rules, shared with renderers that draw their
  // own buffers: stage 0 colour = the diffuse colour (alpha untouched);
  // stage 0 colour and alpha back to modulate; stage 1 off, no texture.
  void SetStageSelectDiffuse();
  void SetStageModulate();
  void ClearStage1();

  // --- pixel shaders
  bool LoadPixelShader(const std::string& fileName, gfx::PixelShader* shader, gfx::ConstantTable* constants);

  // World matrix of a sprite: scale (hx, hy, 0), rotation about z, translation.
  static gfx::Mat4 MakeSpriteMatrix(const XForm2& xf, const Vector2& halfSize);

  // --- fields (read by other renderers)
  GameVertexBuffer quad;
  GameVertexBuffer quadOutline;
  GameVertexBuffer circleFan;
  GameVertexBuffer lineBatch;
  GameVertexBuffer triangleBatch;
  GameVertexBuffer quadBatch;
  gfx::PixelShader normalMapShader;
  gfx::ConstantTable normalMapConstants;
  // circleTables[n][k]: point k of the n-segment unit circle (n = 1..24).
  std::array<std::array<Vector2, kMaxCircleSegments>, kMaxCircleSegments + 1> circleTables{};
  std::array<GameTextureSlot, kMaxTextureSlots> diffuseTextures;
  std::array<GameTextureSlot, kMaxTextureSlots> normalTextures;
  std::array<GameTextureSlot, kMaxTextureSlots> specularTextures;
  std::array<GameTextureSlot, kMaxTextureSlots> emissiveTextures;
  int lineCount = 0;
  int triangleCount = 0;
  std::array<ColorVertex, kBatchSize> lineVertices{};
  std::array<ColorVertex, kBatchSize> triangleVertices{};
  int vertexStatistic = 0;  // vertices flushed since the frame began
  bool batchAdditive = false;
  bool batchGlowing = false;  // set only inside FlushTrianglesGlowing
  // Consecutive sprites of the colour pass share one draw; off, each sprite
  // draws at once (the reference the batched picture is compared with).
  bool batchQuads = true;

  // Ids outside 0..1023 seen by a draw or registration (they draw untextured).
  int badIdCount = 0;

 private:
  gfx::Texture TableTexture(const std::array<GameTextureSlot, kMaxTextureSlots>& table, GameTextureID id) const;
  bool ValidId(GameTextureID id) const;
  void NoteBadId(GameTextureID id) const;
  void ReleaseTable(std::array<GameTextureSlot, kMaxTextureSlots>& table);
  // The unit shapes, batches and the normal-map shader (not the textures).
  void ReleaseBuffers();
  bool LoadBuiltin(const std::string& name, GameTextureSlot& slot);
  void FlushBatch(bool lines);
  // Queues a sprite of the colour pass (see DrawQuad); false when it must be
  // drawn at once.
  bool QueueQuad(const gfx::Mat4& world, const Color& color, GameTextureID id);
  static void FlushQuadsHook(void* render);
  // The 12-segment circle of the shape calls, scaled by radii and placed by xf.
  std::array<Vector2, 12> CirclePolygon(const XForm2& xf, const Vector2& radii) const;

  gfx::Device* device = nullptr;
  OnScreenTest onScreen;
  // Sprites queued for one draw: transformed on the CPU, sharing texture and
  // colour (every other state is the device's, which flushes before it changes).
  std::vector<UnitVertex> queuedQuadVertices;
  gfx::Texture quadTexture;
  Color quadColor;
  gfx::PathResolver resolver;
};

// The one render core (null while no device exists).
extern GameRender* g_render;
