/// Values that change along one parameter, authored in scene files: a colour gradient (colour and
/// alpha keys blended in straight lines) and a curve (keys joined by cubic segments with the
/// keys' slopes). Both read any key order and hold their end values outside the keys.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/reflect.h"

namespace eng {

struct GradientColorKey {
  ENG_STRUCT(GradientColorKey)
  float time = 0;  // where along the gradient, normally 0..1
  Color color = Color::White();  // its alpha is not used: the alpha keys give alpha
  static void Describe(TypeBuilder<GradientColorKey>& t);
};

struct GradientAlphaKey {
  ENG_STRUCT(GradientAlphaKey)
  float time = 0;
  float alpha = 1;
  static void Describe(TypeBuilder<GradientAlphaKey>& t);
};

/// Without colour keys it is white; without alpha keys it is opaque.
/// Scene form: {"colorKeys": [{"time": 0, "color": [r, g, b, a]}, ...], "alphaKeys": [{"time": 0, "alpha": 1}]}
struct ColorGradient {
  ENG_STRUCT(ColorGradient)
  std::vector<GradientColorKey> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;
  /// The colour at `t`: between the two keys around it, a straight blend; beyond the first or
  /// last key, that key's colour. A NaN reads as the first key.
  Color Evaluate(float t) const;
  /// Two keys, `from` at 0 and `to` at 1 (alpha from their alphas).
  static ColorGradient Between(Color from, Color to);
  static void Describe(TypeBuilder<ColorGradient>& t);
};

struct CurveKey {
  ENG_STRUCT(CurveKey)
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope (value per unit of time) arriving at the key
  float outTangent = 0;  // slope leaving it
  static void Describe(TypeBuilder<CurveKey>& t);
};

/// A curve of no keys reads 0 everywhere; one key, its value everywhere.
/// Scene form: {"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 0}, ...]}
struct Curve {
  ENG_STRUCT(Curve)
  std::vector<CurveKey> keys;
  /// The value at `t`: the cubic (Hermite) segment between the keys around it, with the first
  /// key's outTangent and the second's inTangent; beyond the ends, the end key's value. Keys at
  /// the same time read as the later one in the list. A NaN reads as the first key.
  float Evaluate(float t) const;
  /// A straight line from (0, from) to (1, to).
  static Curve Linear(float from, float to);
  /// The same value everywhere.
  static Curve Constant(float value);
  static void Describe(TypeBuilder<Curve>& t);
};

}  // namespace eng
