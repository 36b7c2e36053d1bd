// The GL back-end's decal painting: the spot's depth map uploaded, then per paint layer its
// triangles drawn in texture space, blended into the layer's render target.
#include "gl_decal_pass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/texture_paint.h"

namespace eng::render {

// Reads a layer's picture back through the back-end, for a layer whose CPU pixels are asked for.
class GlDecalPass::Source final : public GpuPictureSource {
public:
  explicit Source(Host& host) : host_(host) {}
  bool ReadPicture(const RenderTexture& texture, std::vector<uint8_t>& pixels, int& width, int& height) override {
    return host_.ReadLayer(texture, pixels, width, height);
  }

private:
  Host& host_;
};

namespace {

// Texture units of the paint program.
constexpr int kSpotDepthUnit = 0, kDecalUnit = 1, kUnpaintedUnit = 2;

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

GlDecalPass::GlDecalPass(const GlApi& gl, Host& host, GLuint paintProgram)
    : gl_(gl), host_(host), source_(std::make_shared<Source>(host)), paintProgram_(paintProgram) {
  paintMatrix_ = gl_.GetUniformLocation(paintProgram_, "u_SpotViewProj");
  tint_ = gl_.GetUniformLocation(paintProgram_, "u_Tint");
  depthBias_ = gl_.GetUniformLocation(paintProgram_, "u_DepthBias");
  mode_ = gl_.GetUniformLocation(paintProgram_, "u_Mode");
  gl_.UseProgram(paintProgram_);
  gl_.Uniform1i(gl_.GetUniformLocation(paintProgram_, "u_SpotDepth"), kSpotDepthUnit);
  gl_.Uniform1i(gl_.GetUniformLocation(paintProgram_, "u_Decal"), kDecalUnit);
  gl_.Uniform1i(gl_.GetUniformLocation(paintProgram_, "u_Unpainted"), kUnpaintedUnit);
  gl_.UseProgram(0);

  gl_.GenVertexArrays(1, &vao_);
  gl_.GenBuffers(1, &vbo_);
  gl_.BindVertexArray(vao_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(DecalPassVertex);
  gl_.EnableVertexAttribArray(0);
  gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(DecalPassVertex, x)));
  gl_.EnableVertexAttribArray(1);
  gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(DecalPassVertex, u)));
  gl_.BindVertexArray(0);

  // The spot's depth map, uploaded each stroke and read texel by texel (no filtering, no
  // comparison). One only: two used in turn, so an upload would never wait for the stroke
  // before, left a stroke after a frame unpainted under the software renderer.
  gl_.GenTextures(1, &spotDepth_);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, spotDepth_);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R32F, kPaintDepthMapSize, kPaintDepthMapSize, 0, GL_RED, GL_FLOAT, nullptr);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  gl_.GenFramebuffers(1, &paintFbo_);

  // The decal is sampled as the CPU samples it: bilinear from the full-size picture, whatever
  // mipmaps and filter the texture itself asks for.
  gl_.GenSamplers(1, &decalSampler_);
  gl_.SamplerParameteri(decalSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.SamplerParameteri(decalSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

GlDecalPass::~GlDecalPass() {
  if (decalSampler_) gl_.DeleteSamplers(1, &decalSampler_);
  if (paintFbo_) gl_.DeleteFramebuffers(1, &paintFbo_);
  if (spotDepth_) gl_.DeleteTextures(1, &spotDepth_);
  if (paintDepth_) gl_.DeleteRenderbuffers(1, &paintDepth_);
  if (vbo_) gl_.DeleteBuffers(1, &vbo_);
  if (vao_) gl_.DeleteVertexArrays(1, &vao_);
}

void GlDecalPass::KeepPictures() {
  for (const Ref<RenderTexture>& layer : painted_)
    if (RenderTexture* t = layer.get(); t && t->GpuNewer()) (void)t->Pixels();
  painted_.clear();
}

void GlDecalPass::Upload(const std::vector<DecalPassVertex>& corners) {
  gl_.BindVertexArray(vao_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = corners.size() * sizeof(DecalPassVertex);
  if (bytes > vboBytes_) vboBytes_ = std::max(bytes, vboBytes_ * 2);
  // Orphaned each time, so the upload never waits for a draw still reading the last one.
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
  gl_.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), corners.data());
}

void GlDecalPass::Draw(GLsizei corners, int mode) {
  gl_.Uniform1i(mode_, mode);
  gl_.DrawArrays(GL_TRIANGLES, 0, corners);
}

bool GlDecalPass::EnsureDepthBuffer(int width, int height) {
  if (paintDepth_ && paintDepthWidth_ == width && paintDepthHeight_ == height) return true;
  if (!paintDepth_) gl_.GenRenderbuffers(1, &paintDepth_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, paintDepth_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, paintFbo_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, paintDepth_);
  paintDepthWidth_ = width;
  paintDepthHeight_ = height;
  return true;
}

bool GlDecalPass::Begin(const DecalPassStroke& stroke, const std::vector<float>& spotDepth) {
  if (broken_ || !stroke.decal) return false;
  constexpr size_t kCells = static_cast<size_t>(kPaintDepthMapSize) * kPaintDepthMapSize;
  if (spotDepth.size() != kCells) {
    log::Error("DecalPainter: a spot depth map of " + std::to_string(spotDepth.size()) + " cells, not " +
               std::to_string(kCells) + "; painted on the CPU");
    return false;
  }
  erase_ = stroke.erase;
  const GLuint decal = host_.TextureName(*stroke.decal);

  // Uploaded, not drawn: a draw into a framebuffer of its own would end the GPU's batch before
  // the paint could start (on the software renderer a full wake-up and wait of its threads).
  gl_.ActiveTexture(GL_TEXTURE0 + kSpotDepthUnit);
  gl_.BindTexture(GL_TEXTURE_2D, spotDepth_);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPaintDepthMapSize, kPaintDepthMapSize, GL_RED, GL_FLOAT, spotDepth.data());

  gl_.Disable(GL_CULL_FACE);  // triangles laid out in texture space face either way
  gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_.SetClearDepth(1);  // a texel's first triangle wins against the cleared depth (Paint)
  gl_.UseProgram(paintProgram_);
  gl_.UniformMatrix4fv(paintMatrix_, 1, GL_FALSE, stroke.spotViewProjection.m);
  gl_.Uniform4f(tint_, stroke.color.r, stroke.color.g, stroke.color.b, stroke.color.a * stroke.strength);
  gl_.Uniform1f(depthBias_, stroke.depthBias);
  const GLint wrap = stroke.decal->wrapMode == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  gl_.SamplerParameteri(decalSampler_, GL_TEXTURE_WRAP_S, wrap);
  gl_.SamplerParameteri(decalSampler_, GL_TEXTURE_WRAP_T, wrap);
  gl_.ActiveTexture(GL_TEXTURE0 + kDecalUnit);
  gl_.BindTexture(GL_TEXTURE_2D, decal);
  gl_.BindSampler(kDecalUnit, decalSampler_);
  return true;
}

void GlDecalPass::Paint(RenderTexture& layer, const Texture& unpainted, const std::vector<DecalPassVertex>& triangles) {
  if (triangles.empty() || broken_) return;
  int w = 0, h = 0;
  const GLuint color = host_.LayerColor(layer, w, h);
  if (!color) {
    log::Error("DecalPainter: a paint layer has no picture on the GPU; nothing painted into it");
    return;
  }
  // Looked up (and uploaded) before anything is bound for the draw: an upload binds unit 0.
  const GLuint base = erase_ ? host_.TextureName(unpainted) : 0;
  EnsureDepthBuffer(w, h);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, paintFbo_);
  gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::Error("DecalPainter: a " + std::to_string(w) + "x" + std::to_string(h) +
               " paint layer cannot be drawn into on this GPU; decals are painted on the CPU from now on");
    broken_ = true;
    return;
  }
  gl_.ActiveTexture(GL_TEXTURE0 + kSpotDepthUnit);
  gl_.BindTexture(GL_TEXTURE_2D, spotDepth_);
  gl_.ActiveTexture(GL_TEXTURE0 + kUnpaintedUnit);
  gl_.BindTexture(GL_TEXTURE_2D, base);

  // Only the texels the triangles cover are cleared and drawn.
  float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
  for (const DecalPassVertex& c : triangles) {
    u0 = std::min(u0, c.u), v0 = std::min(v0, c.v);
    u1 = std::max(u1, c.u), v1 = std::max(v1, c.v);
  }
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const int x0 = std::clamp(static_cast<int>(std::floor(u0 * fw)) - 1, 0, w);
  const int y0 = std::clamp(static_cast<int>(std::floor(v0 * fh)) - 1, 0, h);
  const int x1 = std::clamp(static_cast<int>(std::ceil(u1 * fw)) + 1, 0, w);
  const int y1 = std::clamp(static_cast<int>(std::ceil(v1 * fh)) + 1, 0, h);
  if (x1 <= x0 || y1 <= y0) return;
  gl_.Viewport(0, 0, w, h);
  gl_.Enable(GL_SCISSOR_TEST);
  gl_.Scissor(x0, y0, x1 - x0, y1 - y0);

  Upload(triangles);
  const GLsizei n = static_cast<GLsizei>(triangles.size());
  // Every corner lies at one depth: the depth test lets only a texel's first triangle through, as
  // the CPU path writes each texel once.
  gl_.Enable(GL_DEPTH_TEST);
  gl_.DepthFunc(GL_LESS);
  gl_.DepthMask(GL_TRUE);
  gl_.Enable(GL_BLEND);
  gl_.Clear(GL_DEPTH_BUFFER_BIT);
  if (!erase_) {
    // colour = picture × k + old × (1 − k); alpha = k + old × (1 − k)
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Draw(n, 0);
  } else {
    // Every channel moves towards the unpainted one by k. Alpha cannot be both the factor and
    // the value in one blend, so it takes a second pass: first × (1 − k), then + unpainted × k.
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    Draw(n, 1);
    gl_.Clear(GL_DEPTH_BUFFER_BIT);
    gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    gl_.BlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ONE);
    Draw(n, 2);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  layer.MarkGpuNewer(source_);
  std::erase_if(painted_, [](const Ref<RenderTexture>& r) { return !r; });
  if (std::none_of(painted_.begin(), painted_.end(), [&](const Ref<RenderTexture>& r) { return r.get() == &layer; }))
    painted_.emplace_back(&layer);
}

void GlDecalPass::End() {
  gl_.BindSampler(kDecalUnit, 0);
  gl_.Disable(GL_SCISSOR_TEST);
  gl_.Disable(GL_BLEND);
  gl_.DepthFunc(GL_LEQUAL);
  gl_.BindVertexArray(0);
  gl_.UseProgram(0);
  host_.ForgetState();
}

}  // namespace eng::render
