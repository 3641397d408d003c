/*
 * Carries out resolved draws, clears, copies and read-backs with OpenGL 3.3 calls. The constructor
 * needs a current context and builds what later calls share: one vertex shader, the generic
 * fixed-function program and a sampler object for each stage. Draw binds its target, picks a
 * custom or fixed-function program, then sends uniforms, textures and the vertex layout. The bound
 * target, scissor switch and scissor rectangle are cached, so code that changes them in GL
 * directly must also update or reset the cache. Render targets keep their top row at GL row 0 and
 * the back buffer keeps it last, hence the flips in several methods.
 */
#include "platform/gfx/gl33_backend.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace gfx {

namespace {

// The depth line maps clip z from 0..w to the -w..w that GL expects: z = 0 becomes -w and z = w
// stays w. uFlipY is -1 for render targets, which puts their top row at GL row 0. Each uTT holds a
// scale in xy and an offset in zw, and all three coordinate sets start from the one aUV. The
// outputs vDiffuse and vUV0 to vUV2 are what the fragment shaders receive.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uWVP;
uniform float uFlipY;
uniform bool uLighting;
uniform bool uHasColor;
uniform vec3 uAmbient;
uniform vec4 uMatAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatEmissive;
uniform bool uTTOn[3];
uniform vec4 uTT[3];
out vec4 vDiffuse;
out vec2 vUV0, vUV1, vUV2;
void main() {
  vec4 c = uWVP * vec4(aPos, 1.0);
  c.y *= uFlipY;
  c.z = 2.0 * c.z - c.w;
  gl_Position = c;
  vec4 vc = uHasColor ? aColor : vec4(1.0);
  vDiffuse = uLighting ? vec4(clamp(uAmbient * uMatAmbient.rgb + uMatEmissive.rgb, 0.0, 1.0),
                              uHasColor ? vc.a : clamp(uMatDiffuse.a, 0.0, 1.0))
                       : vc;
  vUV0 = uTTOn[0] ? aUV * uTT[0].xy + uTT[0].zw : aUV;
  vUV1 = uTTOn[1] ? aUV * uTT[1].xy + uTT[1].zw : aUV;
  vUV2 = uTTOn[2] ? aUV * uTT[2].xy + uTT[2].zw : aUV;
}
)";

// The texture-stage evaluator: ops 1 DISABLE, 2 SELECTARG1, 3 SELECTARG2,
// 4 MODULATE; args 0 DIFFUSE, 1 CURRENT, 2 TEXTURE. This generic program
// reads the stages from uniforms; draws use a program specialised to their
// stages (below) and fall back to this one only if that fails to build.
const char* kFfpFragmentSource = R"(#version 330 core
in vec4 vDiffuse;
in vec2 vUV0, vUV1, vUV2;
uniform sampler2D stage0, stage1, stage2;
uniform ivec3 uColor0, uAlpha0, uColor1, uAlpha1;
out vec4 oColor;
vec4 Arg(int a, vec4 tex, vec4 cur) { return a == 2 ? tex : (a == 1 ? cur : vDiffuse); }
vec4 Op(int op, vec4 a1, vec4 a2) { return op == 3 ? a2 : (op == 4 ? a1 * a2 : a1); }
vec4 Stage(ivec3 c, ivec3 a, vec4 tex, vec4 cur) {
  vec4 rgb = Op(c.x, Arg(c.y, tex, cur), Arg(c.z, tex, cur));
  float alpha = a.x == 1 ? cur.a : Op(a.x, Arg(a.y, tex, cur), Arg(a.z, tex, cur)).a;
  return vec4(rgb.rgb, alpha);
}
void main() {
  vec4 cur = vDiffuse;
  if (uColor0.x != 1) {
    cur = Stage(uColor0, uAlpha0, texture(stage0, vUV0), cur);
    if (uColor1.x != 1) cur = Stage(uColor1, uAlpha1, texture(stage1, vUV1), cur);
  }
  oColor = cur;
}
)";

// The two stages' ops and args reduced to what the evaluator tells apart
// (an unknown op acts as SELECTARG1, an unknown arg as DIFFUSE), in the
// order colour0 op, arg1, arg2, alpha0 op, arg1, arg2, then stage 1.
struct FfpStages {
  uint32_t v[12] = {};

  explicit FfpStages(const StageState* stages) {
    for (int i = 0; i < 2; ++i) {
      const StageState& s = stages[i];
      const uint32_t ops[2] = {s.colorOp, s.alphaOp};
      const uint32_t args[4] = {s.colorArg1, s.colorArg2, s.alphaArg1, s.alphaArg2};
      for (int k = 0; k < 2; ++k) {
        const uint32_t op = ops[k];
        // Folding unknown ops into SELECTARG1 lets states that draw alike share one key and one
        // program. It also keeps the value small enough for Key.
        v[i * 6 + k * 3] = (op == kTopDisable || op == kTopSelectArg2 || op == kTopModulate) ? op : kTopSelectArg1;
        for (int a = 0; a < 2; ++a) {
          const uint32_t arg = args[k * 2 + a];
          // Each stage takes six slots, colour first and alpha from the fourth. For i = 1, k = 1,
          // a = 0 the index is 6 + 3 + 1 + 0 = 10, which holds stage 1's alphaArg1.
          v[i * 6 + k * 3 + 1 + a] = (arg == kTaCurrent || arg == kTaTexture) ? arg : kTaDiffuse;
        }
      }
    }
  }
  // Three bits a value: a key of 36 bits.
  uint64_t Key() const {
    uint64_t key = 0;
    // Each value must stay below 8 or it would spill into its neighbour's bits. An op of 4
    // followed by an arg of 2 gives 4 * 8 + 2 = 34. The count is fixed at twelve, so leading zeros
    // can't make two different sets equal.
    for (uint32_t x : v) key = key << 3 | x;
    return key;
  }
};

// The generic evaluator written out for one set of stages: the same
// expressions with the uniform choices made, so that the rasteriser runs
// only the one path (and samples only the textures the stages read).
std::string SpecialisedFfpSource(const FfpStages& f) {
  // Returns the name of a GLSL variable; the t0 and t1 it may name are declared by the loop below,
  // just before they are used.
  auto arg = [](uint32_t a, int stage) -> std::string {
    if (a == kTaTexture) return "t" + std::to_string(stage);
    return a == kTaCurrent ? "cur" : "vDiffuse";
  };
  auto op = [](uint32_t o, const std::string& a1, const std::string& a2) -> std::string {
    if (o == kTopSelectArg2) return a2;
    // The parentheses matter because the caller appends .rgb or .a, which must apply to the whole
    // product and not only to its second operand.
    if (o == kTopModulate) return "(" + a1 + " * " + a2 + ")";
    return a1;
  };
  std::string body;
  for (int i = 0; i < 2; ++i) {
    const uint32_t* s = &f.v[i * 6];
    // The chain is cut while the source is written, so a disabled stage 0 leaves a shader that
    // just outputs vDiffuse.
    if (s[0] == kTopDisable) break;
    const std::string t = std::to_string(i);
    body += "  vec4 t" + t + " = texture(stage" + t + ", vUV" + t + ");\n";
    const std::string rgb = op(s[0], arg(s[1], i), arg(s[2], i));
    const std::string alpha = s[3] == kTopDisable ? "cur" : op(s[3], arg(s[4], i), arg(s[5], i));
    // For stage 0 with colour MODULATE of TEXTURE and DIFFUSE, and alpha SELECTARG1 of TEXTURE,
    // this writes "cur = vec4((t0 * vDiffuse).rgb, t0.a);". A disabled alpha op writes cur.a,
    // which keeps the earlier alpha.
    body += "  cur = vec4(" + rgb + ".rgb, " + alpha + ".a);\n";
  }
  return "#version 330 core\n"
         "in vec4 vDiffuse;\n"
         "in vec2 vUV0, vUV1, vUV2;\n"
         "uniform sampler2D stage0, stage1, stage2;\n"
         "out vec4 oColor;\n"
         "void main() {\n"
         "  vec4 cur = vDiffuse;\n" +
         body + "  oColor = cur;\n}\n";
}

// Names that Draw or Locate fills in for every program. CreatePixelShader leaves them out of the
// list it reports, so a uniform added to the vertex shader belongs here too, or callers will see
// it as one of their own.
const char* const kVertexUniforms[] = {"uWVP",        "uFlipY",       "uLighting", "uHasColor", "uAmbient",
                                       "uMatAmbient", "uMatDiffuse",  "uMatEmissive", "uTTOn", "uTT",
                                       "stage0",      "stage1",       "stage2"};

GLenum BlendFactor(uint32_t f) {
  switch (f) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// GL folds two settings into one enum: min chooses the filter inside a level, mip how levels are
// chosen. Linear min with point mip gives GL_LINEAR_MIPMAP_NEAREST. With any other mip value only
// the base level is sampled.
GLenum MinFilter(uint32_t min, uint32_t mip) {
  const bool linear = min == kFilterLinear;
  switch (mip) {
    case kFilterPoint: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case kFilterLinear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default: return linear ? GL_LINEAR : GL_NEAREST;
  }
}

GLenum Address(uint32_t a) { return a == kAddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

GLenum Mode(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::LineList: return GL_LINES;
  }
  return GL_TRIANGLES;
}

// Returns a shader the caller must delete, or 0 after deleting the failed one. The log is written
// only on failure and may be null.
GLuint Compile(GLenum kind, const std::string& source, std::string* log) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A reported length of 0 still gets a one-byte buffer.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    if (log) *log = text;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

[[maybe_unused]] void APIENTRY DebugCallback(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                            const void* user) {
  // Compile failures are reported through the shader log and answered by the loader.
  if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
  if (type == GL_DEBUG_TYPE_ERROR) {
    // The user pointer is the backend given to glDebugMessageCallback in the constructor; GL hands
    // it back as const, so the cast restores the type it was registered with.
    static_cast<GL33Backend*>(const_cast<void*>(user))->CountError();
    std::fprintf(stderr, "GL error: %s\n", message);
  } else if (severity == GL_DEBUG_SEVERITY_HIGH) {
    std::fprintf(stderr, "GL: %s\n", message);
  }
}

}  // namespace

// A linked program with its uniform locations. A location of -1 means the program has no such
// active uniform, and GL silently ignores writes to -1, so Draw can send the common uniforms to
// any program without checking. The struct doesn't delete the GL program; the backend does.
struct GL33Backend::Program {
  GLuint program = 0;
  // One of the fixed-function programs (the stages come from the draw).
  bool ffp = false;
  GLint wvp = -1, flipY = -1, lighting = -1, hasColor = -1, ambient = -1, matAmbient = -1, matDiffuse = -1,
        matEmissive = -1, ttOn = -1, tt = -1;
  GLint color0 = -1, alpha0 = -1, color1 = -1, alpha1 = -1;

  void Locate() {
    wvp = glGetUniformLocation(program, "uWVP");
    flipY = glGetUniformLocation(program, "uFlipY");
    lighting = glGetUniformLocation(program, "uLighting");
    hasColor = glGetUniformLocation(program, "uHasColor");
    ambient = glGetUniformLocation(program, "uAmbient");
    matAmbient = glGetUniformLocation(program, "uMatAmbient");
    matDiffuse = glGetUniformLocation(program, "uMatDiffuse");
    matEmissive = glGetUniformLocation(program, "uMatEmissive");
    ttOn = glGetUniformLocation(program, "uTTOn");
    tt = glGetUniformLocation(program, "uTT");
    color0 = glGetUniformLocation(program, "uColor0");
    alpha0 = glGetUniformLocation(program, "uAlpha0");
    color1 = glGetUniformLocation(program, "uColor1");
    alpha1 = glGetUniformLocation(program, "uAlpha1");
    // glUniform1i writes to the program in use, so this must come before the loop. The program
    // stays in use afterwards, which is harmless to Draw because it selects its own.
    glUseProgram(program);
    for (int i = 0; i < kStageCount; ++i) {
      const std::string name = "stage" + std::to_string(i);
      const GLint loc = glGetUniformLocation(program, name.c_str());
      // Ties sampler "stage0" to texture unit 0 and so on, matching the units Draw binds. The
      // value is stored in the program, so setting it once is enough.
      if (loc >= 0) glUniform1i(loc, i);
    }
  }
};

namespace {
// Joins a fragment shader to the given vertex shader and returns the program, or 0 with the log
// filled in. Both shaders still belong to the caller.
GLuint Link(GLuint vertex, GLuint fragment, std::string* log) {
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // Attribute locations take effect only at link time, so they are set before glLinkProgram. They
  // match the numbers Draw uses for its vertex arrays.
  glBindAttribLocation(program, 0, "aPos");
  glBindAttribLocation(program, 1, "aColor");
  glBindAttribLocation(program, 2, "aUV");
  glLinkProgram(program);
  // Once detached, a fragment shader is really freed when the caller deletes it, while the vertex
  // shader stays available for further links.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    if (log) *log = text;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}
}  // namespace

GL33Backend::GL33Backend() {
  // Checked first because every GL call below needs a context. Each early return sets error_ and
  // skips ok_ = true, so CreateGL33Device can report why setup stopped.
  if (!SDL_GL_GetCurrentContext()) {
    error_ = "no current OpenGL context";
    return;
  }
  if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
    error_ = "OpenGL 3.3 is required";
    return;
  }
#ifndef NDEBUG
  if (epoxy_has_gl_extension("GL_KHR_debug")) {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the GL call that caused the message and on the
    // same thread, so a debugger stopped there shows the caller.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(DebugCallback, this);
  }
#endif
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  glGenVertexArrays(1, &vao_);
  // A core profile refuses vertex attribute setup and draws without a bound vertex array object,
  // so one is made here and used for every draw.
  glBindVertexArray(vao_);
  // With depth testing and depth writes off, draws cover each other purely in the order they are
  // issued. Clear turns depth writes on for a moment and then restores this state.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  std::string log;
  vertexShader_ = Compile(GL_VERTEX_SHADER, kVertexSource, &log);
  // Each step runs only if the one before it gave a non-zero name, so log holds the message of the
  // first step that failed.
  GLuint fragment = vertexShader_ ? Compile(GL_FRAGMENT_SHADER, kFfpFragmentSource, &log) : 0;
  GLuint program = fragment ? Link(vertexShader_, fragment, &log) : 0;
  if (fragment) glDeleteShader(fragment);
  if (!program) {
    error_ = "fixed-function program failed: " + log;
    return;
  }
  ffp_ = std::make_unique<Program>();
  ffp_->program = program;
  ffp_->ffp = true;
  ffp_->Locate();

  glGenSamplers(kStageCount, samplers_);
  for (int i = 0; i < kStageCount; ++i) {
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_R, GL_REPEAT);
    // A sampler object bound to a unit overrides the texture's own filter and wrap settings. Draw
    // can therefore change them per stage without touching the texture, and this binding need not
    // be repeated.
    glBindSampler(i, samplers_[i]);
  }
  CheckErrors("initialisation");
  ok_ = true;
}

GL33Backend::~GL33Backend() {
  if (!SDL_GL_GetCurrentContext()) return;  // the context is gone with everything in it
  for (auto& [id, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
  for (auto& [id, program] : shaders_) glDeleteProgram(program->program);
  if (ffp_) glDeleteProgram(ffp_->program);
  // The map also holds null entries, left by variants that failed to build.
  for (auto& [key, program] : ffpVariants_)
    if (program) glDeleteProgram(program->program);
  if (vertexShader_) glDeleteShader(vertexShader_);
  // One glGenSamplers call fills the whole array, so the first name answers for all of them.
  if (samplers_[0]) glDeleteSamplers(kStageCount, samplers_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GL33Backend::CheckErrors(const char* where) {
#ifndef NDEBUG
  // GL may hold more than one error flag, so the loop reads until none is left. Otherwise an old
  // error would be blamed on a later call.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    ++errorCount_;
    std::fprintf(stderr, "GL error 0x%04x in %s\n", e, where);
  }
#else
  (void)where;
#endif
}

// The returned id is the GL texture name. GL never generates the name 0, which leaves 0 free to
// mean the back buffer or no texture elsewhere. The smaller levels are built from level 0, so
// mipmapped filters can sample the texture.
uint32_t GL33Backend::CreateTexture(int width, int height, const unsigned char* rgba) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  CheckErrors("CreateTexture");
  return tex;
}

// Creates a colour texture and a framebuffer that draws into it. Callers see only the texture
// name, which works both as a texture and as a target; framebuffers_ maps it to the framebuffer.
// Returns 0, with both objects deleted, if the framebuffer is incomplete.
uint32_t GL33Backend::CreateRenderTarget(int width, int height) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // One level: mipmapped filters must still sample it. Opaque target: its
  // alpha reads 1 whatever was written.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // Start defined: opaque black.
    SetScissorTest(false);
    // glClear obeys the colour mask as well as the scissor, so both are opened up to reach every
    // pixel and channel.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // This value means "binding unknown". It equals neither 0, the back buffer, nor the name of a
  // target in use, so the next BindTarget is sure to bind again.
  boundTarget_ = 0xFFFFFFFFu;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  CheckErrors("CreateRenderTarget");
  if (!complete) {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return 0;
  }
  framebuffers_[tex] = fbo;
  return tex;
}

void GL33Backend::ReleaseTexture(uint32_t id) {
  GLuint tex = id;
  auto it = framebuffers_.find(id);
  if (it != framebuffers_.end()) {
    // GL may hand a deleted name out again. If boundTarget_ kept the old id, a new target with the
    // same name would look already bound and BindTarget would skip it.
    if (boundTarget_ == id) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      boundTarget_ = 0xFFFFFFFFu;
    }
    glDeleteFramebuffers(1, &it->second);
    framebuffers_.erase(it);
  }
  glDeleteTextures(1, &tex);
}

uint32_t GL33Backend::CreateVertexBuffer(std::size_t bytes, bool dynamic, const void* initialData) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), initialData, dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  CheckErrors("CreateVertexBuffer");
  // UploadVertexBuffer needs this size to allocate fresh storage of the same length.
  bufferSizes_[buffer] = bytes;
  return buffer;
}

void GL33Backend::UploadVertexBuffer(uint32_t id, const void* data, std::size_t usedBytes) {
  glBindBuffer(GL_ARRAY_BUFFER, id);
  // Orphan the old storage so a draw still reading it never stalls us.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferSizes_[id]), nullptr, GL_STREAM_DRAW);
  // usedBytes must not exceed the size given at creation, or GL rejects the write. Bytes past it
  // are undefined after the new allocation, so draws must stay within the uploaded part.
  if (usedBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(usedBytes), data);
  CheckErrors("UploadVertexBuffer");
}

void GL33Backend::ReleaseVertexBuffer(uint32_t id) {
  GLuint buffer = id;
  glDeleteBuffers(1, &buffer);
  bufferSizes_.erase(id);
}

// Builds a program from the caller's fragment source and the shared vertex shader, so the source
// can read vDiffuse and vUV0 to vUV2. Returns 0 with the log filled in if compiling or linking
// fails. If uniforms is given, the caller's own uniforms are appended to it.
uint32_t GL33Backend::CreatePixelShader(const std::string& source, std::vector<UniformInfo>* uniforms,
                                        std::string* log) {
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, source, log);
  if (!fragment) return 0;
  GLuint program = Link(vertexShader_, fragment, log);
  // Link has already detached the shader, so it can go whether or not the link worked.
  glDeleteShader(fragment);
  if (!program) return 0;
  auto p = std::make_unique<Program>();
  p->program = program;
  p->Locate();
  if (uniforms) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
      std::string n = name;
      // GL reports an array under its first element, so "uTT[0]" is cut to "uTT" to match
      // kVertexUniforms. The lookup of the location below still uses the full name.
      if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
      bool vertexStage = false;
      for (const char* v : kVertexUniforms) vertexStage = vertexStage || n == v;
      if (vertexStage) continue;
      UniformInfo info;
      info.name = n;
      info.location = glGetUniformLocation(program, name);
      switch (type) {
        case GL_FLOAT: info.type = UniformType::Float; break;
        case GL_FLOAT_VEC2: info.type = UniformType::Vec2; break;
        case GL_FLOAT_VEC3: info.type = UniformType::Vec3; break;
        case GL_FLOAT_VEC4: info.type = UniformType::Vec4; break;
        case GL_FLOAT_MAT4: info.type = UniformType::Mat4; break;
        case GL_SAMPLER_2D: info.type = UniformType::Sampler; break;
        default: info.type = UniformType::Other; break;
      }
      uniforms->push_back(info);
    }
  }
  CheckErrors("CreatePixelShader");
  const uint32_t id = program;
  // The GL program name is the handle. It is never 0 here, so a draw can use 0 for "no pixel
  // shader".
  shaders_[id] = std::move(p);
  return id;
}

void GL33Backend::ReleasePixelShader(uint32_t id) {
  auto it = shaders_.find(id);
  if (it == shaders_.end()) return;
  glDeleteProgram(it->second->program);
  shaders_.erase(it);
}

void GL33Backend::BindTarget(uint32_t target, int width, int height) {
  // Skips the GL call when the target is already bound. That holds only while boundTarget_ is true
  // to GL, so code that binds a framebuffer by itself must reset it, as Copy and ReadPixels do.
  if (boundTarget_ != target) {
    GLuint fbo = 0;
    if (target != 0) {
      auto it = framebuffers_.find(target);
      fbo = it != framebuffers_.end() ? it->second : 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The draw buffer is part of each framebuffer's own state, and GL_BACK is valid only for the
    // default one.
    if (target == 0) glDrawBuffer(GL_BACK);
    boundTarget_ = target;
  }
  (void)width;
  (void)height;
}

void GL33Backend::SetScissorTest(bool on) {
  // Relies on scissorTest_ matching GL, so after setup the switch must go through this method and
  // not through glEnable directly.
  if (on == scissorTest_) return;
  if (on) {
    glEnable(GL_SCISSOR_TEST);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  scissorTest_ = on;
}

void GL33Backend::Clear(uint32_t target, int width, int height, uint32_t flags, uint32_t argb, float z,
                        uint32_t stencil) {
  BindTarget(target, width, height);
  // A clear covers the whole target regardless of scissor and write masks.
  SetScissorTest(false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLbitfield bits = 0;
  if (flags & kClearTarget) {
    // Unpacks 0xAARRGGBB: 0xFF804020 gives red 128/255, green 64/255, blue 32/255 and alpha 1.
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  // Depth and stencil are cleared only on the back buffer, because render targets are created with
  // a colour texture alone. The depth mask must be open here, since glClear obeys it.
  if (target == 0 && (flags & kClearZBuffer)) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (target == 0 && (flags & kClearStencil)) {
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(stencil));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits) glClear(bits);
  // Puts back the state set by the constructor, so draws go on leaving depth alone.
  glDepthMask(GL_FALSE);
  CheckErrors("Clear");
}

// Returns the program for a draw's stage settings, building it the first time a key is seen. With
// specialisedStages_ off, every draw gets the generic program. The map or ffp_ keeps ownership of
// the result.
GL33Backend::Program* GL33Backend::FfpProgram(const StageState* stages) {
  if (!specialisedStages_) return ffp_.get();
  const FfpStages f(stages);
  // try_emplace stores a null entry before anything is compiled. A failed build is thus
  // remembered, and the shader isn't compiled again on every draw with the same stages.
  auto [it, added] = ffpVariants_.try_emplace(f.Key());
  if (added) {
    std::string log;
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, SpecialisedFfpSource(f), &log);
    GLuint program = fragment ? Link(vertexShader_, fragment, &log) : 0;
    if (fragment) glDeleteShader(fragment);
    if (program) {
      it->second = std::make_unique<Program>();
      it->second->program = program;
      it->second->ffp = true;
      it->second->Locate();
    } else {
      std::fprintf(stderr, "fixed-function variant failed, using the generic program: %s\n", log.c_str());
    }
  }
  // A variant that failed to build stays null: the generic program serves it.
  return it->second ? it->second.get() : ffp_.get();
}

void GL33Backend::Draw(const ResolvedDraw& d) {
  BindTarget(d.target, d.targetWidth, d.targetHeight);
  // A target's rows are stored top row first (draws into it are flipped);
  // the back buffer's GL rows run from the bottom.
  const int viewportY = d.target != 0 ? d.viewport.y : d.targetHeight - d.viewport.y - d.viewport.height;
  // For a back buffer 480 rows high, a viewport at y 10 and height 100 starts at GL row 480 - 10 -
  // 100 = 370. The scissor below is turned round the same way.
  glViewport(d.viewport.x, viewportY, d.viewport.width, d.viewport.height);
  if (d.scissor.width > 0) {
    const int scissorY = d.target != 0 ? d.scissor.y : d.targetHeight - d.scissor.y - d.scissor.height;
    const std::array<int, 4> rect = {d.scissor.x, scissorY, d.scissor.width, d.scissor.height};
    // Clear, Copy and CreateRenderTarget switch the scissor test but leave the rectangle alone, so
    // the cached one still holds after them.
    if (rect != scissorRect_) {
      glScissor(rect[0], rect[1], rect[2], rect[3]);
      scissorRect_ = rect;
    }
  }
  // A scissor width of 0 means no scissor for this draw. This call also turns the test back on
  // after a clear or copy has turned it off.
  SetScissorTest(d.scissor.width > 0);
  if (d.blendEnable) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(BlendFactor(d.srcBlend), BlendFactor(d.destBlend));
  } else {
    glDisable(GL_BLEND);
  }

  Program* p = nullptr;
  if (d.pixelShader) {
    auto it = shaders_.find(d.pixelShader);
    if (it != shaders_.end()) p = it->second.get();
  }
  // Serves draws without a pixel shader and those whose id is no longer in shaders_.
  if (!p) p = FfpProgram(d.stages.data());
  glUseProgram(p->program);
  // GL reads the sixteen floats column by column, so the rows of m become the shader's columns.
  // Multiplying uWVP by a column vector then equals multiplying a row vector by m.
  glUniformMatrix4fv(p->wvp, 1, GL_FALSE, &d.wvp.m[0][0]);
  glUniform1f(p->flipY, d.target != 0 ? -1.0f : 1.0f);
  glUniform1i(p->lighting, d.lighting ? 1 : 0);
  const bool hasColor = d.fvf == kFvfColorVertex;
  glUniform1i(p->hasColor, hasColor ? 1 : 0);
  glUniform3f(p->ambient, ((d.ambient >> 16) & 0xFF) / 255.0f, ((d.ambient >> 8) & 0xFF) / 255.0f,
              (d.ambient & 0xFF) / 255.0f);
  const Material& m = d.material;
  glUniform4f(p->matAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
  glUniform4f(p->matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
  glUniform4f(p->matEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
  GLint ttOn[kStageCount];
  GLfloat tt[kStageCount * 4];
  for (int i = 0; i < kStageCount; ++i) {
    const StageState& s = d.stages[i];
    ttOn[i] = s.transformFlags == kTtfCount2 ? 1 : 0;
    tt[i * 4 + 0] = s.transformScale.x;
    tt[i * 4 + 1] = s.transformScale.y;
    tt[i * 4 + 2] = s.transformOffset.x;
    tt[i * 4 + 3] = s.transformOffset.y;
  }
  glUniform1iv(p->ttOn, kStageCount, ttOn);
  glUniform4fv(p->tt, kStageCount, tt);
  // Only the generic program reads the stages from uniforms; a variant has them written into its
  // source. Caller constants are sent only to custom pixel shaders.
  if (p == ffp_.get()) {
    const StageState& s0 = d.stages[0];
    const StageState& s1 = d.stages[1];
    glUniform3i(p->color0, static_cast<GLint>(s0.colorOp), static_cast<GLint>(s0.colorArg1),
                static_cast<GLint>(s0.colorArg2));
    glUniform3i(p->alpha0, static_cast<GLint>(s0.alphaOp), static_cast<GLint>(s0.alphaArg1),
                static_cast<GLint>(s0.alphaArg2));
    glUniform3i(p->color1, static_cast<GLint>(s1.colorOp), static_cast<GLint>(s1.colorArg1),
                static_cast<GLint>(s1.colorArg2));
    glUniform3i(p->alpha1, static_cast<GLint>(s1.alphaOp), static_cast<GLint>(s1.alphaArg1),
                static_cast<GLint>(s1.alphaArg2));
  } else if (!p->ffp && d.shaderConstants) {
    for (const UniformValue& v : *d.shaderConstants) {
      // A skipped constant keeps the value the program already holds, because uniforms persist
      // from one draw to the next.
      if (!v.set || v.info.location < 0) continue;
      switch (v.info.type) {
        case UniformType::Float: glUniform1f(v.info.location, v.values[0]); break;
        case UniformType::Vec2: glUniform2fv(v.info.location, 1, v.values.data()); break;
        case UniformType::Vec3: glUniform3fv(v.info.location, 1, v.values.data()); break;
        case UniformType::Vec4: glUniform4fv(v.info.location, 1, v.values.data()); break;
        case UniformType::Mat4: glUniformMatrix4fv(v.info.location, 1, GL_FALSE, v.values.data()); break;
        default: break;
      }
    }
  }

  for (int i = 0; i < kStageCount; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, d.textures[i]);
    const SamplerValues& s = d.samplers[i];
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilter(s.minFilter, s.mipFilter)));
    glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, s.magFilter == kFilterLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, static_cast<GLint>(Address(s.addressU)));
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, static_cast<GLint>(Address(s.addressV)));
    glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_R, static_cast<GLint>(Address(s.addressW)));
  }
  // Leaves unit 0 active, so that the texture bindings made by CreateTexture and
  // CreateRenderTarget land there and not on the last stage's unit.
  glActiveTexture(GL_TEXTURE0);

  glBindVertexArray(vao_);
  // glVertexAttribPointer records the buffer bound at that moment, so this has to come before the
  // pointers. A vertex starts with three floats, 12 bytes, followed by either a packed colour or a
  // pair of texture coordinates; both therefore start at offset 12.
  glBindBuffer(GL_ARRAY_BUFFER, d.vertexBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, d.stride, nullptr);
  if (hasColor) {
    glEnableVertexAttribArray(1);
    // GL_BGRA size keeps the packed 0xAARRGGBB word exactly as it is stored.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, d.stride, reinterpret_cast<void*>(12));
    glDisableVertexAttribArray(2);
    // With its array off, an attribute takes this constant, so coloured vertices all get texture
    // coordinate (0, 0).
    glVertexAttrib2f(2, 0.0f, 0.0f);
  } else {
    // No constant is needed here, since uHasColor is false and the vertex shader uses white
    // instead.
    glDisableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, d.stride, reinterpret_cast<void*>(12));
  }
  glDrawArrays(Mode(d.type), d.startVertex, d.vertexCount);
  CheckErrors("Draw");
}

void GL33Backend::Copy(uint32_t src, int srcWidth, int srcHeight, uint32_t dst, int dstWidth, int dstHeight) {
  auto fboOf = [&](uint32_t t) -> GLuint {
    if (t == 0) return 0;
    auto it = framebuffers_.find(t);
    return it != framebuffers_.end() ? it->second : 0;
  };
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fboOf(src));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fboOf(dst));
  if (src == 0) glReadBuffer(GL_BACK);
  // The scissor would also cut a blit. The next Draw sets the test again for itself.
  SetScissorTest(false);
  // Targets keep their top row at GL row 0, the back buffer at its last row.
  const bool flip = (src == 0) != (dst == 0);
  // Equal sizes map pixel to pixel, so nearest copies them exactly; a change of size is smoothed.
  const GLenum filter = (srcWidth == dstWidth && srcHeight == dstHeight) ? GL_NEAREST : GL_LINEAR;
  if (flip) {
    // The swapped destination rows mirror the image: with dstHeight 480, source row 0 lands in row
    // 479.
    glBlitFramebuffer(0, 0, srcWidth, srcHeight, 0, dstHeight, dstWidth, 0, GL_COLOR_BUFFER_BIT, filter);
  } else {
    glBlitFramebuffer(0, 0, srcWidth, srcHeight, 0, 0, dstWidth, dstHeight, GL_COLOR_BUFFER_BIT, filter);
  }
  // The blit changed both bindings: bind the current target again.
  const uint32_t current = boundTarget_;
  // Without this reset BindTarget would see a matching id and return early, leaving the blit's
  // framebuffers bound. Binding GL_FRAMEBUFFER sets the read and draw sides together.
  boundTarget_ = 0xFFFFFFFFu;
  if (current != 0xFFFFFFFFu) BindTarget(current, 0, 0);
  CheckErrors("Copy");
}

// Fills rgba with four bytes a pixel, top row first, whichever target is read. An id that isn't a
// render target returns false and leaves rgba as it was.
bool GL33Backend::ReadPixels(uint32_t target, int width, int height, std::vector<unsigned char>* rgba) {
  GLuint fbo = 0;
  if (target != 0) {
    auto it = framebuffers_.find(target);
    if (it == framebuffers_.end()) return false;
    fbo = it->second;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  if (target == 0) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The cast makes the whole product std::size_t, so a large image can't overflow int.
  rgba->assign(static_cast<std::size_t>(width) * height * 4, 0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
  const uint32_t current = boundTarget_;
  boundTarget_ = 0xFFFFFFFFu;
  if (current != 0xFFFFFFFFu) BindTarget(current, 0, 0);
  if (target == 0) {
    // The back buffer's first GL row is its bottom.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> temp(row);
    // Swaps rows from the outside in. At height 5 it swaps 0 with 4 and 1 with 3, and the middle
    // row stays where it is.
    for (int y = 0; y < height / 2; ++y) {
      unsigned char* a = rgba->data() + y * row;
      unsigned char* b = rgba->data() + (height - 1 - y) * row;
      std::memcpy(temp.data(), a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, temp.data(), row);
    }
  }
  // Alpha is the fourth byte of each pixel. Setting it to 255 makes the result opaque, in line
  // with how a render target samples.
  for (std::size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  CheckErrors("ReadPixels");
  return true;
}

// Needs a current OpenGL context on the calling thread. On failure it returns null, and the
// half-built backend is destroyed as the function ends, releasing what it had created.
std::unique_ptr<Device> CreateGL33Device(int backBufferWidth, int backBufferHeight, std::string* error) {
  auto backend = std::make_unique<GL33Backend>();
  if (!backend->Ok()) {
    if (error) *error = backend->Error();
    return nullptr;
  }
  return std::make_unique<Device>(std::move(backend), backBufferWidth, backBufferHeight);
}

}  // namespace gfx
