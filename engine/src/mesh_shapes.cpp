// Procedural mesh generators: pure data, shared by the renderer, physics and the editor tools.
#include "engine/mesh_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace eng::shapes {
namespace {

/// Appends vertices and triangles to a mesh. Triangles are turned to face the way their vertex
/// normals point, so every generator only has to get its normals right.
class Builder {
public:
  explicit Builder(Mesh& m) : m_(m) {
    m_.positions.clear();
    m_.normals.clear();
    m_.uvs.clear();
    m_.colors.clear();
    m_.indices.clear();
    m_.subMeshes.clear();
  }
  ~Builder() { m_.MarkChanged(); }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m_.positions.push_back(p);
    m_.normals.push_back(n.Normalized());
    m_.uvs.push_back(uv);
    return static_cast<uint32_t>(m_.positions.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = m_.positions[a];
    const Vec3 f = (m_.positions[b] - pa).Cross(m_.positions[c] - pa);
    const Vec3 n = m_.normals[a] + m_.normals[b] + m_.normals[c];
    if (f.Dot(n) < 0) std::swap(b, c);
    m_.indices.insert(m_.indices.end(), {a, b, c});
  }
  /// a, b, c, d in order around the quad, either way round.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  void BeginSubMesh() { subStart_ = static_cast<uint32_t>(m_.indices.size()); }
  void EndSubMesh() {
    m_.subMeshes.push_back({subStart_, static_cast<uint32_t>(m_.indices.size()) - subStart_});
  }
  Mesh& mesh() { return m_; }

private:
  Mesh& m_;
  uint32_t subStart_ = 0;
};

Vec3 Axis(int i, float s) {
  Vec3 v;
  (i == 0 ? v.x : i == 1 ? v.y : v.z) = s;
  return v;
}
float Comp(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 Norm2(Vec2 v) {
  const float l = v.Length();
  return l > 1e-9f ? v * (1.0f / l) : Vec2{};
}

/// Ear clipping of a simple counter-clockwise polygon; returns index triples into `poly`.
std::vector<uint32_t> Triangulate(const std::vector<Vec2>& poly) {
  std::vector<uint32_t> out;
  std::vector<uint32_t> idx(poly.size());
  for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
  auto inside = [](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross2(b - a, p - a) > 0 && Cross2(c - b, p - b) > 0 && Cross2(a - c, p - c) > 0;
  };
  while (idx.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      const size_t ip = (i + idx.size() - 1) % idx.size(), in = (i + 1) % idx.size();
      const Vec2 a = poly[idx[ip]], b = poly[idx[i]], c = poly[idx[in]];
      if (Cross2(b - a, c - b) <= 0) continue;  // reflex or flat
      bool empty = true;
      for (size_t k = 0; k < idx.size() && empty; ++k)
        if (k != i && k != ip && k != in && inside(poly[idx[k]], a, b, c)) empty = false;
      if (!empty) continue;
      out.insert(out.end(), {idx[ip], idx[i], idx[in]});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) {  // a degenerate outline: fan the rest rather than loop for ever
      for (size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
      return out;
    }
  }
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

/// One point of a profile revolved about the x axis: radius from the axis, position along it,
/// its outward normal in (radius, x) and its texture v.
struct LathePoint {
  float radius, x;
  Vec2 normal;  // (radial, axial)
  float v;
};

/// Revolves a profile about x; points with radius 0 become fans around the axis. Consecutive
/// points at the same place make a crease (their band is skipped, the positions still meet).
void Lathe(Builder& b, const std::vector<LathePoint>& profile, int segments) {
  const int ring = segments + 1;  // the seam is doubled for texture u
  std::vector<uint32_t> prevRing;
  for (size_t i = 0; i < profile.size(); ++i) {
    const LathePoint& p = profile[i];
    std::vector<uint32_t> cur;
    if (p.radius <= 1e-7f) {
      cur.push_back(b.Vertex({p.x, 0, 0}, {p.normal.y, 0, 0}, {0.5f, p.v}));
    } else {
      for (int s = 0; s < ring; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float c = std::cos(a), sn = std::sin(a);
        cur.push_back(b.Vertex({p.x, p.radius * c, p.radius * sn},
                               {p.normal.y, p.normal.x * c, p.normal.x * sn},
                               {static_cast<float>(s) / static_cast<float>(segments), p.v}));
      }
    }
    if (i > 0) {
      const LathePoint& q = profile[i - 1];
      const bool same = std::fabs(q.radius - p.radius) < 1e-7f && std::fabs(q.x - p.x) < 1e-7f;
      if (!same) {
        if (prevRing.size() == 1 && cur.size() > 1) {
          for (int s = 0; s < segments; ++s) b.Tri(prevRing[0], cur[s], cur[s + 1]);
        } else if (cur.size() == 1 && prevRing.size() > 1) {
          for (int s = 0; s < segments; ++s) b.Tri(cur[0], prevRing[s], prevRing[s + 1]);
        } else if (cur.size() > 1) {
          for (int s = 0; s < segments; ++s) b.Quad(prevRing[s], prevRing[s + 1], cur[s + 1], cur[s]);
        }
      }
    }
    prevRing = std::move(cur);
  }
}

/// A quarter round from `from` to `to` (unit 2-D normals) around `centre`, appended as lathe
/// points with smooth normals.
void Arc(std::vector<LathePoint>& out, Vec2 centre, float r, Vec2 from, Vec2 to, int steps, float v0, float v1) {
  const float a0 = std::atan2(from.y, from.x);
  float a1 = std::atan2(to.y, to.x);
  if (a1 - a0 > kPi) a1 -= 2 * kPi;
  if (a0 - a1 > kPi) a1 += 2 * kPi;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const float a = a0 + (a1 - a0) * t;
    const Vec2 n{std::cos(a), std::sin(a)};
    out.push_back({centre.x + n.x * r, centre.y + n.y * r, n, v0 + (v1 - v0) * t});
  }
}

}  // namespace

void Box(Mesh& mesh, Vec3 size) {
  Builder b(mesh);
  const Vec3 h = size * 0.5f;
  b.BeginSubMesh();
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      const Vec3 n = Axis(axis, sign);
      const Vec3 c = Axis(axis, sign * Comp(h, axis));
      const Vec3 u = Axis(i, Comp(h, i)), v = Axis(j, Comp(h, j));
      const uint32_t a = b.Vertex(c - u - v, n, {0, 0});
      const uint32_t b1 = b.Vertex(c + u - v, n, {1, 0});
      const uint32_t c1 = b.Vertex(c + u + v, n, {1, 1});
      const uint32_t d = b.Vertex(c - u + v, n, {0, 1});
      b.Quad(a, b1, c1, d);
    }
  b.EndSubMesh();
}

void RoundedBox(Mesh& mesh, Vec3 size, float radius, int segments) {
  const Vec3 h = size * 0.5f;
  const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  if (r < 1e-6f) {
    Box(mesh, size);
    return;
  }
  // Each side covers 45° of every rounded edge it borders; the neighbouring side covers the rest,
  // so both sides meet on the same points.
  const int half = std::max(1, (segments + 1) / 2);
  const Vec3 inner = h - Vec3{r, r, r};
  auto coords = [&](float hs, float in) {
    std::vector<float> c;
    for (int k = half; k >= 0; --k) c.push_back(-in - r * std::tan(kPi / 4 * static_cast<float>(k) / static_cast<float>(half)));
    for (int k = 0; k <= half; ++k) c.push_back(in + r * std::tan(kPi / 4 * static_cast<float>(k) / static_cast<float>(half)));
    c.front() = -hs;
    c.back() = hs;
    return c;
  };
  Builder b(mesh);
  b.BeginSubMesh();
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      const std::vector<float> ci = coords(Comp(h, i), Comp(inner, i));
      const std::vector<float> cj = coords(Comp(h, j), Comp(inner, j));
      const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
      for (float y : cj)
        for (float x : ci) {
          const Vec3 p = Axis(axis, sign * Comp(h, axis)) + Axis(i, x) + Axis(j, y);
          const Vec3 c{std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y),
                       std::clamp(p.z, -inner.z, inner.z)};
          const Vec3 n = (p - c).Normalized();
          b.Vertex(c + n * r, n, {(x + Comp(h, i)) / (2 * Comp(h, i)), (y + Comp(h, j)) / (2 * Comp(h, j))});
        }
      const uint32_t w = static_cast<uint32_t>(ci.size());
      for (uint32_t y = 0; y + 1 < cj.size(); ++y)
        for (uint32_t x = 0; x + 1 < w; ++x) {
          const uint32_t a = first + y * w + x;
          b.Quad(a, a + 1, a + w + 1, a + w);
        }
    }
  b.EndSubMesh();
}

void Cylinder(Mesh& mesh, float radius, float height, int segments) {
  segments = std::max(3, segments);
  Builder b(mesh);
  const float hh = height * 0.5f;
  b.BeginSubMesh();
  const uint32_t side = static_cast<uint32_t>(mesh.positions.size());
  for (int s = 0; s <= segments; ++s) {
    const float t = static_cast<float>(s) / static_cast<float>(segments);
    const float a = 2 * kPi * t;
    const Vec3 n{std::sin(a), 0, std::cos(a)};
    b.Vertex({n.x * radius, -hh, n.z * radius}, n, {t, 0});
    b.Vertex({n.x * radius, hh, n.z * radius}, n, {t, 1});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    const uint32_t a = side + 2 * s;
    b.Quad(a, a + 2, a + 3, a + 1);
  }
  for (float sign : {1.0f, -1.0f}) {
    const Vec3 n{0, sign, 0};
    const uint32_t centre = b.Vertex({0, sign * hh, 0}, n, {0.5f, 0.5f});
    const uint32_t ring = static_cast<uint32_t>(mesh.positions.size());
    for (int s = 0; s < segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      b.Vertex({std::sin(a) * radius, sign * hh, std::cos(a) * radius}, n,
               {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
      b.Tri(centre, ring + s, ring + (s + 1) % static_cast<uint32_t>(segments));
  }
  b.EndSubMesh();
}

void Wheel(Mesh& mesh, const WheelShape& shape) {
  const int seg = std::max(6, shape.segments);
  const float R = shape.radius, hw = shape.width * 0.5f;
  const float rimR = std::clamp(shape.rimRadius, 0.01f * R, 0.98f * R);
  const float s = std::clamp(shape.shoulder, 0.0f, std::min(hw, R - rimR) * 0.9f);
  const float hwr = std::clamp(shape.rimWidth * 0.5f, 0.01f, hw);
  const float dish = std::clamp(shape.dish, 0.0f, hwr * 0.9f);
  Builder b(mesh);

  // The tyre's cross-section, a closed loop in (radius, x): inner wall, outer side, shoulder,
  // tread, shoulder, inner side. Doubled points are creases.
  std::vector<LathePoint> tyre;
  tyre.push_back({rimR, -hw, {-1, 0}, 0.0f});
  tyre.push_back({rimR, hw, {-1, 0}, 0.15f});
  tyre.push_back({rimR, hw, {0, 1}, 0.15f});
  if (s > 0) {
    tyre.push_back({R - s, hw, {0, 1}, 0.3f});
    Arc(tyre, {R - s, hw - s}, s, {0, 1}, {1, 0}, 3, 0.3f, 0.4f);
    Arc(tyre, {R - s, -hw + s}, s, {1, 0}, {0, -1}, 3, 0.6f, 0.7f);
  } else {
    tyre.push_back({R, hw, {0, 1}, 0.35f});
    tyre.push_back({R, hw, {1, 0}, 0.35f});
    tyre.push_back({R, -hw, {1, 0}, 0.65f});
    tyre.push_back({R, -hw, {0, -1}, 0.65f});
  }
  tyre.push_back({rimR, -hw, {0, -1}, 0.85f});
  tyre.push_back({rimR, -hw, {-1, 0}, 1.0f});
  b.BeginSubMesh();
  Lathe(b, tyre, seg);
  b.EndSubMesh();

  // The rim: a dished disc from the axis out to the tyre and back, closed by fans at the axis.
  const float face = rimR * 0.8f;
  const Vec2 lipOut = Norm2({dish, -(rimR - face)});  // outward normal of the -x lip
  std::vector<LathePoint> rim = {
      {0, -hwr + dish, {0, -1}, 0.0f},
      {face, -hwr + dish, {0, -1}, 0.3f},
      {face, -hwr + dish, lipOut, 0.3f},
      {rimR, -hwr, lipOut, 0.4f},
      {rimR, -hwr, {1, 0}, 0.4f},
      {rimR, hwr, {1, 0}, 0.6f},
      {rimR, hwr, {lipOut.x, -lipOut.y}, 0.6f},
      {face, hwr - dish, {lipOut.x, -lipOut.y}, 0.7f},
      {face, hwr - dish, {0, 1}, 0.7f},
      {0, hwr - dish, {0, 1}, 1.0f},
  };
  b.BeginSubMesh();
  Lathe(b, rim, seg);
  b.EndSubMesh();
}

void Plane(Mesh& mesh, Vec2 size, int cellsX, int cellsZ) {
  cellsX = std::max(1, cellsX);
  cellsZ = std::max(1, cellsZ);
  Builder b(mesh);
  b.BeginSubMesh();
  const uint32_t w = static_cast<uint32_t>(cellsX) + 1;
  for (int z = 0; z <= cellsZ; ++z)
    for (int x = 0; x <= cellsX; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(cellsX);
      const float v = static_cast<float>(z) / static_cast<float>(cellsZ);
      b.Vertex({(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, Vec3::Up(), {u, v});
    }
  for (uint32_t z = 0; z < static_cast<uint32_t>(cellsZ); ++z)
    for (uint32_t x = 0; x < static_cast<uint32_t>(cellsX); ++x) {
      const uint32_t a = z * w + x;
      b.Quad(a, a + 1, a + w + 1, a + w);
    }
  b.EndSubMesh();
}

namespace {

/// A sample of a road's centre line: where it is, the unit vector to its right, and metres along.
struct RoadSample {
  Vec3 centre, right;
  float along;
};

void BuildRoad(Mesh& mesh, const RoadShape& shape, const std::vector<RoadSample>& line) {
  Builder b(mesh);
  const float hw = shape.width * 0.5f, kw = shape.kerbWidth, kh = shape.kerbHeight;
  const float tile = shape.metresPerTile > 0 ? shape.metresPerTile : 1.0f;
  const float stripe = shape.metresPerStripe > 0 ? shape.metresPerStripe : 1.0f;
  // One strip along the road: a cross-section segment (lateral offset, height) → (offset,
  // height), its normal in (right, up), and u at both ends.
  auto strip = [&](Vec2 from, Vec2 to, Vec2 n, float u0, float u1, float repeat) {
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (const RoadSample& s : line) {
      const Vec3 normal = s.right * n.x + Vec3::Up() * n.y;
      b.Vertex(s.centre + s.right * from.x + Vec3::Up() * from.y, normal, {u0, s.along / repeat});
      b.Vertex(s.centre + s.right * to.x + Vec3::Up() * to.y, normal, {u1, s.along / repeat});
    }
    for (uint32_t i = 0; i + 1 < line.size(); ++i) {
      const uint32_t a = first + 2 * i;
      b.Quad(a, a + 1, a + 3, a + 2);
    }
  };
  b.BeginSubMesh();
  strip({-hw, 0}, {hw, 0}, {0, 1}, 0, 1, tile);
  b.EndSubMesh();
  b.BeginSubMesh();
  if (kw > 0) {
    for (float side : {-1.0f, 1.0f}) {
      const float inner = side * hw, outer = side * (hw + kw);
      const float uIn = side < 0 ? 1.0f : 0.0f, uOut = 1.0f - uIn;
      strip({inner, kh}, {outer, kh}, {0, 1}, uIn, uOut, stripe);
      if (kh > 0) {
        strip({inner, 0}, {inner, kh}, {-side, 0}, uIn, uIn, stripe);
        strip({outer, kh}, {outer, 0}, {side, 0}, uOut, uOut, stripe);
      }
    }
  }
  b.EndSubMesh();
}

}  // namespace

RoadEnd RoadStraight(Mesh& mesh, const RoadShape& shape, float length, int segments) {
  segments = std::max(1, segments);
  std::vector<RoadSample> line;
  for (int i = 0; i <= segments; ++i) {
    const float d = length * static_cast<float>(i) / static_cast<float>(segments);
    line.push_back({{0, 0, d}, Vec3::Right(), d});
  }
  BuildRoad(mesh, shape, line);
  return {{0, 0, length}, 0};
}

RoadEnd RoadCurve(Mesh& mesh, const RoadShape& shape, float radius, float angleDegrees, int segments) {
  segments = std::max(1, segments);
  const float side = angleDegrees < 0 ? -1.0f : 1.0f;  // -1 mirrors a right turn into a left one
  const float total = std::fabs(angleDegrees) * kDegToRad;
  if (radius <= shape.width * 0.5f + shape.kerbWidth)
    log::Warning("RoadCurve: a radius inside the road's half width folds the inner edge over");
  std::vector<RoadSample> line;
  for (int i = 0; i <= segments; ++i) {
    const float a = total * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3 centre{side * radius * (1 - std::cos(a)), 0, radius * std::sin(a)};
    const Vec3 right{std::cos(a), 0, -side * std::sin(a)};
    line.push_back({centre, right, radius * a});
  }
  BuildRoad(mesh, shape, line);
  return {line.back().centre, angleDegrees};
}

// Texture space of a car body: the wrap (roof, bonnet, ends) below kWrapV, the left and right flat
// sides above kSideV, left then right; the gaps keep a filtered sample from reaching a neighbour.
constexpr float kWrapV = 0.48f;
constexpr float kSideV = 0.52f;
constexpr float kSideW = 0.48f;
constexpr float kSideU = 0.52f;

void CarBody(Mesh& mesh, const CarBodyShape& shape) {
  // The outline as a counter-clockwise polygon in (z, y), without repeated points.
  std::vector<Vec2> p;
  for (Vec2 q : shape.profile)
    if (p.empty() || (q - p.back()).Length() > 1e-5f) p.push_back(q);
  if (p.size() > 1 && (p.front() - p.back()).Length() <= 1e-5f) p.pop_back();
  if (p.size() < 3 || shape.width <= 0) {
    log::Error("CarBody: needs a profile of at least three points and a positive width");
    Builder b(mesh);
    return;
  }
  float area = 0;
  for (size_t i = 0; i < p.size(); ++i) area += Cross2(p[i], p[(i + 1) % p.size()]);
  if (area < 0) std::reverse(p.begin(), p.end());
  const size_t n = p.size();

  const float hw = shape.width * 0.5f;
  float r = std::clamp(shape.edgeRadius, 0.0f, hw);
  // The rounding cannot be wider than the outline is thin, or the flat sides would turn inside out.
  Vec2 lo = p[0], hi = p[0];
  for (Vec2 q : p) {
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
  }
  r = std::min(r, 0.45f * std::min(hi.x - lo.x, hi.y - lo.y));
  const int segs = r > 0 ? std::max(1, shape.edgeSegments) : 0;

  std::vector<Vec2> edgeN(n);  // outward normal of edge i (p[i] → p[i+1])
  for (size_t i = 0; i < n; ++i) {
    const Vec2 d = p[(i + 1) % n] - p[i];
    edgeN[i] = Norm2({d.y, -d.x});
  }
  const float creaseCos = std::cos(shape.creaseDegrees * kDegToRad);
  std::vector<Vec2> miter(n), smooth(n);
  std::vector<bool> crease(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = edgeN[(i + n - 1) % n], c = edgeN[i];
    Vec2 m = Norm2(a + c);
    if (m.Length() < 0.5f) m = c;
    const float cosHalf = std::max(0.5f, m.x * c.x + m.y * c.y);  // a miter limit of 2
    smooth[i] = m;
    miter[i] = m * (1.0f / cosHalf);
    crease[i] = a.x * c.x + a.y * c.y < creaseCos;
  }
  std::vector<float> along(n + 1, 0);
  for (size_t i = 0; i < n; ++i) along[i + 1] = along[i] + (p[(i + 1) % n] - p[i]).Length();
  const float perimeter = along[n];

  Builder b(mesh);
  b.BeginSubMesh();
  // A cross-section at outline point i, across x: left round, flat top, right round.
  auto ring = [&](size_t i, Vec2 normal2, float u) {
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (int side = -1; side <= 1; side += 2)
      for (int j = 0; j <= segs; ++j) {
        const float t = segs ? static_cast<float>(side < 0 ? segs - j : j) / static_cast<float>(segs) : 0.0f;
        const float phi = t * kPi / 2;
        const float x = static_cast<float>(side) * ((hw - r) + r * std::sin(phi));
        const Vec2 zy = p[i] - miter[i] * (r * (1 - std::cos(phi)));
        const Vec3 nrm{static_cast<float>(side) * std::sin(phi), normal2.y * std::cos(phi), normal2.x * std::cos(phi)};
        b.Vertex({x, zy.y, zy.x}, nrm, {u, kWrapV * (x + hw) / (2 * hw)});
      }
    return first;
  };
  const uint32_t ringSize = static_cast<uint32_t>(2 * (segs + 1));
  for (size_t e = 0; e < n; ++e) {
    const size_t i0 = e, i1 = (e + 1) % n;
    const uint32_t a = ring(i0, crease[i0] ? edgeN[e] : smooth[i0], along[e] / perimeter);
    const uint32_t c = ring(i1, crease[i1] ? edgeN[e] : smooth[i1], along[e + 1] / perimeter);
    for (uint32_t k = 0; k + 1 < ringSize; ++k) b.Quad(a + k, a + k + 1, c + k + 1, c + k);
  }
  // The flat sides: the outline pulled in by the rounding.
  std::vector<Vec2> inset(n);
  for (size_t i = 0; i < n; ++i) inset[i] = p[i] - miter[i] * r;
  const std::vector<uint32_t> tris = Triangulate(inset);
  for (float side : {-1.0f, 1.0f}) {
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    const float u0 = side < 0 ? 0.0f : kSideU;
    for (Vec2 q : inset)
      b.Vertex({side * hw, q.y, q.x}, {side, 0, 0},
               {u0 + kSideW * (q.x - lo.x) / std::max(1e-6f, hi.x - lo.x),
                kSideV + (1 - kSideV) * (q.y - lo.y) / std::max(1e-6f, hi.y - lo.y)});
    for (size_t t = 0; t + 2 < tris.size(); t += 3) b.Tri(first + tris[t], first + tris[t + 1], first + tris[t + 2]);
  }
  b.EndSubMesh();
}

}  // namespace eng::shapes
