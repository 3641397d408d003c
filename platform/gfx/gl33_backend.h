// The device backend over OpenGL 3.3 core (through libepoxy). The only file
// pair in the project that calls GL for the device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gfx/device.h"

namespace gfx {

class GL33Backend : public DeviceBackend {
 public:
  // Needs a current GL 3.3 core context; check Ok() afterwards.
  GL33Backend();
  ~GL33Backend() override;

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // GL errors seen so far (debug output, or glGetError after each operation).
  int ErrorCount() const { return errorCount_; }
  void CountError() { ++errorCount_; }
  // Off: every fixed-function draw uses the generic program (tests compare
  // its pictures with the specialised programs').
  void SetSpecialisedStages(bool on) { specialisedStages_ = on; }

  int MaxTextureSize() const override { return maxTextureSize_; }
  uint32_t CreateTexture(int width, int height, const unsigned char* rgba) override;
  uint32_t CreateRenderTarget(int width, int height) override;
  void ReleaseTexture(uint32_t id) override;
  uint32_t CreateVertexBuffer(std::size_t bytes, bool dynamic, const void* initialData) override;
  void UploadVertexBuffer(uint32_t id, const void* data, std::size_t usedBytes) override;
  void ReleaseVertexBuffer(uint32_t id) override;
  uint32_t CreatePixelShader(const std::string& source, std::vector<UniformInfo>* uniforms, std::string* log) override;
  void ReleasePixelShader(uint32_t id) override;
  void Clear(uint32_t target, int width, int height, uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  void Draw(const ResolvedDraw& draw) override;
  void Copy(uint32_t src, int srcWidth, int srcHeight, uint32_t dst, int dstWidth, int dstHeight) override;
  bool ReadPixels(uint32_t target, int width, int height, std::vector<unsigned char>* rgba) override;

  struct Program;  // a linked program and its vertex-stage uniform locations

 private:
  void BindTarget(uint32_t target, int width, int height);
  // The scissor test on or off, calling GL only when that changes.
  void SetScissorTest(bool on);
  void CheckErrors(const char* where);
  // The fixed-function program specialised to the draw's two stages, built
  // at its first use; the generic one where it cannot be built.
  Program* FfpProgram(const StageState* stages);

  bool ok_ = false;
  std::string error_;
  int errorCount_ = 0;
  int maxTextureSize_ = 0;
  unsigned vao_ = 0;
  unsigned vertexShader_ = 0;
  unsigned samplers_[kStageCount] = {};
  std::unique_ptr<Program> ffp_;
  std::unordered_map<uint64_t, std::unique_ptr<Program>> ffpVariants_;
  std::unordered_map<uint32_t, std::unique_ptr<Program>> shaders_;
  std::unordered_map<uint32_t, unsigned> framebuffers_;  // target texture -> FBO
  std::unordered_map<uint32_t, std::size_t> bufferSizes_;
  uint32_t boundTarget_ = 0xFFFFFFFFu;
  // The scissor state as GL holds it: the test (off from construction) and
  // the last rectangle given, in GL rows (x, y, width, height; width -1
  // before the first).
  bool scissorTest_ = false;
  std::array<int, 4> scissorRect_ = {0, 0, -1, 0};
  bool specialisedStages_ = true;
};

// A device over a GL33Backend for the current context, or null (with the
// reason in error) when the context cannot serve it.
std::unique_ptr<Device> CreateGL33Device(int backBufferWidth, int backBufferHeight, std::string* error);

}  // namespace gfx
