// A device backend for tests: no graphics API, every operation recorded.
// Use it under the real gfx::Device so state shadow, handles and resolving
// are the production code:
//
//   auto* rec = new RecordingBackend;
//   gfx::Device device(std::unique_ptr<gfx::DeviceBackend>(rec), 64, 64);
//
// Every draw keeps a copy of its vertices, so a long run (a benchmark's
// frames) caps the records: see recordCap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

class RecordingBackend : public gfx::DeviceBackend {
 public:
  struct ClearRecord {
    uint32_t target = 0;
    uint32_t flags = 0;
    uint32_t argb = 0;
  };
  struct DrawRecord {
    gfx::ResolvedDraw state;                    // pointers inside are cleared
    std::vector<unsigned char> vertices;        // copy of the vertices drawn
    std::vector<gfx::UniformValue> constants;  // the shader's constants at the draw
    int VertexCount() const { return state.vertexCount; }
    const gfx::ColorVertex& ColorVertexAt(int i) const {
      return reinterpret_cast<const gfx::ColorVertex*>(vertices.data())[i];
    }
    const gfx::UnitVertex& UnitVertexAt(int i) const {
      return reinterpret_cast<const gfx::UnitVertex*>(vertices.data())[i];
    }
  };
  struct CopyRecord {
    uint32_t source = 0, destination = 0;
  };
  struct TextureInfo {
    int width = 0, height = 0;
    bool target = false;
    std::vector<unsigned char> rgba;  // images: the uploaded pixels
    uint32_t clearArgb = 0xFF000000u;  // targets: the last clear colour
  };

  int MaxTextureSize() const override { return maxTextureSize; }
  uint32_t CreateTexture(int width, int height, const unsigned char* rgba) override;
  uint32_t CreateRenderTarget(int width, int height) override;
  void ReleaseTexture(uint32_t id) override;
  uint32_t CreateVertexBuffer(std::size_t bytes, bool dynamic, const void* initialData) override;
  void UploadVertexBuffer(uint32_t id, const void* data, std::size_t usedBytes) override;
  void ReleaseVertexBuffer(uint32_t id) override;
  // Fails when the source holds a second "#version" or the text
  // "SYNTAX_ERROR", or lacks "ps_main"; reports the "uniform" declarations.
  uint32_t CreatePixelShader(const std::string& source, std::vector<gfx::UniformInfo>* uniforms,
                             std::string* log) override;
  void ReleasePixelShader(uint32_t id) override;
  void BeginScene() override;
  void EndScene() override;
  void Clear(uint32_t target, int width, int height, uint32_t flags, uint32_t argb, float z,
             uint32_t stencil) override;
  void Draw(const gfx::ResolvedDraw& draw) override;
  void Copy(uint32_t src, int srcWidth, int srcHeight, uint32_t dst, int dstWidth, int dstHeight) override;
  // Every pixel reads the target's last clear colour (opaque).
  bool ReadPixels(uint32_t target, int width, int height, std::vector<unsigned char>* rgba) override;

  // The recorded image of a backend texture id (null when unknown).
  const TextureInfo* Texture(uint32_t id) const;
  void ClearRecords();

  // What benchmarks set recordCap to: far more than one frame's draws.
  static constexpr std::size_t kBenchmarkRecordCap = 4096;

  int maxTextureSize = 4096;
  // At most this many clears, draws and copies are kept each: a full list is
  // emptied before its next record, so memory and the cost of a call stay
  // flat however many frames run. Tests keep everything (the default).
  std::size_t recordCap = std::numeric_limits<std::size_t>::max();
  std::vector<ClearRecord> clears;
  std::vector<DrawRecord> draws;
  std::vector<CopyRecord> copies;
  int scenesBegun = 0;
  int sceneErrors = 0;  // begin inside a scene, or end outside one
  int uploads = 0;
  std::size_t lastUploadBytes = 0;

 private:
  template <typename Record>
  void MakeRoom(std::vector<Record>& records) const {
    if (records.size() >= recordCap) records.clear();
  }

  uint32_t nextId_ = 1;
  bool inScene_ = false;
  uint32_t backBufferArgb_ = 0xFF000000u;
  std::map<uint32_t, TextureInfo> textures_;
  std::map<uint32_t, std::size_t> buffers_;
  std::map<uint32_t, bool> shaders_;
};
