// The level's day: the sun turns, and the light, fog, sky, water and glowing materials follow its height.
#pragma once

#include <string>
#include <vector>

#include "engine/gradient.h"
#include "engine/material.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene_object.h"

/// How light the level is now, published by the running DayTimeCycle each frame
/// (`World().Single<Daylight>()`), so lamps can switch themselves on at dusk. Without a cycle it
/// stays full day.
struct Daylight {
  float dayFactor = 1;  // 0 night .. 1 the sun straight overhead
};

/// On the sun's object (with its directional Light). Each frame it turns the object about its own x
/// axis and derives from the sun's height one day factor that sets the sun, ambient light, fog,
/// reflections, the sky's thickness, the water colour, emissive glow and projector colours. There is
/// no clock: the day starts from the sun's placement in the scene.
///
/// The materials it changes are shared (every user sees the change), and cached materials outlive
/// the level, so it records their values at start and puts them back, with the scene's render
/// settings, when it is destroyed (the scene ends).
class DayTimeCycle : public eng::Component {
  ENG_TYPE(DayTimeCycle, eng::Component)
public:
  eng::ColorGradient nightDayColor;  // sun colour by day factor
  float minPoint = -0.2f;            // sun height where the intensity starts to rise
  float maxIntensity = 3;
  float minIntensity = 0;
  float maxAmbient = 1;
  float minAmbient = 0;
  float minAmbientPoint = -0.2f;     // sun height where the day factor is 0
  float dayReflectionIntensity = 1;
  float nightReflectionIntensity = 0;
  eng::ColorGradient nightDayFogColor;
  eng::Curve fogDensityCurve;        // over the day factor; density = curve(d) × fogScale
  float fogScale = 1;
  float dayAtmosphereThickness = 0.4f;
  float nightAtmosphereThickness = 0.87f;
  /// Seconds the sun takes for half a turn by day and by night. 0 skips that phase: the sun
  /// jumps to its end in one frame.
  float dayDuration = 60;
  float nightDuration = 30;
  eng::Ref<eng::MeshRenderer> waterRenderer;
  std::string colorName = "_color";
  eng::Color dayColor{0, 0, 1, 1};
  eng::Color nightColor{0, 0, 0, 1};
  std::vector<eng::Ref<eng::Material>> emitMaterials;  // extended at start by every EmitRenderer's
  eng::Color dayEmission{0, 0, 0, 1};
  eng::Color nightEmission{1, 1, 1, 1};
  std::vector<eng::Ref<eng::Material>> projectorMaterials;
  eng::Color dayProjectorColor{0, 0, 0, 1};
  eng::Color nightProjectorColor{1, 1, 1, 1};

  // Derived at start: degrees per second about the local axes.
  eng::Vec3 dayRotateSpeed, nightRotateSpeed;
  /// The sun's light, found on this object at start; null before.
  eng::Light* mainLight() const { return mainLight_.get(); }

  /// The pure mappings of one frame, from the sun's height h (1 noon, -1 midnight).
  static float IntensityFactor(float h, float minPoint);
  static float DayFactor(float h, float minAmbientPoint);
  /// Speed factor of the keys: 0.2 slower, × 5 faster, both 1.
  static float SpeedFactor(bool slower, bool faster);
  /// The day factor of the last frame.
  float CurrentDayFactor() const { return dayFactor_; }

  void OnStart() override;
  void OnFrame() override;
  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<DayTimeCycle>& t);

private:
  // One material value as it was at start; `had` false: it was unset (the shader's default).
  struct Saved {
    eng::Ref<eng::Material> material;
    int property;
    bool isColor;
    bool had;
    eng::Color color;
    float value;
  };
  void Save(eng::Material* m, const char* property, bool isColor);
  void Apply(float d);
  void Turn(float d, float dt);
  float SunHeight() const;

  eng::Ref<eng::Light> mainLight_;
  eng::Ref<eng::Material> sky_;
  std::vector<Saved> saved_;
  eng::RenderSettings savedSettings_;
  bool started_ = false;
  float dayFactor_ = 1;
};

/// A lamp that lights at dusk: on a Light's object, it sets the light's intensity from the day
/// factor the level's DayTimeCycle publishes: `nightIntensity` at or below `onBelow`, `dayIntensity`
/// from `onBelow` + `fade` up, blended between. Without a cycle the level stays day.
class NightLamp : public eng::Component {
  ENG_TYPE(NightLamp, eng::Component)
public:
  float nightIntensity = 1;
  float dayIntensity = 0;
  float onBelow = 0.25f;  // day factor
  float fade = 0.1f;      // of day factor
  eng::Ref<eng::Light> target;  // found on this object at start when unset

  /// The intensity at day factor d.
  float IntensityAt(float d) const;
  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<NightLamp>& t);
};
