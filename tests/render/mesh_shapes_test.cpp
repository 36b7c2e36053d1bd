// Procedural meshes: watertight closed shapes with outward faces and normals, texture coordinate
// ranges, road pieces that chain, and mesh filters whose copies keep a valid mesh.
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "render_fixture.h"

namespace rendertest {
namespace {

using rendertest::PrintTo;
using eng::Mesh;
using eng::Vec2;
using eng::Vec3;
namespace shapes = eng::shapes;

/// Merges vertices at the same place, so seams split for normals or texture coordinates close.
std::vector<uint32_t> Welded(const Mesh& m) {
  // Ids are handed out in order of first appearance, so they run from 0 without gaps and out[i]
  // stands for the place of vertex i.
  std::map<std::tuple<long, long, long>, uint32_t> ids;
  std::vector<uint32_t> out(m.positions.size());
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = m.positions[i];
    // Rounds to steps of 0.0001, so 0.50001 and 0.49999 both become 5000 and weld in spite of
    // float noise.
    const auto key = std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    // emplace leaves an existing entry alone and returns it, so a repeated position gets the id of
    // its first vertex; the size is read before the insertion.
    out[i] = ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  }
  return out;
}

/// Every edge of a non-degenerate triangle meets exactly one triangle running it the other way.
::testing::AssertionResult Watertight(const Mesh& m) {
  const std::vector<uint32_t> w = Welded(m);
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  // An empty mesh yields no edges and passes, so callers must check for indices first.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t a = w[m.indices[t]], b = w[m.indices[t + 1]], c = w[m.indices[t + 2]];
    // Welding can collapse a triangle to a, a, b. Counting it would add a-b and b-a on top of its
    // neighbours' edges and raise both counts to 2 on a sound mesh.
    if (a == b || b == c || a == c) continue;
    ++edges[{a, b}];
    ++edges[{b, c}];
    ++edges[{c, a}];
  }
  for (const auto& [e, n] : edges) {
    auto back = edges.find({e.second, e.first});
    // Edges are directed. A count above 1 means a neighbour wound the wrong way or an extra
    // triangle on the edge; a missing reverse means a hole. A mesh turned wholly inside out still
    // passes, which is why the sign of SignedVolume is tested too.
    if (n != 1 || back == edges.end() || back->second != 1)
      return ::testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " used " << n << " times, reversed "
                                           << (back == edges.end() ? 0 : back->second);
  }
  return ::testing::AssertionSuccess();
}

// Sums the signed tetrahedra between the origin and each triangle. On a closed mesh the parts
// outside the shape cancel, so the origin may lie anywhere, and the sum is positive when faces
// point outwards: a 1 by 2 by 3 box gives 6. On an open mesh the result depends on the origin and
// means little.
double SignedVolume(const Mesh& m) {
  double v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    v += a.Dot(b.Cross(c)) / 6.0;
  }
  return v;
}

/// Shading normals agree with the faces they belong to.
int NormalsAgainstFaces(const Mesh& m) {
  int bad = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t i[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
    const Vec3 f = (m.positions[i[1]] - m.positions[i[0]]).Cross(m.positions[i[2]] - m.positions[i[0]]);
    // The cross product's length is twice the triangle's area. Near zero its direction is noise,
    // and an exact zero would make the dot product 0 and count as bad.
    if (f.Length() < 1e-9f) continue;
    // Counts corners, not triangles, so one flipped face adds 3. A zero-length normal counts as
    // bad as well.
    for (uint32_t k : i)
      if (m.normals[k].Dot(f) <= 0) ++bad;
  }
  return bad;
}

::testing::AssertionResult UvsWithin01(const Mesh& m) {
  for (const Vec2& uv : m.uvs)
    if (uv.x < -1e-5f || uv.x > 1 + 1e-5f || uv.y < -1e-5f || uv.y > 1 + 1e-5f)
      return ::testing::AssertionFailure() << "uv (" << uv.x << ", " << uv.y << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SubMeshesCoverIndices(const Mesh& m) {
  // The end of the previous sub-mesh. Requiring the next to start exactly there rules out gaps,
  // overlaps and disorder; with no sub-meshes it stays 0 and fails against a mesh that has
  // indices.
  uint32_t next = 0;
  for (const Mesh::SubMesh& s : m.subMeshes) {
    if (s.indexStart != next || s.indexCount % 3 != 0) return ::testing::AssertionFailure() << "sub-mesh at " << s.indexStart;
    next += s.indexCount;
  }
  if (next != m.indices.size()) return ::testing::AssertionFailure() << "sub-meshes cover " << next << " of " << m.indices.size();
  for (uint32_t i : m.indices)
    if (i >= m.positions.size()) return ::testing::AssertionFailure() << "index " << i << " out of range";
  return ::testing::AssertionSuccess();
}

// Runs counter-clockwise with z to the right. The points span 4.4 in z and 1.2 in y, which is
// where the CarBody case gets its expected size.
std::vector<Vec2> CarProfile() {
  // Side outline (z forward, y up): bumper, bonnet, windscreen, roof, rear window, boot.
  return {{-2.1f, 0.25f}, {2.1f, 0.25f}, {2.2f, 0.7f}, {1.0f, 0.95f}, {0.3f, 1.45f},
          {-0.9f, 1.45f}, {-1.6f, 1.0f}, {-2.2f, 0.9f}};
}

struct ClosedCase {
  const char* name;
  std::function<void(Mesh&)> make;
  Vec3 size;           // expected bounds
  double volume;       // expected, or 0 to skip
  // A share of the volume: 0.01 on the cylinder's 1.571 allows 0.016, room for 64 flat sides
  // standing in for a circle.
  double tolerance;    // relative
  bool convex;
  size_t subMeshes;
};

class ClosedShapes : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedShapes, AreWatertightFacingOutWithValidData) {
  const ClosedCase& c = GetParam();
  Mesh m;
  // Read before the shape is made, so that filling the vectors without raising the version fails.
  const uint64_t before = m.Version();
  c.make(m);
  EXPECT_GT(m.Version(), before);
  ASSERT_FALSE(m.indices.empty());
  // Fatal on a mismatch, because the checks below index normals with position indices.
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.uvs.size(), m.positions.size());
  EXPECT_TRUE(SubMeshesCoverIndices(m));
  EXPECT_EQ(m.SubMeshCount(), c.subMeshes);
  EXPECT_TRUE(Watertight(m));
  const double v = SignedVolume(m);
  EXPECT_GT(v, 0) << "faces point inwards";
  if (c.volume > 0) {
    EXPECT_NEAR(v, c.volume, c.volume * c.tolerance);
  }
  EXPECT_EQ(NormalsAgainstFaces(m), 0);
  EXPECT_TRUE(UvsWithin01(m));
  const eng::Bounds b = m.ComputeBounds();
  EXPECT_NEAR(b.Size().x, c.size.x, 1e-3);
  EXPECT_NEAR(b.Size().y, c.size.y, 1e-3);
  EXPECT_NEAR(b.Size().z, c.size.z, 1e-3);
  if (c.convex) {
    // Measured from the centre of the bounds, not the origin: the clockwise car body runs from 0
    // to 1 in y, so its middle is at 0.5.
    const Vec3 centre = b.Center();
    for (size_t i = 0; i < m.positions.size(); ++i)
      ASSERT_GE(m.normals[i].Dot(m.positions[i] - centre), -1e-4f) << "vertex " << i;
  }
}

const double kPiD = 3.14159265358979323846;

// For the rounded box, r is 0.2 and each straight edge is its side less 2r: 1.6, 0.6 and 2.6. The
// edges lose 0.165 and the corners 0.030, leaving about 5.805. Cases with volume 0 still have to
// be closed and face outwards.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedShapes,
    ::testing::Values(
        ClosedCase{"Box", [](Mesh& m) { shapes::Box(m, {1, 2, 3}); }, {1, 2, 3}, 6.0, 1e-6, true, 1},
        // A rounded box loses (8 − 4π/3)·r³ at its corners and (4 − π)·r²·(edge lengths) along its edges.
        ClosedCase{"RoundedBox", [](Mesh& m) { shapes::RoundedBox(m, {2, 1, 3}, 0.2f, 8); }, {2, 1, 3},
                   6.0 - (4 - kPiD) * 0.04 * (1.6 + 0.6 + 2.6) - (8 - 4 * kPiD / 3) * 0.008, 0.01, true, 1},
        ClosedCase{"RoundedBoxOneStep", [](Mesh& m) { shapes::RoundedBox(m, {1, 1, 1}, 0.5f, 1); }, {1, 1, 1}, 0, 0, true, 1},
        ClosedCase{"RoundedBoxNoRadius", [](Mesh& m) { shapes::RoundedBox(m, {1, 1, 1}, 0, 4); }, {1, 1, 1}, 1.0, 1e-6, true, 1},
        ClosedCase{"Cylinder", [](Mesh& m) { shapes::Cylinder(m, 0.5f, 2, 64); }, {1, 2, 1}, kPiD * 0.25 * 2, 0.01, true, 1},
        ClosedCase{"Wheel", [](Mesh& m) { shapes::Wheel(m, {}); }, {0.24f, 0.7f, 0.7f}, 0, 0, false, 2},
        ClosedCase{"WheelSquareShoulders",
                   [](Mesh& m) {
                     shapes::WheelShape w;
                     // Without shoulder and dish the wheel must still close and keep the same
                     // outer size as the default one.
                     w.shoulder = 0;
                     w.dish = 0;
                     shapes::Wheel(m, w);
                   },
                   {0.24f, 0.7f, 0.7f}, 0, 0, false, 2},
        ClosedCase{"CarBody",
                   [](Mesh& m) {
                     shapes::CarBodyShape s;
                     s.profile = CarProfile();
                     shapes::CarBody(m, s);
                   },
                   {1.8f, 1.2f, 4.4f}, 0, 0, false, 1},
        ClosedCase{"CarBodySharpClockwise",
                   [](Mesh& m) {
                     shapes::CarBodyShape s;
                     s.profile = {{-1, 0}, {-1, 1}, {1, 1}, {1, 0}};  // a box side, clockwise
                     s.width = 2;
                     // No rounding leaves an exact 2 by 1 by 2 box, hence the volume of 4 with a
                     // tight tolerance.
                     s.edgeRadius = 0;
                     shapes::CarBody(m, s);
                   },
                   {2, 1, 2}, 4.0, 1e-5, true, 1}),
    CaseName());

TEST(CarBodyShape, RoundingTakesVolumeFromTheExtrudedOutline) {
  Mesh sharp, round;
  shapes::CarBodyShape s;
  s.profile = CarProfile();
  s.edgeRadius = 0;
  shapes::CarBody(sharp, s);
  s.edgeRadius = 0.15f;
  shapes::CarBody(round, s);
  const double full = SignedVolume(sharp), rounded = SignedVolume(round);
  EXPECT_LT(rounded, full);
  // The outline's area is about 3.84, so at a width of 1.8 the sharp body holds about 6.92 and the
  // rounded one must keep at least 5.88.
  EXPECT_GT(rounded, full * 0.85);
}

// Paint is kept in the body's texture space: were the two flat sides (or a side and the wrap) to
// share texels, a decal on the left door would show on the right one too.
TEST(CarBodyShape, ItsWrapAndEachFlatSideOwnASeparatePartOfTextureSpace) {
  Mesh m;
  shapes::CarBodyShape s;
  s.profile = CarProfile();
  shapes::CarBody(m, s);
  ASSERT_EQ(m.uvs.size(), m.positions.size());
  // The mesh ends with the two flat sides, one vertex per outline point each, left first.
  const size_t n = s.profile.size(), total = m.uvs.size();
  // Keeps the unsigned subtractions below from wrapping round, and demands at least one wrap
  // vertex.
  ASSERT_GT(total, 2 * n);
  for (size_t v = 0; v < total; ++v) {
    const Vec2 uv = m.uvs[v];
    // With 8 outline points the last 8 vertices are the right side and the 8 before them the left.
    // The normals are tested along with the coordinates, so a change in that order fails here too.
    if (v >= total - n) {
      EXPECT_TRUE(m.normals[v].x > 0.99f && uv.x >= 0.5f && uv.y >= 0.5f) << "right side at " << uv.x << ", " << uv.y;
    } else if (v >= total - 2 * n) {
      EXPECT_TRUE(m.normals[v].x < -0.99f && uv.x <= 0.5f && uv.y >= 0.5f) << "left side at " << uv.x << ", " << uv.y;
    } else {
      EXPECT_LE(uv.y, 0.5f) << "wrap at " << uv.x << ", " << uv.y;
    }
  }
}

TEST(CarBodyShape, TooFewPointsGiveAnEmptyMeshAndAnError) {
  eng::LogCapture log;
  Mesh m;
  // Filled first, so the checks below show that a rejected profile clears old contents.
  shapes::Box(m, {1, 1, 1});
  shapes::CarBodyShape s;
  s.profile = {{0, 0}, {1, 0}};
  shapes::CarBody(m, s);
  EXPECT_TRUE(m.positions.empty());
  EXPECT_TRUE(m.indices.empty());
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);
}

TEST(PlaneShape, FacesUpWithCornerCoordinates) {
  Mesh m;
  shapes::Plane(m, {4, 2}, 4, 2);
  // 4 by 2 cells need 5 by 3 vertices, and two triangles per cell make 48 indices.
  EXPECT_EQ(m.positions.size(), 15u);
  EXPECT_EQ(m.indices.size(), 4u * 2u * 6u);
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    EXPECT_GT((b - a).Cross(c - a).y, 0);
  }
  EXPECT_TRUE(UvsWithin01(m));
  EXPECT_EQ(m.uvs.front(), Vec2(0, 0));
  EXPECT_EQ(m.uvs.back(), Vec2(1, 1));
  EXPECT_EQ(m.positions.back(), Vec3(2, 0, 1));
}

struct RoadCase {
  const char* name;
  std::function<eng::shapes::RoadEnd(Mesh&, const shapes::RoadShape&)> make;
  Vec3 end;
  float heading;
  // For a turn this is radius times angle: 20 · π/2, about 31.4.
  float length;  // along the centre line
};

class RoadPieces : public ::testing::TestWithParam<RoadCase> {};

TEST_P(RoadPieces, EndWhereTheNextPieceStartsWithCoordinatesAlongTheRoad) {
  const RoadCase& c = GetParam();
  shapes::RoadShape shape;
  Mesh m;
  const shapes::RoadEnd end = c.make(m, shape);
  EXPECT_NEAR(end.position.x, c.end.x, 1e-3);
  EXPECT_NEAR(end.position.z, c.end.z, 1e-3);
  EXPECT_FLOAT_EQ(end.headingDegrees, c.heading);
  // Fatal, since both sub-meshes are read by index below.
  ASSERT_EQ(m.subMeshes.size(), 2u);
  EXPECT_TRUE(SubMeshesCoverIndices(m));
  EXPECT_EQ(NormalsAgainstFaces(m), 0);

  // The driving surface: flat, facing up, u across 0..1, v from 0 to the length in tiles.
  const Mesh::SubMesh surface = m.subMeshes[0];
  float vMax = 0;
  for (uint32_t k = surface.indexStart; k < surface.indexStart + surface.indexCount; ++k) {
    const uint32_t i = m.indices[k];
    EXPECT_NEAR(m.positions[i].y, 0, 1e-6);
    EXPECT_GT(m.normals[i].y, 0.999f);
    EXPECT_GE(m.uvs[i].x, 0);
    EXPECT_LE(m.uvs[i].x, 1);
    EXPECT_GE(m.uvs[i].y, 0);
    vMax = std::max(vMax, m.uvs[i].y);
  }
  EXPECT_NEAR(vMax, c.length / shape.metresPerTile, 1e-3);
  // Each strip's v grows with the distance from the start, in step along both edges.
  for (size_t i = 2; i < m.positions.size(); ++i)
    if (m.uvs[i].x == m.uvs[i - 2].x && i % 2 == (i - 2) % 2 && m.normals[i] == m.normals[i - 2]) {
      // The vertex two back is taken as the previous step along the same edge. Pairs that differ
      // in u or normal are passed over, so v may start again where a new strip begins.
      if (m.uvs[i].y < m.uvs[i - 2].y) {
        ADD_FAILURE() << "v falls at vertex " << i;
        break;
      }
    }
  // Kerbs stand kerbHeight above the road, outside its width.
  const Mesh::SubMesh kerbs = m.subMeshes[1];
  float top = 0;
  for (uint32_t k = kerbs.indexStart; k < kerbs.indexStart + kerbs.indexCount; ++k) top = std::max(top, m.positions[m.indices[k]].y);
  EXPECT_NEAR(top, shape.kerbHeight, 1e-6);
}

// A right turn of radius 20 pivots about (20, 0, 0): it leaves the origin along +z and ends at
// (20, 0, 20) heading along +x. The left turn mirrors x and the heading.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadPieces,
    ::testing::Values(
        RoadCase{"Straight", [](Mesh& m, const shapes::RoadShape& s) { return shapes::RoadStraight(m, s, 40, 4); }, {0, 0, 40}, 0, 40},
        RoadCase{"RightTurn", [](Mesh& m, const shapes::RoadShape& s) { return shapes::RoadCurve(m, s, 20, 90, 24); }, {20, 0, 20}, 90,
                 20 * 3.14159265f / 2},
        RoadCase{"LeftTurn", [](Mesh& m, const shapes::RoadShape& s) { return shapes::RoadCurve(m, s, 20, -90, 24); }, {-20, 0, 20}, -90,
                 20 * 3.14159265f / 2}),
    CaseName());

// ---- mesh filters ----------------------------------------------------------------------------------

class MeshFilterCopy : public RenderTest {};

TEST_F(MeshFilterCopy, ACopyKeepsAValidMeshAfterItsOriginalIsGone) {
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::MeshFilter& filter = car.Add<eng::MeshFilter>();
  shapes::Box(filter.OwnMesh(), {1, 2, 3});
  eng::SceneObject* copy = rt().Clone(car);
  ASSERT_NE(copy, nullptr);
  eng::MeshFilter* copied = copy->Get<eng::MeshFilter>();
  ASSERT_NE(copied, nullptr);
  rt().Destroy(&car);
  // From here car and filter refer to a destroyed object; the copy's own hold on the mesh has to
  // keep it alive.
  Frame();
  ASSERT_TRUE(copied->mesh);
  // Six faces with four corners each, unshared so that every face has its own normals.
  EXPECT_EQ(copied->mesh->positions.size(), 24u);
}

TEST_F(MeshFilterCopy, OwnMeshOnACopyDetachesItFromTheOriginal) {
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::MeshFilter& filter = car.Add<eng::MeshFilter>();
  shapes::Box(filter.OwnMesh(), {1, 1, 1});
  eng::MeshFilter* copied = rt().Clone(car)->Get<eng::MeshFilter>();
  EXPECT_EQ(copied->mesh.get(), filter.mesh.get());  // shared until one asks for its own

  Mesh& own = copied->OwnMesh();
  EXPECT_NE(&own, filter.mesh.get());
  EXPECT_EQ(copied->mesh.get(), &own);
  EXPECT_EQ(own.positions, filter.mesh->positions);
  // Far from any corner of a unit box, so finding it in the original could only come from shared
  // storage.
  own.positions[0] = {9, 9, 9};
  EXPECT_NE(filter.mesh->positions[0], Vec3(9, 9, 9));
  // The original still owns its mesh outright: asking again gives the same one.
  Mesh* before = filter.mesh.get();
  // Has to follow the copy's OwnMesh call: while both filters share the mesh, asking for an own
  // one is what splits them.
  EXPECT_EQ(&filter.OwnMesh(), before);
}

}  // namespace
}  // namespace rendertest
