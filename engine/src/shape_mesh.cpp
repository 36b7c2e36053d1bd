// Procedural shapes named in scene files, built into the object's own mesh.
#include "engine/reflect_codec.h"
#include "engine/shape_mesh.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/mesh_shapes.h"

namespace eng {

namespace {
// Zero and negative values count as unset and take the fallback; so does NaN, since its comparison
// is false.
float Or(float value, float fallback) { return value > 0 ? value : fallback; }
int Or(int value, int fallback) { return value > 0 ? value : fallback; }
}  // namespace

void ShapeMesh::Describe(TypeBuilder<ShapeMesh>& t) {
  t.Field("shape", &ShapeMesh::shape).Field("size", &ShapeMesh::size).Field("radius", &ShapeMesh::radius);
  t.Field("height", &ShapeMesh::height).Field("width", &ShapeMesh::width).Field("length", &ShapeMesh::length);
  t.Field("angle", &ShapeMesh::angle).Field("edgeRadius", &ShapeMesh::edgeRadius);
  t.Field("segments", &ShapeMesh::segments).Field("rimRadius", &ShapeMesh::rimRadius);
  t.Field("rimWidth", &ShapeMesh::rimWidth).Field("kerbWidth", &ShapeMesh::kerbWidth);
  t.Field("kerbHeight", &ShapeMesh::kerbHeight).Field("cells", &ShapeMesh::cells);
  t.Field("profile", &ShapeMesh::profile).Field("uvOffset", &ShapeMesh::uvOffset).Field("uvScale", &ShapeMesh::uvScale);
  t.Method("Rebuild", &ShapeMesh::Rebuild);
}

// Both checks run before the filter is looked up or added, so a false return leaves the object and
// its mesh untouched.
bool ShapeMesh::Rebuild() {
  const std::string where = "ShapeMesh on " + Owner().Name() + ": ";
  // Keep this list in step with the branches below: the last one has no test of its own, so a name
  // added only here would be built as a car body.
  const bool known = shape == "box" || shape == "roundedBox" || shape == "cylinder" || shape == "wheel" ||
                     shape == "plane" || shape == "roadStraight" || shape == "roadCurve" || shape == "carBody";
  if (!known) {
    log::Warning(where + "unknown shape \"" + shape + "\"");
    return false;
  }
  if (shape == "carBody" && profile.size() < 3) {
    log::Warning(where + "a car body needs a side profile of at least three points");
    return false;
  }
  MeshFilter* filter = Owner().Get<MeshFilter>();
  if (!filter) filter = &Owner().Add<MeshFilter>();
  Mesh& mesh = filter->OwnMesh();
  shapes::RoadShape road;
  road.width = Or(width, road.width);
  // A kerb size of 0 is a real choice here, so it is clamped instead of going through Or; only
  // negatives are changed.
  road.kerbWidth = std::max(0.0f, kerbWidth);
  road.kerbHeight = std::max(0.0f, kerbHeight);
  if (shape == "box") {
    shapes::Box(mesh, size);
  } else if (shape == "roundedBox") {
    shapes::RoundedBox(mesh, size, Or(edgeRadius, 0.1f), Or(segments, 4));
  } else if (shape == "cylinder") {
    shapes::Cylinder(mesh, Or(radius, 0.5f), Or(height, 1.0f), Or(segments, 24));
  } else if (shape == "wheel") {
    shapes::WheelShape w;
    w.radius = Or(radius, w.radius);
    w.width = Or(width, w.width);
    // Needs w.radius settled first, as both the default and the cap scale with it. With radius
    // 0.4, an unset rimRadius gives 0.252 and a requested 0.5 is cut to 0.38, keeping the rim
    // inside the tyre.
    w.rimRadius = std::min(Or(rimRadius, w.radius * 0.63f), w.radius * 0.95f);
    w.rimWidth = std::min(Or(rimWidth, w.width * 0.85f), w.width);
    w.segments = Or(segments, w.segments);
    shapes::Wheel(mesh, w);
  } else if (shape == "plane") {
    // The cast truncates before Or sees the count, so cells.x of 2.9 gives 2 and 0.9 gives 0,
    // which becomes 1.
    shapes::Plane(mesh, {size.x, size.z}, Or(static_cast<int>(cells.x), 1), Or(static_cast<int>(cells.y), 1));
  } else if (shape == "roadStraight") {
    shapes::RoadStraight(mesh, road, Or(length, 10.0f), Or(segments, 1));
  } else if (shape == "roadCurve") {
    // The angle is passed on as written, so zero and negative values reach RoadCurve instead of
    // being replaced by a default.
    shapes::RoadCurve(mesh, road, Or(radius, 20.0f), angle, Or(segments, 16));
  } else {
    shapes::CarBodyShape body;
    body.profile = profile;
    body.width = Or(width, body.width);
    body.edgeRadius = edgeRadius > 0 ? edgeRadius : body.edgeRadius;
    body.edgeSegments = Or(segments, body.edgeSegments);
    shapes::CarBody(mesh, body);
  }
  // Scale is applied before offset: u = 0.5 with scale 2 and offset 0.25 becomes 1.25. A scale of
  // 0 is not treated as unset; it collapses that axis onto the offset.
  if (uvScale.x != 1 || uvScale.y != 1 || uvOffset.x != 0 || uvOffset.y != 0)
    for (Vec2& uv : mesh.uvs) uv = {uv.x * uvScale.x + uvOffset.x, uv.y * uvScale.y + uvOffset.y};
  return true;
}

}  // namespace eng
