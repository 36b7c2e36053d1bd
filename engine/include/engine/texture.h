/// Pictures as assets: CPU-side RGBA8 textures (loaded from PNG files in the content folder or
/// made in code), render textures cameras draw into, and cube textures for reflections. The
/// renderer uploads a texture on first use and again whenever Apply has moved its version.
///
/// A texture's resource file names its picture:
///   {"asset": "Texture", "fields": {"file": "textures/road.png", "filterMode": 1, "wrapMode": 0}}
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/math.h"

namespace eng {

class RenderTexture;

/// Brings a render texture's CPU pixels up to date with a picture drawn into it on the GPU (the
/// decal painter's layers): the back-end that drew it.
class GpuPictureSource {
public:
  virtual ~GpuPictureSource() = default;
  /// The GPU picture of `texture` into `pixels` (RGBA8 rows bottom first) with its size; false
  /// when there is none.
  virtual bool ReadPicture(const RenderTexture& texture, std::vector<uint8_t>& pixels, int& width, int& height) = 0;
};

enum class FilterMode : uint8_t { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class WrapMode : uint8_t { Repeat = 0, Clamp = 1 };

class Texture : public Asset {
  ENG_TYPE(Texture, Asset)
  Texture() = default;
  /// A texture of `width` × `height` pixels, every one transparent black.
  Texture(int width, int height);

  std::string file;  // PNG under the content folder, read on first use; empty when made in code
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;
  bool mipmaps = true;  // built on upload when filtering is Trilinear

  /// Pixels across and up (for a render texture, the size it is drawn at).
  virtual int Width() const;
  virtual int Height() const;
  /// Resizes to `width` × `height` transparent black pixels (0 × 0 allowed).
  void Resize(int width, int height);

  /// Pixel (x, y) counted from the bottom-left corner. Reading outside clamps to the edge;
  /// writing outside is ignored. Writes show on screen after Apply.
  Color GetPixel(int x, int y) const;
  Color32 GetPixel32(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void SetPixel32(int x, int y, Color32 c);
  /// Bilinear sample at texture coordinates (u, v) in 0..1, wrapped as wrapMode says.
  Color Sample(float u, float v) const;
  /// Rows bottom first, 4 bytes per pixel.
  const std::vector<uint8_t>& Pixels() const;
  std::vector<uint8_t>& MutablePixels();
  void Fill(Color32 c);

  /// Publishes pixel changes to the renderer.
  void Apply() { ++version_; }
  uint64_t Version() const { return version_; }

  /// The largest PNG LoadPng decodes: kMaxPngSide pixels a side and kMaxPngPixels in all (64 MiB
  /// of RGBA), each metadata chunk at most kMaxPngChunkBytes.
  static constexpr uint32_t kMaxPngSide = 8192;
  static constexpr uint64_t kMaxPngPixels = uint64_t{4096} * 4096;
  static constexpr uint32_t kMaxPngChunkBytes = 1u << 20;
  /// Replaces the pixels with a decoded PNG (any bit depth or colour type). False, with the
  /// error logged and the texture unchanged, when the bytes are not a readable PNG or the
  /// picture is over the caps above.
  bool LoadPng(const std::vector<uint8_t>& bytes);
  /// Reads a PNG file (an absolute path, or relative to the working folder).
  bool LoadPngFile(const std::string& path);
  /// The pixels as an RGBA8 PNG; empty when encoding fails.
  std::vector<uint8_t> EncodePng() const;
  bool SavePng(const std::string& path) const;

  /// True for render textures: their picture lives on the GPU, and the CPU pixels hold only
  /// what the last read-back left.
  virtual bool IsRenderTarget() const { return false; }

  static void Describe(TypeBuilder<Texture>& t);

protected:
  void EnsureLoaded() const;
  mutable std::vector<uint8_t> pixels_;
  mutable int width_ = 0, height_ = 0;
  mutable bool loaded_ = false;  // `file` has been read (or there is none)
  mutable uint64_t version_ = 1;
  // Set on a render texture drawn on the GPU since its CPU pixels were last set: the first read
  // of the pixels fetches that picture from `gpuPicture_`.
  mutable bool gpuNewer_ = false;
  mutable std::weak_ptr<GpuPictureSource> gpuPicture_;

private:
  void FetchGpuPicture() const;
};

/// A texture cameras draw into (Camera::targetTexture), with a depth buffer of its own; it can be
/// shown like any texture and read back into a CPU texture (Renderer::ReadBack).
class RenderTexture : public Texture {
  ENG_TYPE(RenderTexture, Texture)
  RenderTexture() { mipmaps = false; filterMode = FilterMode::Bilinear; wrapMode = WrapMode::Clamp; }
  RenderTexture(int w, int h) : RenderTexture() { width = w; height = h; }
  int width = 256, height = 256;  // pixels; a change takes effect at the next frame drawn into it
  bool depthBuffer = true;
  bool IsRenderTarget() const override { return true; }
  /// Its picture was drawn on the GPU by `source` after the CPU pixels were last set: the first
  /// read of the pixels (Pixels, GetPixel32, MutablePixels, Sample...) fetches it from there,
  /// once, so a caller that never reads pays nothing. It does not move the version (the GPU
  /// already shows it). When the source is gone by then, the pixels stay as they were; Resize
  /// drops the mark.
  void MarkGpuNewer(std::weak_ptr<GpuPictureSource> source);
  bool GpuNewer() const { return gpuNewer_; }
  int Width() const override { return width; }
  int Height() const override { return height; }
  static void Describe(TypeBuilder<RenderTexture>& t);
};

/// Six square faces in the order +x, −x, +y, −y, +z, −z, for reflections ("_Cube").
class Cubemap : public Asset {
  ENG_TYPE(Cubemap, Asset)
  std::vector<Ref<Texture>> faces;  // six textures of one size
  /// A cube of `size` pixels per side, every face one colour; the faces are owned by the cube.
  void MakeSolid(int size, Color32 c);
  /// A cube painted from a vertical gradient (sky above, ground below), for reflections when
  /// there is no authored cube; faces owned by the cube.
  void MakeGradient(int size, Color zenith, Color horizon, Color ground);
  bool Complete() const;  // six faces of one square size
  void Apply() { ++version_; }
  uint64_t Version() const;
  static void Describe(TypeBuilder<Cubemap>& t);

private:
  std::vector<std::unique_ptr<Texture>> owned_;
  uint64_t version_ = 1;
};

}  // namespace eng
