// What a part entry of the parts tuning does to the car when it is chosen: each component answers
// "OnBtnPart" (true: its entry is the chosen part of its category; false: another one is). Each
// finds the car root as the third parent of its object (entry → category → "Tuning" → car).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/material.h"
#include "engine/raycast_vehicle.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

class ColorSetting;

/// Layer of installed tuning copies; shape parts on it collide like the body (see the car's
/// collision matrix in the content).
inline constexpr int kTuningPartLayer = 9;

/// The car's suspension as authored, kept on the vehicle's object the first time a part changes
/// it, so ride-height and wheel entries always work from the stock values and never compound.
class StockSuspension : public eng::Component {
  ENG_TYPE(StockSuspension, eng::Component)
public:
  std::vector<eng::WheelSettings> stock;
  float lowered = 0;     // m the body sits lower than stock
  float wheelScale = 1;  // wheel radius over the stock radius

  static StockSuspension& Of(eng::RaycastVehicle& v);
  /// Puts the stock wheels back with the body `lowered` metres lower (a shorter spring at rest,
  /// its travel shortened as much, never below 2 cm) and the radius scaled.
  void Apply(eng::RaycastVehicle& v) const;
  static void Describe(eng::TypeBuilder<StockSuspension>&) {}
};

/// Installs a copy of a body part (bumper, sill, spoiler) on the chassis; made once, then only
/// switched on and off.
class ReplaceablePart : public eng::Component {
  ENG_TYPE(ReplaceablePart, eng::Component)
public:
  eng::Ref<eng::SceneObject> tuningPart;  // template, or none for "nothing here"
  eng::Ref<eng::SceneObject> mountPoint, chassis;
  eng::Ref<ColorSetting> colorSetting;
  eng::Ref<eng::Material> material;
  bool useCarMaterial = false;  // data only
  // ---- run-time ----
  eng::Ref<eng::SceneObject> installedPart;
  eng::Ref<eng::SceneObject> car;

  void OnEnable() override;
  void OnBtnPart(bool selected);
  void PaintPart() {}  // colour changes need nothing here: the copy uses the body's own layer
  static void Describe(eng::TypeBuilder<ReplaceablePart>& t);
};

/// Installs a copy of a wheel at every mount point; the brake disc stays on the hub.
class WheelPart : public eng::Component {
  ENG_TYPE(WheelPart, eng::Component)
public:
  eng::Ref<eng::SceneObject> wheelPart;
  std::vector<eng::Ref<eng::SceneObject>> mountPoints;
  std::vector<eng::Vec3> rotation;  // Euler degrees per mount point, in its frame
  float scale = 0;                  // 0 keeps the copy's scale
  eng::Ref<eng::SceneObject> brakeDisc;  // names the child of the template that is the disc
  // ---- run-time ----
  std::vector<eng::Ref<eng::SceneObject>> installedParts;

  void OnBtnPart(bool selected);
  static void Describe(eng::TypeBuilder<WheelPart>& t);
};

/// Ride height: in the garage the wheels rise and the body sinks by the entry's offset; in a level
/// the listed body parts go down by it, and the car's suspension sits that much lower.
class LengthSetting : public eng::Component {
  ENG_TYPE(LengthSetting, eng::Component)
public:
  float wheelDeltaPosY = 0;  // metres
  std::vector<eng::Ref<eng::SceneObject>> wheels;
  bool isGarage = true;
  std::vector<eng::Ref<eng::SceneObject>> carParts;
  // ---- run-time ----
  eng::Ref<eng::SceneObject> car;
  float wheelPosY = 0, carPosY = 0;  // local heights taken at set-up

  void OnSetUp() override;
  void OnBtnPart(bool selected);
  static void Describe(eng::TypeBuilder<LengthSetting>& t);
};

/// Puts a material on one model part (tint, lights).
class MaterialPart : public eng::Component {
  ENG_TYPE(MaterialPart, eng::Component)
public:
  eng::Ref<eng::Material> material;
  eng::Ref<eng::SceneObject> materialModel;
  eng::Ref<ColorSetting> colorSetting;
  void OnBtnPart(bool selected);
  static void Describe(eng::TypeBuilder<MaterialPart>& t);
};

/// Puts a texture (and its glow texture) on one model part's material.
class TexturedPart : public eng::Component {
  ENG_TYPE(TexturedPart, eng::Component)
public:
  eng::Ref<eng::Texture> tuningTexture, tuningIlluminTexture;
  eng::Ref<eng::SceneObject> texturingModel;
  void OnBtnPart(bool selected);
  static void Describe(eng::TypeBuilder<TexturedPart>& t);
};

/// Shows the stock parts exactly while its entry is chosen.
class OriginalPart : public eng::Component {
  ENG_TYPE(OriginalPart, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> originalPart;
  void OnBtnPart(bool selected);
  static void Describe(eng::TypeBuilder<OriginalPart>& t);
};

/// Marks an entry that content shows as locked; no behaviour.
class PartLocked : public eng::Component {
  ENG_TYPE(PartLocked, eng::Component)
public:
  static void Describe(eng::TypeBuilder<PartLocked>&) {}
};
