// Rotation and colour conversions.
#include "engine/math.h"

#include <algorithm>

namespace eng {

// Gives the rotation and colour conversions, plus a smoothing step for values that follow a
// target. FromEuler composes three AngleAxis turns through the quaternion product, where the
// right-hand factor acts on a vector first, and ToEuler undoes that same order. Changing the order
// in one means changing the other. Angles go in and come out in degrees.
Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Expands q * v * conjugate(q) into two cross products, which is a pure rotation only when the
// quaternion has unit length.
Vec3 Quat::operator*(Vec3 v) const {
  const Vec3 q{x, y, z};
  const Vec3 t = q.Cross(v) * 2.0f;
  return v + t * w + q.Cross(t);
}

Quat Quat::Normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  // Too short to divide by; a zero quaternion becomes no rotation.
  if (l < 1e-12f) return Identity();
  return {x / l, y / l, z / l, w / l};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.Length() < 0.5f) return Quat::Identity();
  Vec3 r = up.Cross(f);
  if (r.Length() < 1e-4f) r = Vec3::Right();  // looking straight up or down
  r = r.Normalized();
  const Vec3 u = f.Cross(r);
  // Columns r, u, f of the rotation matrix, as a quaternion.
  const float m00 = r.x, m11 = u.y, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // Each branch takes the root of the largest component, so s stays well away from zero. Facing
  // (0, 0, -1) with up (0, 1, 0) gives a diagonal of -1, 1, -1 and a trace of -1; the m11 branch
  // then has s = 4 and yields (0, 1, 0, 0), a half turn about y.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.Normalized();
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  const Vec3 n = axis.Normalized();
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::FromEuler(Vec3 d) {
  // Applied to a vector: first z (roll), then x (pitch), then y (yaw).
  return AngleAxis(d.y, Vec3::Up()) * AngleAxis(d.x, Vec3::Right()) * AngleAxis(d.z, Vec3::Forward());
}

namespace {
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which must come back as 0.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}
}  // namespace

Vec3 Quat::ToEuler() const {
  const Quat q = Normalized();
  // Inverse of yaw * pitch * roll.
  const float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
  Vec3 e;
  // Near straight up or down, yaw and roll turn about the same axis and cannot be told apart, so
  // roll is set to 0 and yaw carries both. This also keeps asin away from arguments just beyond 1.
  if (std::fabs(sinPitch) >= 0.9999f) {
    e.x = std::copysign(90.0f, sinPitch);
    e.y = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRadToDeg;
    e.z = 0;
  } else {
    e.x = std::asin(sinPitch) * kRadToDeg;
    e.y = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRadToDeg;
    e.z = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRadToDeg;
  }
  return {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)};
}

Color32 Color32::FromColor(Color c) {
  // Clamped first so the cast cannot overflow a byte; 0.5 becomes 127.5 and rounds to 128.
  auto ch = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  // Written as a negation so that a NaN dt also returns here, with velocity untouched.
  if (!(dt > 0)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // A close fit of e^-x that stays stable for large steps.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float goal = target;
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  // Aims at a nearer point when the gap exceeds maxChange, which limits the speed; goal keeps the
  // real target for the overshoot test.
  target = current - change;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // Never step past the goal.
  if ((goal - current > 0) == (out > goal)) {
    out = goal;
    velocity = 0;
  }
  return out;
}

}  // namespace eng
