// The GL back-end's decal painting: the spot's depth map (made on the CPU) uploaded, then each
// layer's triangles drawn in texture space into the layer's render target, with the decal projected from the spot in the
// shader. Lives inside the GL back-end, which lends it textures and render targets.
#pragma once

#include <memory>
#include <vector>

#include "decal_pass.h"
#include "engine/object.h"
#include "engine/texture.h"
#include "gl_api.h"

namespace eng::render {

class GlDecalPass final : public DecalPass {
public:
  /// What the GL back-end lends the pass.
  class Host {
  public:
    /// The GL name of `texture`, uploaded first when it is stale (which binds texture unit 0).
    virtual GLuint TextureName(const Texture& texture) = 0;
    /// The colour texture of `layer`'s render target and its size, made (and given the layer's
    /// applied CPU picture) when needed; 0 when there is none.
    virtual GLuint LayerColor(const RenderTexture& layer, int& width, int& height) = 0;
    /// The picture in `layer`'s render target, rows bottom first; false when it has none. Leaves
    /// the framebuffer being drawn into bound.
    virtual bool ReadLayer(const RenderTexture& layer, std::vector<uint8_t>& pixels, int& width, int& height) = 0;
    /// The pass changed GL state behind the back-end's caches: forget them.
    virtual void ForgetState() = 0;

  protected:
    ~Host() = default;
  };

  /// `paintProgram` is the linked "decal-paint" program, owned by the back-end. The context must
  /// be current.
  GlDecalPass(const GlApi& gl, Host& host, GLuint paintProgram);
  ~GlDecalPass() override;  // frees the pass's GL objects; the context must be current
  GlDecalPass(const GlDecalPass&) = delete;
  GlDecalPass& operator=(const GlDecalPass&) = delete;

  /// Fetches the picture of every layer still marked as painted here into its CPU pixels: the
  /// back-end calls it before it frees the render targets, so the paint outlives the renderer.
  void KeepPictures();

  bool Begin(const DecalPassStroke& stroke, const std::vector<float>& spotDepth) override;
  void Paint(RenderTexture& layer, const Texture& unpainted, const std::vector<DecalPassVertex>& triangles) override;
  void End() override;

private:
  class Source;
  void Upload(const std::vector<DecalPassVertex>& corners);
  void Draw(GLsizei corners, int mode);
  bool EnsureDepthBuffer(int width, int height);

  const GlApi& gl_;
  Host& host_;
  std::shared_ptr<Source> source_;  // handed weakly to the layers it paints
  std::vector<Ref<RenderTexture>> painted_;
  GLuint paintProgram_;
  GLint paintMatrix_ = -1, tint_ = -1, depthBias_ = -1, mode_ = -1;
  GLuint vao_ = 0, vbo_ = 0;
  size_t vboBytes_ = 0;
  GLuint spotDepth_ = 0;                      // the spot's depth map (R32F, uploaded per stroke)
  GLuint paintFbo_ = 0, paintDepth_ = 0;      // a layer's colour and a depth buffer of its size
  int paintDepthWidth_ = 0, paintDepthHeight_ = 0;
  GLuint decalSampler_ = 0;
  bool erase_ = false;
  bool broken_ = false;  // a framebuffer could not be completed: every paint goes to the CPU
};

}  // namespace eng::render
