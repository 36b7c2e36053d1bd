// The HUD's map: baking the roads and the car's arrow once, moving the arrow and the markers' dots each frame.
#include "world/Minimap.h"

#include <algorithm>
#include <cmath>

#include "core/EConstants.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "world/MinimapMarker.h"

namespace {

// Turns world positions into places on a square map. At start the roads and markers fix a
// MapFrame, the roads are painted into a texture through it, and the arrow is made as a child of
// the map's square. Each shown frame then sends the car's and markers' positions through that same
// frame, so they line up with the painted roads. The frame is not computed again after the bake.
// The component owns both textures, while the images hold plain pointers to them.
constexpr float kRadToDeg = 57.29577951f;

// Projects p onto the line and clamps to the segment's ends. For a (0, 0), b (10, 0) and p (13,
// 4), t is 1.3, cut to 1, and the distance is 5. When a equals b, t is 0 and the result is the
// distance to that point.
float DistanceToSegment(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b) {
  const eng::Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
  return (ap - ab * t).Length();
}

/// Paints every pixel whose centre lies within `reach` metres of a road's centre line.
void PaintRoads(const RoadNetwork& network, const MapFrame& frame, int size, eng::Color32 colour, float extraPixels,
                eng::Texture& texture) {
  const float metresPerPixel = frame.side / static_cast<float>(size);
  for (const RoadLine& road : network.roads) {
    // A road 8 m wide at 2 m per pixel reaches 4 m for the fill, and 6 m with one extra pixel for
    // the edge. A negative width counts as 0.
    const float reach = std::max(0.0f, road.width) * 0.5f + extraPixels * metresPerPixel;
    // Each piece between two points; a one-point road is a round spot.
    const size_t pieces = road.points.size() > 1 ? road.points.size() - 1 : road.points.size();
    for (size_t i = 0; i < pieces; ++i) {
      const eng::Vec3 pa = road.points[i], pb = road.points[std::min(i + 1, road.points.size() - 1)];
      const eng::Vec2 a{pa.x, pa.z}, b{pb.x, pb.z};  // the map is the ground seen from above
      const auto pixel = [&](float metres, float from) { return (metres - from) / metresPerPixel; };
      // Only the pixels round this piece are tested. Clamping keeps them inside the texture, and a
      // piece wholly off the map gives an empty range.
      const int x0 = std::max(0, static_cast<int>(std::floor(pixel(std::min(a.x, b.x) - reach, frame.origin.x))));
      const int x1 = std::min(size - 1, static_cast<int>(std::ceil(pixel(std::max(a.x, b.x) + reach, frame.origin.x))));
      const int y0 = std::max(0, static_cast<int>(std::floor(pixel(std::min(a.y, b.y) - reach, frame.origin.y))));
      const int y1 = std::min(size - 1, static_cast<int>(std::ceil(pixel(std::max(a.y, b.y) + reach, frame.origin.y))));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const eng::Vec2 p{frame.origin.x + (static_cast<float>(x) + 0.5f) * metresPerPixel,
                            frame.origin.y + (static_cast<float>(y) + 0.5f) * metresPerPixel};
          if (DistanceToSegment(p, a, b) <= reach) texture.SetPixel32(x, y, colour);
        }
    }
  }
}

/// An arrow pointing up (+v) on a transparent square: a dark rim round a filled head.
void PaintArrow(int size, eng::Color fill, eng::Texture& texture) {
  texture.Resize(size, size);
  const float s = static_cast<float>(size);
  // The arrow's corners in pixels: the tip, the right wing, the notch, the left wing.
  const eng::Vec2 tip{s * 0.5f, s * 0.95f}, right{s * 0.9f, s * 0.08f}, notch{s * 0.5f, s * 0.3f}, left{s * 0.1f, s * 0.08f};
  // The sign tells on which side of the line from a to b the point lies; 0 is on the line.
  const auto side = [](eng::Vec2 a, eng::Vec2 b, eng::Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  const auto inTriangle = [&](eng::Vec2 a, eng::Vec2 b, eng::Vec2 c, eng::Vec2 p) {
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    // Outside means the signs are mixed, so the corners may run either way round. Points on an
    // edge count as inside, which leaves no gap along the line the two triangles share.
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
  };
  // The notch makes the outline concave, so the arrow is split from tip to notch into two
  // triangles.
  const auto inArrow = [&](eng::Vec2 p) { return inTriangle(tip, notch, left, p) || inTriangle(tip, right, notch, p); };
  // About 2.3 pixels for an arrow 32 pixels wide, and at least 1 for a small one.
  const float rim = std::max(1.0f, s / 14);
  const eng::Color32 body = eng::Color32::FromColor(fill), edge{10, 12, 16, 255};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const eng::Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      if (!inArrow(p)) continue;
      // A pixel near the outline is rim: some neighbour a rim's width away is outside.
      const bool inner = inArrow({p.x + rim, p.y}) && inArrow({p.x - rim, p.y}) && inArrow({p.x, p.y + rim}) &&
                         inArrow({p.x, p.y - rim});
      texture.SetPixel32(x, y, inner ? body : edge);
    }
}

std::unique_ptr<eng::Texture> MapTexture() {
  auto t = std::make_unique<eng::Texture>();
  t->filterMode = eng::FilterMode::Bilinear;
  t->wrapMode = eng::WrapMode::Clamp;
  t->mipmaps = false;
  return t;
}

/// The smallest box holding `area` and the world point's (x, z); an empty area becomes the point.
eng::Rect Including(eng::Rect area, eng::Vec3 p) {
  // An all-zero area means nothing has been gathered yet. Without this test a lone marker at (300,
  // 200) would stretch the map back to the world's origin.
  if (area.width <= 0 && area.height <= 0 && area.x == 0 && area.y == 0) return {p.x, p.z, 0, 0};
  const float x0 = std::min(area.x, p.x), z0 = std::min(area.y, p.z);
  const float x1 = std::max(area.x + area.width, p.x), z1 = std::max(area.y + area.height, p.z);
  return {x0, z0, x1 - x0, z1 - z0};
}

}  // namespace

MapFrame MapFrame::Around(eng::Rect area, float margin) {
  margin = std::max(0.0f, margin);
  // The longer side decides. An area of 200 by 100 m at (0, 0) with margin 10 gives side 220 and
  // origin (-10, -60), so the shorter direction gets more country round it.
  const float side = std::max({area.width, area.height, 0.0f}) + 2 * margin;
  if (side <= 0) return {{area.x - 0.5f, area.y - 0.5f}, 1};
  const float cx = area.x + area.width * 0.5f, cz = area.y + area.height * 0.5f;
  return {{cx - side * 0.5f, cz - side * 0.5f}, side};
}

eng::Vec2 MapFrame::ToMap(eng::Vec3 world) const {
  const float s = side > 0 ? side : 1;
  return {(world.x - origin.x) / s, (world.z - origin.y) / s};
}

float HeadingDegrees(eng::Quat rotation) {
  const eng::Vec3 f = rotation * eng::Vec3::Forward();
  // Looking straight up or down leaves almost no ground direction, and the angle would come from
  // rounding noise.
  if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return 0;
  // With x as the first argument, +z reads 0 and +x reads 90; -x gives -90, which becomes 270.
  float h = std::atan2(f.x, f.z) * kRadToDeg;
  if (h < 0) h += 360;
  // A tiny negative angle plus 360 can round to exactly 360, which the range leaves out.
  return h >= 360 ? 0 : h;
}

void BakeRoads(const RoadNetwork& network, const MapFrame& frame, int size, eng::Color fill, eng::Color edge,
               eng::Texture& texture) {
  size = std::max(1, size);
  texture.Resize(size, size);
  // The edge pass covers the whole network before any fill. Painting road by road would draw one
  // road's edge across another where they meet.
  PaintRoads(network, frame, size, eng::Color32::FromColor(edge), 1, texture);
  PaintRoads(network, frame, size, eng::Color32::FromColor(fill), 0, texture);
  texture.Apply();
}

void Minimap::OnBtnMap() { SetShown(!shown); }

void Minimap::SetShown(bool on) {
  shown = on;
  if (eng::SceneObject* v = view.get()) v->SetActive(on);
}

void Minimap::OnStart() {
  Bake();
  MakeArrow();
  SetShown(shown);
}

void Minimap::Bake() {
  const RoadNetwork* network = roadNetwork.get();
  if (!network) {
    eng::log::Warning("Minimap: " + Owner().Path() + " has no road network; the map shows no roads");
    // A 200 m square centred on the world's origin lets the arrow and dots still be placed.
    frame_ = MapFrame::Around({-100, -100, 200, 200}, 0);
    return;
  }
  // The map also holds the markers there are at start (a station set back from the road).
  eng::Rect area = network->Bounds();
  // Markers that join later do not widen the frame; if they lie beyond it, Place holds their dots
  // at the border.
  for (const auto& ref : World().Single<MinimapMarkers>().All())
    if (const MinimapMarker* m = ref.get()) area = Including(area, m->Owner().Position());
  frame_ = MapFrame::Around(area, margin);
  roadTexture_ = MapTexture();
  BakeRoads(*network, frame_, textureSize, roadColor, kerbColor, *roadTexture_);
  if (eng::ui::RawImage* image = roads.get()) image->textureObject = roadTexture_.get();
}

void Minimap::MakeArrow() {
  eng::ui::RawImage* image = roads.get();
  if (!image) {
    eng::log::Error("Minimap: " + Owner().Path() + " has no map square (roads); nothing is drawn");
    return;
  }
  arrowTexture_ = MapTexture();
  PaintArrow(32, carColor, *arrowTexture_);
  arrowTexture_->Apply();
  eng::SceneObject& o = World().CreateObject("Car", &image->Owner());
  o.SetLayer(image->Owner().Layer());
  auto& box = o.Add<eng::ui::RectBox>();
  box.sizeDelta = {carSize, carSize};
  auto& raw = o.Add<eng::ui::RawImage>();
  raw.textureObject = arrowTexture_.get();
  raw.raycastTarget = false;
  o.SetActive(false);  // until there is a car to show
  arrow_ = &o;
}

void Minimap::Place(eng::SceneObject& o, eng::Vec3 world) const {
  // Off the map, a point sits at its edge in its direction, so the car is never lost.
  const eng::Vec2 m = frame_.ToMap(world);
  const eng::Vec2 at{std::clamp(m.x, 0.0f, 1.0f), std::clamp(m.y, 0.0f, 1.0f)};
  // Equal anchors pin the box to one point of the square, as a fraction of its size, and leave its
  // own size to sizeDelta.
  if (eng::ui::RectBox* box = o.Get<eng::ui::RectBox>()) box->anchorMin = box->anchorMax = at;
}

void Minimap::SyncDots() {
  const MinimapMarkers& markers = World().Single<MinimapMarkers>();
  if (markers.Version() != dotsVersion_) {
    // The stored version starts at the largest value, so the first call builds the dots even when
    // no marker has ever joined.
    dotsVersion_ = markers.Version();
    for (auto& d : dots_)
      if (eng::SceneObject* o = d.get()) World().Destroy(o);
    dots_.clear();
    eng::ui::RawImage* image = roads.get();
    if (!image) return;
    for (const auto& ref : markers.All()) {
      const MinimapMarker* m = ref.get();
      if (!m) continue;
      eng::SceneObject& o = World().CreateObject("Marker", &image->Owner());
      o.SetLayer(image->Owner().Layer());
      auto& box = o.Add<eng::ui::RectBox>();
      box.sizeDelta = {markerSize, markerSize};
      auto& dot = o.Add<eng::ui::Image>();
      dot.color = m->color;
      dot.cornerRadius = markerSize * 0.5f;
      dot.raycastTarget = false;
      dots_.emplace_back(&o);
    }
    // The car's arrow stays drawn over the dots.
    if (eng::SceneObject* a = arrow_.get()) a->SetSiblingIndex(image->Owner().ChildCount() - 1);
  }
  // Null markers are skipped here as in the rebuild, so i steps along dots_. The bounds check also
  // covers a map without a square, where dots_ stays empty.
  size_t i = 0;
  for (const auto& ref : markers.All()) {
    const MinimapMarker* m = ref.get();
    if (!m) continue;
    if (i < dots_.size())
      if (eng::SceneObject* o = dots_[i].get()) Place(*o, m->Owner().Position());
    ++i;
  }
}

void Minimap::OnFrame() {
  const eng::Input& in = World().Single<eng::Input>();
  // Read before the `shown` test, or the key could not open a hidden map.
  if (World().Single<eng::Controls>().Pressed(in, eng::Action::Map)) OnBtnMap();
  if (!shown) return;
  eng::SceneObject* car = car_.get();
  // The tag search runs only when the remembered car is gone or inactive, not on each frame.
  if (!car || !car->ActiveInHierarchy()) {
    car = World().FindWithTag(EConstants::PLAYER_TAG);
    car_ = car;
  }
  if (eng::SceneObject* a = arrow_.get()) {
    if (car) {
      Place(*a, car->Position());
      a->SetLocalEuler({0, 0, ArrowTurn(HeadingDegrees(car->Rotation()))});
    }
    if (a->ActiveSelf() != (car != nullptr)) a->SetActive(car != nullptr);
  }
  SyncDots();
}

void Minimap::OnDestroyed() {
  // The images drop their texture references before the textures go.
  if (eng::ui::RawImage* image = roads.get()) image->textureObject = nullptr;
  if (eng::SceneObject* a = arrow_.get())
    if (auto* raw = a->Get<eng::ui::RawImage>()) raw->textureObject = nullptr;
}

void Minimap::Describe(eng::TypeBuilder<Minimap>& t) {
  t.Field("roadNetwork", &Minimap::roadNetwork).Field("view", &Minimap::view).Field("roads", &Minimap::roads);
  t.Field("shown", &Minimap::shown).Field("textureSize", &Minimap::textureSize).Field("margin", &Minimap::margin);
  t.Field("roadColor", &Minimap::roadColor).Field("kerbColor", &Minimap::kerbColor).Field("carColor", &Minimap::carColor);
  t.Field("carSize", &Minimap::carSize).Field("markerSize", &Minimap::markerSize);
  t.Method("OnBtnMap", &Minimap::OnBtnMap);
}
