/// Procedural meshes as plain data: boxes, rounded boxes, cylinders, wheels, planes, road pieces and
/// car bodies extruded from a side profile. Each generator replaces the mesh's data, fills normals
/// and texture coordinates, and marks the mesh changed. Sizes in metres, angles in degrees.
///
/// Closed shapes (box, rounded box, cylinder, wheel, car body) are watertight once vertices at the
/// same position are merged: vertices are split only where normals or texture coordinates jump.
/// Faces follow Mesh's winding, so (b − a) × (c − a) points out of the shape.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/mesh.h"

namespace eng::shapes {

/// A box centred on the origin. Each face has its own four vertices and texture coordinates 0..1.
void Box(Mesh& mesh, Vec3 size);

/// A box centred on the origin whose edges and corners are rounded with `radius` (clamped to half
/// the smallest side), each quarter round cut into `segments` steps (at least 1). Normals are
/// smooth; texture coordinates run 0..1 over each of the six sides.
void RoundedBox(Mesh& mesh, Vec3 size, float radius, int segments = 4);

/// An upright cylinder centred on the origin (axis y) with caps, `segments` around (at least 3).
/// Side u runs 0..1 around from +z, v 0..1 bottom to top; caps map x, z to 0..1.
void Cylinder(Mesh& mesh, float radius, float height, int segments = 24);

struct WheelShape {
  float radius = 0.35f;        // outer radius of the tyre
  float width = 0.24f;         // tyre width along the axle
  float rimRadius = 0.22f;     // where the tyre meets the rim
  float rimWidth = 0.2f;       // the rim is a little narrower than the tyre
  float shoulder = 0.05f;      // rounding of the tyre's shoulders
  float dish = 0.03f;          // how far the rim's face sits inside the tyre's side
  int segments = 24;           // steps around the axle (at least 6)
};

/// A wheel whose axle is the x axis, centred on the origin: sub-mesh 0 is the tyre (a closed
/// ring), sub-mesh 1 the rim (a closed dished disc). Tyre u runs around the axle 0..1, v across
/// the tread's profile 0..1.
void Wheel(Mesh& mesh, const WheelShape& shape = {});

/// A flat plane in x, z facing up (+y), centred on the origin, cut into `cellsX` × `cellsZ`
/// cells; u follows x and v follows z, 0..1. Open, so not watertight.
void Plane(Mesh& mesh, Vec2 size, int cellsX = 1, int cellsZ = 1);

struct RoadShape {
  float width = 8;           // driving surface, kerb to kerb
  float kerbWidth = 0.6f;    // each kerb, outside the driving surface
  float kerbHeight = 0.1f;   // how far a kerb's top stands above the surface
  float metresPerTile = 8;   // road texture repeat along the road (v grows by 1 per tile)
  float metresPerStripe = 2; // kerb texture repeat along the road
};

/// Where a road piece ends, in the piece's own space: the next piece starts there.
struct RoadEnd {
  Vec3 position;
  float headingDegrees = 0;  // turn about +y from +z (positive turns right, towards +x)
};

/// A straight road piece starting at the origin and running `length` along +z. Sub-mesh 0 is the
/// driving surface at y = 0 (u 0..1 from the left kerb to the right, v = metres along / tile),
/// sub-mesh 1 the two kerbs (top, inner and outer faces; u 0..1 across, v = metres / stripe).
RoadEnd RoadStraight(Mesh& mesh, const RoadShape& shape, float length, int segments = 1);

/// A curved road piece starting at the origin heading +z, turning by `angleDegrees` (positive
/// turns right) around a centre `radius` metres to the side, measured to the centre line. Same
/// sub-meshes and texture coordinates as RoadStraight, v measured along the centre line.
RoadEnd RoadCurve(Mesh& mesh, const RoadShape& shape, float radius, float angleDegrees, int segments = 16);

struct CarBodyShape {
  /// The side outline as (z, y) points: z forward, y up, metres, in either winding. It must
  /// not cross itself; the last point joins the first.
  std::vector<Vec2> profile;
  float width = 1.8f;        // along x, centred on 0
  float edgeRadius = 0.12f;  // rounding between the sides and the top/front/back (0: sharp)
  int edgeSegments = 3;      // steps across each rounded edge
  /// Profile corners sharper than this (degrees of turn) get split normals; smoother ones blend.
  float creaseDegrees = 35;
};

/// A car body: the profile extruded across x with rounded side edges. Texture coordinates of
/// the band map (z, y) of the profile on u (along the outline, 0..1) and x on v (0..1 across);
/// the two flat sides map z, y to 0..1 over the profile's bounds.
void CarBody(Mesh& mesh, const CarBodyShape& shape);

}  // namespace eng::shapes
