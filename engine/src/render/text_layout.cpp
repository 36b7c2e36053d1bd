// UI text layout (UTF-8 decoding, line breaking, alignment) and the built-in font tables behind
// the headless text measure.
#include "text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/render.h"

namespace eng::render {

// The lead byte fixes the length and the first payload bits, and each continuation byte then adds
// six more. Every pass consumes at least one byte and yields one code point, so the input's byte
// count is enough to reserve.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0, min = 0;
    // `min` is the smallest code point that needs this length, which catches overlong forms: C0 80
    // decodes to 0, below 0x80. A stray continuation byte or a lead of F8 and above leaves `len`
    // at 0.
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
    int k = 1;
    for (; len && k < len && i + static_cast<size_t>(k) < s.size(); ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!len || k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Skips only the bytes that were accepted, so the one that broke the sequence is read again
      // as a new start: E2 82 41 gives one U+FFFD, then 'A'.
      i += static_cast<size_t>(std::max(1, len ? k : 1));
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// Greedy, in one pass: `x` is the width of the current line up to `i`, and a break sets the start
// of the next line and rebuilds `x`.
std::vector<TextLine> LayoutLines(const std::vector<uint32_t>& text, float size, float wrapWidth,
                                  const FontMetrics& metrics, const AdvanceFn& advance) {
  std::vector<TextLine> lines;
  if (text.empty()) return lines;
  const float scale = metrics.Scale(size);
  std::vector<float> adv(text.size());
  for (size_t i = 0; i < text.size(); ++i) adv[i] = text[i] == '\n' ? 0 : advance(text[i]) * scale;
  // Trailing spaces count for nothing in the width, so they don't shift centred or right-aligned
  // lines, but the range still holds them.
  auto push = [&](size_t b, size_t e) {
    size_t end = e;
    while (end > b && text[end - 1] == ' ') --end;
    float w = 0;
    for (size_t i = b; i < end; ++i) w += adv[i];
    lines.push_back({b, e, w});
  };
  // SIZE_MAX means the current line has no space to break at yet.
  size_t start = 0, lastSpace = SIZE_MAX;
  float x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = text[i];
    if (c == '\n') {
      push(start, i);
      start = i + 1;
      x = 0;
      lastSpace = SIZE_MAX;
      continue;
    }
    // Spaces may hang past the edge without causing a break. `i > start` gives each line at least
    // one character, however narrow the wrap width.
    if (wrapWidth > 0 && c != ' ' && i > start && x + adv[i] > wrapWidth + 1e-3f) {
      // With advances of 10 and a wrap width of 45, "ab cde" overflows at 'd' (40 + 10): "ab" is
      // pushed, the space belongs to neither line, and `x` restarts at 10 for the 'c' carried
      // over.
      if (lastSpace != SIZE_MAX) {
        push(start, lastSpace);
        start = lastSpace + 1;
      } else {
        push(start, i);
        start = i;
      }
      lastSpace = SIZE_MAX;
      x = 0;
      for (size_t k = start; k < i; ++k) x += adv[k];
      // The rest of the word may still be too long for a line of its own.
      if (i > start && x + adv[i] > wrapWidth + 1e-3f) {
        // For example, at wrap width 45, 30 of the word follows 10 of earlier text and the next
        // character is 20 wide: 60 breaks at the space, and 50 still doesn't fit.
        push(start, i);
        start = i;
        x = 0;
      }
    }
    if (c == ' ') lastSpace = i;
    x += adv[i];
  }
  // Runs even when nothing follows the last break, so "a\n" has two lines, the second empty.
  push(start, text.size());
  return lines;
}

Vec2 MeasureLines(const std::vector<TextLine>& lines, float size) {
  float w = 0;
  for (const TextLine& l : lines) w = std::max(w, l.width);
  return {w, static_cast<float>(lines.size()) * size};
}

// y points up, so the result is the block's upper edge. Two lines of 20 centred in a height of 100
// start at 70, leaving 30 above and below.
float BlockTop(const Rect& r, TextAlign a, size_t lines, float size) {
  const float h = static_cast<float>(lines) * size;
  const int row = static_cast<int>(a) / 3;  // 0 top, 1 middle, 2 bottom
  if (row == 0) return r.y + r.height;
  if (row == 1) return r.y + (r.height + h) * 0.5f;
  return r.y + h;
}

// A line wider than the rectangle gives a centred start left of `r.x`, overhanging equally on both
// sides.
float LineLeft(const Rect& r, TextAlign a, float w) {
  const int col = static_cast<int>(a) % 3;  // 0 left, 1 centre, 2 right
  if (col == 0) return r.x;
  if (col == 1) return r.x + (r.width - w) * 0.5f;
  return r.x + r.width - w;
}

namespace {
// Advance widths in font units (2048 per em) of the UI faces for U+0020..U+007E, then
// U+00A0..U+00FF; read once from the fonts the GL back-end draws with.
constexpr uint16_t kRegular[191] = {
    651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799, 690, 799, 1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995, 1298, 1253,
    1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716,
    651, 821, 1303, 1303, 1303, 1303, 690, 1024, 1024, 2048, 965, 1253, 1716, 739, 2048, 1024,
    1024, 1716, 821, 821, 1024, 1303, 1303, 651, 1024, 821, 965, 1253, 1985, 1985, 1985, 1087,
    1401, 1401, 1401, 1401, 1401, 1401, 1995, 1430, 1294, 1294, 1294, 1294, 604, 604, 604, 604,
    1587, 1532, 1612, 1612, 1612, 1612, 1612, 1716, 1612, 1499, 1499, 1499, 1499, 1251, 1239, 1290,
    1255, 1255, 1255, 1255, 1255, 1255, 2011, 1126, 1260, 1260, 1260, 1260, 569, 569, 569, 569,
    1253, 1298, 1253, 1253, 1253, 1253, 1253, 1716, 1253, 1298, 1298, 1298, 1298, 1212, 1300, 1212};
// Must keep the order and length of kRegular, since one index serves both tables.
constexpr uint16_t kBold[191] = {
    713, 934, 1067, 1716, 1425, 2052, 1786, 627, 936, 936, 1071, 1716, 778, 850, 778, 748,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819, 819, 1716, 1716, 1716, 1188,
    2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762, 762, 1587, 1305, 2038, 1714, 1741,
    1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936, 748, 936, 1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891, 1466, 1458, 702, 702, 1362, 702, 2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979, 1458, 1335, 1892, 1321, 1335, 1192, 1458, 748, 1458, 1716,
    713, 934, 1425, 1425, 1303, 1425, 748, 1024, 1024, 2048, 1155, 1323, 1716, 850, 2048, 1024,
    1024, 1716, 897, 897, 1024, 1507, 1303, 778, 1024, 897, 1155, 1323, 2120, 2120, 2120, 1188,
    1585, 1585, 1585, 1585, 1585, 1585, 2222, 1503, 1399, 1399, 1399, 1399, 762, 762, 762, 762,
    1716, 1714, 1741, 1741, 1741, 1741, 1741, 1716, 1741, 1663, 1663, 1663, 1663, 1483, 1511, 1473,
    1382, 1382, 1382, 1382, 1382, 1382, 2146, 1214, 1389, 1389, 1389, 1389, 702, 702, 702, 702,
    1407, 1458, 1407, 1407, 1407, 1407, 1407, 1716, 1407, 1458, 1458, 1458, 1458, 1335, 1466, 1335};

// Uses the default FontMetrics, whose 2048 units per em match the tables. A regular "o" at size 20
// measures 1253 × 20 / 2384, about 10.5 wide, and 20 high.
class EstimateMeasure final : public TextMeasure {
public:
  Vec2 Measure(const std::string& text, float size, float wrapWidth, bool bold) const override {
    const FontMetrics metrics;
    return MeasureLines(LayoutLines(DecodeUtf8(text), size, wrapWidth, metrics,
                                    [bold](uint32_t c) { return EstimatedAdvance(c, bold); }),
                        size);
  }
};
}  // namespace

float EstimatedAdvance(uint32_t c, bool bold) {
  const uint16_t* t = bold ? kBold : kRegular;
  if (c == '\t') c = ' ';
  if (c >= 0x20 && c <= 0x7E) return t[c - 0x20];
  // The first 95 entries cover U+0020 to U+007E, so U+00E9 is at 95 + 73 = 168 and U+00FF at 190,
  // the last.
  if (c >= 0xA0 && c <= 0xFF) return t[95 + (c - 0xA0)];
  return t['o' - 0x20];  // other scripts: about a lower-case letter
}

}  // namespace eng::render

namespace eng {
// Built on the first call and kept until the program ends, so callers may hold the reference.
const TextMeasure& EstimatedTextMeasure() {
  static const render::EstimateMeasure measure;
  return measure;
}
}  // namespace eng
