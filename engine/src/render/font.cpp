// FreeType faces: advances and glyph rendering for UI text.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>

#include "engine/log.h"
#include "engine/render.h"

namespace eng::render {

// Opens font files with FreeType and gives, for a code point, its advance in font units and its
// coverage bitmap at a pixel size. Each Font has a library and face of its own, freed face first,
// because closing the library also destroys faces still open in it. FontTextMeasure feeds advances
// and metrics to the shared line layout, and OwningFontMeasure keeps both faces alive for it.
struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::unique_ptr<Font> Font::Open(const std::string& path) {
  std::unique_ptr<Font> font(new Font());
  font->face_ = std::make_unique<Face>();
  // The short circuit keeps FT_New_Face away from a library that failed to start. Index 0 takes
  // the file's first face.
  if (FT_Init_FreeType(&font->face_->library) != 0 || FT_New_Face(font->face_->library, path.c_str(), 0, &font->face_->face) != 0) {
    log::Error("Font: cannot open " + path);
    return nullptr;
  }
  const FT_Face f = font->face_->face;
  font->metrics_ = {static_cast<float>(f->units_per_EM), static_cast<float>(f->ascender),
                    static_cast<float>(f->descender), static_cast<float>(f->height)};
  return font;
}

Font::~Font() = default;

float Font::Advance(uint32_t cp) const {
  if (cp == '\t') cp = ' ';
  auto it = advances_.find(cp);
  if (it != advances_.end()) return it->second;
  const FT_UInt glyph = FT_Get_Char_Index(face_->face, cp);
  FT_Fixed a = 0;
  // Unscaled advances come back in whole font units, so a plain cast is enough. If the call fails,
  // 0 is cached.
  FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &a);
  const float v = static_cast<float>(a);
  advances_.emplace(cp, v);
  return v;
}

GlyphBitmap Font::Render(uint32_t cp, float ppem) const {
  GlyphBitmap out;
  FT_Face f = face_->face;
  // Sizes are 26.6 fixed point, and at 72 dpi a point is a pixel: 13.5 becomes 864.
  FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72);
  // Light hinting keeps horizontal shapes where the unhinted layout expects them.
  if (FT_Load_Char(f, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return out;
  const FT_Bitmap& b = f->glyph->bitmap;
  out.width = static_cast<int>(b.width);
  out.height = static_cast<int>(b.rows);
  out.left = f->glyph->bitmap_left;
  out.top = f->glyph->bitmap_top;
  out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  // Source rows lie `pitch` bytes apart, which can exceed the width; the copy is packed tightly.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.coverage[static_cast<size_t>(y * out.width + x)] = b.buffer[y * b.pitch + x];
  return out;
}

Vec2 FontTextMeasure::Measure(const std::string& text, float size, float wrapWidth, bool bold) const {
  const Font& f = bold ? bold_ : regular_;
  return MeasureLines(LayoutLines(DecodeUtf8(text), size, wrapWidth, f.Metrics(), [&f](uint32_t c) { return f.Advance(c); }),
                      size);
}

}  // namespace eng::render

namespace eng {
namespace {
/// Owns the faces it measures with.
class OwningFontMeasure final : public TextMeasure {
public:
  // Both pointers must be non-null. measure_ is declared last, so it binds to the fonts after they
  // have moved in.
  OwningFontMeasure(std::unique_ptr<render::Font> r, std::unique_ptr<render::Font> b)
      : regular_(std::move(r)), bold_(std::move(b)), measure_(*regular_, *bold_) {}
  Vec2 Measure(const std::string& text, float size, float wrapWidth, bool bold) const override {
    return measure_.Measure(text, size, wrapWidth, bold);
  }

private:
  std::unique_ptr<render::Font> regular_, bold_;
  render::FontTextMeasure measure_;
};
}  // namespace

std::unique_ptr<TextMeasure> CreateFontTextMeasure(const std::string& fontPath, const std::string& boldFontPath) {
  auto regular = render::Font::Open(fontPath);
  auto bold = render::Font::Open(boldFontPath);
  if (!regular || !bold) return nullptr;
  return std::make_unique<OwningFontMeasure>(std::move(regular), std::move(bold));
}
}  // namespace eng
