// The drawing device: a fixed-function style state machine over a backend.
//
// Every setter stores into the state shadow and every state has a getter that
// answers exactly what was set. Nothing is sent to the graphics API until a
// draw, clear or copy: the device then resolves the whole effective state and
// hands it to its DeviceBackend (GL33Backend in the program, a recording
// backend in tests), which applies what changed.
//
// Resources are addressed by generation-checked 32-bit handles, never by
// backend names: a released handle becomes invalid, and binding it is reported
// as misuse and binds null. Null on a texture stage samples as white.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/mat4.h"

namespace gfx {

// The fixed-function half-texel shift of the old API; 0 on GL, where texel
// and pixel centres already agree. Every half-texel shift multiplies by it.
inline constexpr float kHalfTexel = 0.0f;

// ---------------------------------------------------------------- states

enum class RenderState : int {
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  BlendOp,
  Lighting,
  Ambient,  // the full 32-bit ARGB colour, kept exactly
  ZEnable,
  ZWriteEnable,
  CullMode,
  AlphaTestEnable,
  DitherEnable,
  SpecularEnable,
  Count
};

// Blend factors (values as in the classic API).
enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,     // unsupported (the back buffer has no alpha)
  kBlendInvDestAlpha = 8,  // unsupported
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};
enum BlendOp : uint32_t { kBlendOpAdd = 1 };
enum Cull : uint32_t { kCullNone = 1, kCullCW = 2, kCullCCW = 3 };

enum class TextureStageState : int {
  ColorOp,
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  TexCoordIndex,
  TextureTransformFlags,
  Count
};

enum TextureOp : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
};
enum TextureArg : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2 };
enum TextureTransformFlags : uint32_t { kTtfDisable = 0, kTtfCount2 = 2 };

enum class SamplerState : int { MinFilter, MagFilter, MipFilter, AddressU, AddressV, AddressW, Count };
enum TextureFilter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
enum TextureAddress : uint32_t { kAddressWrap = 1, kAddressClamp = 3 };

enum class TransformType : int { World, View, Projection };

enum class PrimitiveType : int { TriangleStrip, TriangleFan, TriangleList, LineStrip, LineList };

// Vertices a draw of primCount primitives of this type reads.
int VertexCountFor(PrimitiveType type, int primCount);

// Vertex formats: position + one texture coordinate pair, or position +
// packed ARGB colour. No other format is accepted.
enum Fvf : uint32_t { kFvfUnitVertex = 0x102, kFvfColorVertex = 0x042 };

struct UnitVertex {
  float x, y, z;
  float u, v;
};
struct ColorVertex {
  float x, y, z;
  uint32_t color;  // 0xAARRGGBB
};
static_assert(sizeof(UnitVertex) == 20);
static_assert(sizeof(ColorVertex) == 16);

// Bytes per vertex of a format; 0 for an unsupported format.
int StrideOf(uint32_t fvf);

enum class Usage { Static, Dynamic };
enum class LockFlags { Discard, None };

enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

enum class ImageFormat { Png, Jpeg };

struct ColorValue {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  bool operator==(const ColorValue&) const = default;
};

struct Material {
  ColorValue diffuse;
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  float power = 0.0f;
  bool operator==(const Material&) const = default;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Viewport&) const = default;
};

// ---------------------------------------------------------------- handles

// A texture (image or render target). 0 is null.
struct Texture {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const Texture&) const = default;
};
// A render target; its texture is the same object.
struct Target {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const Target&) const = default;
  Texture AsTexture() const { return Texture{id}; }
};
struct VertexBuffer {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const VertexBuffer&) const = default;
};
struct PixelShader {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const PixelShader&) const = default;
};
// The constant table of a pixel shader (set by name).
struct ConstantTable {
  PixelShader shader;
  explicit operator bool() const { return static_cast<bool>(shader); }
};

inline constexpr int kStageCount = 3;  // texture stages and samplers 0..2

// Operations whose failure tests can inject.
enum class FailOp : int { CreateTexture, CreateRenderTarget, CreateVertexBuffer, Lock, LoadPixelShader, SaveImage, Count };

enum class ResourceKind : int { Texture, RenderTarget, VertexBuffer, PixelShader, Count };

// ---------------------------------------------------------------- backend

// One pixel-shader uniform as the backend reports it.
enum class UniformType { Float, Vec2, Vec3, Vec4, Mat4, Sampler, Other };
struct UniformInfo {
  std::string name;
  int location = -1;
  UniformType type = UniformType::Other;
};
// A uniform's stored value, uploaded at draw time while the shader is bound.
struct UniformValue {
  UniformInfo info;
  std::array<float, 16> values{};
  bool set = false;
};

struct StageState {
  uint32_t colorOp = kTopDisable, colorArg1 = kTaTexture, colorArg2 = kTaCurrent;
  uint32_t alphaOp = kTopDisable, alphaArg1 = kTaTexture, alphaArg2 = kTaCurrent;
  uint32_t texCoordIndex = 0;
  uint32_t transformFlags = kTtfDisable;
  Vec2 transformScale{1.0f, 1.0f};
  Vec2 transformOffset{0.0f, 0.0f};
};

struct SamplerValues {
  uint32_t minFilter = kFilterPoint, magFilter = kFilterPoint, mipFilter = kFilterNone;
  uint32_t addressU = kAddressWrap, addressV = kAddressWrap, addressW = kAddressWrap;
};

// Everything a draw needs, resolved: backend ids instead of handles, null
// stages already replaced by the white texture.
struct ResolvedDraw {
  uint32_t target = 0;  // backend id of the render target; 0 = back buffer
  int targetWidth = 0, targetHeight = 0;
  Viewport viewport;
  // Pixels outside this rectangle are left as they are; width 0: none.
  Viewport scissor;
  bool blendEnable = false;
  uint32_t srcBlend = kBlendOne, destBlend = kBlendZero;
  bool lighting = true;
  uint32_t ambient = 0;
  Material material;
  Mat4 world, view, projection;
  Mat4 wvp;  // world * view * projection
  std::array<StageState, kStageCount> stages;
  std::array<SamplerValues, kStageCount> samplers;
  std::array<uint32_t, kStageCount> textures{};  // backend ids, never 0
  uint32_t pixelShader = 0;                      // backend id; 0 = fixed function
  const std::vector<UniformValue>* shaderConstants = nullptr;
  uint32_t vertexBuffer = 0;  // backend id
  uint32_t fvf = 0;
  int stride = 0;
  PrimitiveType type = PrimitiveType::TriangleStrip;
  int startVertex = 0;
  int primitiveCount = 0;
  int vertexCount = 0;
  // The vertices drawn (startVertex .. startVertex + vertexCount), from the
  // device's CPU copy of the buffer.
  const unsigned char* vertices = nullptr;
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;

  virtual int MaxTextureSize() const = 0;
  // Each create returns a backend id, 0 on failure.
  virtual uint32_t CreateTexture(int width, int height, const unsigned char* rgba) = 0;
  virtual uint32_t CreateRenderTarget(int width, int height) = 0;
  virtual void ReleaseTexture(uint32_t id) = 0;  // images and targets
  virtual uint32_t CreateVertexBuffer(std::size_t bytes, bool dynamic, const void* initialData) = 0;
  // Replaces the buffer's contents with bytes [0, usedBytes) of data.
  virtual void UploadVertexBuffer(uint32_t id, const void* data, std::size_t usedBytes) = 0;
  virtual void ReleaseVertexBuffer(uint32_t id) = 0;
  // Compiles a complete fragment-shader source. Fills the uniforms and, on
  // failure, the log.
  virtual uint32_t CreatePixelShader(const std::string& source, std::vector<UniformInfo>* uniforms,
                                     std::string* log) = 0;
  virtual void ReleasePixelShader(uint32_t id) = 0;

  virtual void BeginScene() {}
  virtual void EndScene() {}
  // target: backend id, 0 = back buffer.
  virtual void Clear(uint32_t target, int width, int height, uint32_t flags, uint32_t argb, float z,
                     uint32_t stencil) = 0;
  virtual void Draw(const ResolvedDraw& draw) = 0;
  // Same-size copy of a whole target (0 = back buffer).
  virtual void Copy(uint32_t src, int srcWidth, int srcHeight, uint32_t dst, int dstWidth, int dstHeight) = 0;
  // Top-down RGBA8 of a whole target (0 = back buffer), alpha forced to 255.
  virtual bool ReadPixels(uint32_t target, int width, int height, std::vector<unsigned char>* rgba) = 0;
};

// ---------------------------------------------------------------- device

class Device {
 public:
  // The backend must be ready (for GL: the context is current).
  Device(std::unique_ptr<DeviceBackend> backend, int backBufferWidth, int backBufferHeight);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  DeviceBackend& Backend() { return *backend_; }

  // Device reset: every state back to the frame defaults (see ResetStates),
  // render target 0 back to the back buffer, which takes the new size.
  // Resources stay valid; the back-buffer handle is permanent.
  void Reset(int backBufferWidth, int backBufferHeight);
  // The states every frame starts from: stage 0 MODULATE(TEXTURE, DIFFUSE)
  // for colour and alpha, stages 1 and 2 disabled, samplers 0 and 1 linear
  // (min, mag, mip) with wrap, sampler 2 point/point/none with wrap, blending
  // on with SRCALPHA / INVSRCALPHA / ADD, lighting on with ambient 0x00FFFFFF,
  // depth, culling, alpha test, dither and specular off, identity matrices,
  // no textures, no pixel shader, no stream.
  void ResetStates();
  void SetFrameStates() { ResetStates(); }

  int BackBufferWidth() const { return backBufferWidth_; }
  int BackBufferHeight() const { return backBufferHeight_; }
  Target GetBackBuffer() const { return backBuffer_; }

  // --- state (every setter has a getter answering what was set)
  void SetRenderState(RenderState state, uint32_t value);
  uint32_t GetRenderState(RenderState state) const;
  void SetTextureStageState(int stage, TextureStageState state, uint32_t value);
  uint32_t GetTextureStageState(int stage, TextureStageState state) const;
  // uv' = uv * scale + offset while the stage's transform flags are COUNT2.
  void SetTextureTransform(int stage, Vec2 scale, Vec2 offset);
  Vec2 GetTextureTransformScale(int stage) const;
  Vec2 GetTextureTransformOffset(int stage) const;
  void SetSamplerState(int sampler, SamplerState state, uint32_t value);
  uint32_t GetSamplerState(int sampler, SamplerState state) const;
  void SetTransform(TransformType type, const Mat4& matrix);
  const Mat4& GetTransform(TransformType type) const;
  void SetMaterial(const Material& material);
  const Material& GetMaterial() const { return material_; }
  void SetTexture(int stage, Texture texture);
  Texture GetTexture(int stage) const;
  void SetPixelShader(PixelShader shader);
  PixelShader GetPixelShader() const { return pixelShader_; }
  void SetStreamSource(VertexBuffer buffer, int stride);
  VertexBuffer GetStreamSource() const { return stream_; }
  void SetFvf(uint32_t fvf);
  uint32_t GetFvf() const { return fvf_; }

  // Index 0 only. Also sets the viewport to the whole target and removes
  // the scissor. Null is refused (false); a released target is misuse and
  // refused.
  bool SetRenderTarget(int index, Target target);
  Target GetRenderTarget(int index) const;
  Viewport GetViewport() const { return viewport_; }
  // Draws land in this rectangle of the current target (pixels, the top row
  // 0, as draws address the target); geometry outside it is clipped. A
  // rectangle that is empty or not inside the target is misuse and refused.
  // Binding a target sets the whole target again; Clear ignores it.
  bool SetViewport(const Viewport& viewport);
  // Draws change only the pixels inside this rectangle of the current
  // target (counted as the viewport is), until the scissor is removed or a
  // target is bound; unlike a viewport it leaves the draw's mapping as it
  // is. A rectangle that is empty or not inside the target is misuse and
  // refused. Clear ignores it.
  bool SetScissor(const Viewport& rectangle);
  void RemoveScissor();
  // Width 0 while there is none.
  Viewport GetScissor() const { return scissor_; }
  // Size of a target (the back buffer included); 0 x 0 for an invalid one.
  void GetTargetSize(Target target, int* width, int* height) const;
  void GetTextureSize(Texture texture, int* width, int* height) const;
  // The backend's id of an image or target (what a resolved draw carries);
  // 0 for an invalid handle.
  uint32_t BackendIdOf(Texture texture) const;

  // --- frame
  // False when a scene is already open (the frame's drawing is then skipped).
  bool BeginScene();
  bool EndScene();
  bool InScene() const { return inScene_; }
  // Clears the whole current target to the packed colour (bytes / 255),
  // whatever the scissor and write masks.
  void Clear(uint32_t flags, uint32_t argb, float z = 1.0f, uint32_t stencil = 0);
  // The present step: runs the pre-present hook, then the present function
  // (the host's buffer swap). Either may be empty.
  void Present();
  void SetPrePresentHook(std::function<void()> hook) { prePresentHook_ = std::move(hook); }
  void SetPresentFunction(std::function<void()> present) { presentFunction_ = std::move(present); }

  // --- resources
  // rgba: width * height * 4 bytes, top row first. Null on failure.
  Texture CreateTexture(int width, int height, const unsigned char* rgba);
  // Opaque colour target of one level; null for sizes <= 0 or too large.
  Target CreateRenderTarget(int width, int height);
  void ReleaseTexture(Texture texture);
  void ReleaseRenderTarget(Target target) { ReleaseTexture(target.AsTexture()); }
  // The device's own 1x1 textures, alive as long as the device.
  Texture WhiteTexture() const { return white_; }
  Texture BlackTexture() const { return black_; }

  VertexBuffer CreateVertexBuffer(std::size_t bytes, uint32_t fvf, Usage usage, const void* initialData = nullptr);
  void ReleaseVertexBuffer(VertexBuffer buffer);
  // Discard locks only: a pointer to the whole staging copy (poisoned with
  // 0xCD in debug builds), valid until Unlock. Null on failure.
  void* Lock(VertexBuffer buffer, LockFlags flags = LockFlags::Discard);
  // Uploads bytes [0, usedBytes) (the whole buffer when usedBytes is npos).
  void Unlock(VertexBuffer buffer, std::size_t usedBytes = static_cast<std::size_t>(-1));
  std::size_t BufferSize(VertexBuffer buffer) const;
  // The device's copy of a buffer's bytes (null for an invalid handle).
  const unsigned char* BufferData(VertexBuffer buffer) const;

  // Draws from the current stream. primCount <= 0 draws nothing; a range past
  // the buffer draws nothing and is misuse.
  void DrawPrimitive(PrimitiveType type, int startVertex, int primCount);

  // Same-size copy of a whole target into another.
  bool Copy(Target source, Target destination);
  // Top-down RGBA8, alpha 255. Empty on failure.
  std::vector<unsigned char> ReadPixels(Target target, int* width = nullptr, int* height = nullptr);
  bool SaveImage(Target target, const std::string& path, ImageFormat format);

  // --- pixel shaders (GLSL bodies defining vec4 ps_main())
  // Compiles body between the device's prelude and epilogue.
  bool CreatePixelShader(const std::string& body, PixelShader* shader, ConstantTable* constants);
  // Reads a shader body from a file (the case of the name is resolved on
  // disk). A missing file returns false silently; compile errors go to stderr.
  bool LoadPixelShader(const std::string& fileName, PixelShader* shader, ConstantTable* constants);
  void ReleasePixelShader(PixelShader shader);
  // Unknown names (also those the compiler removed) are a no-op answering false.
  bool SetMatrix(ConstantTable table, std::string_view name, const Mat4& matrix);
  bool SetVector(ConstantTable table, std::string_view name, const Vec4& vector);
  bool SetFloat(ConstantTable table, std::string_view name, float value);
  // The stored value of a constant (tests); null when unknown.
  const UniformValue* GetConstant(ConstantTable table, std::string_view name) const;

  // --- deferred work
  // A batch the caller holds back (queued sprites): the next call that
  // changes state, draws, clears, reads, ends the scene, presents or
  // creates, locks or releases a resource first runs the hook once, so the
  // held-back draw lands in its place in the order of drawing. Null disarms.
  using PendingWorkHook = void (*)(void* context);
  void SetPendingWork(PendingWorkHook hook, void* context) {
    pendingHook_ = hook;
    pendingContext_ = context;
  }

  // --- bookkeeping, failure injection, misuse
  int LiveCount(ResourceKind kind) const { return live_[static_cast<int>(kind)]; }
  int CallCount(FailOp op) const { return calls_[static_cast<int>(op)]; }
  // The k-th call from now (1 = the next) of op fails.
  void FailNth(FailOp op, int k);
  void FailAll(FailOp op, bool fail = true);
  void ClearFailures();
  // Misuse (bad handle, unsupported state, draw past a buffer, feedback
  // loop): counted, written to stderr, and fatal when abortOnMisuse is set
  // (the default in debug builds).
  int MisuseCount() const { return misuseCount_; }
  const std::string& LastMisuse() const { return lastMisuse_; }
  void SetAbortOnMisuse(bool abort) { abortOnMisuse_ = abort; }
  int DrawCallCount() const { return drawCalls_; }

 private:
  // Runs and disarms the pending-work hook (see SetPendingWork).
  void RunPendingWork() {
    if (!pendingHook_) return;
    const PendingWorkHook hook = pendingHook_;
    pendingHook_ = nullptr;
    hook(pendingContext_);
  }
  PendingWorkHook pendingHook_ = nullptr;
  void* pendingContext_ = nullptr;

  struct Resource {
    uint16_t generation = 0;
    bool alive = false;
    ResourceKind kind = ResourceKind::Texture;
    uint32_t backendId = 0;
    int width = 0, height = 0;
    // vertex buffers
    uint32_t fvf = 0;
    bool dynamic = false;
    bool locked = false;
    std::vector<unsigned char> bytes;
    // pixel shaders
    std::vector<UniformValue> constants;
  };

  bool ShouldFail(FailOp op);
  void Misuse(const std::string& what);
  // A rectangle that is not empty and lies inside the current target.
  bool InsideTarget(const Viewport& rectangle) const;
  uint32_t AddResource(Resource resource);
  Resource* Find(uint32_t handle, ResourceKind kind);
  const Resource* Find(uint32_t handle, ResourceKind kind) const;
  const Resource* FindTextureLike(uint32_t handle) const;  // image or target
  void Release(uint32_t handle);
  UniformValue* FindConstant(ConstantTable table, std::string_view name);

  std::unique_ptr<DeviceBackend> backend_;
  int backBufferWidth_ = 0, backBufferHeight_ = 0;
  Target backBuffer_;
  Texture white_, black_;

  std::vector<Resource> resources_;  // index 0 unused
  std::vector<uint32_t> freeSlots_;
  std::array<int, static_cast<int>(ResourceKind::Count)> live_{};

  std::array<uint32_t, static_cast<int>(RenderState::Count)> renderStates_{};
  std::array<StageState, kStageCount> stages_;
  std::array<SamplerValues, kStageCount> samplers_;
  Mat4 world_, view_, projection_;
  Material material_;
  std::array<Texture, kStageCount> textures_{};
  PixelShader pixelShader_;
  VertexBuffer stream_;
  int streamStride_ = 0;
  uint32_t fvf_ = 0;
  Target renderTarget_;
  Viewport viewport_;
  Viewport scissor_;
  bool inScene_ = false;

  std::function<void()> prePresentHook_;
  std::function<void()> presentFunction_;

  std::array<int, static_cast<int>(FailOp::Count)> calls_{};
  std::array<int, static_cast<int>(FailOp::Count)> failAt_{};  // absolute call number, 0 none
  std::array<bool, static_cast<int>(FailOp::Count)> failAll_{};
  int misuseCount_ = 0;
  std::string lastMisuse_;
  bool abortOnMisuse_ = true;
  int drawCalls_ = 0;
};

// The source a pixel-shader body is compiled within: the prelude declares the
// fixed-function varyings and the samplers stage0..stage2; the epilogue calls
// ps_main().
std::string PixelShaderSource(const std::string& body);

// The process's device: installed by the host after the context exists and
// removed before it goes. Null while there is none.
Device* GetDevice();
void SetDevice(Device* device);

}  // namespace gfx
