/// Small value types of the engine: vectors, rotations and colours. Distances in metres, angles in
/// degrees unless a name says radians; rotations are unit quaternions (x, y, z, w).
#pragma once

#include <cmath>
#include <cstdint>

namespace eng {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 Scale(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr float Dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vec3 Cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float Length() const { return std::sqrt(Dot(*this)); }
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-12f ? *this / l : Vec3{};
  }
  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
};

/// A rotation; identity is (0, 0, 0, 1). Left-handed, y up, z forward.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;
  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  /// Rotation about z, then x, then y (degrees), the usual order for a yaw-pitch-roll camera rig.
  static Quat FromEuler(Vec3 degrees);
  static Quat AngleAxis(float degrees, Vec3 axis);
  /// The rotation that looks along `forward` with `up` as near to up as it can be; identity when
  /// `forward` has no direction.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  /// Euler angles in degrees, each in [0, 360), inverse of FromEuler.
  Vec3 ToEuler() const;
  Quat operator*(const Quat& o) const;
  Vec3 operator*(Vec3 v) const;  // rotates v
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const;
};

/// A colour with float channels, normally 0..1 (r, g, b, a).
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

/// A colour with 8-bit channels (r, g, b, a).
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color32&) const = default;
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  static Color32 FromColor(Color c);
};

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

/// Critically damped smoothing of `current` towards `target`: the usual spring that neither
/// overshoots nor stops short. `velocity` carries the rate between calls (units per second);
/// `smoothTime` is roughly the seconds it takes to get there (0 or less: there in one step),
/// `maxSpeed` caps the rate, `dt` is the step in seconds (0 or less changes nothing).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);

}  // namespace eng
