// CPU textures (pixels, PNG decode and encode through libspng), render textures and cube textures.
#include "engine/reflect_codec.h"
#include "engine/texture.h"

#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "engine/runtime.h"

namespace eng {
namespace {

// Frees the libspng context on every return path of LoadPng and EncodePng. ctx is null when
// libspng could not make one, so both test it before use. Copying is deleted because two owners
// would free the same context twice.
struct SpngContext {
  spng_ctx* ctx;
  explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
  ~SpngContext() { spng_ctx_free(ctx); }
  SpngContext(const SpngContext&) = delete;
  SpngContext& operator=(const SpngContext&) = delete;
};

// ok reports only whether the file opened, which tells an unreadable file from an empty one: the
// latter gives ok == true and no bytes, and LoadPng then rejects them.
std::vector<uint8_t> ReadFileBytes(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// n must be above 0. Any mode other than Clamp repeats: the remainder of a negative index is
// negative in C++, so it is shifted up by n, e.g. i = -1, n = 4 gives r = -1 and returns 3.
int WrapIndex(int i, int n, WrapMode mode) {
  if (mode == WrapMode::Clamp) return std::clamp(i, 0, n - 1);
  const int r = i % n;
  return r < 0 ? r + n : r;
}

}  // namespace

// Starts out loaded, so the first access keeps these blank pixels and does not go looking for a
// file.
Texture::Texture(int width, int height) {
  loaded_ = true;
  Resize(width, height);
}

void Texture::Describe(TypeBuilder<Texture>& t) {
  t.Field("file", &Texture::file).Field("filterMode", &Texture::filterMode).Field("wrapMode", &Texture::wrapMode);
  t.Field("mipmaps", &Texture::mipmaps);
}

// Called first by the accessors, so file reading and GPU read-back wait until someone needs the
// pixels. A pending GPU picture is taken before loaded_ is tested, since a texture already loaded
// may still be behind the GPU.
void Texture::EnsureLoaded() const {
  if (gpuNewer_) FetchGpuPicture();
  if (loaded_) return;
  // Set before the read, so a missing or broken file is tried and logged once, not on every
  // access.
  loaded_ = true;
  if (file.empty()) return;
  Runtime* rt = Runtime::Current();
  std::optional<std::string> bytes = rt ? rt->ReadContentFile(file) : std::nullopt;
  if (!bytes) {
    log::Error("Texture " + ResourcePath() + ": cannot read " + file);
    return;
  }
  const_cast<Texture*>(this)->LoadPng(std::vector<uint8_t>(bytes->begin(), bytes->end()));
}

int Texture::Width() const {
  EnsureLoaded();
  return width_;
}
int Texture::Height() const {
  EnsureLoaded();
  return height_;
}

// Copies the picture back from the GPU. Only RenderTexture::MarkGpuNewer sets gpuNewer_, which is
// what makes the downcast below valid. If the source is gone or the read fails, the previous CPU
// pixels stay.
void Texture::FetchGpuPicture() const {
  // Cleared before ReadPicture, so a source that asks this texture for its size or pixels does not
  // come back in here.
  gpuNewer_ = false;
  const std::shared_ptr<GpuPictureSource> source = gpuPicture_.lock();
  gpuPicture_.reset();
  if (!source) return;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!source->ReadPicture(static_cast<const RenderTexture&>(*this), px, w, h)) return;
  // Pixel access indexes by width_ and height_, so a buffer that is not exactly w * h * 4 bytes is
  // refused before any member changes.
  if (w <= 0 || h <= 0 || px.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return;
  pixels_ = std::move(px);
  width_ = w;
  height_ = h;
  loaded_ = true;
}

// Discards the old picture, even at an unchanged size, and leaves transparent black. A pending GPU
// picture is dropped too, or the next access would overwrite the new size and pixels. Negative
// sizes become 0.
void Texture::Resize(int width, int height) {
  gpuNewer_ = false;
  gpuPicture_.reset();
  loaded_ = true;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

const std::vector<uint8_t>& Texture::Pixels() const {
  EnsureLoaded();
  return pixels_;
}
// Edits through this reference must keep the size at width * height * 4. Pointers into it do not
// survive a Resize or a load.
std::vector<uint8_t>& Texture::MutablePixels() {
  EnsureLoaded();
  return pixels_;
}

// Coordinates outside the picture read the nearest edge texel, while SetPixel32 ignores them. An
// empty picture gives a default Color32.
Color32 Texture::GetPixel32(int x, int y) const {
  EnsureLoaded();
  if (width_ <= 0 || height_ <= 0) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Color Texture::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }

// Does not call Apply; a caller writing many texels calls it once at the end, as MakeGradient
// does.
void Texture::SetPixel32(int x, int y, Color32 c) {
  EnsureLoaded();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Texture::SetPixel(int x, int y, Color c) { SetPixel32(x, y, Color32::FromColor(c)); }

void Texture::Fill(Color32 c) {
  EnsureLoaded();
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
    pixels_[i] = c.r;
    pixels_[i + 1] = c.g;
    pixels_[i + 2] = c.b;
    pixels_[i + 3] = c.a;
  }
}

// Blends the four nearest texels whatever filterMode says; wrapMode decides what lies past the
// edges.
Color Texture::Sample(float u, float v) const {
  EnsureLoaded();
  if (width_ <= 0 || height_ <= 0) return Color::Clear();
  // Texel centres sit at half positions, hence the 0.5. With width 4, u = 0.5 gives fx = 1.5:
  // texels 1 and 2, half each. u = 0 gives fx = -0.5: texels -1 and 0, which Clamp turns into 0
  // and 0, and repeating into 3 and 0.
  const float fx = u * static_cast<float>(width_) - 0.5f, fy = v * static_cast<float>(height_) - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  auto at = [&](int x, int y) { return GetPixel(WrapIndex(x, width_, wrapMode), WrapIndex(y, height_, wrapMode)); };
  const Color a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  auto mix = [](Color p, Color q, float t) {
    return Color{Lerp(p.r, q.r, t), Lerp(p.g, q.g, t), Lerp(p.b, q.b, t), Lerp(p.a, q.a, t)};
  };
  return mix(mix(a, b, tx), mix(c, d, tx), ty);
}

// Each step runs only while err is 0, so the log names the first failure. Members change only
// after a full decode, so a rejected picture leaves the old one in place.
bool Texture::LoadPng(const std::vector<uint8_t>& bytes) {
  SpngContext dec(0);
  if (!dec.ctx) return false;
  const std::string what = "Texture " + (ResourcePath().empty() ? file : ResourcePath());
  // A corrupt or hostile picture must not exhaust memory: a 76-byte header may claim any size,
  // and the pixels are allocated from it. The caps are checked before anything is allocated.
  spng_set_image_limits(dec.ctx, kMaxPngSide, kMaxPngSide);
  spng_set_chunk_limits(dec.ctx, kMaxPngChunkBytes, kMaxPngChunkBytes * 4);
  int err = spng_set_png_buffer(dec.ctx, bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  if (!err) err = spng_get_ihdr(dec.ctx, &ihdr);
  size_t size = 0;
  if (!err) err = spng_decoded_image_size(dec.ctx, SPNG_FMT_RGBA8, &size);
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the cap.
  if (!err && (ihdr.width == 0 || ihdr.height == 0 || uint64_t{ihdr.width} * ihdr.height > kMaxPngPixels)) {
    log::Error(what + ": a picture of " + std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height) +
               " pixels is over the cap of " + std::to_string(kMaxPngPixels) + " pixels");
    return false;
  }
  std::vector<uint8_t> rgba;
  if (!err) {
    rgba.resize(size);
    // SPNG_DECODE_TRNS turns a tRNS chunk into alpha; without it such pictures would come out
    // opaque.
    err = spng_decode_image(dec.ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  if (err) {
    log::Error(what + ": not a readable PNG (" + spng_strerror(err) + ")");
    return false;
  }
  const int w = static_cast<int>(ihdr.width), h = static_cast<int>(ihdr.height);
  // PNG rows run top first; ours bottom first.
  pixels_.resize(rgba.size());
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 3, our row 0 is taken from PNG row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(&rgba[static_cast<size_t>(h - 1 - y) * row], row, &pixels_[static_cast<size_t>(y) * row]);
  width_ = w;
  height_ = h;
  loaded_ = true;
  Apply();
  return true;
}

bool Texture::LoadPngFile(const std::string& path) {
  bool ok = false;
  std::vector<uint8_t> bytes = ReadFileBytes(path, ok);
  if (!ok) {
    log::Error("Texture: cannot read " + path);
    return false;
  }
  return LoadPng(bytes);
}

// Returns an empty vector for an empty picture or any failure; SavePng relies on that.
std::vector<uint8_t> Texture::EncodePng() const {
  EnsureLoaded();
  if (width_ <= 0 || height_ <= 0) return {};
  SpngContext enc(SPNG_CTX_ENCODER);
  if (!enc.ctx) return {};
  spng_set_option(enc.ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width_);
  ihdr.height = static_cast<uint32_t>(height_);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(enc.ctx, &ihdr);
  const size_t row = static_cast<size_t>(width_) * 4;
  // Flipped into a copy, since PNG wants the top row first and pixels_ must keep its own order.
  std::vector<uint8_t> flipped(pixels_.size());
  for (int y = 0; y < height_; ++y)
    std::copy_n(&pixels_[static_cast<size_t>(height_ - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
  int err = spng_encode_image(enc.ctx, flipped.data(), flipped.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (err) {
    log::Error(std::string("Texture: PNG encoding failed (") + spng_strerror(err) + ")");
    return {};
  }
  size_t len = 0;
  // With SPNG_ENCODE_TO_BUFFER the finished buffer passes to the caller, who releases it with
  // free, so it is copied into the vector first.
  void* buf = spng_get_png_buffer(enc.ctx, &len, &err);
  if (!buf || err) return {};
  std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
  std::free(buf);
  return out;
}

bool Texture::SavePng(const std::string& path) const {
  // Encoded before the file is opened, so a failed encode does not truncate an existing file.
  const std::vector<uint8_t> png = EncodePng();
  if (png.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    log::Error("Texture: cannot write " + path);
    return false;
  }
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closed here so a write that fails only as the buffer goes out (a full disk) counts as failed.
  out.close();
  if (out.fail()) {
    log::Error("Texture: could not write all of " + path);
    return false;
  }
  return true;
}

// Only records where the newer picture is; EnsureLoaded fetches it on the next CPU access. The
// weak pointer keeps the texture from prolonging the source's life.
void RenderTexture::MarkGpuNewer(std::weak_ptr<GpuPictureSource> source) {
  gpuPicture_ = std::move(source);
  gpuNewer_ = true;
}

void RenderTexture::Describe(TypeBuilder<RenderTexture>& t) {
  t.Field("width", &RenderTexture::width).Field("height", &RenderTexture::height);
  t.Field("depthBuffer", &RenderTexture::depthBuffer);
}

// ---- cube textures ---------------------------------------------------------------------------------

void Cubemap::Describe(TypeBuilder<Cubemap>& t) { t.Field("faces", &Cubemap::faces); }

// True for exactly six non-empty square faces of one size. size stays -1 until the first face has
// set it.
bool Cubemap::Complete() const {
  if (faces.size() != 6) return false;
  int size = -1;
  for (const Ref<Texture>& f : faces) {
    if (!f || f->Width() <= 0 || f->Width() != f->Height()) return false;
    if (size >= 0 && f->Width() != size) return false;
    size = f->Width();
  }
  return true;
}

// Mixes in the face versions, so a change made directly to a face shows without Apply on the cube.
// With version_ 2 and six faces at version 1 the result is 2 + 6 * 7919 = 47516.
uint64_t Cubemap::Version() const {
  uint64_t v = version_;
  for (const Ref<Texture>& f : faces)
    if (f) v += f->Version() * 7919u;
  return v;
}

// owned_ holds the textures and faces refers to them. Being held by unique_ptr, they keep their
// addresses as owned_ grows.
void Cubemap::MakeSolid(int size, Color32 c) {
  owned_.clear();
  faces.clear();
  for (int i = 0; i < 6; ++i) {
    owned_.push_back(std::make_unique<Texture>(size, size));
    owned_.back()->Fill(c);
    faces.emplace_back(owned_.back().get());
  }
  Apply();
}

void Cubemap::MakeGradient(int size, Color zenith, Color horizon, Color ground) {
  MakeSolid(size, {0, 0, 0, 255});
  // The direction through each texel, per face, in the usual cube layout.
  auto dir = [](int face, float s, float t) -> Vec3 {
    switch (face) {
      case 0: return {1, -t, -s};
      case 1: return {-1, -t, s};
      case 2: return {s, 1, t};
      case 3: return {s, -1, -t};
      case 4: return {s, -t, 1};
      default: return {-s, -t, -1};
    }
  };
  for (int f = 0; f < 6; ++f)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Maps texel centres to -1..1: with size 4, x = 0 gives -0.75 and x = 3 gives 0.75.
        const float s = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
        // Cube faces are stored top row first; ours bottom first.
        const float t = (static_cast<float>(size - 1 - y) + 0.5f) / static_cast<float>(size) * 2 - 1;
        // The y of the unit direction is the sine of the elevation: 1 straight up, 0 at the
        // horizon, -1 straight down.
        const float up = dir(f, s, t).Normalized().y;
        Color c;
        if (up >= 0) {
          // The square root leaves the horizon colour quickly: up = 0.25 is already halfway to the
          // zenith.
          const float k = std::pow(up, 0.5f);
          c = {Lerp(horizon.r, zenith.r, k), Lerp(horizon.g, zenith.g, k), Lerp(horizon.b, zenith.b, k), 1};
        } else {
          // Full ground colour is reached at up = -0.25; up = -0.1 gives k = 0.4. Both branches
          // give k = 0 at the horizon, so no seam shows there.
          const float k = std::min(1.0f, -up * 4);
          c = {Lerp(horizon.r, ground.r, k), Lerp(horizon.g, ground.g, k), Lerp(horizon.b, ground.b, k), 1};
        }
        owned_[static_cast<size_t>(f)]->SetPixel(x, y, c);
      }
  Apply();
}

}  // namespace eng
