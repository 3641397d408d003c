/*
 * Stands in for a graphics API by turning each device call into data a test can inspect. Creation
 * calls take ids from one shared counter that starts at 1, leaving 0 for the back buffer and for a
 * failed shader, and releases erase the id from its map. Scene, upload, clear, draw and copy calls
 * feed public counters and lists. Nothing is rasterized: the content of a target is reduced to one
 * colour, which Clear sets, Copy passes on and ReadPixels spreads over the requested area.
 */
#include "tests/support/recording_backend.h"

#include <cstring>
#include <sstream>

uint32_t RecordingBackend::CreateTexture(int width, int height, const unsigned char* rgba) {
  TextureInfo info;
  info.width = width;
  info.height = height;
  // Four bytes a pixel; the cast comes first so that the product is computed in size_t and not in
  // int. With a null pointer the size is still recorded and rgba stays empty.
  if (rgba) info.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  const uint32_t id = nextId_++;
  textures_[id] = std::move(info);
  return id;
}

uint32_t RecordingBackend::CreateRenderTarget(int width, int height) {
  TextureInfo info;
  info.width = width;
  info.height = height;
  info.target = true;
  const uint32_t id = nextId_++;
  textures_[id] = std::move(info);
  return id;
}

void RecordingBackend::ReleaseTexture(uint32_t id) { textures_.erase(id); }

uint32_t RecordingBackend::CreateVertexBuffer(std::size_t bytes, bool, const void*) {
  const uint32_t id = nextId_++;
  buffers_[id] = bytes;
  return id;
}

void RecordingBackend::UploadVertexBuffer(uint32_t, const void*, std::size_t usedBytes) {
  ++uploads;
  lastUploadBytes = usedBytes;
}

void RecordingBackend::ReleaseVertexBuffer(uint32_t id) { buffers_.erase(id); }

uint32_t RecordingBackend::CreatePixelShader(const std::string& source, std::vector<gfx::UniformInfo>* uniforms,
                                             std::string* log) {
  // The second search starts one character past the first hit, so it finds a repeat anywhere in
  // the text. A rejected source returns before nextId_ is touched and uses up no id.
  const std::size_t first = source.find("#version");
  if (first != std::string::npos && source.find("#version", first + 1) != std::string::npos) {
    if (log) *log = "#version must be the first directive";
    return 0;
  }
  if (source.find("SYNTAX_ERROR") != std::string::npos || source.find("ps_main") == std::string::npos) {
    if (log) *log = "syntax error";
    return 0;
  }
  if (uniforms) {
    std::istringstream in(source);
    std::string word;
    int location = 0;
    // Words are split at white space; after the type, everything up to the semicolon is a list of
    // names. "uniform vec2 a, b;" gives a at location 0 and b at location 1, both Vec2. Results
    // are appended to whatever the vector already holds.
    while (in >> word) {
      if (word != "uniform") continue;
      std::string type, names;
      in >> type;
      std::getline(in, names, ';');
      std::istringstream list(names);
      std::string name;
      while (std::getline(list, name, ',')) {
        const auto b = name.find_first_not_of(" \t\n");
        const auto e = name.find_last_not_of(" \t\n");
        // A blank entry between commas is dropped without using up a location.
        if (b == std::string::npos) continue;
        gfx::UniformInfo info;
        info.name = name.substr(b, e - b + 1);
        info.location = location++;
        info.type = type == "float"       ? gfx::UniformType::Float
                    : type == "vec2"      ? gfx::UniformType::Vec2
                    : type == "vec3"      ? gfx::UniformType::Vec3
                    : type == "vec4"      ? gfx::UniformType::Vec4
                    : type == "mat4"      ? gfx::UniformType::Mat4
                    : type == "sampler2D" ? gfx::UniformType::Sampler
                                          : gfx::UniformType::Other;
        uniforms->push_back(info);
      }
    }
  }
  const uint32_t id = nextId_++;
  shaders_[id] = true;
  return id;
}

void RecordingBackend::ReleasePixelShader(uint32_t id) { shaders_.erase(id); }

void RecordingBackend::BeginScene() {
  // A nested begin counts one error and leaves the scene open, so a single matching end afterwards
  // adds no second one.
  if (inScene_) ++sceneErrors;
  inScene_ = true;
  ++scenesBegun;
}

void RecordingBackend::EndScene() {
  if (!inScene_) ++sceneErrors;
  inScene_ = false;
}

void RecordingBackend::Clear(uint32_t target, int, int, uint32_t flags, uint32_t argb, float, uint32_t) {
  MakeRoom(clears);
  clears.push_back(ClearRecord{target, flags, argb});
  // The back buffer has no entry in textures_, so its colour has a member of its own. A clear
  // without the colour flag is recorded but leaves the remembered colour alone.
  if (target == 0 && (flags & gfx::kClearTarget)) backBufferArgb_ = argb;
  auto it = textures_.find(target);
  if (it != textures_.end() && (flags & gfx::kClearTarget)) it->second.clearArgb = argb;
}

void RecordingBackend::Draw(const gfx::ResolvedDraw& draw) {
  DrawRecord record;
  record.state = draw;
  // The record must own its bytes, because the caller may reuse its memory after the call: 3
  // vertices with a stride of 24 become 72 bytes.
  if (draw.vertices) {
    record.vertices.assign(draw.vertices, draw.vertices + static_cast<std::size_t>(draw.vertexCount) * draw.stride);
  }
  if (draw.shaderConstants) record.constants = *draw.shaderConstants;
  record.state.vertices = nullptr;
  record.state.shaderConstants = nullptr;
  MakeRoom(draws);
  draws.push_back(std::move(record));
}

void RecordingBackend::Copy(uint32_t src, int, int, uint32_t dst, int, int) {
  MakeRoom(copies);
  copies.push_back(CopyRecord{src, dst});
  auto s = textures_.find(src);
  auto d = textures_.find(dst);
  // The colour is taken at the moment of the copy, so a later clear of the source does not change
  // the destination.
  if (s != textures_.end() && d != textures_.end()) d->second.clearArgb = s->second.clearArgb;
}

bool RecordingBackend::ReadPixels(uint32_t target, int width, int height, std::vector<unsigned char>* rgba) {
  // A target that is neither 0 nor a known texture reads as black. A colour of 0xFF102030 comes
  // out as the bytes 0x10, 0x20, 0x30 and 255.
  uint32_t argb = target == 0 ? backBufferArgb_ : 0xFF000000u;
  auto it = textures_.find(target);
  if (it != textures_.end()) argb = it->second.clearArgb;
  rgba->resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba->size(); i += 4) {
    (*rgba)[i + 0] = static_cast<unsigned char>(argb >> 16);
    (*rgba)[i + 1] = static_cast<unsigned char>(argb >> 8);
    (*rgba)[i + 2] = static_cast<unsigned char>(argb);
    (*rgba)[i + 3] = 255;
  }
  return true;
}

const RecordingBackend::TextureInfo* RecordingBackend::Texture(uint32_t id) const {
  auto it = textures_.find(id);
  return it == textures_.end() ? nullptr : &it->second;
}

// Textures, their clear colours, the scene counters and lastUploadBytes keep their values.
void RecordingBackend::ClearRecords() {
  clears.clear();
  draws.clear();
  copies.clear();
  uploads = 0;
}
