/*
 * Keeps a Direct3D 9 style fixed-function state machine in front of a DeviceBackend. Setters check
 * and store values; DrawPrimitive gathers them into one ResolvedDraw, replaces handles by backend
 * ids and passes it on. Textures, targets, buffers and shaders share one slot table, and a handle
 * holds a slot index and a generation, so a stale handle is recognised instead of reaching a newer
 * resource. State setters, draws and releases start with RunPendingWork, before they look at
 * device state. Wrong use goes through Misuse, which may abort, and chosen operations can be made
 * to fail by count.
 */
#include "platform/gfx/device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gfx/image_io.h"
#include "platform/gfx/path_resolver.h"

namespace gfx {
namespace {

Device* g_device = nullptr;

// A handle has the slot index in its low 20 bits and the generation in the upper 12. Slot 1 with
// generation 1 gives 0x00100001. Index 0 and generation 0 are not handed out, so the handle 0 can
// mean "none".
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;

bool ValidStage(int stage) { return stage >= 0 && stage < kStageCount; }

// A range test, so it relies on the values between kTopDisable and kTopModulate all being
// operations the backend handles.
bool IsSupportedOp(uint32_t op) { return op >= kTopDisable && op <= kTopModulate; }
bool IsSupportedArg(uint32_t arg) { return arg == kTaDiffuse || arg == kTaCurrent || arg == kTaTexture; }

}  // namespace

// Strips and fans share vertices between neighbours, lists do not: 2 triangles take 4 vertices as
// a strip but 6 as a list, and 2 lines take 3 as a strip but 4 as a list.
int VertexCountFor(PrimitiveType type, int primCount) {
  if (primCount <= 0) return 0;
  switch (type) {
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
      return primCount + 2;
    case PrimitiveType::TriangleList:
      return primCount * 3;
    case PrimitiveType::LineStrip:
      return primCount + 1;
    case PrimitiveType::LineList:
      return primCount * 2;
  }
  return 0;
}

// Doubles as the test for a supported vertex format: 0 means unsupported, and SetFvf,
// CreateVertexBuffer and DrawPrimitive all rely on that.
int StrideOf(uint32_t fvf) {
  switch (fvf) {
    case kFvfUnitVertex:
      return static_cast<int>(sizeof(UnitVertex));
    case kFvfColorVertex:
      return static_cast<int>(sizeof(ColorVertex));
    default:
      return 0;
  }
}

std::string PixelShaderSource(const std::string& body) {
  return "#version 330 core\n"
         "in vec4 vDiffuse;\n"
         "in vec2 vUV0, vUV1, vUV2;\n"
         "uniform sampler2D stage0, stage1, stage2;\n"
         "#line 1\n" +
         body +
         "\nout vec4 oColor;\n"
         "void main() { oColor = ps_main(); }\n";
}

Device* GetDevice() { return g_device; }
void SetDevice(Device* device) { g_device = device; }

// ---------------------------------------------------------------- lifetime

Device::Device(std::unique_ptr<DeviceBackend> backend, int backBufferWidth, int backBufferHeight)
    : backend_(std::move(backend)), backBufferWidth_(backBufferWidth), backBufferHeight_(backBufferHeight) {
#ifdef NDEBUG
  abortOnMisuse_ = false;
#else
  abortOnMisuse_ = true;
#endif
  // Slot 0 stays empty for good, so that no real resource gets index 0.
  resources_.resize(1);
  Resource bb;
  bb.kind = ResourceKind::RenderTarget;
  // Backend id 0 stands for the back buffer. The destructor skips id 0, since the backend never
  // created a texture for it.
  bb.backendId = 0;
  bb.width = backBufferWidth_;
  bb.height = backBufferHeight_;
  // Must come before Reset below, which resizes this resource and binds it as the render target.
  // It is not added to live_, unlike the textures that follow.
  backBuffer_ = Target{AddResource(std::move(bb))};
  const unsigned char white[4] = {255, 255, 255, 255};
  const unsigned char black[4] = {0, 0, 0, 255};
  // Built-in textures are made outside the failure-injection counters.
  if (uint32_t id = backend_->CreateTexture(1, 1, white)) {
    Resource r;
    r.kind = ResourceKind::Texture;
    r.backendId = id;
    r.width = r.height = 1;
    // If the backend cannot make it, white_ stays null and DrawPrimitive passes texture id 0 for
    // empty stages.
    white_ = Texture{AddResource(std::move(r))};
    ++live_[static_cast<int>(ResourceKind::Texture)];
  }
  if (uint32_t id = backend_->CreateTexture(1, 1, black)) {
    Resource r;
    r.kind = ResourceKind::Texture;
    r.backendId = id;
    r.width = r.height = 1;
    black_ = Texture{AddResource(std::move(r))};
    ++live_[static_cast<int>(ResourceKind::Texture)];
  }
  Reset(backBufferWidth, backBufferHeight);
}

Device::~Device() {
  // Only clears the global pointer when it refers to this device, so destroying a second device
  // leaves the current one in place.
  if (g_device == this) g_device = nullptr;
  // Frees whatever callers left alive as well as the built-in white and black textures. Released
  // slots are no longer alive and are skipped, so nothing is freed twice.
  for (std::size_t i = 1; i < resources_.size(); ++i) {
    Resource& r = resources_[i];
    if (!r.alive || r.backendId == 0) continue;
    switch (r.kind) {
      case ResourceKind::Texture:
      case ResourceKind::RenderTarget:
        backend_->ReleaseTexture(r.backendId);
        break;
      case ResourceKind::VertexBuffer:
        backend_->ReleaseVertexBuffer(r.backendId);
        break;
      case ResourceKind::PixelShader:
        backend_->ReleasePixelShader(r.backendId);
        break;
      case ResourceKind::Count:
        break;
    }
  }
}

// Sizes of zero or less keep the old back buffer size, but the states are reset all the same. The
// new size has to be stored first, because ResetStates derives the viewport from it. Resources and
// their handles survive.
void Device::Reset(int backBufferWidth, int backBufferHeight) {
  RunPendingWork();
  if (backBufferWidth > 0 && backBufferHeight > 0) {
    backBufferWidth_ = backBufferWidth;
    backBufferHeight_ = backBufferHeight;
    if (Resource* bb = Find(backBuffer_.id, ResourceKind::RenderTarget)) {
      bb->width = backBufferWidth;
      bb->height = backBufferHeight;
    }
  }
  inScene_ = false;
  ResetStates();
}

// Puts the states back to alpha blending with textures modulated by the diffuse colour on stage 0,
// and unbinds textures, shader and stream. Resources are not released, only their bindings are
// dropped. Lighting starts switched on, so code drawing unlit vertices has to turn it off.
void Device::ResetStates() {
  RunPendingWork();
  renderStates_.fill(0);
  auto rs = [&](RenderState s, uint32_t v) { renderStates_[static_cast<int>(s)] = v; };
  rs(RenderState::AlphaBlendEnable, 1);
  rs(RenderState::SrcBlend, kBlendSrcAlpha);
  rs(RenderState::DestBlend, kBlendInvSrcAlpha);
  rs(RenderState::BlendOp, kBlendOpAdd);
  rs(RenderState::Lighting, 1);
  rs(RenderState::Ambient, 0x00FFFFFFu);
  rs(RenderState::ZEnable, 0);
  rs(RenderState::ZWriteEnable, 0);
  rs(RenderState::CullMode, kCullNone);
  rs(RenderState::AlphaTestEnable, 0);
  rs(RenderState::DitherEnable, 0);
  rs(RenderState::SpecularEnable, 0);

  for (int i = 0; i < kStageCount; ++i) stages_[i] = StageState{};
  stages_[0].colorOp = kTopModulate;
  stages_[0].colorArg1 = kTaTexture;
  stages_[0].colorArg2 = kTaDiffuse;
  stages_[0].alphaOp = kTopModulate;
  stages_[0].alphaArg1 = kTaTexture;
  stages_[0].alphaArg2 = kTaDiffuse;

  SamplerValues linear;
  linear.minFilter = linear.magFilter = linear.mipFilter = kFilterLinear;
  samplers_[0] = linear;
  samplers_[1] = linear;
  samplers_[2] = SamplerValues{};

  world_ = view_ = projection_ = Mat4::Identity();
  material_ = Material{};
  textures_.fill(Texture{});
  pixelShader_ = PixelShader{};
  stream_ = VertexBuffer{};
  streamStride_ = 0;
  fvf_ = 0;
  // Target and viewport are set together, as a viewport left over from another target might not
  // fit the back buffer.
  renderTarget_ = backBuffer_;
  viewport_ = Viewport{0, 0, backBufferWidth_, backBufferHeight_};
}

// ---------------------------------------------------------------- bookkeeping

bool Device::ShouldFail(FailOp op) {
  const int i = static_cast<int>(op);
  const int n = ++calls_[i];
  if (failAll_[i]) return true;
  if (failAt_[i] != 0 && failAt_[i] == n) {
    failAt_[i] = 0;
    return true;
  }
  return false;
}

// Counts from now, not from the start: after 5 calls, k = 2 marks call 7, the second from here. A
// k of 0 or less cancels a pending failure.
void Device::FailNth(FailOp op, int k) {
  const int i = static_cast<int>(op);
  failAt_[i] = k > 0 ? calls_[i] + k : 0;
}

void Device::FailAll(FailOp op, bool fail) { failAll_[static_cast<int>(op)] = fail; }

void Device::ClearFailures() {
  failAt_.fill(0);
  failAll_.fill(false);
}

// Returns when aborting is off, so each caller must leave the device in a usable state afterwards:
// some store the value anyway, others substitute a null handle or give up the call.
void Device::Misuse(const std::string& what) {
  ++misuseCount_;
  lastMisuse_ = what;
  std::fprintf(stderr, "gfx::Device misuse: %s\n", what.c_str());
  if (abortOnMisuse_) std::abort();
}

// Takes over the resource and returns its handle. It reuses the slot released last, if there is
// one. The table may grow here, which moves its elements, so a Resource pointer from Find must not
// be kept across this call.
uint32_t Device::AddResource(Resource resource) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(resources_.size());
    resources_.emplace_back();
  }
  Resource& slot = resources_[index];
  // Each reuse gives the slot a new generation, which makes older handles to it fail in Find.
  // After 4095 the 12 bits wrap to 0, which is skipped, so the next one is 1.
  uint16_t generation = static_cast<uint16_t>((slot.generation + 1) & kGenerationMask);
  if (generation == 0) generation = 1;
  resource.generation = generation;
  resource.alive = true;
  slot = std::move(resource);
  return (static_cast<uint32_t>(generation) << kIndexBits) | index;
}

Device::Resource* Device::Find(uint32_t handle, ResourceKind kind) {
  return const_cast<Resource*>(static_cast<const Device*>(this)->Find(handle, kind));
}

// Returns null for a handle that is null, out of range, released, outdated or of another kind. The
// kind check matters because all kinds share one table. Nothing is reported here; callers decide
// whether a miss is misuse.
const Device::Resource* Device::Find(uint32_t handle, ResourceKind kind) const {
  if (handle == 0) return nullptr;
  const uint32_t index = handle & kIndexMask;
  const uint32_t generation = handle >> kIndexBits;
  if (index == 0 || index >= resources_.size()) return nullptr;
  const Resource& r = resources_[index];
  if (!r.alive || r.generation != generation || r.kind != kind) return nullptr;
  return &r;
}

// Lets a render target be sampled as a texture, by using the id of its Target as a texture id.
const Device::Resource* Device::FindTextureLike(uint32_t handle) const {
  if (const Resource* r = Find(handle, ResourceKind::Texture)) return r;
  const Resource* r = Find(handle, ResourceKind::RenderTarget);
  if (r && handle == backBuffer_.id) return nullptr;  // the back buffer is no texture
  return r;
}

// Frees only the slot, so callers check the handle and release the backend object first. The kind
// must stay for the live count, and the generation must stay so that AddResource can step on from
// it.
void Device::Release(uint32_t handle) {
  const uint32_t index = handle & kIndexMask;
  Resource& r = resources_[index];
  r.alive = false;
  r.backendId = 0;
  r.bytes.clear();
  r.bytes.shrink_to_fit();
  r.constants.clear();
  --live_[static_cast<int>(r.kind)];
  freeSlots_.push_back(index);
}

// ---------------------------------------------------------------- states

void Device::SetRenderState(RenderState state, uint32_t value) {
  RunPendingWork();
  const int i = static_cast<int>(state);
  if (i < 0 || i >= static_cast<int>(RenderState::Count)) {
    Misuse("unknown render state");
    return;
  }
  switch (state) {
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
      // The supported factors form one range with the two destination-alpha factors cut out of it.
      if (value < kBlendZero || value > kBlendInvDestColor || value == kBlendDestAlpha ||
          value == kBlendInvDestAlpha) {
        Misuse("unsupported blend factor " + std::to_string(value));
      }
      break;
    case RenderState::BlendOp:
      if (value != kBlendOpAdd) Misuse("only the ADD blend operation is supported");
      break;
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::DitherEnable:
    case RenderState::SpecularEnable:
      if (value != 0) Misuse("depth, alpha test, dither and specular must stay off");
      break;
    case RenderState::CullMode:
      if (value != kCullNone) Misuse("culling must stay off");
      break;
    default:
      break;
  }
  renderStates_[i] = value;
}

// Like the other getters, this answers an invalid argument with a zero or default value and
// reports no misuse.
uint32_t Device::GetRenderState(RenderState state) const {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= static_cast<int>(RenderState::Count)) return 0;
  return renderStates_[i];
}

// As with render states, unsupported values are reported and then kept, while a stage out of range
// changes nothing.
void Device::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
  RunPendingWork();
  if (!ValidStage(stage)) {
    Misuse("texture stage out of range");
    return;
  }
  StageState& s = stages_[stage];
  switch (state) {
    case TextureStageState::ColorOp:
    case TextureStageState::AlphaOp:
      if (!IsSupportedOp(value)) Misuse("unsupported texture operation " + std::to_string(value));
      (state == TextureStageState::ColorOp ? s.colorOp : s.alphaOp) = value;
      break;
    case TextureStageState::ColorArg1:
    case TextureStageState::ColorArg2:
    case TextureStageState::AlphaArg1:
    case TextureStageState::AlphaArg2:
      if (!IsSupportedArg(value)) Misuse("unsupported texture argument " + std::to_string(value));
      if (state == TextureStageState::ColorArg1) s.colorArg1 = value;
      if (state == TextureStageState::ColorArg2) s.colorArg2 = value;
      if (state == TextureStageState::AlphaArg1) s.alphaArg1 = value;
      if (state == TextureStageState::AlphaArg2) s.alphaArg2 = value;
      break;
    case TextureStageState::TexCoordIndex:
      if (value != 0) Misuse("only texture coordinate set 0 exists");
      s.texCoordIndex = value;
      break;
    // Only switches the transform on or off; the scale and offset come from SetTextureTransform
    // and are kept separately.
    case TextureStageState::TextureTransformFlags:
      if (value != kTtfDisable && value != kTtfCount2) Misuse("unsupported texture transform flags");
      s.transformFlags = value;
      break;
    case TextureStageState::Count:
      Misuse("unknown texture stage state");
      break;
  }
}

uint32_t Device::GetTextureStageState(int stage, TextureStageState state) const {
  if (!ValidStage(stage)) return 0;
  const StageState& s = stages_[stage];
  switch (state) {
    case TextureStageState::ColorOp: return s.colorOp;
    case TextureStageState::ColorArg1: return s.colorArg1;
    case TextureStageState::ColorArg2: return s.colorArg2;
    case TextureStageState::AlphaOp: return s.alphaOp;
    case TextureStageState::AlphaArg1: return s.alphaArg1;
    case TextureStageState::AlphaArg2: return s.alphaArg2;
    case TextureStageState::TexCoordIndex: return s.texCoordIndex;
    case TextureStageState::TextureTransformFlags: return s.transformFlags;
    case TextureStageState::Count: break;
  }
  return 0;
}

void Device::SetTextureTransform(int stage, Vec2 scale, Vec2 offset) {
  RunPendingWork();
  if (!ValidStage(stage)) {
    Misuse("texture stage out of range");
    return;
  }
  stages_[stage].transformScale = scale;
  stages_[stage].transformOffset = offset;
}

Vec2 Device::GetTextureTransformScale(int stage) const { return ValidStage(stage) ? stages_[stage].transformScale : Vec2{}; }
Vec2 Device::GetTextureTransformOffset(int stage) const {
  return ValidStage(stage) ? stages_[stage].transformOffset : Vec2{};
}

void Device::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
  RunPendingWork();
  if (!ValidStage(sampler)) {
    Misuse("sampler out of range");
    return;
  }
  SamplerValues& s = samplers_[sampler];
  switch (state) {
    case SamplerState::MinFilter:
    case SamplerState::MagFilter:
      if (value != kFilterPoint && value != kFilterLinear) Misuse("unsupported min/mag filter");
      (state == SamplerState::MinFilter ? s.minFilter : s.magFilter) = value;
      break;
    case SamplerState::MipFilter:
      // Just an upper bound here, whereas the min and mag filters must be one of two exact values.
      if (value > kFilterLinear) Misuse("unsupported mip filter");
      s.mipFilter = value;
      break;
    case SamplerState::AddressU:
    case SamplerState::AddressV:
    case SamplerState::AddressW:
      if (value != kAddressWrap && value != kAddressClamp) Misuse("unsupported address mode");
      if (state == SamplerState::AddressU) s.addressU = value;
      if (state == SamplerState::AddressV) s.addressV = value;
      if (state == SamplerState::AddressW) s.addressW = value;
      break;
    case SamplerState::Count:
      Misuse("unknown sampler state");
      break;
  }
}

uint32_t Device::GetSamplerState(int sampler, SamplerState state) const {
  if (!ValidStage(sampler)) return 0;
  const SamplerValues& s = samplers_[sampler];
  switch (state) {
    case SamplerState::MinFilter: return s.minFilter;
    case SamplerState::MagFilter: return s.magFilter;
    case SamplerState::MipFilter: return s.mipFilter;
    case SamplerState::AddressU: return s.addressU;
    case SamplerState::AddressV: return s.addressV;
    case SamplerState::AddressW: return s.addressW;
    case SamplerState::Count: break;
  }
  return 0;
}

void Device::SetTransform(TransformType type, const Mat4& matrix) {
  RunPendingWork();
  switch (type) {
    case TransformType::World: world_ = matrix; break;
    case TransformType::View: view_ = matrix; break;
    case TransformType::Projection: projection_ = matrix; break;
  }
}

const Mat4& Device::GetTransform(TransformType type) const {
  switch (type) {
    case TransformType::World: return world_;
    case TransformType::View: return view_;
    case TransformType::Projection: return projection_;
  }
  return world_;
}

void Device::SetMaterial(const Material& material) {
  RunPendingWork();
  material_ = material;
}

void Device::SetTexture(int stage, Texture texture) {
  RunPendingWork();
  if (!ValidStage(stage)) {
    Misuse("texture stage out of range");
    return;
  }
  // A bad handle unbinds the stage instead of leaving the former texture there. The binding is a
  // plain handle and holds no ownership, so DrawPrimitive looks it up again.
  if (texture && !FindTextureLike(texture.id)) {
    Misuse("SetTexture with a released or invalid texture");
    texture = Texture{};
  }
  textures_[stage] = texture;
}

Texture Device::GetTexture(int stage) const { return ValidStage(stage) ? textures_[stage] : Texture{}; }

void Device::SetPixelShader(PixelShader shader) {
  RunPendingWork();
  if (shader && !Find(shader.id, ResourceKind::PixelShader)) {
    Misuse("SetPixelShader with a released or invalid shader");
    shader = PixelShader{};
  }
  pixelShader_ = shader;
}

void Device::SetStreamSource(VertexBuffer buffer, int stride) {
  RunPendingWork();
  if (buffer && !Find(buffer.id, ResourceKind::VertexBuffer)) {
    Misuse("SetStreamSource with a released or invalid buffer");
    buffer = VertexBuffer{};
  }
  stream_ = buffer;
  // The stride is not checked here, since the buffer and the vertex format may be set in either
  // order. DrawPrimitive compares the two.
  streamStride_ = stride;
}

void Device::SetFvf(uint32_t fvf) {
  RunPendingWork();
  // The unsupported format is stored too; its stride of 0 then makes DrawPrimitive refuse to draw.
  if (StrideOf(fvf) == 0) Misuse("unsupported vertex format");
  fvf_ = fvf;
}

// On failure the former target, viewport and scissor remain.
bool Device::SetRenderTarget(int index, Target target) {
  RunPendingWork();
  if (index != 0) {
    Misuse("only render target 0 exists");
    return false;
  }
  if (!target) {
    Misuse("render target 0 cannot be null");
    return false;
  }
  const Resource* r = Find(target.id, ResourceKind::RenderTarget);
  if (!r) {
    Misuse("SetRenderTarget with a released or invalid target");
    return false;
  }
  renderTarget_ = target;
  // Binding a target opens the viewport to its full size and drops the scissor, so SetViewport and
  // SetScissor have to come after this call, even when the same target is bound again.
  viewport_ = Viewport{0, 0, r->width, r->height};
  scissor_ = Viewport{};
  return true;
}

// Comparing x with width - v.width avoids the sum x + width, which could overflow. On a target 640
// wide, a rectangle 200 wide may start at 440 at most. A released target has size 0 by 0, so no
// rectangle fits.
bool Device::InsideTarget(const Viewport& v) const {
  int width = 0, height = 0;
  GetTargetSize(renderTarget_, &width, &height);
  return v.width > 0 && v.height > 0 && v.x >= 0 && v.y >= 0 && v.x <= width - v.width && v.y <= height - v.height;
}

bool Device::SetViewport(const Viewport& v) {
  RunPendingWork();
  if (!InsideTarget(v)) {
    Misuse("viewport outside the render target");
    return false;
  }
  viewport_ = v;
  return true;
}

// A rejected rectangle leaves the earlier scissor in force. An accepted one has a positive size,
// unlike the default Viewport that RemoveScissor stores for "no scissor".
bool Device::SetScissor(const Viewport& v) {
  RunPendingWork();
  if (!InsideTarget(v)) {
    Misuse("scissor outside the render target");
    return false;
  }
  scissor_ = v;
  return true;
}

void Device::RemoveScissor() {
  RunPendingWork();
  scissor_ = Viewport{};
}

Target Device::GetRenderTarget(int index) const { return index == 0 ? renderTarget_ : Target{}; }

// Either pointer may be null when only one dimension is wanted.
void Device::GetTargetSize(Target target, int* width, int* height) const {
  const Resource* r = Find(target.id, ResourceKind::RenderTarget);
  if (width) *width = r ? r->width : 0;
  if (height) *height = r ? r->height : 0;
}

uint32_t Device::BackendIdOf(Texture texture) const {
  const Resource* r = FindTextureLike(texture.id);
  return r ? r->backendId : 0;
}

void Device::GetTextureSize(Texture texture, int* width, int* height) const {
  const Resource* r = FindTextureLike(texture.id);
  if (width) *width = r ? r->width : 0;
  if (height) *height = r ? r->height : 0;
}

// ---------------------------------------------------------------- frame

bool Device::BeginScene() {
  RunPendingWork();
  if (inScene_) return false;
  inScene_ = true;
  backend_->BeginScene();
  return true;
}

bool Device::EndScene() {
  RunPendingWork();
  if (!inScene_) return false;
  inScene_ = false;
  backend_->EndScene();
  return true;
}

// Passes the size of the whole target; the viewport and scissor are not handed to the backend
// here.
void Device::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  RunPendingWork();
  const Resource* target = Find(renderTarget_.id, ResourceKind::RenderTarget);
  if (!target) {
    Misuse("Clear with a released render target bound");
    return;
  }
  backend_->Clear(target->backendId, target->width, target->height, flags, argb, z, stencil);
}

void Device::Present() {
  RunPendingWork();
  // The hook runs before the frame is shown, so it can still draw into it or read it. Both
  // functions are optional.
  if (prePresentHook_) prePresentHook_();
  if (presentFunction_) presentFunction_();
}

// ---------------------------------------------------------------- resources

Texture Device::CreateTexture(int width, int height, const unsigned char* rgba) {
  RunPendingWork();
  // Counted before the arguments are checked, so a call rejected for its size also uses up a
  // number for FailNth.
  if (ShouldFail(FailOp::CreateTexture)) return Texture{};
  if (width <= 0 || height <= 0 || !rgba || width > backend_->MaxTextureSize() || height > backend_->MaxTextureSize())
    return Texture{};
  const uint32_t id = backend_->CreateTexture(width, height, rgba);
  if (!id) return Texture{};
  Resource r;
  r.kind = ResourceKind::Texture;
  r.backendId = id;
  r.width = width;
  r.height = height;
  ++live_[static_cast<int>(ResourceKind::Texture)];
  return Texture{AddResource(std::move(r))};
}

Target Device::CreateRenderTarget(int width, int height) {
  RunPendingWork();
  if (ShouldFail(FailOp::CreateRenderTarget)) return Target{};
  if (width <= 0 || height <= 0 || width > backend_->MaxTextureSize() || height > backend_->MaxTextureSize())
    return Target{};
  const uint32_t id = backend_->CreateRenderTarget(width, height);
  if (!id) return Target{};
  Resource r;
  r.kind = ResourceKind::RenderTarget;
  r.backendId = id;
  r.width = width;
  r.height = height;
  // Raised only once the backend object exists; Release lowers it again by the kind stored in the
  // slot.
  ++live_[static_cast<int>(ResourceKind::RenderTarget)];
  return Target{AddResource(std::move(r))};
}

// Also releases render targets, given their id as a texture. White and black are refused because
// draws depend on them, and the back buffer because it belongs to the device.
void Device::ReleaseTexture(Texture texture) {
  RunPendingWork();
  if (!texture) return;
  if (texture.id == white_.id || texture.id == black_.id || texture.id == backBuffer_.id) {
    Misuse("the device's own textures and the back buffer cannot be released");
    return;
  }
  const Resource* r = FindTextureLike(texture.id);
  if (!r) {
    Misuse("release of a released or invalid texture");
    return;
  }
  backend_->ReleaseTexture(r->backendId);
  // Unbinds the texture from every stage, so that later draws do not report it as released. A
  // render target that is still bound for drawing stays bound by its stale handle, which Clear and
  // DrawPrimitive detect.
  for (Texture& t : textures_)
    if (t.id == texture.id) t = Texture{};
  Release(texture.id);
}

VertexBuffer Device::CreateVertexBuffer(std::size_t bytes, uint32_t fvf, Usage usage, const void* initialData) {
  RunPendingWork();
  if (ShouldFail(FailOp::CreateVertexBuffer)) return VertexBuffer{};
  if (bytes == 0 || StrideOf(fvf) == 0) {
    if (StrideOf(fvf) == 0) Misuse("unsupported vertex format");
    return VertexBuffer{};
  }
  const bool dynamic = usage == Usage::Dynamic;
  const uint32_t id = backend_->CreateVertexBuffer(bytes, dynamic, initialData);
  if (!id) return VertexBuffer{};
  Resource r;
  r.kind = ResourceKind::VertexBuffer;
  r.backendId = id;
  r.fvf = fvf;
  r.dynamic = dynamic;
  // The device keeps its own copy of the contents. Lock hands it out, Unlock uploads from it, and
  // its size is the limit DrawPrimitive checks against.
  r.bytes.assign(bytes, 0);
  if (initialData) std::memcpy(r.bytes.data(), initialData, bytes);
  ++live_[static_cast<int>(ResourceKind::VertexBuffer)];
  return VertexBuffer{AddResource(std::move(r))};
}

void Device::ReleaseVertexBuffer(VertexBuffer buffer) {
  RunPendingWork();
  if (!buffer) return;
  const Resource* r = Find(buffer.id, ResourceKind::VertexBuffer);
  if (!r) {
    Misuse("release of a released or invalid vertex buffer");
    return;
  }
  backend_->ReleaseVertexBuffer(r->backendId);
  if (stream_ == buffer) stream_ = VertexBuffer{};
  Release(buffer.id);
}

// Gives write access to the device's own copy, not to backend memory; nothing reaches the backend
// until Unlock. The pointer belongs to the buffer and must not be used after its release.
void* Device::Lock(VertexBuffer buffer, LockFlags flags) {
  RunPendingWork();
  if (ShouldFail(FailOp::Lock)) return nullptr;
  Resource* r = Find(buffer.id, ResourceKind::VertexBuffer);
  if (!r) {
    Misuse("Lock of a released or invalid vertex buffer");
    return nullptr;
  }
  if (flags != LockFlags::Discard) {
    Misuse("only discard locks are supported");
    return nullptr;
  }
#ifndef NDEBUG
  // A discard lock promises nothing about the old contents. Filling them with a pattern in debug
  // builds makes code that still counts on them show up early.
  std::fill(r->bytes.begin(), r->bytes.end(), static_cast<unsigned char>(0xCD));
#endif
  r->locked = true;
  return r->bytes.data();
}

// Uploads only the first usedBytes bytes, limited to the buffer size. Passing too small a count
// leaves the later bytes out of the upload. Without a matching Lock the call does nothing.
void Device::Unlock(VertexBuffer buffer, std::size_t usedBytes) {
  RunPendingWork();
  Resource* r = Find(buffer.id, ResourceKind::VertexBuffer);
  if (!r) {
    Misuse("Unlock of a released or invalid vertex buffer");
    return;
  }
  if (!r->locked) return;
  r->locked = false;
  const std::size_t used = std::min(usedBytes, r->bytes.size());
  backend_->UploadVertexBuffer(r->backendId, r->bytes.data(), used);
}

std::size_t Device::BufferSize(VertexBuffer buffer) const {
  const Resource* r = Find(buffer.id, ResourceKind::VertexBuffer);
  return r ? r->bytes.size() : 0;
}

const unsigned char* Device::BufferData(VertexBuffer buffer) const {
  const Resource* r = Find(buffer.id, ResourceKind::VertexBuffer);
  return r ? r->bytes.data() : nullptr;
}

// Validates everything first and leaves without drawing at the first problem, so the backend only
// sees draws with a live target, a matching stride and vertices inside the buffer. A count of zero
// or less is a silent no-op.
void Device::DrawPrimitive(PrimitiveType type, int startVertex, int primCount) {
  RunPendingWork();
  if (primCount <= 0) return;
  const Resource* target = Find(renderTarget_.id, ResourceKind::RenderTarget);
  if (!target) {
    Misuse("draw with a released render target bound");
    return;
  }
  const Resource* buffer = Find(stream_.id, ResourceKind::VertexBuffer);
  if (!buffer) {
    Misuse("draw without a vertex buffer");
    return;
  }
  const int stride = StrideOf(fvf_);
  if (stride == 0) {
    Misuse("draw without a supported vertex format");
    return;
  }
  // The buffer is read in steps of the format's vertex size, so any other stride would misread
  // every vertex after the first.
  if (streamStride_ != stride) {
    Misuse("stream stride does not match the vertex format");
    return;
  }
  if (buffer->locked) {
    Misuse("draw from a locked vertex buffer");
    return;
  }
  const int vertexCount = VertexCountFor(type, primCount);
  // Computed in 64 bits so that a large start or stride cannot overflow. A strip of 2 triangles
  // from vertex 4 uses 4 vertices, so the buffer must hold at least 8 whole vertices.
  const long long endByte = (static_cast<long long>(startVertex) + vertexCount) * stride;
  if (startVertex < 0 || endByte > static_cast<long long>(buffer->bytes.size())) {
    Misuse("draw past the end of the vertex buffer");
    return;
  }

  ResolvedDraw d;
  d.target = target->backendId;
  d.targetWidth = target->width;
  d.targetHeight = target->height;
  d.viewport = viewport_;
  // Passed on as stored, so a default Viewport here tells the backend that no scissor is set.
  d.scissor = scissor_;
  d.blendEnable = GetRenderState(RenderState::AlphaBlendEnable) != 0;
  d.srcBlend = GetRenderState(RenderState::SrcBlend);
  d.destBlend = GetRenderState(RenderState::DestBlend);
  d.lighting = GetRenderState(RenderState::Lighting) != 0;
  d.ambient = GetRenderState(RenderState::Ambient);
  d.material = material_;
  d.world = world_;
  d.view = view_;
  d.projection = projection_;
  d.wvp = world_ * view_ * projection_;
  d.stages = stages_;
  d.samplers = samplers_;

  const Resource* shader = Find(pixelShader_.id, ResourceKind::PixelShader);
  d.pixelShader = shader ? shader->backendId : 0;
  // Points into the shader's slot instead of copying, so the backend may use it only during the
  // Draw call. Values set later by SetFloat and the like apply to later draws.
  d.shaderConstants = shader ? &shader->constants : nullptr;

  const Resource* white = Find(white_.id, ResourceKind::Texture);
  // Stages the draw reads: stage 0 always, stage 1 while enabled, every
  // stage under a pixel shader.
  int usedStages = 1;
  if (shader) {
    // The body may sample any stage, as PixelShaderSource declares all three samplers, so the
    // stage operations do not matter here.
    usedStages = kStageCount;
  } else if (stages_[0].colorOp != kTopDisable && stages_[1].colorOp != kTopDisable) {
    usedStages = 2;
  }
  for (int i = 0; i < kStageCount; ++i) {
    const Resource* t = textures_[i] ? FindTextureLike(textures_[i].id) : nullptr;
    if (textures_[i] && !t) Misuse("draw with a released texture on stage " + std::to_string(i));
    // Sampling a target while drawing into it gives undefined results in OpenGL. Stages the draw
    // does not read are exempt, so a texture left bound there causes no report.
    if (t && i < usedStages && textures_[i].id == renderTarget_.id) {
      Misuse("texture on stage " + std::to_string(i) + " is the bound render target");
      t = nullptr;
    }
    if (i >= usedStages) t = nullptr;
    // Unread or empty stages get the white texture. Modulating with white changes nothing, so an
    // untextured draw keeps its diffuse colour.
    d.textures[i] = t ? t->backendId : (white ? white->backendId : 0);
  }

  d.vertexBuffer = buffer->backendId;
  d.fvf = fvf_;
  d.stride = stride;
  d.type = type;
  d.startVertex = startVertex;
  d.primitiveCount = primCount;
  d.vertexCount = vertexCount;
  // Already moved to the first vertex drawn, so startVertex must not be added to this pointer
  // again. It reads the device's own copy and is valid only while the buffer lives.
  d.vertices = buffer->bytes.data() + static_cast<std::size_t>(startVertex) * stride;
  // Counts only draws that reach the backend, not the rejected or empty ones above.
  ++drawCalls_;
  backend_->Draw(d);
}

bool Device::Copy(Target source, Target destination) {
  RunPendingWork();
  const Resource* src = Find(source.id, ResourceKind::RenderTarget);
  const Resource* dst = Find(destination.id, ResourceKind::RenderTarget);
  if (!src || !dst) {
    Misuse("Copy with a released or invalid target");
    return false;
  }
  // Does not stop the copy: when Misuse returns, the backend receives both sizes and the call
  // still reports true.
  if (src->width != dst->width || src->height != dst->height) Misuse("Copy between targets of different sizes");
  backend_->Copy(src->backendId, src->width, src->height, dst->backendId, dst->width, dst->height);
  return true;
}

std::vector<unsigned char> Device::ReadPixels(Target target, int* width, int* height) {
  RunPendingWork();
  std::vector<unsigned char> pixels;
  const Resource* r = Find(target.id, ResourceKind::RenderTarget);
  // Cleared up front, so the sizes stay 0 on any failure and agree with the empty result.
  if (width) *width = 0;
  if (height) *height = 0;
  if (!r) {
    Misuse("ReadPixels of a released or invalid target");
    return pixels;
  }
  if (!backend_->ReadPixels(r->backendId, r->width, r->height, &pixels)) return {};
  if (width) *width = r->width;
  if (height) *height = r->height;
  return pixels;
}

bool Device::SaveImage(Target target, const std::string& path, ImageFormat format) {
  RunPendingWork();
  if (ShouldFail(FailOp::SaveImage)) return false;
  int w = 0, h = 0;
  std::vector<unsigned char> pixels = ReadPixels(target, &w, &h);
  // An empty result covers both an invalid target and a failed backend read; no file is written in
  // either case.
  if (pixels.empty()) return false;
  return SaveImageRgb(path, w, h, pixels.data(), format);
}

// ---------------------------------------------------------------- shaders

namespace {

// Compiles the wrapped body and makes one value entry for each uniform. On failure the log goes to
// stderr and the constants are left alone.
bool CompileInto(DeviceBackend& backend, const std::string& body, uint32_t* id, std::vector<UniformValue>* constants) {
  std::vector<UniformInfo> uniforms;
  std::string log;
  *id = backend.CreatePixelShader(PixelShaderSource(body), &uniforms, &log);
  if (!*id) {
    std::fprintf(stderr, "pixel shader failed to compile:\n%s\n", log.c_str());
    return false;
  }
  constants->clear();
  for (const UniformInfo& u : uniforms) {
    // Samplers are fed by the texture stages and get no entry, so setting a constant by a
    // sampler's name returns false.
    if (u.type == UniformType::Sampler) continue;
    UniformValue v;
    v.info = u;
    constants->push_back(v);
  }
  return true;
}

}  // namespace

bool Device::CreatePixelShader(const std::string& body, PixelShader* shader, ConstantTable* constants) {
  RunPendingWork();
  // The outputs are cleared before anything can fail, so a caller never goes on with an old
  // handle.
  if (shader) *shader = PixelShader{};
  if (constants) *constants = ConstantTable{};
  if (ShouldFail(FailOp::LoadPixelShader)) return false;
  Resource r;
  r.kind = ResourceKind::PixelShader;
  // The resource is still local at this point, so a failed compile takes up no slot and needs no
  // clean-up.
  if (!CompileInto(*backend_, body, &r.backendId, &r.constants)) return false;
  ++live_[static_cast<int>(ResourceKind::PixelShader)];
  const PixelShader handle{AddResource(std::move(r))};
  if (shader) *shader = handle;
  // The table is only the shader's handle. The values live in the shader's slot and vanish when
  // the shader is released.
  if (constants) *constants = ConstantTable{handle};
  return true;
}

bool Device::LoadPixelShader(const std::string& fileName, PixelShader* shader, ConstantTable* constants) {
  if (shader) *shader = PixelShader{};
  if (constants) *constants = ConstantTable{};
  const std::optional<std::string> path = ResolvePathCase(fileName);
  if (!path) {
    // Counted here because the call never gets to CreatePixelShader, which does the counting on
    // the normal path. Each load thus takes exactly one number.
    ++calls_[static_cast<int>(FailOp::LoadPixelShader)];
    return false;
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    ++calls_[static_cast<int>(FailOp::LoadPixelShader)];
    return false;
  }
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return CreatePixelShader(body, shader, constants);
}

void Device::ReleasePixelShader(PixelShader shader) {
  RunPendingWork();
  if (!shader) return;
  const Resource* r = Find(shader.id, ResourceKind::PixelShader);
  if (!r) {
    Misuse("release of a released or invalid pixel shader");
    return;
  }
  backend_->ReleasePixelShader(r->backendId);
  // Unbinds the shader if it is in use, so the next draw goes back to the texture stage
  // operations.
  if (pixelShader_ == shader) pixelShader_ = PixelShader{};
  Release(shader.id);
}

// Returns null both for an unknown name and for a released shader. The setters turn that into
// false without reporting misuse, so a constant that the compiler removed as unused does no harm.
UniformValue* Device::FindConstant(ConstantTable table, std::string_view name) {
  Resource* r = Find(table.shader.id, ResourceKind::PixelShader);
  if (!r) return nullptr;
  for (UniformValue& v : r->constants)
    if (v.info.name == name) return &v;
  return nullptr;
}

const UniformValue* Device::GetConstant(ConstantTable table, std::string_view name) const {
  // The cast only allows sharing the lookup; FindConstant changes nothing itself.
  return const_cast<Device*>(this)->FindConstant(table, name);
}

bool Device::SetMatrix(ConstantTable table, std::string_view name, const Mat4& matrix) {
  RunPendingWork();
  UniformValue* v = FindConstant(table, name);
  if (!v || v->info.type != UniformType::Mat4) return false;
  // Copies the 16 floats in memory order without transposing them, so the layout of Mat4 is the
  // one the backend receives.
  std::memcpy(v->values.data(), &matrix.m[0][0], sizeof(float) * 16);
  v->set = true;
  return true;
}

bool Device::SetVector(ConstantTable table, std::string_view name, const Vec4& vector) {
  RunPendingWork();
  UniformValue* v = FindConstant(table, name);
  if (!v) return false;
  switch (v->info.type) {
    case UniformType::Float:
    case UniformType::Vec2:
    case UniformType::Vec3:
    case UniformType::Vec4:
      // All four components are stored whatever the type; for a Vec2 the last two are simply
      // surplus.
      v->values[0] = vector.x;
      v->values[1] = vector.y;
      v->values[2] = vector.z;
      v->values[3] = vector.w;
      v->set = true;
      return true;
    default:
      return false;
  }
}

bool Device::SetFloat(ConstantTable table, std::string_view name, float value) {
  RunPendingWork();
  UniformValue* v = FindConstant(table, name);
  // Stricter than SetVector: a single value is accepted for a Float only, as it would leave the
  // other components of a vector unset.
  if (!v || v->info.type != UniformType::Float) return false;
  v->values[0] = value;
  v->set = true;
  return true;
}

}  // namespace gfx
