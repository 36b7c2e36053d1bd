// Culling, sorting, light selection and shadow fitting for each camera, and visibility changes.
#include "frontend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display_options.h"
#include "engine/log.h"
#include "engine/state_hash.h"
#include "registry.h"

namespace eng {
namespace {

// Turns the scene into one ViewData per camera and tells components when their renderer comes into
// or goes out of sight. Build lists the drawable renderers once as entries; BuildView then sets up
// each camera, gathers lights, culls and sorts the entries, fits the sun's shadow and adds
// projectors and particles. That order matters: draws refer to lights by index, and projectors
// read the sorted opaque list. Working vectors such as scratch_ are members refilled for each
// camera, so views are built one at a time. DeliverVisibility comes after Build, because it reads
// the seen flags left in the entries.
bool InMask(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask >> layer) & 1u; }

// Each axis gives how far p lies beyond the box, or 0 between its faces, so a point inside is at
// distance 0. A point 3 past max.x and 4 below min.z is at 5.
float DistanceToBox(Vec3 p, const Bounds& b) {
  const Vec3 q{std::max({b.min.x - p.x, 0.0f, p.x - b.max.x}), std::max({b.min.y - p.y, 0.0f, p.y - b.max.y}),
               std::max({b.min.z - p.z, 0.0f, p.z - b.max.z})};
  return q.Length();
}

Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

/// The sun: the settings' choice when it can cast shadows, else the first directional light
/// that casts them. `anyDirectional` receives the first directional light (for the sky).
Light* FindSun(render::Registry& reg, const RenderSettings& settings, Light** anyDirectional) {
  *anyDirectional = nullptr;
  Light* chosen = settings.sun.get();
  // A chosen sun that is inactive or not directional counts as no choice, and the registry decides
  // instead.
  if (chosen && (!chosen->ActiveAndEnabled() || chosen->type != LightType::Directional)) chosen = nullptr;
  if (chosen) *anyDirectional = chosen;
  Light* withShadows = nullptr;
  for (Light* l : reg.lights) {
    if (l->type != LightType::Directional) continue;
    if (!*anyDirectional) *anyDirectional = l;
    if (!withShadows && l->shadows != LightShadows::None) withShadows = l;
  }
  // A valid chosen sun with shadows off returns null and does not pass the shadow on to another
  // light. It still reaches the caller through `anyDirectional`, so it keeps lighting the sky.
  if (chosen) return chosen->shadows != LightShadows::None ? chosen : nullptr;
  return withShadows;
}

}  // namespace

bool ShadowReachesView(const Frustum& view, const Bounds& caster, Vec3 sunDirection, float reach) {
  // The caster's shadow lies in the box swept from where it stands `reach` metres along the
  // sunlight. That sweep is the convex hull of the box at both ends, so it misses the view only
  // when both ends lie wholly outside one side or the near plane. The far plane is left out: the
  // light's own box already bounds the depth, and pixels past the shadow distance still sample.
  const Vec3 c0 = caster.Center(), c1 = c0 + sunDirection * reach, e = caster.Size() * 0.5f;
  for (int i = 0; i < 5; ++i) {
    const Plane& p = view.planes[i];
    // The box's half-size projected on the plane's normal; the box is wholly outside once its
    // centre is more than r behind the plane. Half-sizes (1, 2, 1) against the normal (0, 1, 0)
    // give r = 2.
    const float r = e.x * std::fabs(p.normal.x) + e.y * std::fabs(p.normal.y) + e.z * std::fabs(p.normal.z);
    if (p.Distance(c0) < -r && p.Distance(c1) < -r) return false;
  }
  return true;
}

// Determinant of the upper-left 3×3, which leaves the translation out. Its sign tells Build
// whether a model matrix mirrors: scale (−1, 1, 1) gives −1, while (−1, −1, 1) gives 1 and is only
// a rotation.
float Determinant3(const Matrix4& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The default material fills in for sub-meshes that have none, and shadow casters are listed with
// it.
RenderFrontend::RenderFrontend() : defaultMaterial_("Standard") { defaultMaterial_.name = "Default"; }

// Cached by address and recomputed when the mesh's version changes. The address alone is not proof
// of identity: a new mesh may be allocated where a destroyed one stood, and the stored Ref, which
// turns null when its mesh goes away, exposes that.
const Bounds& RenderFrontend::LocalBounds(const Mesh& mesh) {
  MeshBounds& b = bounds_[&mesh];
  if (b.mesh.get() != &mesh || b.version != mesh.Version()) {
    b.mesh = const_cast<Mesh*>(&mesh);
    b.version = mesh.Version();
    b.bounds = mesh.ComputeBounds();
  }
  return b.bounds;
}

namespace {

// Each array's length is hashed before its bytes, so elements cannot move from the end of one
// array to the start of the next unnoticed. An equal digest only nominates a match; DrawnMesh
// confirms it with SameContent.
uint64_t ContentDigest(const Mesh& m) {
  StateHasher h;
  auto add = [&h](const auto& v) {
    h.Add(static_cast<uint64_t>(v.size()));
    if (!v.empty()) h.Bytes(v.data(), v.size() * sizeof(v[0]));
  };
  add(m.positions), add(m.normals), add(m.uvs), add(m.colors), add(m.indices), add(m.subMeshes);
  return h.Value();
}

// Compares bytes, not values, so 0.0 and −0.0 count as different; that costs a shared draw but
// never draws a wrong shape. Empty arrays skip memcmp, as their data() may be null.
bool SameContent(const Mesh& a, const Mesh& b) {
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  return same(a.positions, b.positions) && same(a.normals, b.normals) && same(a.uvs, b.uvs) && same(a.colors, b.colors) &&
         same(a.indices, b.indices) && same(a.subMeshes, b.subMeshes);
}

}  // namespace

// Maps meshes of equal content to one representative, so that separate copies sort and instance
// together. The result may be the mesh itself.
const Mesh& RenderFrontend::DrawnMesh(const Mesh& mesh) {
  SharedMesh& s = shared_[&mesh];
  const Mesh* drawn = s.drawn.get();
  // The cached answer holds only while the address still belongs to the same mesh, the
  // representative is alive and neither has changed version. Without the last check, editing the
  // representative would change the shape of each mesh drawn through it.
  if (s.self.get() == &mesh && s.version == mesh.Version() && drawn && drawn->Version() == s.drawnVersion) return *drawn;
  Mesh* self = const_cast<Mesh*>(&mesh);
  s.self = self;
  s.version = mesh.Version();
  s.drawn = self;
  std::vector<Ref<Mesh>>& alike = byContent_[ContentDigest(mesh)];
  // Dead references go first, because the loop below dereferences the ones it compares.
  std::erase_if(alike, [](const Ref<Mesh>& m) { return !m; });
  // A listed mesh may have been edited since it was filed under this digest, so its present
  // content is compared.
  for (const Ref<Mesh>& other : alike)
    if (other.get() == self || SameContent(*other, mesh)) {
      s.drawn = other;
      break;
    }
  // Filed only when it represents itself and is not listed yet, so a mesh that returns to earlier
  // content is not added twice.
  if (s.drawn.get() == self && std::find(alike.begin(), alike.end(), self) == alike.end()) alike.push_back(self);
  s.drawnVersion = s.drawn->Version();
  return *s.drawn;
}

// Build clears this cache at its start, so a key is worked out once per frame and a changed shader
// or queue shows in the next one.
const RenderFrontend::MaterialKey& RenderFrontend::KeyOf(const Material* m) {
  auto it = materialKeys_.find(m);
  if (it != materialKeys_.end()) return it->second;
  int shader = -1;
  const auto& known = KnownShaders();
  for (size_t i = 0; i < known.size(); ++i)
    if (known[i].name == m->shader) shader = static_cast<int>(i);
  if (shader < 0) {
    shader = 0;
    // insert reports true only for a name not met before, which keeps the warning from repeating
    // each frame.
    if (unknownShaders_.insert(m->shader).second)
      log::Warning("Renderer: unknown shader \"" + m->shader + "\" (material " + m->name + "); drawn as Standard");
  }
  // The clamp also keeps the queue within the 13 bits SortOpaque gives it: 5000 is below 8192.
  MaterialKey k{shader, std::clamp(m->EffectiveQueue(), 0, 5000)};
  return materialKeys_.emplace(m, k).first->second;
}

void RenderFrontend::Build(Runtime& rt, Vec2 screen, std::vector<ViewData>& views, RenderStats& stats) {
  ++frame_;
  render::Registry& reg = render::RegistryOf(rt);
  materialKeys_.clear();
  stalePictures_.clear();
  // Meshes that went away leave their cached bounds behind; sweep them now and then.
  if (frame_ % 256 == 0)
    for (auto it = bounds_.begin(); it != bounds_.end();) it = it->second.mesh ? std::next(it) : bounds_.erase(it);
  if (frame_ % 256 == 0) {
    for (auto it = shared_.begin(); it != shared_.end();) it = it->second.self ? std::next(it) : shared_.erase(it);
    // A list can mix live and dead meshes, so it is pruned first and its digest dropped only when
    // nothing is left.
    for (auto it = byContent_.begin(); it != byContent_.end();) {
      std::erase_if(it->second, [](const Ref<Mesh>& m) { return !m; });
      it = it->second.empty() ? byContent_.erase(it) : std::next(it);
    }
  }

  entries_.clear();
  entries_.reserve(reg.renderers.size());
  for (MeshRenderer* r : reg.renderers) {
    const MeshFilter* f = r->Owner().Get<MeshFilter>();
    const Mesh* mesh = f ? f->mesh.get() : nullptr;
    if (!mesh || mesh->positions.empty() || mesh->indices.empty()) continue;
    // From here on the entry uses the representative; its bounds fit this renderer as well,
    // because the contents are equal.
    mesh = &DrawnMesh(*mesh);
    // DeliverVisibility takes a renderer without this frame's number as not drawable, and so as
    // unseen.
    r->listedFrame_ = frame_;
    Entry e{r, mesh, LocalToWorldMatrix(r->Owner()), {}, r->Owner().Layer(), false, false};
    e.bounds = TransformBounds(LocalBounds(*mesh), e.model);
    e.mirrored = Determinant3(e.model) < 0;
    entries_.push_back(e);
  }

  std::vector<Camera*> cams(reg.cameras.begin(), reg.cameras.end());
  // Cameras with a target texture come before those that draw to the screen, so a texture is
  // filled before a screen camera shows it. Within each group the lower depth goes first, and
  // equal depths keep the registry's order.
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
    const bool ta = static_cast<bool>(a->targetTexture), tb = static_cast<bool>(b->targetTexture);
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });
  views.resize(cams.size());
  stats.cameras = static_cast<int>(cams.size());
  for (size_t i = 0; i < cams.size(); ++i) BuildView(rt, *cams[i], screen, views[i], stats);
}

void RenderFrontend::SetUpCamera(Runtime& rt, Camera& cam, Vec2 screen, const RenderSettings& settings, ViewData& view) {
  // The slot is reused from the previous frame, so everything it held, lists included, is reset
  // here.
  view = ViewData{};
  view.camera = &cam;
  RenderTexture* target = cam.targetTexture.get();
  const float fullW = target ? static_cast<float>(std::max(1, target->width)) : std::max(1.0f, screen.x);
  const float fullH = target ? static_cast<float>(std::max(1, target->height)) : std::max(1.0f, screen.y);
  const ViewportRect r = cam.rect;
  const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
  // The edges are clamped rather than the size, so a rectangle hanging over the border is cut: x =
  // −0.25 with width 0.5 covers 0 to 0.25.
  const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
  view.viewportX = static_cast<int>(std::lround(x0 * fullW));
  view.viewportY = static_cast<int>(std::lround(y0 * fullH));
  // The size is the difference of two rounded edges, so neighbouring viewports meet without a gap
  // or overlap. Two halves of 101 pixels split at 51 and get 51 and 50 pixels.
  view.viewportWidth = std::max(1, static_cast<int>(std::lround(x1 * fullW)) - view.viewportX);
  view.viewportHeight = std::max(1, static_cast<int>(std::lround(y1 * fullH)) - view.viewportY);
  cam.pixelSize_ = {static_cast<float>(view.viewportWidth), static_cast<float>(view.viewportHeight)};

  view.target = target;
  view.clear = cam.clearFlags;
  view.background = cam.backgroundColor;
  view.invertCulling = cam.invertCulling;
  view.nearPlane = cam.nearClipPlane;
  view.farPlane = cam.farClipPlane;
  view.position = cam.Owner().Position();
  view.view = cam.WorldToCameraMatrix();
  view.projection = cam.ProjectionMatrix();
  view.viewProjection = view.projection * view.view;
  view.time = static_cast<float>(rt.Time().time);
  view.ambient = Scaled(settings.ambientLight, settings.ambientIntensity);
  view.fogColor = settings.fogColor;
  // Fog switched off is passed on as density 0.
  view.fogDensity = settings.fog ? std::max(0.0f, settings.fogDensity) : 0.0f;
  view.reflectionIntensity = settings.reflectionIntensity;
  if (view.clear == CameraClear::Skybox && settings.skybox) view.sky = settings.skybox.get();
  // With several active effects, the last one listed sets the saturation.
  for (PostEffect* p : cam.Owner().GetAll<PostEffect>())
    if (p->ActiveAndEnabled()) view.saturation = p->saturation;
}

namespace {

/// Where sunlight comes from (the sun, else any directional light), and the sky that reflections
/// without a cube see, painted from the sky material or the background.
void SetSunAndReflections(const Light* skySun, ViewData& view) {
  if (skySun) {
    view.sunDirection = skySun->Owner().Forward().Normalized();
    view.sunColor = Scaled(skySun->color, skySun->intensity);
  } else {
    // The direction stays a usable unit vector even with no directional light, while the black
    // colour makes it add nothing.
    view.sunDirection = Vec3{0.3f, -1, 0.5f}.Normalized();
    view.sunColor = Color::Black();
  }
  if (view.sky) {
    const Color tint = view.sky->GetColor("_SkyTint", {0.5f, 0.5f, 0.5f, 1});
    const float exposure = view.sky->GetFloat("_Exposure", 1.3f);
    // A tint of 0.5 is neutral, since the factor 2 cancels it and leaves (0.18, 0.42, 0.9) times
    // the exposure.
    view.reflectZenith = Scaled({0.18f * tint.r * 2, 0.42f * tint.g * 2, 0.9f * tint.b * 2, 1}, exposure);
    view.reflectHorizon = Scaled({0.72f, 0.82f, 0.95f, 1}, exposure);
    view.reflectGround = view.sky->GetColor("_GroundColor", {0.37f, 0.35f, 0.34f, 1});
  } else {
    view.reflectZenith = view.reflectHorizon = view.background;
    view.reflectGround = Scaled(view.background, 0.5f);
  }
}

}  // namespace

void RenderFrontend::BuildView(Runtime& rt, Camera& cam, Vec2 screen, ViewData& view, RenderStats& stats) {
  render::Registry& reg = render::RegistryOf(rt);
  const RenderSettings& settings = rt.Single<RenderSettings>();
  SetUpCamera(rt, cam, screen, settings, view);
  Light* anyDirectional = nullptr;
  Light* sun = FindSun(reg, settings, &anyDirectional);
  SetSunAndReflections(sun ? sun : anyDirectional, view);

  const Frustum frustum = Frustum::FromMatrix(view.viewProjection);
  GatherLights(reg, frustum, sun, view);
  ListVisible(cam, frustum, view, stats);
  ListSurfaceTexts(rt, cam, frustum, view);
  // The floor keeps SortOpaque from dividing by a far plane of zero.
  SortOpaque(view, std::max(cam.farClipPlane, 1e-3f));
  // Blending needs what lies behind to be drawn already, so each queue runs from far to near. Ties
  // keep the order they were listed in.
  std::stable_sort(view.transparent.begin(), view.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.distance > b.distance;
  });

  // The sun's shadow, fitted to the part of this view that shadows reach.
  if (sun && sun->intensity > 0 && cam.renderShadows && settings.shadowDistance > 0) {
    FitShadow(cam, view, *sun, settings, view.shadow);
    // The shadow is tied to a light by its index in this view. If the sun has no entry in
    // view.lights, nothing could use the map, and it is switched off.
    for (size_t li = 0; li < view.lights.size(); ++li)
      if (view.lights[li].castsShadow) view.shadow.lightIndex = static_cast<int>(li);
    if (view.shadow.lightIndex < 0) view.shadow.enabled = false;
    stats.shadowCasters += static_cast<int>(view.shadow.casters.size());
  }
  AddProjectors(reg, view);
  ListParticles(reg, cam, frustum, view, stats);
  stats.localLights += static_cast<int>(view.localLights.size());
}

// Each emitter's particles form one contiguous run in particleInstances, which a ParticleDraw
// describes by its first index and count. The run is written while its box grows, then cut off
// again if the box is out of view.
void RenderFrontend::ListParticles(const render::Registry& reg, const Camera& cam, const Frustum& frustum, ViewData& view,
                                   RenderStats& stats) {
  view.particles.clear();
  view.particleInstances.clear();
  for (const ParticleEmitter* e : reg.emitters) {
    if (e->LiveCount() == 0 || !InMask(cam.cullingMask, e->Owner().Layer())) continue;
    const uint32_t first = static_cast<uint32_t>(view.particleInstances.size());
    Bounds box;
    bool any = false;
    for (const Particle& p : e->Particles()) {
      const float size = e->SizeOf(p);
      const Color c = e->ColorOf(p);
      // Particles without size or opacity neither draw nor widen the box.
      if (size <= 0 || c.a <= 0) continue;
      const Vec3 w = e->WorldPosition(p);
      const Vec3 half{size * 0.5f, size * 0.5f, size * 0.5f};
      // The first particle replaces the box outright; otherwise the corners Bounds starts with
      // would be merged in.
      if (!any) box = {w - half, w + half};
      box.min = {std::min(box.min.x, w.x - half.x), std::min(box.min.y, w.y - half.y), std::min(box.min.z, w.z - half.z)};
      box.max = {std::max(box.max.x, w.x + half.x), std::max(box.max.y, w.y + half.y), std::max(box.max.z, w.z + half.z)};
      any = true;
      view.particleInstances.push_back({w.x, w.y, w.z, size, c.r, c.g, c.b, c.a});
    }
    const uint32_t count = static_cast<uint32_t>(view.particleInstances.size()) - first;
    if (!any || !frustum.Intersects(box)) {
      view.particleInstances.resize(first);
      continue;
    }
    if (e->blend == ParticleBlend::Alpha) {
      // Blended smoke only looks right drawn from the far side forward.
      particleOrder_.clear();
      for (uint32_t i = 0; i < count; ++i) {
        const ParticleInstance& p = view.particleInstances[first + i];
        // Squared distances sort in the same order as distances and save the root.
        particleOrder_.push_back({(Vec3{p.x, p.y, p.z} - view.position).Dot(Vec3{p.x, p.y, p.z} - view.position), i});
      }
      std::stable_sort(particleOrder_.begin(), particleOrder_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      // Read from a copy, since writing in place would overwrite particles not yet moved. The
      // indices in particleOrder_ count from the start of this run, not of the whole array.
      const std::vector<ParticleInstance> unsorted(view.particleInstances.begin() + first, view.particleInstances.end());
      for (uint32_t i = 0; i < count; ++i) view.particleInstances[first + i] = unsorted[particleOrder_[i].second];
    }
    view.particles.push_back({e->texture.get(), e->blend, (box.Center() - view.position).Length(), first, count});
    stats.particles += static_cast<int>(count);
  }
  // Only the run descriptions move, so their first indices stay valid.
  std::stable_sort(view.particles.begin(), view.particles.end(),
                   [](const ParticleDraw& a, const ParticleDraw& b) { return a.distance > b.distance; });
}

void RenderFrontend::GatherLights(const render::Registry& reg, const Frustum& frustum, const Light* sun, ViewData& view) {
  struct Candidate {
    Light* light;
    float order;
  };
  std::vector<Candidate> directional, local;
  for (Light* l : reg.lights) {
    if (l->intensity <= 0) continue;
    if (l->type == LightType::Directional) {
      // The sun's −2 sorts it ahead of the other directional lights at −1, so the cut to
      // kMaxLightsPerView takes others first.
      directional.push_back({l, l == sun ? -2.0f : -1.0f});
      continue;
    }
    const Vec3 p = l->Owner().Position();
    const float range = std::max(0.01f, l->range);
    if (!frustum.Intersects({p - Vec3{range, range, range}, p + Vec3{range, range, range}})) continue;
    local.push_back({l, (p - view.position).Length()});
  }
  auto byOrder = [](const Candidate& a, const Candidate& b) { return a.order < b.order; };
  std::stable_sort(directional.begin(), directional.end(), byOrder);
  std::stable_sort(local.begin(), local.end(), byOrder);
  if (directional.size() > static_cast<size_t>(kMaxLightsPerView)) directional.resize(kMaxLightsPerView);
  // The player's setting can lower the built-in cap but not raise it. The list is sorted by
  // distance, so the farthest lamps are dropped.
  const int lightCap = Runtime::Current() ? std::clamp(Runtime::Current()->Single<DisplayOptions>().maxLocalLights, 0, kMaxLocalLights) : kMaxLocalLights;
  if (local.size() > static_cast<size_t>(lightCap)) local.resize(static_cast<size_t>(lightCap));
  auto data = [&](const Light& l) {
    LightData d;
    d.type = l.type;
    d.position = l.Owner().Position();
    d.direction = l.Owner().Forward().Normalized();
    d.color = Scaled(l.color, l.intensity);
    d.range = std::max(0.01f, l.range);
    // spotAngle is the full cone in degrees, so it is halved: 60 gives cosOuter = cos 30° ≈ 0.866
    // and cosInner = cos 24° ≈ 0.914. The clamp keeps the half angle below 90°, so both cosines
    // stay positive.
    const float half = std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad;
    d.cosOuter = std::cos(half);
    d.cosInner = std::cos(half * 0.8f);
    d.castsShadow = &l == sun;
    return d;
  };
  // lightMasks_ runs parallel to view.lights; PickLights reads both with one index, so they must
  // be filled together.
  lightMasks_.clear();
  for (const Candidate& c : directional) {
    view.lights.push_back(data(*c.light));
    lightMasks_.push_back(c.light->cullingMask);
  }
  // Local lights stay out of view.lights and go into the grid instead, numbered by their place in
  // localLights.
  view.localLights.clear();
  for (const Candidate& c : local) view.localLights.push_back(data(*c.light));
  BuildLightGrid(view.localLights, view.lightGrid);
}

// Returns −1 outside the grid. The range is checked in floats before the cast, and the negated
// test also rejects NaN, whose conversion to int is undefined. Cells run row by row along x: with
// width 10, column 3 of row 2 is cell 23.
int LightGrid::CellAt(float x, float z) const {
  if (width <= 0 || height <= 0) return -1;
  const float fx = std::floor((x - originX) / cellSize), fz = std::floor((z - originZ) / cellSize);
  if (!(fx >= 0 && fz >= 0 && fx < static_cast<float>(width) && fz < static_cast<float>(height))) return -1;
  return static_cast<int>(fz) * width + static_cast<int>(fx);
}

// Cell c owns cellCount[c] entries of `indices` from cellStart[c] on, each an index into `lights`.
// The lights must come nearest first, as GatherLights sorts them. With no lights the width stays
// 0, and CellAt answers −1 everywhere.
void BuildLightGrid(const std::vector<LightData>& lights, LightGrid& grid) {
  grid.cellStart.clear();
  grid.cellCount.clear();
  grid.indices.clear();
  grid.width = grid.height = 0;
  if (lights.empty()) return;
  // The grid covers every light's reach; cells grow past the minimum when the reach is wider than
  // the most cells allowed, so the grid stays a fixed small upload.
  float x0 = 1e30f, z0 = 1e30f, x1 = -1e30f, z1 = -1e30f;
  // Height plays no part: the cells are columns over the x–z plane.
  for (const LightData& l : lights) {
    x0 = std::min(x0, l.position.x - l.range), x1 = std::max(x1, l.position.x + l.range);
    z0 = std::min(z0, l.position.z - l.range), z1 = std::max(z1, l.position.z + l.range);
  }
  const float extent = std::max(x1 - x0, z1 - z0);
  // Dividing the longer side by the limit makes both sides fit it while the cells stay square.
  grid.cellSize = std::max(kMinLightCellSize, extent / static_cast<float>(kMaxLightGridCells));
  grid.originX = x0, grid.originZ = z0;
  auto cells = [&](float span) { return std::clamp(static_cast<int>(std::ceil(span / grid.cellSize)), 1, kMaxLightGridCells); };
  grid.width = cells(x1 - x0), grid.height = cells(z1 - z0);
  const size_t n = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
  // Two passes over the lights (count, then place), nearest to the camera first, so a full cell
  // keeps the nearest ones.
  grid.cellStart.assign(n, 0);
  grid.cellCount.assign(n, 0);
  // Both passes use this one visitor, so they meet the same cells in the same order. The second
  // pass relies on that to fill exactly the slots the first one counted.
  auto eachCell = [&](auto&& visit) {
    for (size_t li = 0; li < lights.size(); ++li) {
      const LightData& l = lights[li];
      auto cellOf = [&](float v, float origin, int count) {
        // A reach that ends exactly on the grid's far edge would land one cell past the end; the
        // clamp moves it to the last cell.
        return std::clamp(static_cast<int>(std::floor((v - origin) / grid.cellSize)), 0, count - 1);
      };
      const int cx0 = cellOf(l.position.x - l.range, grid.originX, grid.width);
      const int cx1 = cellOf(l.position.x + l.range, grid.originX, grid.width);
      const int cz0 = cellOf(l.position.z - l.range, grid.originZ, grid.height);
      const int cz1 = cellOf(l.position.z + l.range, grid.originZ, grid.height);
      for (int cz = cz0; cz <= cz1; ++cz)
        for (int cx = cx0; cx <= cx1; ++cx) {
          // Only cells the range circle touches: the cell's point nearest the light within range.
          const float nx = std::clamp(l.position.x, grid.originX + static_cast<float>(cx) * grid.cellSize,
                                      grid.originX + static_cast<float>(cx + 1) * grid.cellSize);
          const float nz = std::clamp(l.position.z, grid.originZ + static_cast<float>(cz) * grid.cellSize,
                                      grid.originZ + static_cast<float>(cz + 1) * grid.cellSize);
          const float dx = nx - l.position.x, dz = nz - l.position.z;
          // With range 5, a cell whose nearest point is 4 away on both axes is left out, since 32
          // is more than 25.
          if (dx * dx + dz * dz <= l.range * l.range) visit(static_cast<size_t>(cz * grid.width + cx), li);
        }
    }
  };
  eachCell([&](size_t cell, size_t) {
    if (grid.cellCount[cell] < kMaxLightsPerCell) ++grid.cellCount[cell];
  });
  uint32_t total = 0;
  // A running sum: counts 2, 0, 3 give starts 0, 2, 2 and a total of 5.
  for (size_t c = 0; c < n; ++c) grid.cellStart[c] = total, total += grid.cellCount[c];
  grid.indices.assign(total, 0);
  std::vector<uint8_t> placed(n, 0);
  eachCell([&](size_t cell, size_t li) {
    // `placed` is the next free slot within the cell. Once it reaches the cell's count, later and
    // therefore farther lights are dropped.
    if (placed[cell] < grid.cellCount[cell]) grid.indices[grid.cellStart[cell] + placed[cell]++] = static_cast<uint16_t>(li);
  });
}

void RenderFrontend::ListVisible(const Camera& cam, const Frustum& frustum, ViewData& view, RenderStats& stats) {
  const Vec3 forward = cam.Owner().Forward();
  scratch_.clear();
  opaqueEntries_.clear();
  view.transparent.clear();
  int visible = 0, culled = 0;
  // The player's view distance shortens the camera's reach and its per-layer distances alike.
  const float wantedReach = Runtime::Current() ? Runtime::Current()->Single<DisplayOptions>().viewDistance : 1.0f;
  // Finiteness is tested first because clamp would let NaN through; such a setting means the full
  // distance.
  const float reach = std::isfinite(wantedReach) ? std::clamp(wantedReach, 0.25f, 1.0f) : 1.0f;
  // At full reach −1 turns the distance test off, and the frustum alone decides. A reach of 0.5
  // with a far plane of 1000 gives a limit of 500.
  const float farCull = reach < 1 ? cam.farClipPlane * reach : -1;
  for (size_t ei = 0; ei < entries_.size(); ++ei) {
    Entry& e = entries_[ei];
    if (!InMask(cam.cullingMask, e.layer)) continue;
    const Vec3 centre = e.bounds.Center();
    const size_t layer = static_cast<size_t>(e.layer);
    const float distance = (centre - view.position).Length();
    // Subtracting the bounding sphere's radius keeps a large object while part of it may still be
    // in reach: a centre at 520 with radius 30 gives 490 and passes a limit of 500.
    if (farCull > 0 && distance - (e.bounds.max - centre).Length() > farCull) {
      ++culled;
      continue;
    }
    // Layer distances are measured to the centre, without the radius. A layer past the end of the
    // list, or with distance 0, has no limit of its own.
    if (layer < cam.layerCullDistances.size() && cam.layerCullDistances[layer] > 0 &&
        distance > cam.layerCullDistances[layer] * reach) {
      ++culled;
      continue;
    }
    if (!frustum.Intersects(e.bounds)) {
      ++culled;
      continue;
    }
    ++visible;
    // Build starts this as false and no camera resets it, so after the last view it means that at
    // least one camera saw the renderer.
    e.seen = true;
    DrawItem item;
    item.mesh = e.mesh;
    item.renderer = e.renderer;
    item.model = e.model;
    // Depth along the camera's forward axis, not the straight-line distance used for culling
    // above. The opaque and transparent sorts both use this value.
    item.distance = (centre - view.position).Dot(forward);
    item.receiveShadows = e.renderer->receiveShadows;
    item.mirrored = e.mirrored;
    // `item` is a template: its lights are picked once for the whole object, then ListSubMeshes
    // copies it for each sub-mesh.
    PickLights(view, e, item);
    ListSubMeshes(e, static_cast<uint32_t>(ei), item, view);
  }
  stats.visibleRenderers += visible;
  stats.culledRenderers += culled;
}

void RenderFrontend::PickLights(const ViewData& view, const Entry& e, DrawItem& item) const {
  struct Pick {
    float d;
    uint8_t i;
  };
  Pick picks[kMaxLightsPerView];
  int n = 0;
  for (size_t li = 0; li < view.lights.size(); ++li) {
    if (!InMask(lightMasks_[li], e.layer)) continue;
    const LightData& l = view.lights[li];
    float d = 0;
    if (l.type != LightType::Directional) {
      d = DistanceToBox(l.position, e.bounds);
      if (d > l.range) continue;
    } else {
      d = -1.0f + static_cast<float>(li) * 1e-3f;  // directional first, in view order
    }
    picks[n++] = {d, static_cast<uint8_t>(li)};
  }
  // A selection is needed only above the limit. Directional lights score −1 plus a thousandth of
  // their index, so light 0 has −1 and light 3 has −0.997: the earliest in the view survive, and
  // the sun is first among them if its mask admits the layer.
  if (n > kMaxLightsPerObject) {
    std::partial_sort(picks, picks + kMaxLightsPerObject, picks + n, [](const Pick& a, const Pick& b) { return a.d < b.d; });
    n = kMaxLightsPerObject;
  }
  for (int k = 0; k < n; ++k) item.lights[k] = picks[k].i;
  // In view order, so that objects lit by the same lights share a draw.
  std::sort(item.lights, item.lights + n);
  item.lightCount = static_cast<uint8_t>(n);
  // Lamps that cannot reach the object cost its pixels nothing: its draw skips the grid.
  item.localLit = false;
  for (const LightData& l : view.localLights)
    if (DistanceToBox(l.position, e.bounds) <= l.range) {
      item.localLit = true;
      break;
    }
}

void RenderFrontend::ListSubMeshes(const Entry& e, uint32_t entry, DrawItem& item, ViewData& view) {
  const auto& mats = e.renderer->SharedMaterials();
  const size_t subCount = e.mesh->SubMeshCount();
  for (size_t s = 0; s < subCount; ++s) {
    // A renderer with fewer materials than sub-meshes repeats its last one: materials A and B over
    // four sub-meshes give A, B, B, B. An empty list or an empty slot falls back to the default.
    const Material* m = s < mats.size() ? mats[s].get() : (mats.empty() ? nullptr : mats.back().get());
    if (!m) m = &defaultMaterial_;
    const MaterialKey& key = KeyOf(m);
    item.subMesh = static_cast<uint32_t>(s);
    item.material = m;
    item.shaderIndex = key.shaderIndex;
    item.queue = key.queue;
    if (key.queue >= kQueueTransparentFrom) {
      view.transparent.push_back(item);
    } else {
      // scratch_ and opaqueEntries_ grow together, so draw i always knows its entry. SortOpaque
      // reorders both alike, and AddProjectors depends on that.
      scratch_.push_back(item);
      opaqueEntries_.push_back(entry);
    }
  }
}

void RenderFrontend::SortOpaque(ViewData& view, float farPlane) {
  // Queue, then shader and material (fewer state changes), then mesh and sub-mesh (instanced
  // together), then front to back. Materials and meshes rank by their nearest use, so the groups
  // themselves also run front to back.
  const std::vector<DrawItem>& opaque = scratch_;
  byDepth_.resize(opaque.size());
  for (size_t i = 0; i < opaque.size(); ++i) byDepth_[i] = static_cast<uint32_t>(i);
  std::sort(byDepth_.begin(), byDepth_.end(), [&](uint32_t a, uint32_t b) { return opaque[a].distance < opaque[b].distance; });
  materialRanks_.clear();
  meshRanks_.clear();
  order_.resize(opaque.size());
  // Going nearest first, emplace gives a material or mesh the next rank when it is first met and
  // returns the old rank afterwards. Rank 0 is thus the material of the nearest draw.
  for (uint32_t i : byDepth_) {
    const DrawItem& it = opaque[i];
    const uint64_t material = materialRanks_.emplace(it.material, static_cast<uint32_t>(materialRanks_.size())).first->second;
    const uint64_t mesh = meshRanks_.emplace(it.mesh, static_cast<uint32_t>(meshRanks_.size())).first->second;
    const float depth01 = std::clamp(it.distance / farPlane, 0.0f, 1.0f);
    // From the top bit down: queue 13 bits, shader 6, material rank 14, mesh rank 14, sub-mesh 3,
    // depth 14. Ranks past 16383 wrap and sub-meshes from 7 on share a value, which affects only
    // the order of the draws. A draw at 25 with the far plane at 100 gets depth 4095 of 16383.
    const uint64_t k = (static_cast<uint64_t>(it.queue) << 51) | (static_cast<uint64_t>(it.shaderIndex & 0x3f) << 45) |
                       ((material & 0x3fff) << 31) | ((mesh & 0x3fff) << 17) |
                       (static_cast<uint64_t>(std::min<uint32_t>(it.subMesh, 7)) << 14) |
                       static_cast<uint64_t>(depth01 * static_cast<float>((1u << 14) - 1));
    order_[i] = {k, i};
  }
  // Pairs compare by key and then by index, so equal keys keep their listing order although
  // std::sort is not stable.
  std::sort(order_.begin(), order_.end());
  view.opaque.clear();
  view.opaque.reserve(opaque.size());
  sortedEntries_.clear();
  sortedEntries_.reserve(opaque.size());
  for (const auto& [k, i] : order_) {
    view.opaque.push_back(opaque[i]);
    sortedEntries_.push_back(opaqueEntries_[i]);
  }
}

void RenderFrontend::AddProjectors(const render::Registry& reg, ViewData& view) const {
  // Projectors paint on the opaque surfaces inside their volume.
  for (Projector* p : reg.projectors) {
    if (!p->material) continue;
    ProjectorData pd;
    pd.material = p->material.get();
    pd.viewProjection = p->ViewProjection();
    const Frustum pf = Frustum::FromMatrix(pd.viewProjection);
    for (size_t i = 0; i < view.opaque.size(); ++i) {
      // sortedEntries_ matches view.opaque only until the next SortOpaque, so projectors must be
      // added before another camera is built.
      const Entry& e = entries_[sortedEntries_[i]];
      // ignoreLayers names the layers to skip, the opposite sense of a culling mask.
      if (InMask(p->ignoreLayers, e.layer) || !pf.Intersects(e.bounds)) continue;
      pd.receivers.push_back(view.opaque[i]);
    }
    if (!pd.receivers.empty()) view.projectors.push_back(std::move(pd));
  }
}

void RenderFrontend::FitShadow(const Camera& cam, const ViewData& view, const Light& sun, const RenderSettings& settings,
                               ShadowData& shadow) {
  shadow = ShadowData{};
  // Holding f above n keeps the division for t away from zero.
  const float n = std::max(1e-3f, cam.nearClipPlane), f = std::max(n * 1.001f, cam.farClipPlane);
  const float reach = std::min(f, settings.shadowDistance);
  // The share of the near-to-far span that shadows cover: near 1, far 101 and a shadow distance of
  // 51 give 0.5.
  const float t = std::clamp((reach - n) / (f - n), 0.0f, 1.0f);
  // The corners of the shadowed slice of the view, from the clip cube's corners.
  const Matrix4 inv = view.viewProjection.Inverse();
  Vec3 corners[8];
  int k = 0;
  for (float y : {-1.0f, 1.0f})
    for (float x : {-1.0f, 1.0f}) {
      // Each far corner is slid back along its edge of the view volume. Depth grows evenly along
      // such an edge, so the same t fits all four, in perspective and orthographic views alike.
      const Vec3 a = inv.MultiplyPoint({x, y, -1}), b = inv.MultiplyPoint({x, y, 1});
      corners[k++] = a;
      corners[k++] = a + (b - a) * t;
    }
  Vec3 centre;
  for (const Vec3& c : corners) centre += c;
  centre = centre / 8.0f;
  // A sphere around the slice, not a tight box: its radius stays the same when the camera turns,
  // so the texel size does too, and the snapping below can hold the edges still.
  float radius = 0;
  for (const Vec3& c : corners) radius = std::max(radius, (c - centre).Length());
  radius = std::max(radius, 1.0f);
  const int chosen = Runtime::Current() ? Runtime::Current()->Single<DisplayOptions>().shadowResolution : 0;
  const int res = std::clamp(chosen > 0 ? chosen : settings.shadowResolution, 128, 4096);
  // Move the box in whole texels so shadow edges do not crawl as the camera moves.
  const Quat rot = sun.Owner().Rotation();
  // The box is 2 × radius wide: a radius of 32 at 1024 cells gives 0.0625 metres per texel.
  const float texel = 2 * radius / static_cast<float>(res);
  // Snapping happens in the light's own axes, where the texel grid lies. z runs along the light
  // and does not shift texels, so it is left alone.
  Vec3 lc = rot.Inverse() * centre;
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  centre = rot * lc;
  const Vec3 dir = sun.Owner().Forward().Normalized();
  const float back = std::max(radius, 60.0f);  // casters behind the slice still throw shadows into it
  // From `back` before the centre to two radii beyond it: radius 20 gives 60 + 40 = 100.
  const float depthRange = back + radius * 2;
  const Matrix4 lightView = Matrix4::View(centre - dir * back, rot);
  const Matrix4 lightProj = Matrix4::Orthographic(radius, 1.0f, 0.0f, depthRange);
  shadow.enabled = true;
  shadow.worldToLight = lightProj * lightView;
  shadow.strength = std::clamp(sun.shadowStrength, 0.0f, 1.0f);
  // Turns the world-space bias into a fraction of the box's depth: 0.05 over 100 becomes 0.0005.
  shadow.bias = std::max(0.0f, sun.shadowBias) / depthRange;
  shadow.soft = sun.shadows == LightShadows::Soft;
  shadow.resolution = res;
  const Frustum lf = Frustum::FromMatrix(shadow.worldToLight);
  const Frustum seen = Frustum::FromMatrix(view.viewProjection);
  for (const Entry& e : entries_) {
    if (!e.renderer->castShadows || !InMask(sun.cullingMask, e.layer) || !lf.Intersects(e.bounds)) continue;
    if (!ShadowReachesView(seen, e.bounds, dir, depthRange)) continue;  // its shadow falls where nobody looks
    const auto& mats = e.renderer->SharedMaterials();
    // A renderer casts if it has no materials, an empty slot or at least one material that is not
    // blended; only a wholly blended one is left out.
    bool anySolid = mats.empty();
    for (const Ref<Material>& m : mats)
      if (!m || !m->Blended()) anySolid = true;
    if (!anySolid) continue;
    DrawItem d;
    d.mesh = e.mesh;
    // One item stands for the whole mesh, so a single solid material is enough for all its
    // sub-meshes to cast.
    d.subMesh = kAllSubMeshes;
    d.material = &defaultMaterial_;
    d.renderer = e.renderer;
    d.model = e.model;
    d.mirrored = e.mirrored;
    shadow.casters.push_back(d);
  }
  // Casters of one mesh draw together.
  std::stable_sort(shadow.casters.begin(), shadow.casters.end(), [](const DrawItem& a, const DrawItem& b) {
    // std::less gives unrelated pointers a total order, which a bare < does not promise. Mirrored
    // copies form a group of their own, since their triangles wind the other way.
    return a.mesh != b.mesh ? std::less<const Mesh*>()(a.mesh, b.mesh) : a.mirrored < b.mirrored;
  });
}

void RenderFrontend::DeliverVisibility(Runtime& rt) {
  // Changes are collected before the first callback runs, because callbacks may destroy renderers
  // or change the registry while it is being walked. The Refs let the second loop skip renderers
  // that have gone.
  std::vector<std::pair<Ref<MeshRenderer>, bool>> changes;
  for (const Entry& e : entries_)
    if (e.renderer->visible_ != e.seen) changes.emplace_back(e.renderer, e.seen);
  // Renderers without a drawable mesh are seen by nobody.
  for (MeshRenderer* r : render::RegistryOf(rt).renderers)
    if (r->visible_ && r->listedFrame_ != frame_) changes.emplace_back(r, false);
  for (auto& [ref, now] : changes) {
    MeshRenderer* r = ref.get();
    if (!r) continue;
    // Stored before the callbacks, so they see the new state and the same change is not reported
    // again next time.
    r->visible_ = now;
    const char* name = now ? "OnBecameVisible" : "OnBecameInvisible";
    SceneObject& o = r->Owner();
    // Callbacks may add or remove components; go by index and re-check.
    for (size_t i = 0; i < o.Components().size(); ++i) {
      Component* c = o.Components()[i].get();
      if (!c || c->PendingDestroy()) continue;
      const TypeInfo* owner = nullptr;
      const MethodInfo* m = c->Type().FindMethod(name, 0, &owner);
      // Components without a parameterless method of this name are passed over. A callback that
      // fails is logged, and the remaining components still get theirs.
      if (!m || !m->callMessage) continue;
      std::string err;
      if (!m->callMessage(owner->fromObject(c), nullptr, err)) log::Error(std::string(name) + ": " + err);
    }
  }
}

}  // namespace eng
