// FreeType faces for UI text: advances for layout and glyph bitmaps for the GL back-end's atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/draw2d.h"
#include "text_layout.h"

namespace eng::render {

struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;  // pixels from the pen position to the bitmap's left and top edges
  std::vector<uint8_t> coverage;  // rows top first
};

class Font {
public:
  /// Null (error logged) when the file cannot be read as a font.
  static std::unique_ptr<Font> Open(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontMetrics& Metrics() const { return metrics_; }
  /// Unhinted advance in font units (so layout does not depend on the pixel size).
  float Advance(uint32_t codePoint) const;
  /// The glyph drawn at `pixelsPerEm`; an empty bitmap for spaces and missing glyphs.
  GlyphBitmap Render(uint32_t codePoint, float pixelsPerEm) const;

private:
  Font() = default;
  struct Face;
  std::unique_ptr<Face> face_;
  FontMetrics metrics_;
  mutable std::unordered_map<uint32_t, float> advances_;
};

/// Measures with the fonts' own advances and the shared layout.
class FontTextMeasure final : public TextMeasure {
public:
  FontTextMeasure(const Font& regular, const Font& bold) : regular_(regular), bold_(bold) {}
  Vec2 Measure(const std::string& text, float size, float wrapWidth, bool bold) const override;

private:
  const Font& regular_;
  const Font& bold_;
};

}  // namespace eng::render
