// Lamps of the driving world: a car's light rig, blinkers, a flickering lamp, turn-signal zones.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/material.h"
#include "engine/render_components.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "vehicle/BlinkTimer.h"

class CarController;

/// One car's indicators, hazard lights, headlights, brake and reversing lamps and horn, worked by
/// HUD buttons whose images it tints to show what is lit. Every public field is authored in the
/// scene; lamps, glow objects and buttons left empty are skipped. Lamps are objects whose own
/// MeshRenderer gets one of the shared materials (never a copy); glow objects and spotlights are
/// objects switched on and off, or, when they carry a light, have their lights switched.
///
/// On a car (a CarController on the same object) the car's state works the rig: its indicator
/// mode (lit half first from each change of mode), its high beam, its brakes and reverse gear.
class CarLights : public eng::Component {
  ENG_TYPE(CarLights, eng::Component)
public:
  float delay = 0;  // s: one whole indicator cycle, dark for its first half and lit for its second

  eng::Ref<eng::Material> lightOnMaterial;         // lit headlight and rear light
  eng::Ref<eng::Material> lightOnMaterialPovorot;  // lit indicator
  eng::Ref<eng::Material> lightStopMaterial;       // lit brake light
  eng::Ref<eng::Material> lightOffMaterial;        // any unlit lamp

  // Lamps: the four indicators, the optional rear and brake lamps, the headlights.
  eng::Ref<eng::SceneObject> backLeftLight, backRightLight, frontLeftLight, frontRightLight;
  eng::Ref<eng::SceneObject> rearLight, stopLight, frontLight;

  // Glow objects, each optional (list entries may be empty too).
  eng::Ref<eng::SceneObject> backLeftLightSprite, backRightLightSprite, frontLeftLightSprite, frontRightLightSprite;
  std::vector<eng::Ref<eng::SceneObject>> stopLightSprite, rearLightSprite;

  eng::Ref<eng::SceneObject> spotlight1, spotlight2;  // the headlight beams
  std::string horn;                                  // resource path of the horn sound

  eng::Ref<eng::ui::Image> btnLeftLight, btnRightLight, btnEmergencyLight, btnFrontLight;
  eng::Color leftLightColor, rightLightColor, emergencyLightColor, frontLightColor;  // the on looks
  float alphaBtnOff = 0, alphaBtnOn = 0;  // button opacity, 0..1

  // Run-time state, changed only by the operations below, the car's state and the blink.
  bool leftLightOn = false, rightLightOn = false, frontLightOn = false, emergencyLightOn = false;
  BlinkTimer blink;  // half cycles of `delay`: both sides blink in step

  /// Toggles the left indicator, cancels the right one and any hazard lights, restarts the cycle.
  void OnLeftLight();
  /// The mirror image of OnLeftLight.
  void OnRightLight();
  /// Toggles the hazard lights (both indicators together), restarting the cycle.
  void EmergencyLight();
  /// Darkens the four indicators and their buttons for now; the flags stay as they are.
  void OffLeftRightLight();
  void FrontLight();
  void RearMove(bool on);
  void StopMove(bool on);
  /// Plays the first sound source on this object.
  void Horn();

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<CarLights>& t);

private:
  void SetLamp(const eng::Ref<eng::SceneObject>& lamp, const eng::Ref<eng::Material>& material) const;
  static void SetShown(const eng::Ref<eng::SceneObject>& object, bool on);
  void OffLook(const eng::Ref<eng::ui::Image>& button) const;
  void OnLook(const eng::Ref<eng::ui::Image>& button, eng::Color color) const;
  void ShowSide(bool left, bool lit);
  void FollowCar(const CarController& car);

  /// What the rig last showed of its car's state (-1: nothing yet).
  struct Shown {
    int indicators = -1, highBeam = -1, brake = -1, reverse = -1;
  };
  eng::Ref<CarController> car_;
  Shown shown_;
};

/// Blinks `target` (an object switched on and off) with equal phases of `speed` seconds while
/// enabled, starting lit; leaves it off when disabled. The target is a separate lamp object: its
/// own object or a parent would switch the blinker off with it.
class Povorot : public eng::Component {
  ENG_TYPE(Povorot, eng::Component)
public:
  float speed = 0.5f;  // s per phase
  eng::Ref<eng::SceneObject> target;
  BlinkTimer timer;

  /// Whether `target` is set and switched on.
  bool isLightsEnabled() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<Povorot>& t);
};

/// Blinks the light component of its own object, `duration` seconds per phase, starting dark;
/// leaves it off when disabled.
class LightBlinker : public eng::Component {
  ENG_TYPE(LightBlinker, eng::Component)
public:
  float duration = 0.5f;       // s per phase
  eng::Ref<eng::Light> target;  // found on this object at set-up

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<LightBlinker>& t);

private:
  BlinkTimer timer_;
  double counted_ = 0;  // the game time the timer has counted up to
};

/// Makes the direct children of its object flicker: three quick off-on flashes, then a calm
/// spell of 1..5 s, for as long as the object stays active. The flicker starts once; a lamp
/// deactivated and activated again stays as it was left.
class BrokenLamp : public eng::Component {
  ENG_TYPE(BrokenLamp, eng::Component)
public:
  /// Replaces the random source (the runtime's next stream at creation) with one of its own.
  void SetSeed(uint32_t seed) { random_.seed(seed); }

  void OnStart() override;
  static void Describe(eng::TypeBuilder<BrokenLamp>&) {}

private:
  eng::Routine Flicker();
  void SetChildren(bool on);
  float Between(float low, float high);
  std::mt19937 random_ = eng::NewRandomStream();
};

/// A trigger zone that sets the indicator mode of every car whose collider, on a layer in
/// `collisionMask`, enters it, and switches the indicators off when such a collider leaves.
class BlinkerEnabler : public eng::Component {
  ENG_TYPE(BlinkerEnabler, eng::Component)
public:
  enum class BlinkerDirection : int32_t { RIGHT = 0, LEFT = 1 };

  uint32_t collisionMask = 0;  // bit n stands for layer n
  BlinkerDirection direction = BlinkerDirection::RIGHT;

  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  static void Describe(eng::TypeBuilder<BlinkerEnabler>& t);
};

/// Each time it is enabled, moves its object to the world position and rotation of one of
/// `positions`, picked uniformly at random.
class BlinkerSpawner : public eng::Component {
  ENG_TYPE(BlinkerSpawner, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> positions;

  /// Replaces the random source (the runtime's next stream at creation) with one of its own.
  void SetSeed(uint32_t seed) { random_.seed(seed); }

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<BlinkerSpawner>& t);

private:
  std::mt19937 random_ = eng::NewRandomStream();
};
