// Line layout of UI text, shared by the GL back-end's drawing, its text measure and the headless
// estimate, so that all three break and size lines the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/draw2d.h"

namespace eng::render {

/// Vertical metrics in font units.
struct FontMetrics {
  float unitsPerEm = 2048, ascender = 1901, descender = -483, height = 2384;
  /// Pixels per font unit for a line `size` pixels high.
  float Scale(float size) const { return size / height; }
};

/// Code points of UTF-8 text; each ill-formed sequence becomes U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

struct TextLine {
  size_t begin = 0, end = 0;  // code point range, without the break
  float width = 0;            // pixels, trailing spaces left out
};

/// Advance of a code point in font units.
using AdvanceFn = std::function<float(uint32_t codePoint)>;

/// Breaks at "\n" and, when wrapWidth > 0, before the word that would pass it (a word longer
/// than a line breaks between characters). Empty text has no lines.
std::vector<TextLine> LayoutLines(const std::vector<uint32_t>& text, float size, float wrapWidth,
                                  const FontMetrics& metrics, const AdvanceFn& advance);

/// Widest line by line count × size.
Vec2 MeasureLines(const std::vector<TextLine>& lines, float size);

/// Where the first line's top-left sits for a block of `lines` in `rect`, and each line's left
/// edge: alignment picks the corner, edge or centre.
float BlockTop(const Rect& rect, TextAlign align, size_t lines, float size);
float LineLeft(const Rect& rect, TextAlign align, float lineWidth);

/// Font-unit advances of the two UI faces (regular and bold) from built-in tables.
float EstimatedAdvance(uint32_t codePoint, bool bold);

}  // namespace eng::render
