// Render core: lifecycle, texture table and lookup by name.
#include "engine/render/game_render.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/builtin_resources.h"
#include "engine/core/console_variable.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_message_window.h"
#include "engine/core/local_override.h"
#include "platform/gfx/image_io.h"

// Sets up and tears down what the engine draws with: unit shapes, dynamic batches, the normal-map
// shader and four texture tables that share one index. InitDeviceObjects builds the geometry and
// shader; textures arrive separately through LoadTexture, which searches local files before
// built-in resources. Draw code reads the slots through the Get...Texture lookups, where a bad id
// or an empty slot gives a null texture instead of an error. ReleaseDeviceObjects must flush
// queued sprites before it frees anything, because they still refer to the quad batch and their
// texture.
GameRender* g_render = nullptr;

// The draw code tests the two flags below before it looks at gRenderPass, so a set flag wins while
// the pass stays Color.
RenderPass gRenderPass = RenderPass::Color;
bool gRenderNormalMapPass = false;
bool gRenderSpecularPass = false;
int gShadowColorOverrideCount = 0;

// Read here, owned by the lighting settings.
bool g_normalMappingEnable = true;
Color g_defaultShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
static ConsoleVariable s_normalMappingEnableVar("normalMappingEnable", g_normalMappingEnable);
static ConsoleVariable s_defaultShadowColorVar("defaultShadowColor", g_defaultShadowColor);

// constinit demands a compile-time initialiser, so both values are in place before the
// ConsoleVariable objects below are constructed from them.
constinit bool g_usePointFiltering = false;
// Share of an atlas cell that DrawAtlasCell samples: 0.97 trims 3% of its width and height, half
// at each edge. 0 turns the trimming off.
constinit float g_tileSetUVFix = 0.97f;
static ConsoleVariable s_usePointFilteringVar("usePointFiltering", g_usePointFiltering);
static ConsoleVariable s_tileSetUVFixVar("tileSetUVFix", g_tileSetUVFix);

// The record is wiped without releasing a buffer it already holds, so call Release first when
// reusing one.
bool GameVertexBuffer::Create(gfx::Device& device, int vertices, uint32_t fvf, gfx::PrimitiveType type,
                              int primitives, gfx::Usage usage, const void* initialData) {
  *this = GameVertexBuffer{};
  const int stride = gfx::StrideOf(fvf);
  if (vertices <= 0 || stride == 0) return false;
  buffer = device.CreateVertexBuffer(static_cast<std::size_t>(vertices) * stride, fvf, usage, initialData);
  if (!buffer) return false;
  primitiveCount = primitives;
  vertexCount = vertices;
  primitiveType = type;
  this->stride = stride;
  format = fvf;
  return true;
}

void GameVertexBuffer::Release(gfx::Device& device) {
  if (buffer) device.ReleaseVertexBuffer(buffer);
  *this = GameVertexBuffer{};
}

GameRender::GameRender() : GameRender(gfx::GetDevice()) {}

// An empty test falls back to CameraOnScreen, so DrawQuad can call onScreen without checking it;
// calling an empty std::function throws.
GameRender::GameRender(gfx::Device* device_, OnScreenTest onScreen_)
    : device(device_), onScreen(onScreen_ ? std::move(onScreen_) : OnScreenTest(CameraOnScreen)) {
  ResetTextureSlots();
}

GameRender::~GameRender() {
  ReleaseDeviceObjects();
  if (g_render == this) g_render = nullptr;
}

// Forgets the textures without releasing them. ReleaseTextures has to run first, as
// ReleaseDeviceObjects does.
void GameRender::ResetTextureSlots() {
  for (auto* table : {&diffuseTextures, &normalTextures, &specularTextures, &emissiveTextures}) {
    for (GameTextureSlot& slot : *table) slot = GameTextureSlot{};
  }
}

void GameRender::InitDeviceObjects() {
  if (!device) return;
  // Idempotent: whatever an earlier set-up left is released first.
  ReleaseBuffers();
  resolver.ClearCache();

  // Row n = 4 holds the angles 0, PI/2, PI and 3 PI/2. The first point is not repeated, so users
  // close the ring themselves.
  for (int n = 1; n <= kMaxCircleSegments; ++n) {
    for (int k = 0; k < n; ++k) {
      circleTables[n][k] = Vector2::FromAngle(static_cast<float>(k) * 2.0f * TarvikMath::PI / static_cast<float>(n));
    }
  }

  // Corners at -1 and 1 make the scale of a world matrix the half size of the sprite.
  const UnitVertex quadVertices[4] = {
      {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
  quad.Create(*device, 4, gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleStrip, 2, gfx::Usage::Static, quadVertices);
  // The fifth vertex repeats the first, so the strip's four lines close the square.
  const UnitVertex outlineVertices[5] = {
      {-1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, -1, 0, 0, 0}, {-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 0}};
  quadOutline.Create(*device, 5, gfx::kFvfUnitVertex, gfx::PrimitiveType::LineStrip, 4, gfx::Usage::Static,
                     outlineVertices);
  // Centre plus 11 rim points: k = 10 lands on the angle of k = 0 again and closes the tenth
  // triangle. Texture coordinates map -1..1 to 0..1.
  UnitVertex fan[12];
  fan[0] = {0, 0, 0, 0.5f, 0.5f};
  for (int k = 0; k <= 10; ++k) {
    const Vector2 p = Vector2::FromAngle(static_cast<float>(k) * 2.0f * TarvikMath::PI / 10.0f);
    fan[k + 1] = {p.x, p.y, 0, (p.x + 1.0f) / 2.0f, (p.y + 1.0f) / 2.0f};
  }
  circleFan.Create(*device, 12, gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleFan, 10, gfx::Usage::Static, fan);
  // The batches start with 0 primitives; FlushBatch sets the real count before each draw.
  lineBatch.Create(*device, kBatchSize, gfx::kFvfColorVertex, gfx::PrimitiveType::LineStrip, 0, gfx::Usage::Dynamic,
                   nullptr);
  triangleBatch.Create(*device, kBatchSize, gfx::kFvfColorVertex, gfx::PrimitiveType::TriangleStrip, 0,
                       gfx::Usage::Dynamic, nullptr);
  quadBatch.Create(*device, kQuadBatchQuads * 6, gfx::kFvfUnitVertex, gfx::PrimitiveType::TriangleList, 0,
                   gfx::Usage::Dynamic, nullptr);
  // 1024 sprites of 6 vertices, 6144 in all. QueueQuad flushes at that size, so the vector does
  // not reallocate.
  queuedQuadVertices.reserve(static_cast<std::size_t>(kQuadBatchQuads) * 6);

  // A failure clears the global setting, so a later set-up skips the shader until the setting is
  // switched on again.
  if (g_normalMappingEnable) {
    if (!LoadPixelShader("normalMapShader.psh", &normalMapShader, &normalMapConstants)) {
      GameMessageWindow::GetInstance().PrintfError("Normal map shader failed to create!   Normal mapping disabled.");
      g_normalMappingEnable = false;
    }
  }
}

void GameRender::ReleaseDeviceObjects() {
  // Queued sprites still draw, in their place, before anything goes.
  FlushQuads();
  // The hook holds a pointer to this object, so it must not stay armed past the release.
  if (device) device->SetPendingWork(nullptr, nullptr);
  if (device) ReleaseTextures();
  ReleaseBuffers();
  ResetTextureSlots();
}

void GameRender::ReleaseBuffers() {
  if (device) {
    quad.Release(*device);
    quadOutline.Release(*device);
    circleFan.Release(*device);
    lineBatch.Release(*device);
    triangleBatch.Release(*device);
    quadBatch.Release(*device);
    if (normalMapShader) device->ReleasePixelShader(normalMapShader);
  }
  normalMapShader = gfx::PixelShader{};
  normalMapConstants = gfx::ConstantTable{};
  // Lines and triangles still waiting in the batches are dropped, not drawn.
  lineCount = 0;
  triangleCount = 0;
}

void GameRender::ReleaseTable(std::array<GameTextureSlot, kMaxTextureSlots>& table) {
  for (GameTextureSlot& slot : table) {
    if (slot.texture && device) device->ReleaseTexture(slot.texture);
    // Emptying the slot keeps a second pass from releasing the same texture again.
    slot = GameTextureSlot{};
  }
}

void GameRender::ReleaseTextures() {
  ReleaseTable(diffuseTextures);
  ReleaseTable(normalTextures);
  ReleaseTable(specularTextures);
  ReleaseTable(emissiveTextures);
  // A new registration pass sees the folders as they are now.
  resolver.ClearCache();
}

bool GameRender::ValidId(GameTextureID id) const { return id >= 0 && id < kMaxTextureSlots; }

// Counts each bad id but prints just the first, so a bad id drawn every frame does not flood
// stderr.
void GameRender::NoteBadId(GameTextureID id) const {
  auto* self = const_cast<GameRender*>(this);
  if (self->badIdCount++ == 0) std::fprintf(stderr, "texture id %d is outside 0..%d\n", id, kMaxTextureSlots - 1);
}

gfx::Texture GameRender::TableTexture(const std::array<GameTextureSlot, kMaxTextureSlots>& table,
                                      GameTextureID id) const {
  if (!ValidId(id)) {
    NoteBadId(id);
    return gfx::Texture{};
  }
  return table[id].texture;
}

gfx::Texture GameRender::GetTexture(GameTextureID id) const { return TableTexture(diffuseTextures, id); }
gfx::Texture GameRender::GetNormalTexture(GameTextureID id) const { return TableTexture(normalTextures, id); }
gfx::Texture GameRender::GetSpecularTexture(GameTextureID id) const { return TableTexture(specularTextures, id); }
gfx::Texture GameRender::GetEmissiveTexture(GameTextureID id) const { return TableTexture(emissiveTextures, id); }

// Returns true even for a bad id or an image that was not found, so the result says nothing about
// success. An id whose diffuse slot is filled is skipped whole, maps included.
bool GameRender::LoadTexture(const std::string& name, GameTextureID id) {
  if (!ValidId(id)) {
    NoteBadId(id);
    return true;
  }
  if (diffuseTextures[id].texture) return true;
  if (!LoadTextureSlot(diffuseTextures[id], name)) {
    GameMessageWindow::GetInstance().PrintfError("Could not find texture \"%s\".", name.c_str());
  }
  // The maps are optional, so a missing one is not reported here. "crate" looks for "crate_n",
  // "crate_s" and "crate_e".
  LoadTextureSlot(normalTextures[id], name + "_n");
  LoadTextureSlot(specularTextures[id], name + "_s");
  LoadTextureSlot(emissiveTextures[id], name + "_e");
  return true;
}

// The first hit wins: the name as given, then under data/, then the built-in resource. A local
// file therefore overrides a built-in one.
bool GameRender::LoadTextureSlot(GameTextureSlot& slot, const std::string& name) {
  if (slot.texture) return true;
  if (!device || name.empty()) return false;
  if (LoadTextureFile(name, slot)) return true;
  if (LoadTextureFile("data/" + name, slot)) return true;
  return LoadBuiltin(name, slot);
}

bool GameRender::LoadTextureFile(const std::string& pathWithoutExtension, GameTextureSlot& slot) {
  if (!device) return false;
  for (const char* extension : {".png", ".jpg"}) {
    const std::optional<std::string> path = resolver.Resolve(pathWithoutExtension + extension);
    if (!path) continue;
    gfx::Image image;
    std::string why;
    // A file that cannot be used is reported, then the next candidate is tried.
    if (!gfx::DecodeImageFile(*path, &image, &why)) {
      ReportUnusableLocalFile(*path, why);
      continue;
    }
    const gfx::Texture texture = device->CreateTexture(image.width, image.height, image.rgba.data());
    if (!texture) {
      ReportUnusableLocalFile(*path, "the device refused a texture of " + std::to_string(image.width) + " x " +
                                         std::to_string(image.height) + " pixels");
      continue;
    }
    // The old texture goes only once its replacement exists, so a failed reload leaves the slot as
    // it was.
    if (slot.texture) device->ReleaseTexture(slot.texture);
    slot.texture = texture;
    slot.name = pathWithoutExtension;
    slot.builtin = false;
    return true;
  }
  return false;
}

// Expects a device and an empty slot, both checked by LoadTextureSlot; a texture already in the
// slot would be overwritten unreleased.
bool GameRender::LoadBuiltin(const std::string& name, GameTextureSlot& slot) {
  std::span<const unsigned char> data = FindBuiltinResource(name);
  if (data.empty()) data = FindBuiltinResource(name + ".png");
  if (data.empty()) return false;
  gfx::Image image;
  if (!gfx::DecodeImage(data.data(), data.size(), &image)) return false;
  const gfx::Texture texture = device->CreateTexture(image.width, image.height, image.rgba.data());
  if (!texture) return false;
  slot.texture = texture;
  slot.name = name;
  slot.builtin = true;
  return true;
}

// Reads the setting at the moment of the call, so a changed value needs another call. Point
// filtering also turns mipmaps off.
void GameRender::SetDefaultFiltering() {
  if (!device) return;
  using gfx::SamplerState;
  if (g_usePointFiltering) {
    device->SetSamplerState(0, SamplerState::MinFilter, gfx::kFilterPoint);
    device->SetSamplerState(0, SamplerState::MagFilter, gfx::kFilterPoint);
    device->SetSamplerState(0, SamplerState::MipFilter, gfx::kFilterNone);
  } else {
    device->SetSamplerState(0, SamplerState::MinFilter, gfx::kFilterLinear);
    device->SetSamplerState(0, SamplerState::MagFilter, gfx::kFilterLinear);
    device->SetSamplerState(0, SamplerState::MipFilter, gfx::kFilterLinear);
  }
}

bool GameRender::LoadPixelShader(const std::string& fileName, gfx::PixelShader* shader,
                                 gfx::ConstantTable* constants) {
  // Outputs are cleared first, so a failed load leaves null handles rather than old ones.
  if (shader) *shader = gfx::PixelShader{};
  if (constants) *constants = gfx::ConstantTable{};
  if (!device) return false;
  if (device->LoadPixelShader(fileName, shader, constants)) {
    GameMessageWindow::GetInstance().Printf("Loaded local pixel shader \"%s\"", fileName.c_str());
    return true;
  }
  // The built-in copy of the same name (silent).
  const std::span<const unsigned char> builtin = FindBuiltinResource(fileName);
  if (builtin.empty()) return false;
  // The length is passed explicitly because the resource is raw bytes with no promised terminator.
  const std::string body(reinterpret_cast<const char*>(builtin.data()), builtin.size());
  return device->CreatePixelShader(body, shader, constants);
}
