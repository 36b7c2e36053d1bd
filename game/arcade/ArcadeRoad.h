// The arcade road mode: a car on an endless road of segments, teddy-bear figures that splash paint
// onto it, obstacles that cost health, and the scenes' small helpers (score label, cameras, exits,
// timed removal). Scene files name these types "Arcade.<Name>" (the driving car's own
// CarController is another type).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene_object.h"

namespace eng {
class AudioSource;
class DecalPainter;
class MeshRenderer;
class RigidBody;
class Texture;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace eng

namespace arcade {

/// What one arcade run shares across its objects; a process-wide single object
/// (Runtime::Single), so each test starts clean.
struct RunState {
  int32_t score = 0;
  bool gameOver = false;
  /// A copy of the car's painted texture, taken once when the run ends; owned here, so it never
  /// points into a scene that has been unloaded. Null before the first game over.
  std::shared_ptr<eng::Texture> bloodTexture;
  /// Road segments spawned since the run began.
  int32_t prefCount = 0;
  static RunState& Of(eng::Runtime& runtime);
};

/// The listener volume at game over falls by this much per physics step, never below 0.
inline constexpr float kVolumeFadePerStep = 0.01f;
/// A figure hit above this speed scores and explodes; at or below it the car slows.
inline constexpr float kSplatSpeed = 33;
/// Below this body speed along its heading (m/s) the car does not turn, so the steering never
/// divides by nothing.
inline constexpr float kMinTurnSpeed = 0.5f;

/// Puts the listener back to full volume; every way out of a run calls it.
void RestoreVolume(eng::Runtime& runtime);

/// The steering's turn rate about world up (rad/s) for a smoothed input and the body's speed
/// along its heading (m/s); 0 when that speed is below kMinTurnSpeed, and never above 1 in size.
float TurnRate(float smooth, float headingSpeed);

class CarController : public eng::Component {
  ENG_TYPE_NAMED(CarController, eng::Component, "Arcade.CarController")
public:
  CarController();
  ~CarController() override;

  eng::Ref<eng::SceneObject> cam;
  eng::Vec3 startPos{0, 0, 0};  // state: camera offset from the car
  float smooth = 0;             // state: smoothed steering input
  eng::Ref<eng::ui::Image> speedImage;
  float speed = 25;
  eng::Ref<eng::ui::Text> speedText;
  eng::Ref<eng::Texture> decal;
  eng::Ref<eng::SceneObject> ragDollPrefab, explosionParticle, obstacleParticle;
  eng::Ref<eng::SceneObject> rightSparks, leftSparks;
  eng::Ref<eng::MeshRenderer> renderer;
  /// Sound resource paths: wall scrape, slow hit, fast hit, obstacle hit.
  std::string skrejet = "Sounds/wall_scrape", bum = "Sounds/crash", explo = "Sounds/crash", obstacle = "Sounds/crash";
  eng::Ref<eng::ui::Image> healthImage;
  float hp = 100;
  eng::Ref<eng::SceneObject> GameUI, GameOverUI;
  std::vector<float> red{0.2f, 0.2f, 0.2f, 0.2f, 0.6f, 0.6f, 0.6f};

  /// The painter that owns the car's paint layer (its lifetime is the car's).
  eng::DecalPainter& Painter() { return *painter_; }
  /// Stamps a splash as a figure hit at `figurePosition` makes: strong for a fast hit, faint
  /// and turned at random for a slow one. False when nothing could be painted.
  bool Splash(eng::Vec3 figurePosition, bool fast);
  /// How many figures and obstacles this car has taken (each counts once).
  int Hits() const { return hits_; }

  void OnSetUp() override;
  void OnStart() override;
  void OnFrame() override;
  void OnFixedStep() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnContactBegin(const eng::Contact& contact) override;
  void OnContactStay(const eng::Contact& contact) override;
  void OnContactEnd(const eng::Contact& contact) override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<CarController>& t);

private:
  void Play(const std::string& clip);
  void Spawn(const eng::Ref<eng::SceneObject>& prefab, eng::Vec3 position);
  void EndRun();

  eng::RigidBody* carRB_ = nullptr;
  eng::AudioSource* audio_ = nullptr;
  std::unique_ptr<eng::DecalPainter> painter_;
  /// The texture carried in, copied: the car draws its own copy, so stamping never changes the
  /// slot's picture.
  std::shared_ptr<eng::Texture> carried_;
  bool ended_ = false;
  int hits_ = 0;
  std::mt19937 random_;
};

/// One road segment: spawns the next one ahead at `bornPoint`, its own figures and (from the
/// third segment of a run) obstacles, and removes itself once the car is past.
class Road : public eng::Component {
  ENG_TYPE_NAMED(Road, eng::Component, "Arcade.Road")
public:
  Road();
  eng::Ref<eng::SceneObject> bornPoint, car, zombiePrefab, obstaclePrefab;
  eng::Ref<eng::SceneObject> tmp;  // state: the spawned next segment
  std::vector<eng::Ref<eng::SceneObject>> ZombieSpawnMap, ObstaclesSpawnMap;
  bool created = false;
  eng::Ref<eng::SceneObject> asd, aaa, bbb;  // state: last figure layout, obstacle layout, obstacle
  std::vector<eng::Ref<eng::SceneObject>> Zombies;  // not used

  void OnStart() override;
  void OnFrame() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<Road>& t);

private:
  std::mt19937 random_;
  /// What this segment spawned (its children), left out of the copy it makes of itself.
  std::vector<eng::Ref<eng::SceneObject>> spawned_;
};

/// Shows the run's score in its own text label.
class Score : public eng::Component {
  ENG_TYPE_NAMED(Score, eng::Component, "Arcade.Score")
public:
  eng::Ref<eng::ui::Text> text;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<Score>& t);
};

/// Eases the camera into its play pose, and up to the top view once the game is over.
class CamControl : public eng::Component {
  ENG_TYPE_NAMED(CamControl, eng::Component, "Arcade.CamControl")
public:
  eng::Ref<eng::SceneObject> normPos, topPos;
  float timer = 0;
  void OnFixedStep() override;
  static void Describe(eng::TypeBuilder<CamControl>& t);
};

/// The viewer camera of the "scene" screen: the right mouse button turns it, the wheel zooms.
class Rotate : public eng::Component {
  ENG_TYPE_NAMED(Rotate, eng::Component, "Arcade.Rotate")
public:
  float speed = 1;
  eng::Ref<eng::SceneObject> camera;
  eng::Vec3 previous{0, 0, 0};
  float differenceX = 0, differenceZ = 0, xEuler = 0, yEuler = 0, smoothY = 0, smoothZ = 0;
  int32_t i = 0;
  void OnStart() override;
  void OnFixedStep() override;
  static void Describe(eng::TypeBuilder<Rotate>& t);
};

/// The game-over panel's and the viewer's buttons.
class Exit : public eng::Component {
  ENG_TYPE_NAMED(Exit, eng::Component, "Arcade.Exit")
public:
  void ExitGame();
  void RetryGame();
  /// Carries the car's painted texture (a copy) to "scene" and loads it.
  void Garage();
  /// Back to the game's menu.
  void Menu();
  static void Describe(eng::TypeBuilder<Exit>& t);
};

/// Nothing: a marker the scenes carry.
class Manager : public eng::Component {
  ENG_TYPE_NAMED(Manager, eng::Component, "Arcade.Manager")
public:
  static void Describe(eng::TypeBuilder<Manager>&) {}
};

/// Removes its object once `time` exceeds `Time_To_Destroy` seconds.
class AutoDestroy : public eng::Component {
  ENG_TYPE_NAMED(AutoDestroy, eng::Component, "Arcade.AutoDestroy")
public:
  float Time_To_Destroy = 0.5f;
  float time = 0;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<AutoDestroy>& t);
};

/// Removes an effect once `t` exceeds `lifeTime` seconds.
class ParticleDestroy : public eng::Component {
  ENG_TYPE_NAMED(ParticleDestroy, eng::Component, "Arcade.ParticleDestroy")
public:
  float lifeTime = 1;
  float t = 0;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<ParticleDestroy>& t);
};

/// Removes its object once `timer` reaches `destroyTime` seconds.
class destroyAfter : public eng::Component {
  ENG_TYPE_NAMED(destroyAfter, eng::Component, "Arcade.destroyAfter")
public:
  float destroyTime = 5;
  float timer = 0;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<destroyAfter>& t);
};

/// Puts the carried painted texture (when there is one) on a renderer of the "scene" viewer.
class ShowPainted : public eng::Component {
  ENG_TYPE_NAMED(ShowPainted, eng::Component, "Arcade.ShowPainted")
public:
  eng::Ref<eng::MeshRenderer> renderer;
  void OnStart() override;
  static void Describe(eng::TypeBuilder<ShowPainted>& t);

private:
  std::shared_ptr<eng::Texture> shown_;
};

/// Enters the arcade types in the type table.
void RegisterArcadeTypes();

}  // namespace arcade
