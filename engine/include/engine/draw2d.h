/// The 2-D draw list the UI fills each frame and the renderer draws over the 3-D scene, in order.
/// Coordinates are pixels from the bottom-left corner of the screen (or of the render target).
/// The frame's list is World().Single<eng::DrawList>().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

class Texture;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

enum class TextAlign : uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct DrawQuad {
  Rect rect;
  Color color = Color::White();
  const Texture* texture = nullptr;  // null: the picture at texturePath, or a plain colour
  std::string texturePath;           // resource path of a picture the renderer loads; empty: none
  Rect uv{0, 0, 1, 1};               // texture coordinates of the rectangle's corners
  float fillAmount = 1;              // horizontal fill from the left, 0..1
  float cornerRadius = 0;            // pixels; rounded rectangles for buttons and panels
  Rect clip{0, 0, 0, 0};             // width 0: no clipping
  float rotation = 0;                // degrees anticlockwise about `pivot` (a gauge's needle)
  Vec2 pivot{0.5f, 0.5f};            // the point it turns about, as a fraction of `rect`
};

struct DrawText {
  Rect rect;
  std::string text;  // UTF-8; "\n" breaks lines, long lines wrap at the rectangle's width
  float size = 24;   // pixel height of a line
  Color color = Color::White();
  TextAlign align = TextAlign::Center;
  bool bold = false;
  Rect clip{0, 0, 0, 0};
};

/// Commands in painter's order; the UI appends, the renderer draws and clears.
class DrawList {
public:
  struct Command {
    enum class Kind : uint8_t { Quad, Text } kind;
    size_t index;
  };
  void Add(const DrawQuad& q) {
    commands_.push_back({Command::Kind::Quad, quads_.size()});
    quads_.push_back(q);
  }
  /// Under everything added so far and later (a picture standing in for a 3-D view).
  void AddFirst(const DrawQuad& q) {
    commands_.insert(commands_.begin(), {Command::Kind::Quad, quads_.size()});
    quads_.push_back(q);
  }
  void Add(const DrawText& t) {
    commands_.push_back({Command::Kind::Text, texts_.size()});
    texts_.push_back(t);
  }
  void Clear() {
    commands_.clear();
    quads_.clear();
    texts_.clear();
  }
  const std::vector<Command>& Commands() const { return commands_; }
  const DrawQuad& Quad(size_t i) const { return quads_[i]; }
  const DrawText& Text(size_t i) const { return texts_[i]; }

private:
  std::vector<Command> commands_;
  std::vector<DrawQuad> quads_;
  std::vector<DrawText> texts_;
};

/// Measures text as the renderer will draw it, so layout and hit-testing agree with what is seen.
/// The renderer provides one; headless runs use an estimate of the same font's metrics.
class TextMeasure {
public:
  virtual ~TextMeasure() = default;
  /// Width and height in pixels of `text` at `size`, wrapped at `wrapWidth` (0: no wrapping).
  virtual Vec2 Measure(const std::string& text, float size, float wrapWidth, bool bold) const = 0;
};

}  // namespace eng
