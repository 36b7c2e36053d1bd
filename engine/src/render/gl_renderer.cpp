// The OpenGL 3.3 core / ES 3.0 back-end: uploads meshes and textures on first use, draws each
// camera's sorted lists with the sun's shadow map, projectors and the sky, then the 2-D overlay.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/display_options.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "font.h"
#include "gl_api.h"
#include "gl_decal_pass.h"
#include "shaders.h"
#include "surface_text_painter.h"
#include "text_layout.h"

namespace eng::render {
namespace {

// Mirrors the Frame uniform block (std140: every member here is 16-byte aligned).
struct FrameBlock {
  float view[16], proj[16], viewProj[16], shadow[16];
  float cameraPos[4], ambient[4], fogColor[4], sunDir[4], sunColor[4];
  float skyZenith[4], skyHorizon[4], skyGround[4], shadowParams[4];
  int32_t counts[4];
  float lightGrid[4];      // origin x, z; 1 / cell size
  int32_t lightGridSize[4];  // cells across, down; where the indices start in the cell texture
  float lightPos[kMaxLightsPerView][4], lightDir[kMaxLightsPerView][4];
  float lightColor[kMaxLightsPerView][4], lightParams[kMaxLightsPerView][4];
};
static_assert(sizeof(FrameBlock) == 4 * 64 + 12 * 16 + 4 * kMaxLightsPerView * 16, "FrameBlock must match std140");

// Mirrors InstanceData in the shaders (std140, 128 bytes).
struct InstanceData {
  float model[16];
  float normal[16];
};
static_assert(sizeof(InstanceData) == 128, "InstanceData must match std140");

/// Consecutive draw items that share one instanced draw.
struct Batch {
  const DrawItem* item;  // the first; the others differ only in placement
  uint32_t firstInstance, count;
};

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};

struct UiVertex {
  float x, y, u, v;
  uint8_t color[4];
  float localX, localY;
  float shape[4];
};

void Put4(float* d, float a, float b, float c, float e) {
  d[0] = a;
  d[1] = b;
  d[2] = c;
  d[3] = e;
}
void PutColor(float* d, Color c, float w) { Put4(d, c.r, c.g, c.b, w); }

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

enum class DefaultTex : uint8_t { White, Clear };

/// The inverse transpose of m's 3×3 part, column-major in the upper left of a 4×4, for normals.
void NormalMatrix(const Matrix4& m, float out[16]) {
  const float a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2), g = m(2, 0), h = m(2, 1),
              i = m(2, 2);
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20f) det = 1e-20f;
  const float k = 1.0f / det;
  // (M⁻¹)ᵀ is the cofactor matrix over the determinant.
  const float cof[3][3] = {{A, B, C}, {-(b * i - c * h), a * i - c * g, -(a * h - b * g)}, {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  std::fill(out, out + 16, 0.0f);
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) out[col * 4 + row] = cof[row][col] * k;
  out[15] = 1;
}

bool SameDraw(const DrawItem& a, const DrawItem& b, bool depthOnly) {
  if (a.mesh != b.mesh || a.subMesh != b.subMesh || a.mirrored != b.mirrored) return false;
  if (depthOnly) return true;
  return a.material == b.material && a.shaderIndex == b.shaderIndex && a.receiveShadows == b.receiveShadows &&
         a.lightCount == b.lightCount && std::memcmp(a.lights, b.lights, a.lightCount) == 0 && a.localLit == b.localLit;
}

struct GpuProgram {
  GLuint id = 0;
  GLint lightIdx = -1, lightN = -1, receive = -1, features = -1, mainTexST = -1;
  GLint invViewProj = -1, projectorMatrix = -1, lightViewProj = -1, screen = -1, saturation = -1;
  struct Value {
    int property;
    GLint location;
    GLenum type;
    float fallback[4];
  };
  struct Sampler {
    int property, alias;
    int unit;
    GLenum type;
    DefaultTex fallback;
    int feature;
  };
  std::vector<Value> values;
  std::vector<Sampler> samplers;
  // What the last draw left in this program's per-draw uniforms.
  int lastLightCount = -1;
  uint8_t lastLights[kMaxLightsPerObject] = {};
  float lastReceive = -1;
};

struct GpuMesh {
  Ref<Mesh> ref;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  bool valid = false;
  uint32_t indexCount = 0;
  std::vector<Mesh::SubMesh> subMeshes;
};

struct GpuTexture {
  Ref<Texture> ref;
  uint64_t version = 0;
  GLuint id = 0;
  int width = 0, height = 0;
};

struct GpuCube {
  Ref<Cubemap> ref;
  uint64_t version = 0;
  GLuint id = 0;
};

struct GpuTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
};

struct GpuRenderTexture {
  Ref<RenderTexture> ref;
  GpuTarget target;
  // The CPU picture last put into `target` (a render texture painted on the CPU, as the decal
  // painter's layers are), so it is uploaded once per Apply, not every frame.
  uint64_t uploadedVersion = 0;
  GLuint uploadedColor = 0;
};

/// Glyphs of both faces at the sizes in use, packed in rows into one 8-bit texture.
class GlyphAtlas {
public:
  static constexpr int kSize = 1024;
  struct Glyph {
    float u0, v0, u1, v1;
    int width, height, left, top;
  };
  void Reset() {
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
  }
  /// Null when the atlas is full.
  const Glyph* Get(const GlApi& gl, GLuint texture, const Font& font, int face, uint32_t cp, float ppem) {
    const uint64_t key = (static_cast<uint64_t>(face) << 56) |
                         (static_cast<uint64_t>(std::lround(ppem * 4)) << 32) | cp;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return &it->second;
    const GlyphBitmap bm = font.Render(cp, ppem);
    Glyph g{0, 0, 0, 0, bm.width, bm.height, bm.left, bm.top};
    if (bm.width > 0 && bm.height > 0) {
      if (shelfX_ + bm.width + 1 > kSize) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
      }
      if (shelfY_ + bm.height + 1 > kSize || bm.width + 1 > kSize) return nullptr;
      gl.BindTexture(GL_TEXTURE_2D, texture);
      gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl.TexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, bm.width, bm.height, GL_RED, GL_UNSIGNED_BYTE, bm.coverage.data());
      gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
      const float s = 1.0f / kSize;
      g.u0 = static_cast<float>(shelfX_) * s;
      g.v0 = static_cast<float>(shelfY_) * s;
      g.u1 = static_cast<float>(shelfX_ + bm.width) * s;
      g.v1 = static_cast<float>(shelfY_ + bm.height) * s;
      shelfX_ += bm.width + 1;
      shelfH_ = std::max(shelfH_, bm.height);
    }
    return &glyphs_.emplace(key, g).first->second;
  }

private:
  std::unordered_map<uint64_t, Glyph> glyphs_;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

class GlRenderer final : public Renderer, private GlDecalPass::Host {
public:
  explicit GlRenderer(const GlRendererConfig& config) : config_(config) {}
  ~GlRenderer() override;
  bool Init(std::string& error);

  const char* Name() const override { return "opengl"; }
  Vec2 DrawableSize() const override;
  void BeginFrame() override;
  void DrawView(const ViewData& view) override;
  void DrawOverlay(const DrawList& list) override;
  void EndFrame() override;
  bool ReadScreen(Texture& into) override;
  bool ReadBack(const RenderTexture& from, Texture& into) override;
  const TextMeasure& Measure() const override { return *measure_; }
  void Finish() override { gl_.Finish(); }  // through the table, so counted as the driver's
  RenderStats Stats() const override { return lastStats_; }
  void PaintSurfaceText(SurfaceText& text) override { SurfaceTextPainter::Paint(text, *regular_, *bold_); }
  DecalPass* Decals() override { return decals_.get(); }
  GraphicsDevice Device() const override { return device_; }

private:
  // What the decal pass borrows (GlDecalPass::Host).
  GLuint TextureName(const Texture& texture) override { return TextureId(&texture, DefaultTex::Clear); }
  GLuint LayerColor(const RenderTexture& layer, int& width, int& height) override;
  bool ReadLayer(const RenderTexture& layer, std::vector<uint8_t>& pixels, int& width, int& height) override;
  void ForgetState() override;

  /// What the context reports of itself, read once at Init.
  void ReadDevice();
  GraphicsDevice device_;
  bool BuildProgram(Program p, std::string& error);
  bool BuildFrom(const ShaderSource& src, GpuProgram& p, std::string& error);
  /// The program a batch of `item` draws with: for a lit program, its variant for the item's
  /// light count and lamps (built on first use); `base` itself otherwise, or when that fails.
  GpuProgram& ProgramFor(Program which, GpuProgram& base, const DrawItem& item);
  GLuint Compile(GLenum stage, const std::string& source, const char* program, std::string& error);
  GpuMesh* PrepareMesh(const Mesh* mesh);
  GLuint TextureId(const Texture* t, DefaultTex fallback);
  std::vector<GLuint> samplerIds_;  // the textures of the draw being set up, by sampler
  /// The picture a UI image names by resource path, loaded once; null when the path gives none.
  const Texture* UiSprite(const std::string& path);
  GLuint CubeId(const Cubemap* c);
  GpuTarget* PrepareRenderTexture(const RenderTexture& rt);
  bool EnsureTarget(GpuTarget& t, int w, int h, bool depth);
  void FreeTarget(GpuTarget& t);
  GLuint ScreenFramebuffer();
  void Sweep();

  void UploadFrame(const ViewData& v);
  /// The view's point and spot lights and their grid into the light textures and `b`.
  void UploadLocalLights(const ViewData& v, FrameBlock& b);
  void RenderShadow(const ShadowData& s);
  void BindMaterial(GpuProgram& p, const Material& m);
  /// Groups items into batches, adding their placements to the instance data.
  void AddBatches(const std::vector<DrawItem>& items, std::vector<Batch>& out, bool depthOnly);
  void UploadInstances();
  void DrawBatch(const Batch& b, bool invertCulling);
  void DrawMeshRange(const GpuMesh& gm, uint32_t subMesh, const Batch& b);
  /// The view's particles, one instanced draw per emitter, over everything else of the view.
  void DrawParticles(const ViewData& v);

  // State changes go through these so repeated settings cost nothing.
  void Use(GpuProgram& p);
  void BindTexture(int unit, GLenum target, GLuint id);
  void SetBlend(bool on);
  void SetDepth(bool test, bool write);
  void SetCull(GLenum face);  // 0: none
  void SetFrontFace(GLenum dir);

  // The 2-D pass: the draw list into quads grouped by texture and clip, then drawn over the screen.
  struct UiBatch {
    GLuint texture;
    Rect clip;
    size_t firstQuad, quads;
  };
  /// The list's quads and letters into uiVertices_ and uiBatches_; false when the glyph atlas
  /// filled up part way (the lists are then incomplete).
  bool BuildOverlay(const DrawList& list);
  /// Later quads go into a batch of this texture and clip (the last one when it matches).
  void BeginUiBatch(GLuint texture, const Rect& clip);
  /// One quad in screen pixels into the current batch; (cx, cy) is the centre its rounded-corner
  /// shading measures from, `shape` that shading's half size, radius and text flag.
  void AddUiQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color32 c, float cx, float cy,
                 const float shape[4]);
  void AddOverlayQuad(const DrawQuad& q);
  /// False when a letter no longer fits in the glyph atlas.
  bool AddOverlayText(const DrawText& t);
  /// The vertices into their buffer, and enough quad indices for them.
  void UploadOverlay();
  void DrawOverlayBatches(Vec2 screen);

  GlRendererConfig config_;
  GlApi gl_;
  GpuProgram programs_[kProgramCount];
  // Lit programs by (program, light count, lamps or not): id 0 marks one that failed to build.
  std::unordered_map<int, GpuProgram> litVariants_;
  GLuint frameUbo_ = 0, instanceUbo_ = 0, emptyVao_ = 0;
  GLuint particleVao_ = 0, particleVbo_ = 0;
  size_t particleCapacity_ = 0;  // instances the particle buffer holds
  GLint particleSoft_ = -1, particleAdditive_ = -1;
  uint32_t instanceAlign_ = 1;  // batches start at multiples of this many instances
  std::vector<InstanceData> instances_;
  std::vector<Batch> opaqueBatches_, transparentBatches_, projectorBatches_, casterBatches_;
  std::vector<size_t> projectorStarts_;
  GLuint white_ = 0, clear_ = 0, blackCube_ = 0, dummyShadow_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  GLuint localLightsTex_ = 0, lightCellsTex_ = 0;
  int lightCellRows_ = 0;
  std::vector<float> localLightTexels_;
  std::vector<int32_t> lightCellTexels_;
  bool shadowActive_ = false;
  GpuTarget screen_, post_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  std::unordered_map<std::string, Ref<Texture>> uiSprites_;  // UI pictures by resource path
  std::unordered_set<std::string> missingSprites_;          // paths that gave no picture
  std::unordered_map<const Cubemap*, GpuCube> cubes_;
  std::unordered_map<const RenderTexture*, GpuRenderTexture> targets_;

  std::unique_ptr<Font> regular_, bold_;
  std::unique_ptr<FontTextMeasure> measure_;
  GlyphAtlas atlas_;
  GLuint atlasTex_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
  size_t uiQuadCapacity_ = 0;
  std::vector<UiVertex> uiVertices_;
  std::vector<UiBatch> uiBatches_;

  // Current state.
  GpuProgram* program_ = nullptr;
  const Material* material_ = nullptr;
  GLuint vao_ = 0;
  GLuint boundTex_[10] = {};
  int blend_ = -1, depthTest_ = -1, depthWrite_ = -1;
  GLenum cull_ = 0xffff, front_ = 0;
  bool cullOn_ = false;

  std::unique_ptr<GlDecalPass> decals_;

  RenderStats stats_, lastStats_;
  double glAtBegin_ = 0;
  uint64_t frame_ = 0;
};

// ---- set-up ---------------------------------------------------------------------------------------------

GLuint GlRenderer::Compile(GLenum stage, const std::string& source, const char* program, std::string& error) {
  const GLuint s = gl_.CreateShader(stage);
  const char* text = source.c_str();
  gl_.ShaderSource(s, 1, &text, nullptr);
  gl_.CompileShader(s);
  GLint ok = 0;
  gl_.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char logText[2048] = {};
    gl_.GetShaderInfoLog(s, sizeof(logText), nullptr, logText);
    error = std::string("shader ") + program + (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + logText;
    gl_.DeleteShader(s);
    return 0;
  }
  return s;
}

struct ValueDefault {
  const char* name;
  float v[4];
};
const ValueDefault kValueDefaults[] = {
    {"_Color", {1, 1, 1, 1}},         {"_SpecColor", {0.2f, 0.2f, 0.2f, 1}}, {"_EmissionColor", {0, 0, 0, 1}},
    {"_MaskColor", {1, 1, 1, 1}},     {"_RedColor", {1, 1, 1, 1}},           {"_GreenColor", {1, 1, 1, 1}},
    {"_BlueColor", {1, 1, 1, 1}},     {"_AlphaColor", {1, 1, 1, 1}},         {"_Glossiness", {0.5f, 0, 0, 0}},
    {"_Metallic", {0, 0, 0, 0}},      {"_Cutoff", {0.5f, 0, 0, 0}},          {"_SkyTint", {0.5f, 0.5f, 0.5f, 1}},
    {"_GroundColor", {0.37f, 0.35f, 0.34f, 1}}, {"_SunTint", {1, 1, 1, 1}},  {"_SunSize", {0.04f, 0, 0, 0}},
    {"_AtmosphereThickness", {1, 0, 0, 0}},     {"_Exposure", {1.3f, 0, 0, 0}}, {"_SunDirection", {0, 0, 0, 0}},
    {"_WaveScale", {0.07f, 0, 0, 0}}, {"_WaveSpeed", {1.0f, 0.8f, 1.3f, 0.6f}},
};

bool GlRenderer::BuildProgram(Program which, std::string& error) {
  return BuildFrom(ProgramSource(which, config_.es), programs_[static_cast<int>(which)], error);
}

bool GlRenderer::BuildFrom(const ShaderSource& src, GpuProgram& p, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, src.vertex, src.program.c_str(), error);
  if (!vs) return false;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, src.fragment, src.program.c_str(), error);
  if (!fs) {
    gl_.DeleteShader(vs);
    return false;
  }
  p.id = gl_.CreateProgram();
  gl_.AttachShader(p.id, vs);
  gl_.AttachShader(p.id, fs);
  gl_.LinkProgram(p.id);
  gl_.DeleteShader(vs);
  gl_.DeleteShader(fs);
  GLint ok = 0;
  gl_.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char logText[2048] = {};
    gl_.GetProgramInfoLog(p.id, sizeof(logText), nullptr, logText);
    error = "program " + src.program + ": " + logText;
    return false;
  }
  const GLuint block = gl_.GetUniformBlockIndex(p.id, "Frame");
  if (block != GL_INVALID_INDEX) gl_.UniformBlockBinding(p.id, block, 0);
  const GLuint instances = gl_.GetUniformBlockIndex(p.id, "Instances");
  if (instances != GL_INVALID_INDEX) gl_.UniformBlockBinding(p.id, instances, 1);
  auto loc = [&](const char* n) { return gl_.GetUniformLocation(p.id, n); };
  p.lightIdx = loc("u_LightIdx");
  p.lightN = loc("u_LightN");
  p.receive = loc("u_Receive");
  p.features = loc("u_Features");
  p.mainTexST = loc("_MainTex_ST");
  p.invViewProj = loc("u_InvViewProj");
  p.projectorMatrix = loc("u_ProjectorMatrix");
  p.lightViewProj = loc("u_LightViewProj");
  p.screen = loc("u_Screen");
  p.saturation = loc("u_Saturation");

  gl_.UseProgram(p.id);
  GLint count = 0;
  gl_.GetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[128] = {};
    GLint size = 0;
    GLenum type = 0;
    gl_.GetActiveUniform(p.id, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
    std::string n = name;
    if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
    const GLint location = gl_.GetUniformLocation(p.id, n.c_str());
    if (location < 0) continue;  // a member of the Frame block
    if (type == GL_SAMPLER_2D_SHADOW) {
      gl_.Uniform1i(location, kShadowUnit);
      continue;
    }
    if (n == "u_LocalLights" || n == "u_LightCells") {
      gl_.Uniform1i(location, n == "u_LocalLights" ? kLocalLightsUnit : kLightCellsUnit);
      continue;
    }
    if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) {
      gl_.Uniform1i(location, unit);
      if (n.rfind("u_", 0) != 0) {
        GpuProgram::Sampler s{ShaderPropertyId(n), -1, unit, type, DefaultTex::White, 0};
        if (n == "_Cube") s.alias = ShaderPropertyId("_Cubemap"), s.feature = kFeatureCube;
        if (n == "_DecalTex") s.fallback = DefaultTex::Clear, s.feature = kFeatureDecal;
        if (n == "_Illum") s.feature = kFeatureIllum;
        if (n == "_MaskTex") s.fallback = DefaultTex::Clear, s.feature = kFeatureMaskTex;
        if (n == "_ShadowTex") s.fallback = DefaultTex::Clear, s.feature = kFeatureTexture;
        p.samplers.push_back(s);
      }
      ++unit;
      continue;
    }
    if (n.rfind("u_", 0) == 0 || n == "_MainTex_ST") continue;
    if (type != GL_FLOAT && type != GL_FLOAT_VEC4) continue;
    GpuProgram::Value v{ShaderPropertyId(n), location, type, {0, 0, 0, 0}};
    for (const ValueDefault& d : kValueDefaults)
      if (n == d.name) std::memcpy(v.fallback, d.v, sizeof(v.fallback));
    p.values.push_back(v);
  }
  if (unit > kShadowUnit) {
    error = "program " + src.program + " uses too many textures";
    return false;
  }
  return true;
}

void GlRenderer::ReadDevice() {
  auto text = [&](GLenum name) {
    const GLubyte* s = gl_.GetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  auto integer = [&](GLenum name) {
    GLint v = 0;
    gl_.GetIntegerv(name, &v);
    return static_cast<int>(v);
  };
  GraphicsDevice& d = device_;
  d.type = config_.es ? "OpenGLES3" : "OpenGLCore";
  d.version = (config_.es ? "OpenGL ES " : "OpenGL ") + text(GL_VERSION);
  d.vendor = text(GL_VENDOR);
  d.renderer = text(GL_RENDERER);
  // Everything this back-end needs of a 3.3 core (or ES 3.0) context, which Init has checked.
  d.renderTextures = true;
  d.multiThreaded = false;
  d.shaderLevel = config_.es ? 30 : 33;
  d.copyTextures = "Basic, Copy3D, DifferentTypes, TextureToRT, RTToTexture";
  d.renderTargetCount = integer(GL_MAX_DRAW_BUFFERS);
  d.shadows = true;
  d.instancing = true;
  d.maxTextureSize = integer(GL_MAX_TEXTURE_SIZE);
}

bool GlRenderer::Init(std::string& error) {
  std::string missing;
  if (!gl_.Load(config_.loadProc, missing)) {
    error = "OpenGL entry point missing: " + missing;
    return false;
  }
  GLint major = 0, minor = 0;
  gl_.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl_.GetIntegerv(GL_MINOR_VERSION, &minor);
  const bool enough = config_.es ? major >= 3 : (major > 3 || (major == 3 && minor >= 3));
  if (!enough) {
    error = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is older than " + (config_.es ? "ES 3.0" : "3.3");
    return false;
  }
  ReadDevice();
  regular_ = Font::Open(config_.fontPath);
  bold_ = Font::Open(config_.boldFontPath);
  if (!regular_ || !bold_) {
    error = "cannot read the UI fonts " + config_.fontPath + " and " + config_.boldFontPath;
    return false;
  }
  measure_ = std::make_unique<FontTextMeasure>(*regular_, *bold_);
  const auto buildStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kProgramCount; ++i)
    if (!BuildProgram(static_cast<Program>(i), error)) return false;
  // Start-up time depends on this (the driver's own shader cache decides most of it): said once.
  log::Info("Renderer: " + std::to_string(kProgramCount) + " shader programs built in " +
            std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count()) + " ms");

  gl_.GenBuffers(1, &frameUbo_);
  gl_.BindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  gl_.BufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  gl_.BindBufferBase(GL_UNIFORM_BUFFER, 0, frameUbo_);
  gl_.GenVertexArrays(1, &emptyVao_);
  gl_.GenVertexArrays(1, &particleVao_);
  gl_.GenBuffers(1, &particleVbo_);
  {
    const GLuint pp = programs_[static_cast<int>(Program::Particle)].id;
    particleSoft_ = gl_.GetUniformLocation(pp, "u_Soft");
    particleAdditive_ = gl_.GetUniformLocation(pp, "u_Additive");
  }
  gl_.GenBuffers(1, &instanceUbo_);
  GLint align = 16;
  gl_.GetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
  while ((instanceAlign_ * sizeof(InstanceData)) % static_cast<size_t>(std::max(1, align)) != 0) ++instanceAlign_;
  GLint blockSize = 0;
  gl_.GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
  if (blockSize < static_cast<GLint>(kInstancesPerDraw * sizeof(InstanceData))) {
    error = "uniform blocks of " + std::to_string(blockSize) + " bytes are too small";
    return false;
  }

  auto solid = [&](uint32_t rgba) {
    GLuint t = 0;
    gl_.GenTextures(1, &t);
    gl_.BindTexture(GL_TEXTURE_2D, t);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
  };
  white_ = solid(0xffffffffu);
  clear_ = solid(0u);
  gl_.GenTextures(1, &blackCube_);
  gl_.BindTexture(GL_TEXTURE_CUBE_MAP, blackCube_);
  const uint32_t black = 0xff000000u;
  for (int f = 0; f < 6; ++f)
    gl_.TexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &black);
  gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  auto depthTexture = [&](GLuint& t, int size) {
    gl_.GenTextures(1, &t);
    gl_.BindTexture(GL_TEXTURE_2D, t);
    const std::vector<uint32_t> ones(static_cast<size_t>(size * size), 0xffffffffu);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                   size == 1 ? ones.data() : nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  };
  depthTexture(dummyShadow_, 1);

  // The view's local lights: three RGBA float texels per light, one light per row.
  auto dataTexture = [&](GLuint& t) {
    gl_.GenTextures(1, &t);
    gl_.BindTexture(GL_TEXTURE_2D, t);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  };
  dataTexture(localLightsTex_);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, kMaxLocalLights, 0, GL_RGBA, GL_FLOAT, nullptr);
  dataTexture(lightCellsTex_);
  lightCellRows_ = 8;
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R32I, kLightCellsRowLength, lightCellRows_, 0, GL_RED_INTEGER, GL_INT, nullptr);

  gl_.GenTextures(1, &atlasTex_);
  gl_.BindTexture(GL_TEXTURE_2D, atlasTex_);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  gl_.GenVertexArrays(1, &uiVao_);
  gl_.GenBuffers(1, &uiVbo_);
  gl_.GenBuffers(1, &uiIbo_);
  gl_.BindVertexArray(uiVao_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  const GLsizei stride = sizeof(UiVertex);
  gl_.EnableVertexAttribArray(0);
  gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, x)));
  gl_.EnableVertexAttribArray(1);
  gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, u)));
  gl_.EnableVertexAttribArray(2);
  gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(UiVertex, color)));
  gl_.EnableVertexAttribArray(3);
  gl_.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, localX)));
  gl_.EnableVertexAttribArray(4);
  gl_.VertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(UiVertex, shape)));
  gl_.BindVertexArray(0);
  vao_ = 0;

  decals_ = std::make_unique<GlDecalPass>(gl_, static_cast<GlDecalPass::Host&>(*this),
                                          programs_[static_cast<int>(Program::DecalPaint)].id);

  const GLenum err = gl_.GetError();
  if (err != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(err) + " while setting up";
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  if (!gl_.DeleteProgram) return;  // never loaded
  if (decals_) {
    // Layers painted here keep their paint in CPU pixels once their targets are gone.
    decals_->KeepPictures();
    decals_.reset();
  }
  for (GpuProgram& p : programs_)
    if (p.id) gl_.DeleteProgram(p.id);
  for (auto& [k, p] : litVariants_)
    if (p.id) gl_.DeleteProgram(p.id);
  for (auto& [k, m] : meshes_) {
    gl_.DeleteVertexArrays(1, &m.vao);
    gl_.DeleteBuffers(1, &m.vbo);
    gl_.DeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : textures_) gl_.DeleteTextures(1, &t.id);
  for (auto& [k, c] : cubes_) gl_.DeleteTextures(1, &c.id);
  for (auto& [k, t] : targets_) FreeTarget(t.target);
  FreeTarget(screen_);
  FreeTarget(post_);
  const GLuint textures[] = {white_, clear_, blackCube_, dummyShadow_, shadowTex_, atlasTex_, localLightsTex_, lightCellsTex_};
  for (GLuint t : textures)
    if (t) gl_.DeleteTextures(1, &t);
  if (shadowFbo_) gl_.DeleteFramebuffers(1, &shadowFbo_);
  const GLuint buffers[] = {frameUbo_, instanceUbo_, uiVbo_, uiIbo_, particleVbo_};
  for (GLuint b : buffers)
    if (b) gl_.DeleteBuffers(1, &b);
  const GLuint vaos[] = {emptyVao_, uiVao_, particleVao_};
  for (GLuint v : vaos)
    if (v) gl_.DeleteVertexArrays(1, &v);
}

// ---- resources -------------------------------------------------------------------------------------------

Vec2 GlRenderer::DrawableSize() const {
  Vec2 s = config_.drawableSize ? config_.drawableSize() : Vec2{1280, 720};
  return {std::max(1.0f, s.x), std::max(1.0f, s.y)};
}

GpuMesh* GlRenderer::PrepareMesh(const Mesh* mesh) {
  GpuMesh& g = meshes_[mesh];
  if (g.ref.get() != mesh) {  // a new mesh, or a new one at a freed one's address
    g.ref = const_cast<Mesh*>(mesh);
    g.version = 0;
  }
  if (g.version == mesh->Version()) return &g;
  g.version = mesh->Version();
  const size_t n = mesh->positions.size();
  const bool normalsOk = mesh->normals.empty() || mesh->normals.size() == n;
  const bool uvsOk = mesh->uvs.empty() || mesh->uvs.size() == n;
  const bool colorsOk = mesh->colors.empty() || mesh->colors.size() == n;
  bool indicesOk = mesh->indices.size() % 3 == 0;
  for (uint32_t i : mesh->indices) indicesOk = indicesOk && i < n;
  g.valid = n > 0 && normalsOk && uvsOk && colorsOk && indicesOk && !mesh->indices.empty();
  if (!g.valid) {
    log::Error("Renderer: mesh " + (mesh->ResourcePath().empty() ? std::string("(made in code)") : mesh->ResourcePath()) +
               " is not drawable (attribute counts or indices out of range)");
    return &g;
  }
  std::vector<MeshVertex> verts(n);
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = verts[i];
    const Vec3 p = mesh->positions[i];
    const Vec3 nn = mesh->normals.empty() ? Vec3::Up() : mesh->normals[i];
    const Vec2 uv = mesh->uvs.empty() ? Vec2{} : mesh->uvs[i];
    const Color32 c = mesh->colors.empty() ? Color32{255, 255, 255, 255} : Color32::FromColor(mesh->colors[i]);
    v = {{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
  }
  if (!g.vao) {
    gl_.GenVertexArrays(1, &g.vao);
    gl_.GenBuffers(1, &g.vbo);
    gl_.GenBuffers(1, &g.ibo);
    gl_.BindVertexArray(g.vao);
    vao_ = g.vao;
    gl_.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const GLsizei stride = sizeof(MeshVertex);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, position)));
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, normal)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, uv)));
    gl_.EnableVertexAttribArray(3);
    gl_.VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(MeshVertex, color)));
  } else {
    gl_.BindVertexArray(g.vao);
    vao_ = g.vao;
    gl_.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  }
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * 4), mesh->indices.data(), GL_STATIC_DRAW);
  g.indexCount = static_cast<uint32_t>(mesh->indices.size());
  g.subMeshes = mesh->subMeshes;
  return &g;
}

const Texture* GlRenderer::UiSprite(const std::string& path) {
  if (missingSprites_.count(path)) return nullptr;
  Ref<Texture>& known = uiSprites_[path];
  if (Texture* t = known.get()) return t;
  // First use, or the picture went with its scene's assets: load it. A path that gives nothing is
  // not tried again (the loader has logged why).
  Runtime* rt = Runtime::Current();
  Texture* t = rt ? rt->Load<Texture>(path) : nullptr;
  if (!t) missingSprites_.insert(path);
  known = t;
  return t;
}

GLuint GlRenderer::TextureId(const Texture* t, DefaultTex fallback) {
  const GLuint none = fallback == DefaultTex::White ? white_ : clear_;
  if (!t) return none;
  if (t->IsRenderTarget()) {
    GpuTarget* g = PrepareRenderTexture(*static_cast<const RenderTexture*>(t));
    return g && g->color ? g->color : none;
  }
  GpuTexture& g = textures_[t];
  if (g.ref.get() != t) {
    g.ref = const_cast<Texture*>(t);
    g.version = 0;
  }
  if (g.version != t->Version()) {
    g.version = t->Version();
    const int w = t->Width(), h = t->Height();
    const std::vector<uint8_t>& px = t->Pixels();
    if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
      g.width = g.height = 0;
      return none;
    }
    if (!g.id) gl_.GenTextures(1, &g.id);
    gl_.ActiveTexture(GL_TEXTURE0);
    boundTex_[0] = g.id;
    gl_.BindTexture(GL_TEXTURE_2D, g.id);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    const bool mips = t->mipmaps && t->filterMode != FilterMode::Point;
    if (mips) gl_.GenerateMipmap(GL_TEXTURE_2D);
    GLint minF = GL_NEAREST, magF = GL_NEAREST;
    if (t->filterMode == FilterMode::Bilinear) minF = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR, magF = GL_LINEAR;
    if (t->filterMode == FilterMode::Trilinear) minF = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, magF = GL_LINEAR;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
    const GLint wrap = t->wrapMode == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.width = w;
    g.height = h;
  }
  return g.width > 0 ? g.id : none;
}

GLuint GlRenderer::CubeId(const Cubemap* c) {
  if (!c) return 0;
  GpuCube& g = cubes_[c];
  if (g.ref.get() != c) {
    g.ref = const_cast<Cubemap*>(c);
    g.version = 0;
  }
  if (g.version != c->Version()) {
    g.version = c->Version();
    if (!c->Complete()) {
      if (g.id) gl_.DeleteTextures(1, &g.id);
      g.id = 0;
      return 0;
    }
    if (!g.id) gl_.GenTextures(1, &g.id);
    gl_.ActiveTexture(GL_TEXTURE0);
    boundTex_[0] = 0;
    gl_.BindTexture(GL_TEXTURE_CUBE_MAP, g.id);
    for (int f = 0; f < 6; ++f) {
      const Texture& face = *c->faces[static_cast<size_t>(f)];
      const int s = face.Width();
      // Cube faces are addressed top row first; ours are stored bottom first.
      std::vector<uint8_t> rows(face.Pixels().size());
      const size_t row = static_cast<size_t>(s) * 4;
      for (int y = 0; y < s; ++y)
        std::memcpy(&rows[static_cast<size_t>(y) * row], &face.Pixels()[static_cast<size_t>(s - 1 - y) * row], row);
      gl_.TexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, s, s, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rows.data());
    }
    gl_.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
    gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return g.id;
}

bool GlRenderer::EnsureTarget(GpuTarget& t, int w, int h, bool depth) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (t.fbo && t.width == w && t.height == h && (t.depth != 0) == depth) return true;
  FreeTarget(t);
  // Made in the middle of drawing (a render texture first shown this frame): leave the
  // framebuffer being drawn into bound.
  GLint previous = 0;
  gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  gl_.GenFramebuffers(1, &t.fbo);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  gl_.GenTextures(1, &t.color);
  gl_.ActiveTexture(GL_TEXTURE0);
  boundTex_[0] = t.color;
  gl_.BindTexture(GL_TEXTURE_2D, t.color);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depth) {
    gl_.GenRenderbuffers(1, &t.depth);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  t.width = w;
  t.height = h;
  const bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!ok) log::Error("Renderer: a " + std::to_string(w) + "x" + std::to_string(h) + " render target is incomplete");
  return ok;
}

void GlRenderer::FreeTarget(GpuTarget& t) {
  if (t.fbo) gl_.DeleteFramebuffers(1, &t.fbo);
  if (t.color) gl_.DeleteTextures(1, &t.color);
  if (t.depth) gl_.DeleteRenderbuffers(1, &t.depth);
  for (GLuint& b : boundTex_)
    if (b == t.color) b = 0;
  t = GpuTarget{};
}

GpuTarget* GlRenderer::PrepareRenderTexture(const RenderTexture& rt) {
  GpuRenderTexture& g = targets_[&rt];
  if (g.ref.get() != &rt) {
    FreeTarget(g.target);
    g.ref = const_cast<RenderTexture*>(&rt);
  }
  if (!EnsureTarget(g.target, rt.width, rt.height, rt.depthBuffer)) return nullptr;
  // A render texture whose CPU pixels were filled and applied (version past its first) shows
  // them; one only drawn by cameras has no CPU picture and is left alone. The pixels are only
  // looked at when there is something to upload: a layer painted on the GPU would fetch them.
  if (rt.Version() <= 1 || (g.uploadedVersion == rt.Version() && g.uploadedColor == g.target.color)) return &g.target;
  const std::vector<uint8_t>& px = rt.Pixels();
  if (px.size() == static_cast<size_t>(g.target.width) * static_cast<size_t>(g.target.height) * 4) {
    g.uploadedVersion = rt.Version();
    g.uploadedColor = g.target.color;
    gl_.ActiveTexture(GL_TEXTURE0);
    boundTex_[0] = g.target.color;
    gl_.BindTexture(GL_TEXTURE_2D, g.target.color);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, g.target.width, g.target.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  }
  return &g.target;
}

GLuint GlRenderer::ScreenFramebuffer() {
  if (!config_.offscreen) return 0;
  const Vec2 s = DrawableSize();
  EnsureTarget(screen_, static_cast<int>(s.x), static_cast<int>(s.y), true);
  return screen_.fbo;
}

void GlRenderer::Sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.ref) {
      ++it;
      continue;
    }
    gl_.DeleteVertexArrays(1, &it->second.vao);
    gl_.DeleteBuffers(1, &it->second.vbo);
    gl_.DeleteBuffers(1, &it->second.ibo);
    if (vao_ == it->second.vao) vao_ = 0;
    it = meshes_.erase(it);
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.ref) {
      ++it;
      continue;
    }
    for (GLuint& b : boundTex_)
      if (b == it->second.id) b = 0;
    gl_.DeleteTextures(1, &it->second.id);
    it = textures_.erase(it);
  }
  for (auto it = cubes_.begin(); it != cubes_.end();) {
    if (it->second.ref) {
      ++it;
      continue;
    }
    gl_.DeleteTextures(1, &it->second.id);
    it = cubes_.erase(it);
  }
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.ref) {
      ++it;
      continue;
    }
    FreeTarget(it->second.target);
    it = targets_.erase(it);
  }
}

// ---- state ---------------------------------------------------------------------------------------------

void GlRenderer::Use(GpuProgram& p) {
  if (program_ == &p) return;
  gl_.UseProgram(p.id);
  program_ = &p;
  material_ = nullptr;
}

void GlRenderer::BindTexture(int unit, GLenum target, GLuint id) {
  if (boundTex_[unit] == id && target == GL_TEXTURE_2D) return;
  gl_.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  gl_.BindTexture(target, id);
  boundTex_[unit] = target == GL_TEXTURE_2D ? id : 0;
}

void GlRenderer::SetBlend(bool on) {
  if (blend_ == static_cast<int>(on)) return;
  blend_ = on;
  if (on) {
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    gl_.Disable(GL_BLEND);
  }
}

void GlRenderer::SetDepth(bool test, bool write) {
  if (depthTest_ != static_cast<int>(test)) {
    depthTest_ = test;
    if (test) gl_.Enable(GL_DEPTH_TEST);
    else gl_.Disable(GL_DEPTH_TEST);
  }
  if (depthWrite_ != static_cast<int>(write)) {
    depthWrite_ = write;
    gl_.DepthMask(write ? GL_TRUE : GL_FALSE);
  }
}

void GlRenderer::SetCull(GLenum face) {
  if (cull_ == face) return;
  cull_ = face;
  if (!face) {
    gl_.Disable(GL_CULL_FACE);
    return;
  }
  gl_.Enable(GL_CULL_FACE);
  gl_.CullFace(face);
}

void GlRenderer::SetFrontFace(GLenum dir) {
  if (front_ == dir) return;
  front_ = dir;
  gl_.FrontFace(dir);
}

// ---- frame -----------------------------------------------------------------------------------------------

GLuint GlRenderer::LayerColor(const RenderTexture& layer, int& width, int& height) {
  const GpuTarget* t = PrepareRenderTexture(layer);
  if (!t || !t->color) return 0;
  width = t->width;
  height = t->height;
  return t->color;
}

bool GlRenderer::ReadLayer(const RenderTexture& layer, std::vector<uint8_t>& pixels, int& width, int& height) {
  auto it = targets_.find(&layer);
  if (it == targets_.end() || it->second.ref.get() != &layer || !it->second.target.fbo) return false;
  const GpuTarget& t = it->second.target;
  // Asked for from anywhere, even while a view draws: only the read binding moves, and back.
  GLint previous = 0;
  gl_.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  pixels.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.ReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  width = t.width;
  height = t.height;
  return gl_.GetError() == GL_NO_ERROR;
}

void GlRenderer::ForgetState() {
  program_ = nullptr;
  material_ = nullptr;
  vao_ = 0;
  std::fill(std::begin(boundTex_), std::end(boundTex_), 0u);
  blend_ = depthTest_ = depthWrite_ = -1;
  cull_ = 0xffff;
  front_ = 0;
  for (GpuProgram& p : programs_) {
    p.lastLightCount = -1;
    p.lastReceive = -1;
  }
  for (auto& [k, p] : litVariants_) {
    p.lastLightCount = -1;
    p.lastReceive = -1;
  }
  gl_.BindFramebuffer(GL_FRAMEBUFFER, ScreenFramebuffer());
}

void GlRenderer::BeginFrame() {
  ++frame_;
  stats_ = RenderStats{};
  glAtBegin_ = MillisecondsInGl();
  if (frame_ % 120 == 0) Sweep();
  // Anything outside the GL calls made here may have touched the state (another library).
  ForgetState();
  const Vec2 s = DrawableSize();
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.Viewport(0, 0, static_cast<GLsizei>(s.x), static_cast<GLsizei>(s.y));
  gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  SetDepth(true, true);
  gl_.DepthFunc(GL_LEQUAL);
  gl_.ClearColor(0, 0, 0, 1);
  gl_.SetClearDepth(1);
  gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::EndFrame() {
  gl_.BindVertexArray(0);
  vao_ = 0;
  stats_.driverMilliseconds = MillisecondsInGl() - glAtBegin_;
  lastStats_ = stats_;
}

void GlRenderer::UploadFrame(const ViewData& v) {
  FrameBlock b{};
  std::memcpy(b.view, v.view.m, sizeof(b.view));
  std::memcpy(b.proj, v.projection.m, sizeof(b.proj));
  std::memcpy(b.viewProj, v.viewProjection.m, sizeof(b.viewProj));
  std::memcpy(b.shadow, v.shadow.worldToLight.m, sizeof(b.shadow));
  Put4(b.cameraPos, v.position.x, v.position.y, v.position.z, v.time);
  PutColor(b.ambient, v.ambient, v.reflectionIntensity);
  PutColor(b.fogColor, v.fogColor, v.fogDensity);
  Put4(b.sunDir, -v.sunDirection.x, -v.sunDirection.y, -v.sunDirection.z, 0);
  PutColor(b.sunColor, v.sunColor, 1);
  PutColor(b.skyZenith, v.reflectZenith, 1);
  PutColor(b.skyHorizon, v.reflectHorizon, 1);
  PutColor(b.skyGround, v.reflectGround, 1);
  const bool shadowed = shadowActive_;
  Put4(b.shadowParams, shadowed ? v.shadow.strength : 0.0f, v.shadow.bias, v.shadow.soft ? 1.0f : 0.0f,
       shadowed ? 0.75f / static_cast<float>(shadowSize_) : 0.0f);
  const int n = std::min(static_cast<int>(v.lights.size()), kMaxLightsPerView);
  b.counts[0] = n;
  b.counts[1] = shadowed ? v.shadow.lightIndex : -1;
  for (int i = 0; i < n; ++i) {
    const LightData& l = v.lights[static_cast<size_t>(i)];
    if (l.type == LightType::Directional) Put4(b.lightPos[i], -l.direction.x, -l.direction.y, -l.direction.z, 0);
    else Put4(b.lightPos[i], l.position.x, l.position.y, l.position.z, l.type == LightType::Spot ? 2.0f : 1.0f);
    Put4(b.lightDir[i], l.direction.x, l.direction.y, l.direction.z, l.cosOuter);
    PutColor(b.lightColor[i], l.color, 1.0f / (l.range * l.range));
    Put4(b.lightParams[i], l.cosInner, l.range, 0, 0);
  }
  UploadLocalLights(v, b);
  gl_.BindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  gl_.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(b), &b);
}

void GlRenderer::UploadLocalLights(const ViewData& v, FrameBlock& b) {
  const LightGrid& g = v.lightGrid;
  const size_t lights = std::min(v.localLights.size(), static_cast<size_t>(kMaxLocalLights));
  const size_t cells = static_cast<size_t>(std::max(g.width, 0)) * static_cast<size_t>(std::max(g.height, 0));
  if (lights == 0 || cells == 0 || g.cellStart.size() != cells || g.cellCount.size() != cells) {
    b.lightGridSize[0] = b.lightGridSize[1] = 0;  // the shaders skip the grid
    return;
  }
  Put4(b.lightGrid, g.originX, g.originZ, 1.0f / g.cellSize, 0);
  b.lightGridSize[0] = g.width;
  b.lightGridSize[1] = g.height;
  b.lightGridSize[2] = static_cast<int32_t>(cells);

  localLightTexels_.assign(lights * 12, 0.0f);
  for (size_t i = 0; i < lights; ++i) {
    const LightData& l = v.localLights[i];
    float* t = &localLightTexels_[i * 12];
    Put4(t, l.position.x, l.position.y, l.position.z, 1.0f / (l.range * l.range));
    PutColor(t + 4, l.color, l.cosInner);
    // A point light marks its cone's cosine below -1, so the shader skips the cone.
    Put4(t + 8, l.direction.x, l.direction.y, l.direction.z, l.type == LightType::Spot ? l.cosOuter : -2.0f);
  }
  // BindTexture skips a texture already bound, leaving another unit active: the upload below
  // must reach this unit's texture, not whatever the last draw bound (a second lit view).
  BindTexture(kLocalLightsUnit, GL_TEXTURE_2D, localLightsTex_);
  gl_.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kLocalLightsUnit));
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, static_cast<GLsizei>(lights), GL_RGBA, GL_FLOAT, localLightTexels_.data());

  // Each cell: its first index (relative to the index list) in the low 24 bits, its count above;
  // the index list follows the cells. Indices past the light cap are dropped with their counts.
  const size_t total = cells + g.indices.size();
  const int rows = static_cast<int>((total + kLightCellsRowLength - 1) / kLightCellsRowLength);
  lightCellTexels_.assign(static_cast<size_t>(rows) * kLightCellsRowLength, 0);
  for (size_t c = 0; c < cells; ++c) {
    const uint32_t start = std::min<uint32_t>(g.cellStart[c], 0xffffffu);
    const uint32_t count = std::min<uint32_t>(g.cellCount[c], static_cast<uint32_t>(kMaxLightsPerCell));
    lightCellTexels_[c] = static_cast<int32_t>(start | (count << 24));
  }
  for (size_t i = 0; i < g.indices.size(); ++i)
    lightCellTexels_[cells + i] = g.indices[i] < lights ? g.indices[i] : 0;
  BindTexture(kLightCellsUnit, GL_TEXTURE_2D, lightCellsTex_);
  gl_.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kLightCellsUnit));
  if (rows > lightCellRows_) {
    lightCellRows_ = rows;
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R32I, kLightCellsRowLength, rows, 0, GL_RED_INTEGER, GL_INT, lightCellTexels_.data());
  } else {
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kLightCellsRowLength, rows, GL_RED_INTEGER, GL_INT, lightCellTexels_.data());
  }
}

void GlRenderer::RenderShadow(const ShadowData& s) {
  if (shadowSize_ != s.resolution) {
    if (shadowTex_) gl_.DeleteTextures(1, &shadowTex_);
    if (!shadowFbo_) gl_.GenFramebuffers(1, &shadowFbo_);
    gl_.GenTextures(1, &shadowTex_);
    gl_.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kShadowUnit));
    gl_.BindTexture(GL_TEXTURE_2D, shadowTex_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, s.resolution, s.resolution, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;
    gl_.DrawBuffers(1, &none);
    gl_.ReadBuffer(GL_NONE);
    shadowSize_ = s.resolution;
  }
  gl_.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kShadowUnit));
  gl_.BindTexture(GL_TEXTURE_2D, shadowTex_);
  const GLint filter = s.soft ? GL_LINEAR : GL_NEAREST;
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl_.BindTexture(GL_TEXTURE_2D, 0);  // not sampled while it is drawn into
  boundTex_[kShadowUnit] = 0;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.Viewport(0, 0, s.resolution, s.resolution);
  SetDepth(true, true);
  gl_.Clear(GL_DEPTH_BUFFER_BIT);
  gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl_.Enable(GL_POLYGON_OFFSET_FILL);
  gl_.PolygonOffset(1.5f, 3.0f);
  SetBlend(false);
  SetCull(0);  // thin and open shapes (planes, road pieces) cast from either side
  GpuProgram& p = programs_[static_cast<int>(Program::Depth)];
  Use(p);
  gl_.UniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, s.worldToLight.m);
  instances_.clear();
  casterBatches_.clear();
  AddBatches(s.casters, casterBatches_, true);
  UploadInstances();
  for (const Batch& b : casterBatches_) {
    GpuMesh* gm = PrepareMesh(b.item->mesh);
    if (gm->valid) DrawMeshRange(*gm, b.item->subMesh, b);
  }
  gl_.Disable(GL_POLYGON_OFFSET_FILL);
  gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlRenderer::BindMaterial(GpuProgram& p, const Material& m) {
  if (material_ == &m) return;
  material_ = &m;
  int features = 0;
  for (const GpuProgram::Value& v : p.values) {
    if (v.type == GL_FLOAT) {
      const float* f = m.floats.Find(v.property);
      gl_.Uniform1f(v.location, f ? *f : v.fallback[0]);
    } else {
      if (const Color* c = m.colors.Find(v.property)) gl_.Uniform4f(v.location, c->r, c->g, c->b, c->a);
      else if (const Float4* f = m.vectors.Find(v.property)) gl_.Uniform4f(v.location, f->x, f->y, f->z, f->w);
      else gl_.Uniform4f(v.location, v.fallback[0], v.fallback[1], v.fallback[2], v.fallback[3]);
    }
  }
  if (p.mainTexST >= 0)
    gl_.Uniform4f(p.mainTexST, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x, m.mainTextureOffset.y);
  // Every texture is resolved (and uploaded, which uses unit 0) before any is bound: an upload
  // for a later sampler would otherwise replace what an earlier one bound to unit 0 this draw.
  samplerIds_.resize(p.samplers.size());
  for (size_t i = 0; i < p.samplers.size(); ++i) {
    const GpuProgram::Sampler& s = p.samplers[i];
    if (s.type == GL_SAMPLER_CUBE) {
      const Ref<Cubemap>* c = m.cubes.Find(s.property);
      if ((!c || !*c) && s.alias >= 0) c = m.cubes.Find(s.alias);
      const GLuint id = c ? CubeId(c->get()) : 0;
      samplerIds_[i] = id ? id : blackCube_;
      if (id) features |= s.feature;
      continue;
    }
    const Ref<Texture>* t = m.textures.Find(s.property);
    const Texture* tex = t ? t->get() : nullptr;
    samplerIds_[i] = TextureId(tex, s.fallback);
    if (tex) features |= s.feature;
  }
  for (size_t i = 0; i < p.samplers.size(); ++i)
    BindTexture(p.samplers[i].unit, p.samplers[i].type == GL_SAMPLER_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, samplerIds_[i]);
  static const int mode = ShaderPropertyId("_Mode");
  const float* md = m.floats.Find(mode);
  if (md && *md >= 0.5f && *md < 1.5f) features |= kFeatureCutout;
  if (p.features >= 0) gl_.Uniform1i(p.features, features);
}

GpuProgram& GlRenderer::ProgramFor(Program which, GpuProgram& base, const DrawItem& item) {
  if (!IsLitProgram(which)) return base;
  const int lights = std::min<int>(item.lightCount, kMaxLightsPerObject);
  const int key = (static_cast<int>(which) * (kMaxLightsPerObject + 1) + lights) * 2 + (item.localLit ? 1 : 0);
  auto [it, added] = litVariants_.try_emplace(key);
  if (added) {
    std::string error;
    if (!BuildFrom(LitVariantSource(which, lights, item.localLit, config_.es), it->second, error)) {
      log::Warning("Renderer: " + error + "; drawing with " + ProgramSource(which, config_.es).program);
      if (it->second.id) gl_.DeleteProgram(it->second.id);
      it->second = GpuProgram{};
    }
    program_ = nullptr;  // building made the new program current
  }
  return it->second.id ? it->second : base;
}

void GlRenderer::AddBatches(const std::vector<DrawItem>& items, std::vector<Batch>& out, bool depthOnly) {
  for (size_t i = 0; i < items.size();) {
    size_t j = i + 1;
    while (j < items.size() && j - i < static_cast<size_t>(kInstancesPerDraw) && SameDraw(items[i], items[j], depthOnly)) ++j;
    const size_t first = (instances_.size() + instanceAlign_ - 1) / instanceAlign_ * instanceAlign_;
    instances_.resize(first + (j - i));
    for (size_t k = i; k < j; ++k) {
      InstanceData& d = instances_[first + (k - i)];
      std::memcpy(d.model, items[k].model.m, sizeof(d.model));
      if (depthOnly) std::memset(d.normal, 0, sizeof(d.normal));
      else NormalMatrix(items[k].model, d.normal);
    }
    out.push_back({&items[i], static_cast<uint32_t>(first), static_cast<uint32_t>(j - i)});
    i = j;
  }
}

void GlRenderer::UploadInstances() {
  if (instances_.empty()) return;
  gl_.BindBuffer(GL_UNIFORM_BUFFER, instanceUbo_);
  // Room for a whole block after the last batch, which binds a full block's range.
  const size_t bytes = (instances_.size() + kInstancesPerDraw) * sizeof(InstanceData);
  gl_.BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  gl_.BufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(instances_.size() * sizeof(InstanceData)), instances_.data());
}

void GlRenderer::DrawMeshRange(const GpuMesh& gm, uint32_t subMesh, const Batch& b) {
  uint32_t start = 0, count = gm.indexCount;
  if (subMesh != kAllSubMeshes && !gm.subMeshes.empty()) {
    if (subMesh >= gm.subMeshes.size()) return;
    start = std::min(gm.subMeshes[subMesh].indexStart, gm.indexCount);
    count = std::min(gm.subMeshes[subMesh].indexCount, gm.indexCount - start);
  }
  if (count < 3) return;
  if (vao_ != gm.vao) {
    gl_.BindVertexArray(gm.vao);
    vao_ = gm.vao;
  }
  gl_.BindBufferRange(GL_UNIFORM_BUFFER, 1, instanceUbo_, static_cast<GLintptr>(b.firstInstance * sizeof(InstanceData)),
                      static_cast<GLsizeiptr>(kInstancesPerDraw * sizeof(InstanceData)));
  gl_.DrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, Offset(static_cast<size_t>(start) * 4),
                            static_cast<GLsizei>(b.count));
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int>(count / 3 * b.count);
}

void GlRenderer::DrawBatch(const Batch& b, bool invertCulling) {
  const DrawItem& it = *b.item;
  GpuMesh* gm = PrepareMesh(it.mesh);
  if (!gm->valid) return;
  const Program which = ProgramForShader(it.shaderIndex);
  GpuProgram& p = ProgramFor(which, programs_[static_cast<int>(which)], it);
  Use(p);
  BindMaterial(p, *it.material);
  const float receive = it.receiveShadows && shadowActive_ ? 1.0f : 0.0f;
  if (p.receive >= 0 && receive != p.lastReceive) {
    gl_.Uniform1f(p.receive, receive);
    p.lastReceive = receive;
  }
  // A variant with the count built in has no u_LightN, but still reads the indices.
  if ((p.lightN >= 0 || p.lightIdx >= 0) &&
      (p.lastLightCount != it.lightCount || std::memcmp(p.lastLights, it.lights, it.lightCount) != 0)) {
    GLint idx[kMaxLightsPerObject];
    for (int i = 0; i < kMaxLightsPerObject; ++i) idx[i] = it.lights[i];
    gl_.Uniform1iv(p.lightIdx, kMaxLightsPerObject, idx);
    gl_.Uniform1i(p.lightN, it.lightCount);
    p.lastLightCount = it.lightCount;
    std::memcpy(p.lastLights, it.lights, sizeof(p.lastLights));
  }
  // Faces are clockwise on screen from the front; a mirroring placement or camera flips that.
  SetFrontFace(it.mirrored != invertCulling ? GL_CCW : GL_CW);
  DrawMeshRange(*gm, it.subMesh, b);
}

void GlRenderer::DrawView(const ViewData& v) {
  ++stats_.cameras;
  shadowActive_ = false;
  if (v.shadow.enabled && !v.shadow.casters.empty()) {
    RenderShadow(v.shadow);
    shadowActive_ = true;
  }
  GLuint targetFbo = ScreenFramebuffer();
  if (v.target) {
    GpuTarget* t = PrepareRenderTexture(*v.target);
    if (!t) return;
    targetFbo = t->fbo;
  }
  // The player's 3-D resolution: a view of the screen that clears it is drawn smaller and
  // stretched back by the same pass as the colour correction; views over another one keep it.
  float scale = 1;
  if (Runtime* rt = Runtime::Current(); rt && !v.target && v.clear != CameraClear::Nothing) {
    const float wanted = rt->Single<DisplayOptions>().renderScale;
    if (std::isfinite(wanted)) scale = std::clamp(wanted, 0.25f, 1.0f);
  }
  const bool post = std::fabs(v.saturation - 1.0f) > 1e-3f || scale < 0.999f;
  if (post) {
    const int w = std::max(1, static_cast<int>(std::lround(v.viewportWidth * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(v.viewportHeight * scale)));
    EnsureTarget(post_, w, h, true);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, post_.fbo);
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Viewport(0, 0, w, h);
  } else {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    gl_.Viewport(v.viewportX, v.viewportY, v.viewportWidth, v.viewportHeight);
    gl_.Scissor(v.viewportX, v.viewportY, v.viewportWidth, v.viewportHeight);
    gl_.Enable(GL_SCISSOR_TEST);
  }
  GLbitfield clear = 0;
  if (v.clear == CameraClear::Skybox || v.clear == CameraClear::SolidColor || post) clear |= GL_COLOR_BUFFER_BIT;
  if (v.clear != CameraClear::Nothing || post) clear |= GL_DEPTH_BUFFER_BIT;
  if (clear) {
    SetDepth(true, true);
    gl_.ClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
    gl_.Clear(clear);
  }
  UploadFrame(v);
  BindTexture(kShadowUnit, GL_TEXTURE_2D, shadowActive_ ? shadowTex_ : dummyShadow_);
  BindTexture(kLocalLightsUnit, GL_TEXTURE_2D, localLightsTex_);
  BindTexture(kLightCellsUnit, GL_TEXTURE_2D, lightCellsTex_);
  instances_.clear();
  opaqueBatches_.clear();
  transparentBatches_.clear();
  projectorBatches_.clear();
  projectorStarts_.clear();
  AddBatches(v.opaque, opaqueBatches_, false);
  AddBatches(v.transparent, transparentBatches_, false);
  for (const ProjectorData& pd : v.projectors) {
    projectorStarts_.push_back(projectorBatches_.size());
    AddBatches(pd.receivers, projectorBatches_, true);
  }
  projectorStarts_.push_back(projectorBatches_.size());
  UploadInstances();

  SetBlend(false);
  SetDepth(true, true);
  gl_.DepthFunc(GL_LEQUAL);
  SetCull(GL_BACK);
  for (const Batch& b : opaqueBatches_) DrawBatch(b, v.invertCulling);

  if (v.sky) {
    GpuProgram& p = programs_[static_cast<int>(Program::Sky)];
    Use(p);
    BindMaterial(p, *v.sky);
    gl_.UniformMatrix4fv(p.invViewProj, 1, GL_FALSE, v.viewProjection.Inverse().m);
    SetDepth(true, false);
    SetCull(0);
    gl_.BindVertexArray(emptyVao_);
    vao_ = emptyVao_;
    gl_.DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }

  if (!v.projectors.empty()) {
    GpuProgram& p = programs_[static_cast<int>(Program::Projector)];
    SetBlend(true);
    SetDepth(true, false);
    SetCull(GL_BACK);
    gl_.Enable(GL_POLYGON_OFFSET_FILL);
    gl_.PolygonOffset(-1.0f, -2.0f);
    for (size_t pi = 0; pi < v.projectors.size(); ++pi) {
      const ProjectorData& pd = v.projectors[pi];
      Use(p);
      material_ = nullptr;
      BindMaterial(p, *pd.material);
      gl_.UniformMatrix4fv(p.projectorMatrix, 1, GL_FALSE, pd.viewProjection.m);
      for (size_t bi = projectorStarts_[pi]; bi < projectorStarts_[pi + 1]; ++bi) {
        const Batch& b = projectorBatches_[bi];
        GpuMesh* gm = PrepareMesh(b.item->mesh);
        if (!gm->valid) continue;
        SetFrontFace(b.item->mirrored != v.invertCulling ? GL_CCW : GL_CW);
        DrawMeshRange(*gm, b.item->subMesh, b);
      }
    }
    gl_.Disable(GL_POLYGON_OFFSET_FILL);
  }

  if (!v.transparent.empty()) {
    SetBlend(true);
    SetDepth(true, false);
    SetCull(GL_BACK);
    for (const Batch& b : transparentBatches_) DrawBatch(b, v.invertCulling);
  }
  if (!v.particles.empty()) DrawParticles(v);

  if (post) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    gl_.Viewport(v.viewportX, v.viewportY, v.viewportWidth, v.viewportHeight);
    gl_.Disable(GL_SCISSOR_TEST);
    SetBlend(false);
    SetDepth(false, false);
    SetCull(0);
    GpuProgram& p = programs_[static_cast<int>(Program::Saturation)];
    Use(p);
    gl_.Uniform1f(p.saturation, v.saturation);
    BindTexture(0, GL_TEXTURE_2D, post_.color);
    gl_.BindVertexArray(emptyVao_);
    vao_ = emptyVao_;
    gl_.DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }
  gl_.Disable(GL_SCISSOR_TEST);
}

void GlRenderer::DrawParticles(const ViewData& v) {
  const size_t n = v.particleInstances.size();
  gl_.BindVertexArray(particleVao_);
  vao_ = particleVao_;
  gl_.BindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  if (n > particleCapacity_) {
    particleCapacity_ = std::max(n, particleCapacity_ * 2);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_ * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
  }
  gl_.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(ParticleInstance)), v.particleInstances.data());
  gl_.EnableVertexAttribArray(0);
  gl_.EnableVertexAttribArray(1);
  gl_.VertexAttribDivisor(0, 1);
  gl_.VertexAttribDivisor(1, 1);
  GpuProgram& p = programs_[static_cast<int>(Program::Particle)];
  Use(p);
  material_ = nullptr;
  SetBlend(true);
  SetDepth(true, false);
  SetCull(0);
  for (const ParticleDraw& d : v.particles) {
    // Each draw points the attributes at its own run of the buffer (no base instance in GL 3.3).
    const size_t offset = static_cast<size_t>(d.first) * sizeof(ParticleInstance);
    gl_.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<const void*>(offset));
    gl_.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                            reinterpret_cast<const void*>(offset + offsetof(ParticleInstance, r)));
    const bool additive = d.blend == ParticleBlend::Additive;
    if (additive) gl_.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    gl_.Uniform1i(particleAdditive_, additive ? 1 : 0);
    gl_.Uniform1i(particleSoft_, d.texture ? 0 : 1);
    BindTexture(0, GL_TEXTURE_2D, TextureId(d.texture, DefaultTex::White));
    gl_.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(d.count));
    if (additive) gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++stats_.drawCalls;
    stats_.triangles += 2 * static_cast<int>(d.count);
  }
}

// ---- the 2-D pass ------------------------------------------------------------------------------------------

void GlRenderer::DrawOverlay(const DrawList& list) {
  if (list.Commands().empty()) return;
  if (!BuildOverlay(list)) {  // a frame with new sizes and letters: start the atlas over once
    atlas_.Reset();
    if (!BuildOverlay(list)) log::Warning("Renderer: more glyphs in one frame than the text atlas holds; some text is missing");
  }
  if (uiVertices_.empty()) return;
  UploadOverlay();
  DrawOverlayBatches(DrawableSize());
}

bool GlRenderer::BuildOverlay(const DrawList& list) {
  uiVertices_.clear();
  uiBatches_.clear();
  for (const DrawList::Command& cmd : list.Commands()) {
    if (cmd.kind == DrawList::Command::Kind::Quad) AddOverlayQuad(list.Quad(cmd.index));
    else if (!AddOverlayText(list.Text(cmd.index))) return false;
  }
  return true;
}

void GlRenderer::BeginUiBatch(GLuint texture, const Rect& clip) {
  const size_t q = uiVertices_.size() / 4;
  if (!uiBatches_.empty()) {
    UiBatch& b = uiBatches_.back();
    const bool sameClip = b.clip.x == clip.x && b.clip.y == clip.y && b.clip.width == clip.width && b.clip.height == clip.height;
    if (b.texture == texture && sameClip) return;
    if (b.quads == 0) {
      b = {texture, clip, q, 0};
      return;
    }
  }
  uiBatches_.push_back({texture, clip, q, 0});
}

void GlRenderer::AddUiQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color32 c, float cx,
                           float cy, const float shape[4]) {
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i)
    uiVertices_.push_back({xs[i], ys[i], us[i], vs[i], {c.r, c.g, c.b, c.a}, xs[i] - cx, ys[i] - cy,
                           {shape[0], shape[1], shape[2], shape[3]}});
  ++uiBatches_.back().quads;
}

void GlRenderer::AddOverlayQuad(const DrawQuad& q) {
  const float fill = std::clamp(q.fillAmount, 0.0f, 1.0f);
  if (fill <= 0 || q.rect.width <= 0 || q.rect.height <= 0) return;
  const Texture* picture = q.texture ? q.texture : q.texturePath.empty() ? nullptr : UiSprite(q.texturePath);
  BeginUiBatch(TextureId(picture, DefaultTex::White), q.clip);
  const float w = q.rect.width * fill;
  const float radius = std::clamp(q.cornerRadius, 0.0f, 0.5f * std::min(q.rect.width, q.rect.height));
  const float shape[4] = {q.rect.width * 0.5f, q.rect.height * 0.5f, radius, 0};
  AddUiQuad(q.rect.x, q.rect.y, q.rect.x + w, q.rect.y + q.rect.height, q.uv.x, q.uv.y, q.uv.x + q.uv.width * fill,
            q.uv.y + q.uv.height, Color32::FromColor(q.color), q.rect.x + q.rect.width * 0.5f, q.rect.y + q.rect.height * 0.5f,
            shape);
  if (q.rotation == 0) return;
  // Turn the four corners just made about the pivot; the rounded-corner shading keeps its
  // upright local coordinates.
  const float rad = q.rotation * 0.0174532925f, c = std::cos(rad), sn = std::sin(rad);
  const float px = q.rect.x + q.rect.width * q.pivot.x, py = q.rect.y + q.rect.height * q.pivot.y;
  for (size_t i = uiVertices_.size() - 4; i < uiVertices_.size(); ++i) {
    const float dx = uiVertices_[i].x - px, dy = uiVertices_[i].y - py;
    uiVertices_[i].x = px + dx * c - dy * sn;
    uiVertices_[i].y = py + dx * sn + dy * c;
  }
}

bool GlRenderer::AddOverlayText(const DrawText& t) {
  if (t.text.empty() || t.size <= 0) return true;
  const Font& font = t.bold ? *bold_ : *regular_;
  const FontMetrics& fm = font.Metrics();
  const std::vector<uint32_t> cps = DecodeUtf8(t.text);
  const std::vector<TextLine> lines = LayoutLines(cps, t.size, t.rect.width, fm, [&font](uint32_t c) { return font.Advance(c); });
  const float scale = fm.Scale(t.size);
  const float ppem = t.size * fm.unitsPerEm / fm.height;
  const float top = BlockTop(t.rect, t.align, lines.size(), t.size);
  const Color32 color = Color32::FromColor(t.color);
  const float shape[4] = {0, 0, 0, 1};
  BeginUiBatch(atlasTex_, t.clip);
  for (size_t li = 0; li < lines.size(); ++li) {
    const TextLine& line = lines[li];
    const float baseline = std::round(top - static_cast<float>(li) * t.size - fm.ascender * scale);
    float pen = LineLeft(t.rect, t.align, line.width);
    for (size_t k = line.begin; k < line.end; ++k) {
      const uint32_t cp = cps[k];
      const GlyphAtlas::Glyph* g = atlas_.Get(gl_, atlasTex_, font, t.bold ? 1 : 0, cp, ppem);
      if (!g) return false;
      if (g->width > 0) {
        const float x0 = std::round(pen) + static_cast<float>(g->left);
        const float y1 = baseline + static_cast<float>(g->top);
        AddUiQuad(x0, y1 - static_cast<float>(g->height), x0 + static_cast<float>(g->width), y1, g->u0, g->v1, g->u1, g->v0, color, 0,
                  0, shape);
      }
      pen += font.Advance(cp) * scale;
    }
  }
  return true;
}

void GlRenderer::UploadOverlay() {
  const size_t quads = uiVertices_.size() / 4;
  gl_.BindVertexArray(uiVao_);
  vao_ = uiVao_;
  gl_.BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(UiVertex)), uiVertices_.data(), GL_STREAM_DRAW);
  if (quads <= uiQuadCapacity_) return;
  uiQuadCapacity_ = std::max<size_t>(quads, 256) * 2;
  std::vector<uint32_t> idx(uiQuadCapacity_ * 6);
  for (size_t q = 0; q < uiQuadCapacity_; ++q) {
    const uint32_t b = static_cast<uint32_t>(q * 4);
    const uint32_t six[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    std::copy(six, six + 6, &idx[q * 6]);
  }
  gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
}

void GlRenderer::DrawOverlayBatches(Vec2 screen) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, ScreenFramebuffer());
  gl_.Viewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
  SetBlend(true);
  SetDepth(false, false);
  SetCull(0);
  GpuProgram& p = programs_[static_cast<int>(Program::Ui)];
  Use(p);
  gl_.Uniform2f(p.screen, screen.x, screen.y);
  for (const UiBatch& b : uiBatches_) {
    if (!b.quads) continue;
    if (b.clip.width > 0 && b.clip.height > 0) {
      gl_.Enable(GL_SCISSOR_TEST);
      gl_.Scissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(b.clip.y)),
                  static_cast<GLsizei>(std::ceil(b.clip.width)), static_cast<GLsizei>(std::ceil(b.clip.height)));
    } else {
      gl_.Disable(GL_SCISSOR_TEST);
    }
    BindTexture(0, GL_TEXTURE_2D, b.texture);
    gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_INT, Offset(b.firstQuad * 6 * 4));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(b.quads * 2);
  }
  gl_.Disable(GL_SCISSOR_TEST);
}

// ---- read-back ------------------------------------------------------------------------------------------------

bool GlRenderer::ReadScreen(Texture& into) {
  const Vec2 s = DrawableSize();
  const int w = static_cast<int>(s.x), h = static_cast<int>(s.y);
  const GLuint fbo = ScreenFramebuffer();
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  if (fbo == 0) gl_.ReadBuffer(GL_BACK);
  into.Resize(w, h);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, into.MutablePixels().data());
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  // The screen has no meaningful alpha: captures are opaque.
  std::vector<uint8_t>& px = into.MutablePixels();
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  into.Apply();
  return gl_.GetError() == GL_NO_ERROR;
}

bool GlRenderer::ReadBack(const RenderTexture& from, Texture& into) {
  auto it = targets_.find(&from);
  if (it == targets_.end() || it->second.ref.get() != &from || !it->second.target.fbo) return false;
  // CPU pixels applied since the last frame drew it (a layer painted on the CPU) go up first, so
  // what is read is the picture as it stands, not as the last frame showed it.
  if (!PrepareRenderTexture(from)) return false;
  const GpuTarget& t = it->second.target;
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  into.Resize(t.width, t.height);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.ReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, into.MutablePixels().data());
  gl_.BindFramebuffer(GL_FRAMEBUFFER, ScreenFramebuffer());
  into.Apply();
  return gl_.GetError() == GL_NO_ERROR;
}

}  // namespace
}  // namespace eng::render

namespace eng {
std::unique_ptr<Renderer> CreateGlRenderer(const GlRendererConfig& config, std::string* error) {
  auto r = std::make_unique<render::GlRenderer>(config);
  std::string err;
  if (!r->Init(err)) {
    log::Error("Renderer: " + err);
    if (error) *error = err;
    return nullptr;
  }
  return r;
}
}  // namespace eng
