// The level's day and the lamps that follow it.
#include "world/DayTimeCycle.h"

#include <algorithm>
#include <cmath>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace {

eng::Color LerpColor(eng::Color a, eng::Color b, float t) {
  return {eng::Lerp(a.r, b.r, t), eng::Lerp(a.g, b.g, t), eng::Lerp(a.b, b.b, t), eng::Lerp(a.a, b.a, t)};
}

// (h − point) / (1 − point), clamped. A point at or above 1 leaves no range to rise over: the
// factor is a step at the point instead of a division by zero.
float RiseFrom(float h, float point) {
  const float span = 1 - point;
  if (!(span > 1e-6f)) return h >= point ? 1.0f : 0.0f;
  return eng::Clamp01((h - point) / span);
}

// Degrees per second for half a turn in `seconds`; 0 (and NaN) mark a phase that is skipped.
eng::Vec3 HalfTurnSpeed(float seconds) {
  if (!(seconds != 0) || std::isnan(seconds)) return {0, 0, 0};
  return {-180.0f / seconds, 0, 0};
}

// The material an environment helper's EmitRenderer names: `materialIndex` of its own mesh
// renderer, the shared one when `useSharedMaterial` is set, else the renderer's own copy. Read
// through the type table so the cycle needs nothing of that helper but its scene-facing fields.
eng::Material* EmitMaterialOf(eng::Component& c) {
  const eng::TypeInfo& type = c.Type();
  const eng::TypeInfo* owner = nullptr;
  auto read = [&](const char* name) -> eng::Json {
    const eng::FieldInfo* f = type.FindField(name, &owner);
    if (!f || !owner || !owner->fromObject) return {};
    return f->write(owner->fromObject(&c));
  };
  const eng::Json index = read("materialIndex");
  const eng::Json shared = read("useSharedMaterial");
  auto* renderer = c.Owner().Get<eng::MeshRenderer>();
  if (!renderer) return nullptr;
  const int i = index.is_number_integer() ? index.get<int>() : 0;
  if (i < 0) return nullptr;
  if (shared.is_boolean() && shared.get<bool>()) {
    const auto& mats = renderer->SharedMaterials();
    return static_cast<size_t>(i) < mats.size() ? mats[static_cast<size_t>(i)].get() : nullptr;
  }
  if (static_cast<size_t>(i) >= renderer->SharedMaterials().size()) return nullptr;
  return renderer->Materials()[static_cast<size_t>(i)];
}

}  // namespace

float DayTimeCycle::IntensityFactor(float h, float minPoint) { return RiseFrom(h, minPoint); }
float DayTimeCycle::DayFactor(float h, float minAmbientPoint) { return RiseFrom(h, minAmbientPoint); }

float DayTimeCycle::SpeedFactor(bool slower, bool faster) {
  float s = 1;
  if (slower) s = 0.2f;
  if (faster) s *= 5;
  return s;
}

float DayTimeCycle::SunHeight() const { return -Owner().Forward().y; }

void DayTimeCycle::Save(eng::Material* m, const char* property, bool isColor) {
  if (!m) return;
  const int id = eng::ShaderPropertyId(property);
  for (const Saved& s : saved_)
    if (s.material.get() == m && s.property == id) return;  // listed twice: the first value is the original
  Saved s{m, id, isColor, false, {}, 0};
  if (isColor) {
    if (const eng::Color* c = m->colors.Find(id)) s.had = true, s.color = *c;
  } else if (const float* v = m->floats.Find(id)) {
    s.had = true, s.value = *v;
  }
  saved_.push_back(s);
}

void DayTimeCycle::OnStart() {
  mainLight_ = Owner().Get<eng::Light>();
  if (!mainLight_) eng::log::Warning("DayTimeCycle: no Light on " + Owner().Name() + "; the sun's own values stay");
  eng::RenderSettings& settings = World().Single<eng::RenderSettings>();
  sky_ = settings.skybox.get();
  dayRotateSpeed = HalfTurnSpeed(dayDuration);
  nightRotateSpeed = HalfTurnSpeed(nightDuration);

  if (const eng::TypeInfo* emit = eng::types::Find("EmitRenderer"))
    for (eng::Component* c : World().FindAllOfType(*emit, true))
      if (eng::Material* m = EmitMaterialOf(*c)) emitMaterials.emplace_back(m);

  savedSettings_ = settings;
  saved_.clear();
  for (const auto& m : emitMaterials) Save(m.get(), "_EmissionColor", true);
  for (const auto& m : projectorMaterials) Save(m.get(), "_Color", true);
  if (waterRenderer) Save(waterRenderer->SharedMaterial(), colorName.c_str(), true);
  Save(sky_.get(), "_AtmosphereThickness", false);
  started_ = true;
  Apply(DayFactor(SunHeight(), minAmbientPoint));
}

void DayTimeCycle::Apply(float d) {
  const float h = SunHeight();
  dayFactor_ = d;
  World().Single<Daylight>().dayFactor = d;
  const eng::Color sunColor = nightDayColor.Evaluate(d);
  if (eng::Light* sun = mainLight_.get()) {
    sun->intensity = eng::Lerp(minIntensity, maxIntensity, IntensityFactor(h, minPoint));
    sun->color = sunColor;
  }
  eng::RenderSettings& rs = World().Single<eng::RenderSettings>();
  rs.ambientIntensity = eng::Lerp(minAmbient, maxAmbient, d);
  rs.ambientLight = sunColor;
  rs.fogColor = nightDayFogColor.Evaluate(d);
  rs.fogDensity = fogDensityCurve.Evaluate(d) * fogScale;
  rs.reflectionIntensity = eng::Lerp(nightReflectionIntensity, dayReflectionIntensity, d);
  if (waterRenderer)
    if (eng::Material* water = waterRenderer->SharedMaterial()) water->SetColor(colorName, LerpColor(nightColor, dayColor, d));
  if (eng::Material* sky = sky_.get())
    sky->SetFloat("_AtmosphereThickness", eng::Lerp(nightAtmosphereThickness, dayAtmosphereThickness, d));
  const eng::Color emission = LerpColor(nightEmission, dayEmission, d);
  for (const auto& m : emitMaterials)
    if (m) m->SetColor("_EmissionColor", emission);
  const eng::Color projector = LerpColor(nightProjectorColor, dayProjectorColor, d);
  for (const auto& m : projectorMaterials)
    if (m) m->SetColor("_Color", projector);
}

void DayTimeCycle::Turn(float d, float dt) {
  if (!(dt > 0)) return;  // paused: the day stands still, also a phase of no length
  const bool day = d > 0;
  const eng::Vec3 speed = day ? dayRotateSpeed : nightRotateSpeed;
  if (speed.x != 0 || speed.y != 0 || speed.z != 0) {
    Owner().SetLocalRotation(Owner().LocalRotation() * eng::Quat::FromEuler(speed * dt));
    return;
  }
  // A phase of no duration is over at once: turn on in whole degrees (the way the phase turns,
  // downwards by day) until the other phase begins. A sun whose turn never crosses the threshold
  // comes back round to where it was.
  for (int step = 0; step < 360; ++step) {
    Owner().SetLocalRotation(Owner().LocalRotation() * eng::Quat::FromEuler({-1, 0, 0}));
    if ((DayFactor(SunHeight(), minAmbientPoint) > 0) != day) break;
  }
}

void DayTimeCycle::OnFrame() {
  if (!started_) return;
  const float d = DayFactor(SunHeight(), minAmbientPoint);
  Apply(d);
  const eng::Input& in = World().Single<eng::Input>();
  const eng::Controls& controls = World().Single<eng::Controls>();
  const float s = SpeedFactor(controls.Held(in, eng::Action::TimeSlower), controls.Held(in, eng::Action::TimeFaster));
  Turn(d, s * World().Time().deltaTime);
}

void DayTimeCycle::OnDestroyed() {
  if (!started_) return;
  // Cached materials and the render settings outlive the level: give the next scene what the
  // level found, not this level's evening.
  for (const Saved& s : saved_) {
    eng::Material* m = s.material.get();
    if (!m) continue;
    if (s.isColor) {
      if (s.had) m->colors.Set(s.property, s.color);
      else m->colors.Remove(s.property);
    } else if (s.had) {
      m->floats.Set(s.property, s.value);
    } else {
      m->floats.Remove(s.property);
    }
  }
  saved_.clear();
  eng::RenderSettings& rs = World().Single<eng::RenderSettings>();
  rs.ambientLight = savedSettings_.ambientLight;
  rs.ambientIntensity = savedSettings_.ambientIntensity;
  rs.fogColor = savedSettings_.fogColor;
  rs.fogDensity = savedSettings_.fogDensity;
  rs.reflectionIntensity = savedSettings_.reflectionIntensity;
  World().Single<Daylight>() = Daylight{};
  started_ = false;
}

void DayTimeCycle::Describe(eng::TypeBuilder<DayTimeCycle>& t) {
  t.Field("nightDayColor", &DayTimeCycle::nightDayColor).Field("minPoint", &DayTimeCycle::minPoint);
  t.Field("maxIntensity", &DayTimeCycle::maxIntensity).Field("minIntensity", &DayTimeCycle::minIntensity);
  t.Field("maxAmbient", &DayTimeCycle::maxAmbient).Field("minAmbient", &DayTimeCycle::minAmbient);
  t.Field("minAmbientPoint", &DayTimeCycle::minAmbientPoint);
  t.Field("dayReflectionIntensity", &DayTimeCycle::dayReflectionIntensity);
  t.Field("nightReflectionIntensity", &DayTimeCycle::nightReflectionIntensity);
  t.Field("nightDayFogColor", &DayTimeCycle::nightDayFogColor).Field("fogDensityCurve", &DayTimeCycle::fogDensityCurve);
  t.Field("fogScale", &DayTimeCycle::fogScale);
  t.Field("dayAtmosphereThickness", &DayTimeCycle::dayAtmosphereThickness);
  t.Field("nightAtmosphereThickness", &DayTimeCycle::nightAtmosphereThickness);
  t.Field("dayDuration", &DayTimeCycle::dayDuration).Field("nightDuration", &DayTimeCycle::nightDuration);
  t.Field("waterRenderer", &DayTimeCycle::waterRenderer).Field("colorName", &DayTimeCycle::colorName);
  t.Field("dayColor", &DayTimeCycle::dayColor).Field("nightColor", &DayTimeCycle::nightColor);
  t.Field("emitMaterials", &DayTimeCycle::emitMaterials);
  t.Field("dayEmission", &DayTimeCycle::dayEmission).Field("nightEmission", &DayTimeCycle::nightEmission);
  t.Field("projectorMaterials", &DayTimeCycle::projectorMaterials);
  t.Field("dayProjectorColor", &DayTimeCycle::dayProjectorColor);
  t.Field("nightProjectorColor", &DayTimeCycle::nightProjectorColor);
}

// ---- NightLamp ----------------------------------------------------------------------------------

float NightLamp::IntensityAt(float d) const {
  const float lit = fade > 0 ? eng::Clamp01((onBelow + fade - d) / fade) : (d <= onBelow ? 1.0f : 0.0f);
  return eng::Lerp(dayIntensity, nightIntensity, lit);
}

void NightLamp::OnStart() {
  if (!target) target = Owner().Get<eng::Light>();
  if (!target) eng::log::Warning("NightLamp: no Light on " + Owner().Name());
}

void NightLamp::OnFrame() {
  if (eng::Light* l = target.get()) l->intensity = IntensityAt(World().Single<Daylight>().dayFactor);
}

void NightLamp::Describe(eng::TypeBuilder<NightLamp>& t) {
  t.Field("nightIntensity", &NightLamp::nightIntensity).Field("dayIntensity", &NightLamp::dayIntensity);
  t.Field("onBelow", &NightLamp::onBelow).Field("fade", &NightLamp::fade).Field("target", &NightLamp::target);
}
