// Colour gradients and curves: evaluation and their scene-file form.
#include "engine/gradient.h"

#include <cmath>

#include "engine/reflect_codec.h"

namespace eng {
namespace {

// The keys just before and after t (indices; -1 where there is none). Any order of keys works, so a
// hand-written scene need not sort them; a tie in time takes the later key in the list.
template <class K>
void Around(const std::vector<K>& keys, float t, int& before, int& after) {
  before = after = -1;
  for (size_t i = 0; i < keys.size(); ++i) {
    const float kt = keys[i].time;
    if (kt <= t && (before < 0 || kt >= keys[static_cast<size_t>(before)].time)) before = static_cast<int>(i);
    if (kt >= t && (after < 0 || kt < keys[static_cast<size_t>(after)].time)) after = static_cast<int>(i);
  }
}

// Where t lies between keys a and b, 0..1; 0 when they sit at the same time.
float Between(float ta, float tb, float t) {
  const float span = tb - ta;
  return span > 0 ? Clamp01((t - ta) / span) : 0.0f;
}

template <class K, class V, class Get>
V Sample(const std::vector<K>& keys, float t, V empty, Get get) {
  if (keys.empty()) return empty;
  if (std::isnan(t)) return get(keys.front(), keys.front(), 0.0f);
  int a = 0, b = 0;
  Around(keys, t, a, b);
  if (a < 0) return get(keys[static_cast<size_t>(b)], keys[static_cast<size_t>(b)], 0.0f);
  if (b < 0 || a == b) return get(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(a)], 0.0f);
  const K& ka = keys[static_cast<size_t>(a)];
  const K& kb = keys[static_cast<size_t>(b)];
  return get(ka, kb, Between(ka.time, kb.time, t));
}

}  // namespace

Color ColorGradient::Evaluate(float t) const {
  Color c = Sample(colorKeys, t, Color::White(), [](const GradientColorKey& a, const GradientColorKey& b, float u) {
    return Color{Lerp(a.color.r, b.color.r, u), Lerp(a.color.g, b.color.g, u), Lerp(a.color.b, b.color.b, u), 1};
  });
  c.a = Sample(alphaKeys, t, 1.0f,
               [](const GradientAlphaKey& a, const GradientAlphaKey& b, float u) { return Lerp(a.alpha, b.alpha, u); });
  return c;
}

ColorGradient ColorGradient::Between(Color from, Color to) {
  ColorGradient g;
  g.colorKeys = {{0, from}, {1, to}};
  g.alphaKeys = {{0, from.a}, {1, to.a}};
  return g;
}

float Curve::Evaluate(float t) const {
  return Sample(keys, t, 0.0f, [](const CurveKey& a, const CurveKey& b, float u) {
    if (u <= 0) return a.value;
    if (u >= 1) return b.value;
    // Hermite basis over the segment; the slopes are per unit of time, so scale them by its length.
    const float span = b.time - a.time;
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
  });
}

Curve Curve::Linear(float from, float to) {
  Curve c;
  c.keys = {{0, from, to - from, to - from}, {1, to, to - from, to - from}};
  return c;
}

Curve Curve::Constant(float value) {
  Curve c;
  c.keys = {{0, value, 0, 0}};
  return c;
}

void GradientColorKey::Describe(TypeBuilder<GradientColorKey>& t) {
  t.Field("time", &GradientColorKey::time).Field("color", &GradientColorKey::color);
}
void GradientAlphaKey::Describe(TypeBuilder<GradientAlphaKey>& t) {
  t.Field("time", &GradientAlphaKey::time).Field("alpha", &GradientAlphaKey::alpha);
}
void ColorGradient::Describe(TypeBuilder<ColorGradient>& t) {
  t.Field("colorKeys", &ColorGradient::colorKeys).Field("alphaKeys", &ColorGradient::alphaKeys);
}
void CurveKey::Describe(TypeBuilder<CurveKey>& t) {
  t.Field("time", &CurveKey::time).Field("value", &CurveKey::value);
  t.Field("inTangent", &CurveKey::inTangent).Field("outTangent", &CurveKey::outTangent);
}
void Curve::Describe(TypeBuilder<Curve>& t) { t.Field("keys", &Curve::keys); }

}  // namespace eng
