// The arcade road mode's components: the car, the road segments, the cameras and the exits.
#include "arcade/ArcadeRoad.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/state_hash.h"
#include "engine/texture.h"
#include "engine/texture_paint.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"
#include "paint/BrushPaint.h"

namespace arcade {
namespace {

// Drives a car along a road that grows segment by segment and carries the paint it collects into
// another scene. The car moves in the physics step, its trigger hits change speed, health, score
// and paint, and a segment clones its successor from its own per-frame update. They meet in one
// shared RunState: the car resets it in OnSetUp, segments read and raise prefCount, and gameOver
// stops the driving and sends the camera to its top pose. When a run ends the paint is copied into
// RunState, the garage button copies it into BrushPaint's slot, and ShowPainted or the next car
// copies it from there.
constexpr const char* kMainTex = "_MainTex";
// The car's own picture when its material has none: white, so the body colour shows and the
// splashes have something to land on.
constexpr int kPlainTextureSide = 256;

// Apply comes last, after the pixels and both modes are set. The caller owns the result, so it can
// outlive the source and be painted on without changing it.
std::shared_ptr<eng::Texture> CopyOf(const eng::Texture& source) {
  auto copy = std::make_shared<eng::Texture>(source.Width(), source.Height());
  copy->MutablePixels() = source.Pixels();
  copy->wrapMode = source.wrapMode;
  copy->filterMode = source.filterMode;
  copy->Apply();
  return copy;
}

eng::Quat Towards(eng::Quat from, eng::Quat to, float t) {
  // Normalised blend along the shorter way; enough for the small camera turns here.
  const float dot = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
  // A quaternion and its negation are the same rotation, so a negative dot means the negated
  // target is the nearer one.
  const float s = dot < 0 ? -1.0f : 1.0f;
  t = eng::Clamp01(t);
  eng::Quat q{from.x + (to.x * s - from.x) * t, from.y + (to.y * s - from.y) * t, from.z + (to.z * s - from.z) * t,
              from.w + (to.w * s - from.w) * t};
  // A straight blend of unit quaternions is shorter than 1: halfway between rotations 90 degrees
  // apart its length is about 0.92.
  return q.Normalized();
}

// The clamp matters to CamControl, whose factor grows past 1: it then lands on the target instead
// of overshooting.
eng::Vec3 Towards(eng::Vec3 from, eng::Vec3 to, float t) { return from + (to - from) * eng::Clamp01(t); }

// The volume is restored first because EndRun may have faded the listener, which is not part of
// the scene being left.
void LoadByName(eng::Runtime& world, const char* scene) {
  RestoreVolume(world);
  world.LoadScene(scene);
}

}  // namespace

RunState& RunState::Of(eng::Runtime& runtime) { return runtime.Single<RunState>(); }

void RestoreVolume(eng::Runtime&) { eng::audio::SetListenerVolume(1); }

// The rate falls as speed rises: full input gives 7 / (70 / 5) = 0.5 at speed 70, while at 25 it
// gives 1.4, cut to 1. A negative heading speed flips the sign, so the car steers the other way
// when it rolls backwards.
float TurnRate(float smooth, float headingSpeed) {
  // Non-finite values are caught here because the clamp below would let a NaN through to the body.
  if (!std::isfinite(smooth) || !std::isfinite(headingSpeed) || std::fabs(headingSpeed) < kMinTurnSpeed) return 0;
  const float w = smooth * 7.0f / (headingSpeed / 5.0f);
  return std::clamp(w, -1.0f, 1.0f);
}

// ---- CarController

CarController::CarController() : painter_(std::make_unique<eng::DecalPainter>(1024)), random_(eng::NewRandomStream()) {}
// Defined here because the header only forward-declares DecalPainter, and the unique_ptr needs the
// full type to delete it.
CarController::~CarController() = default;

void CarController::OnSetUp() {
  // The run's shared values start over here, before any segment starts and reads them (a start
  // would come after the first segment's).
  RunState& run = RunState::Of(World());
  // RunState outlives the scene, so without this a retry would start with gameOver still set and
  // the car would never drive. bloodTexture is left alone and keeps the last run's paint.
  run.gameOver = false;
  run.prefCount = 0;
  run.score = 0;
  RestoreVolume(World());
}

void CarController::OnStart() {
  audio_ = Owner().Get<eng::AudioSource>();
  carRB_ = Owner().Get<eng::RigidBody>();
  if (!carRB_) eng::log::Warning("Arcade.CarController: no RigidBody on " + Owner().Path() + "; the car does not move");
  // The offset is taken once from the authored poses and replaces any value startPos had;
  // OnFixedStep adds it to the car's position.
  if (cam) startPos = cam->Position() - Owner().Position();
  if (eng::Material* material = renderer ? renderer->Material() : nullptr) {
    const std::shared_ptr<eng::Texture>& slot = BrushPaint::paintedTexture();
    eng::Texture* current = material->GetTexture(kMainTex);
    // Three cases: a carried picture wins, a material without a picture gets a white one, and a
    // material with its own keeps it, leaving carried_ null.
    if (slot) carried_ = CopyOf(*slot);
    else if (!current) {
      carried_ = std::make_shared<eng::Texture>(kPlainTextureSide, kPlainTextureSide);
      carried_->Fill({255, 255, 255, 255});
      carried_->Apply();
    }
    // The material is handed a plain pointer, so carried_ has to hold the texture for as long as
    // it is shown.
    if (carried_) material->SetTexture(kMainTex, carried_.get());
  } else {
    eng::log::Warning("Arcade.CarController: no renderer set on " + Owner().Path() + "; splashes are not painted");
  }
}

void CarController::OnFrame() {
  // The label shows three times the internal speed with the fraction cut off, so the starting 25
  // reads 75.
  if (speedText) speedText->text = "Speed: " + std::to_string(static_cast<int>(speed * 3));
  const float f = eng::Clamp01(World().Time().deltaTime);
  // Each frame closes a share of the gap equal to the frame time: after one obstacle, a full bar
  // heading for 0.8 moves to 0.996 in a 0.02 s frame. The clamp on f stops a long frame from
  // overshooting.
  if (healthImage) healthImage->fillAmount += (hp / 100.0f - healthImage->fillAmount) * f;
  // Speed 20 maps to an empty bar and 33, the value of kSplatSpeed, to a full one.
  if (speedImage) speedImage->fillAmount += ((speed - 20.0f) / 13.0f - speedImage->fillAmount) * f;
}

// Called again on every physics step while hp is 0 or less, which is what advances the two fades;
// only the part under ended_ runs once. From 0 the image needs 200 steps to turn opaque, and the
// volume needs 100 to fall from 1 to 0.
void CarController::EndRun() {
  RunState& run = RunState::Of(World());
  run.gameOver = true;
  if (GameUI) GameUI->SetActive(false);
  if (GameOverUI) {
    GameOverUI->SetActive(true);
    if (auto* fade = GameOverUI->FindInChildren<eng::ui::Image>(true)) fade->color.a = std::min(1.0f, fade->color.a + 0.005f);
  }
  if (!ended_) {
    // The paint is taken once: nothing paints after the end (hits are ignored then).
    ended_ = true;
    if (eng::Material* material = renderer ? renderer->Material() : nullptr)
      if (eng::Texture* shown = material->GetTexture(kMainTex)) run.bloodTexture = CopyOf(*shown);
  }
  eng::audio::SetListenerVolume(std::max(0.0f, eng::audio::ListenerVolume() - kVolumeFadePerStep));
}

void CarController::OnFixedStep() {
  const float dt = World().Time().fixedDeltaTime;
  if (hp <= 0) EndRun();
  // The camera follows before the early return below, so it stays with the car after the game is
  // over too.
  if (cam) cam->SetPosition(Owner().Position() + startPos);
  if (RunState::Of(World()).gameOver || !carRB_) return;
  // Half a unit per second: from 25 it takes 16 seconds without hits or scrapes to reach 33.
  speed += 0.5f * dt;
  const eng::Vec3 right = Owner().Right();
  // Only the velocity is limited here; speed itself keeps its value.
  const float along = std::clamp(speed, -100.0f, 75.0f);
  // The car's nose points along its right axis. The fixed -5 replaces the vertical velocity each
  // step, so falling speed never builds up.
  eng::Vec3 velocity{right.x * along, -5.0f, right.z * along};
  const eng::Input& in = World().Single<eng::Input>();
  const eng::Controls& controls = World().Single<eng::Controls>();
  // The stop key of the arcade is the handbrake's.
  if (controls.Pressed(in, eng::Action::Handbrake)) velocity = {0, 0, 0};
  carRB_->SetVelocity(velocity);
  const float input = controls.Value(in, eng::Action::Steer);
  // With a step of 0.02 s the factor is 0.3, so full input from rest gives 0.3, then 0.51, then
  // about 0.66.
  smooth += (input - smooth) * eng::Clamp01(15.0f * dt);
  // The turn follows the speed along the car's heading, which the world x velocity only equals
  // while the car faces along x.
  const eng::Vec3 v = carRB_->Velocity();
  carRB_->SetAngularVelocity({0, TurnRate(smooth, v.x * right.x + v.z * right.z), 0});
}

// The car has a single source, so a new sound takes over the clip of the one before. Without a
// source or a clip name nothing happens.
void CarController::Play(const std::string& clip) {
  if (!audio_ || clip.empty()) return;
  audio_->clip = clip;
  audio_->loop = false;
  audio_->Play();
}

void CarController::Spawn(const eng::Ref<eng::SceneObject>& prefab, eng::Vec3 position) {
  if (prefab) World().Clone(*prefab, position, prefab->LocalRotation());
}

bool CarController::Splash(eng::Vec3 figurePosition, bool fast) {
  eng::SceneObject* target = renderer ? &renderer->Owner() : nullptr;
  if (!target || !decal) return false;
  // Picking from the list weights the shades by repetition: with the default seven entries, 0.2
  // comes up four times in seven and 0.6 three times. An empty list must not reach the
  // distribution, as size() - 1 would wrap.
  const float r = red.empty() ? 0.6f : red[std::uniform_int_distribution<size_t>(0, red.size() - 1)(random_)];
  painter_->SetColor({r, 0, 0, fast ? 1.0f : 0.4f});
  painter_->SetSize(fast ? 6.0f : 4.0f);
  if (!fast) painter_->SetAngle(static_cast<float>(std::uniform_int_distribution<int>(0, 359)(random_)));
  return painter_->Stamp(*target, figurePosition + eng::Vec3::Up(), eng::Quat::FromEuler({30, 270, 0}), decal.get());
}

void CarController::OnTriggerEnter(eng::Collider& other) {
  RunState& run = RunState::Of(World());
  if (run.gameOver) return;
  eng::SceneObject& hit = other.Owner();
  // Two of the car's colliders may meet one object in the same step: the first one takes it.
  if (hit.PendingDestroy()) return;
  const std::string& name = hit.Name();
  // Copied before the object is destroyed, because the effects and the splash below still need the
  // place.
  const eng::Vec3 at = hit.Position();
  // A substring match, so a clone whose name has something added still counts.
  if (name.find("TedyBear") != std::string::npos) {
    World().Destroy(&hit);
    ++hits_;
    // The test is strict: at exactly 33 the hit is a slow one, which costs 0.2 speed, or 0.4
    // seconds of acceleration, and scores nothing.
    if (speed > kSplatSpeed) {
      Spawn(explosionParticle, at + eng::Vec3::Right() * 3.5f);
      Play(explo);
      run.score += 1;
      Splash(at, true);
    } else {
      speed -= 0.2f;
      Spawn(ragDollPrefab, at);
      Play(bum);
      Splash(at, false);
    }
  } else if (name.find("obstacle") != std::string::npos) {
    World().Destroy(&hit);
    ++hits_;
    Spawn(obstacleParticle, at + eng::Vec3::Right() * 3.5f);
    // Five obstacles take the default 100 to 0. The run does not end here but in the next
    // OnFixedStep, which checks hp.
    hp -= 20;
    Play(obstacle);
  }
}

void CarController::OnContactBegin(const eng::Contact& contact) {
  if (!contact.other) return;
  const std::string& name = contact.other->Owner().Name();
  // Walls are matched by their exact names, unlike the figures and obstacles.
  if (name == "right" || name == "left") Play(skrejet);
}

void CarController::OnContactStay(const eng::Contact& contact) {
  if (!contact.other) return;
  const std::string& name = contact.other->Owner().Name();
  if (name != "right" && name != "left") return;
  // The loss is per callback and not scaled by time. The test comes before the subtraction, so
  // 20.3 still drops to 19.8 and then scraping takes no more.
  if (speed > 20) speed -= 0.5f;
  const eng::Ref<eng::SceneObject>& sparks = name == "right" ? rightSparks : leftSparks;
  if (sparks) sparks->SetActive(true);
}

void CarController::OnContactEnd(const eng::Contact& contact) {
  if (!contact.other) return;
  const std::string& name = contact.other->Owner().Name();
  if (name != "right" && name != "left") return;
  // Both sides are switched off whichever wall was left, so no spark stays on after a change of
  // sides.
  if (rightSparks) rightSparks->SetActive(false);
  if (leftSparks) leftSparks->SetActive(false);
  if (audio_) audio_->Stop();
}

void CarController::HashState(eng::StateHasher& out) const {
  out.Add(speed).Add(hp).Add(smooth).Add(ended_);
}

void CarController::Describe(eng::TypeBuilder<CarController>& t) {
  t.Field("cam", &CarController::cam)
      .Field("startPos", &CarController::startPos)
      .Field("smooth", &CarController::smooth)
      .Field("speedImage", &CarController::speedImage)
      .Field("speed", &CarController::speed)
      .Field("speedText", &CarController::speedText)
      .Field("decal", &CarController::decal)
      .Field("ragDollPrefab", &CarController::ragDollPrefab)
      .Field("explosionParticle", &CarController::explosionParticle)
      .Field("obstacleParticle", &CarController::obstacleParticle)
      .Field("rightSparks", &CarController::rightSparks)
      .Field("leftSparks", &CarController::leftSparks)
      .Field("renderer", &CarController::renderer)
      .Field("skrejet", &CarController::skrejet)
      .Field("bum", &CarController::bum)
      .Field("explo", &CarController::explo)
      .Field("obstacle", &CarController::obstacle)
      .Field("healthImage", &CarController::healthImage)
      .Field("hp", &CarController::hp)
      .Field("GameUI", &CarController::GameUI)
      .Field("GameOverUI", &CarController::GameOverUI)
      .Field("red", &CarController::red);
}

// ---- Road

Road::Road() : random_(eng::NewRandomStream()) {}

void Road::OnStart() {
  eng::Runtime& world = World();
  RunState& run = RunState::Of(world);
  eng::SceneObject& self = Owner();
  // What a segment spawns is its own child, so it goes when the segment goes.
  if (ZombieSpawnMap.empty()) {
    eng::log::Warning("Arcade.Road: " + self.Path() + " has no figure layouts; it spawns no figures");
  } else {
    // Later segments use later layouts and the last one repeats: with three layouts a prefCount of
    // 5 gives index 2. The max keeps a negative count from becoming a huge index, and the empty
    // case above keeps size() - 1 from wrapping.
    const size_t index = std::min<size_t>(static_cast<size_t>(std::max(0, run.prefCount)), ZombieSpawnMap.size() - 1);
    if (const eng::Ref<eng::SceneObject>& layout = ZombieSpawnMap[index]; layout && zombiePrefab) {
      asd = world.Clone(*layout, eng::Vec3::Zero(), eng::Quat::Identity(), &self);
      spawned_.push_back(asd);
      std::uniform_int_distribution<int> turn(220, 309);
      // The layout's children serve only as position marks; a figure is cloned at each.
      for (const auto& mark : asd->Children()) {
        eng::SceneObject* figure = world.Clone(*zombiePrefab, mark->Position(), zombiePrefab->LocalRotation());
        // The random turn, 220 to 309 degrees, is multiplied on the left so it goes about world up
        // whatever the prefab's own rotation is.
        figure->SetRotation(eng::Quat::AngleAxis(static_cast<float>(turn(random_)), eng::Vec3::Up()) * figure->Rotation());
        // Parented to the segment and not to the layout, whose child list this loop is walking.
        figure->SetParent(&self, true);
        spawned_.push_back(figure);
      }
    }
  }
  if (run.prefCount < 2) return;
  if (ObstaclesSpawnMap.size() < 2) {
    eng::log::Warning("Arcade.Road: " + self.Path() + " needs at least two obstacle layouts (the second is used); it has " +
                      std::to_string(ObstaclesSpawnMap.size()) + ", so it spawns no obstacles");
    return;
  }
  const eng::Ref<eng::SceneObject>& layout = ObstaclesSpawnMap[1];
  if (!layout || !obstaclePrefab) return;
  aaa = world.Clone(*layout, eng::Vec3::Zero(), eng::Quat::Identity(), &self);
  spawned_.push_back(aaa);
  eng::Vec3 scale = aaa->LocalScale();
  // A coin flip mirrors the layout across the road. Taking the absolute value first makes the side
  // depend on the coin alone, not on the authored sign, and it must happen before the marks'
  // positions are read below.
  scale.z = std::bernoulli_distribution(0.5)(random_) ? -std::fabs(scale.z) : std::fabs(scale.z);
  aaa->SetLocalScale(scale);
  for (const auto& mark : aaa->Children()) {
    bbb = world.Clone(*obstaclePrefab, mark->Position(), eng::Quat::FromEuler({90, 0, 0}));
    bbb->SetParent(&self, true);
    spawned_.push_back(bbb);
  }
}

void Road::OnFrame() {
  if (!car) return;
  eng::Runtime& world = World();
  const float carX = car->Position().x;
  // With the segment at x 100 and bornPoint at x 160, the next one appears once the car passes 110
  // and this one goes once it passes 170. created keeps the copy from being made again on each
  // frame in between.
  if (!created && carX > Owner().Position().x + 10 && bornPoint) {
    // The copy is made from the segment as it was authored: this one's spawned figures and
    // obstacles are its children and must not travel with it.
    std::vector<eng::SceneObject*> spawned;
    // Only children that are active now are listed, so the restore below does not switch on one
    // that was already off.
    for (const eng::Ref<eng::SceneObject>& s : spawned_)
      if (s && s->ActiveSelf()) spawned.push_back(s.get()), s->SetActive(false);
    eng::SceneObject* next = world.Clone(Owner(), bornPoint->Position(), bornPoint->Rotation());
    for (eng::SceneObject* s : spawned) s->SetActive(true);
    // Remove the copies of the inactive spawned children from the new segment.
    for (const auto& child : next->Children())
      if (!child->ActiveSelf()) world.Destroy(child.get());
    // The new segment follows the same car and starts its cycle afresh, with no successor yet.
    if (Road* road = next->Get<Road>()) {
      road->car = car;
      road->created = false;
      road->tmp = nullptr;
    }
    tmp = next;
    created = true;
    // Raised once per spawned segment; OnStart picks its figure layout from it and adds obstacles
    // from 2 on.
    RunState::Of(world).prefCount += 1;
  }
  if (bornPoint && carX > bornPoint->Position().x + 10) world.Destroy(&Owner());
}

void Road::HashState(eng::StateHasher& out) const { out.Add(created); }

void Road::Describe(eng::TypeBuilder<Road>& t) {
  t.Field("bornPoint", &Road::bornPoint)
      .Field("car", &Road::car)
      .Field("zombiePrefab", &Road::zombiePrefab)
      .Field("obstaclePrefab", &Road::obstaclePrefab)
      .Field("ZombieSpawnMap", &Road::ZombieSpawnMap)
      .Field("ObstaclesSpawnMap", &Road::ObstaclesSpawnMap)
      .Field("created", &Road::created)
      .Field("Zombies", &Road::Zombies);
}

// ---- the small ones

void Score::OnFrame() {
  if (text) text->text = std::to_string(RunState::Of(World()).score);
}
void Score::Describe(eng::TypeBuilder<Score>& t) { t.Field("text", &Score::text); }

void CamControl::OnFixedStep() {
  const float dt = World().Time().fixedDeltaTime;
  timer += dt;
  eng::SceneObject& self = Owner();
  if (!RunState::Of(World()).gameOver) {
    if (!normPos) return;
    // The pull grows with the square of the time: with a 0.02 s step the factor is 0.04 after one
    // second and reaches 1 after five, when the camera sits on its target. The rotation takes ten.
    self.SetPosition(Towards(self.Position(), normPos->Position(), 2 * dt * timer * timer));
    self.SetRotation(Towards(self.Rotation(), normPos->Rotation(), 0.5f * dt * timer * timer));
  } else {
    if (!topPos) return;
    // Measured before the move and used for both blends. At 50 units the camera covers 1% of the
    // way per step and turns 2.5%; the share shrinks with the distance, so it slows down as it
    // arrives.
    const float d = (self.Position() - topPos->Position()).Length();
    self.SetPosition(Towards(self.Position(), topPos->Position(), std::min(d / 5000.0f, 1.0f)));
    self.SetRotation(Towards(self.Rotation(), topPos->Rotation(), d / 2000.0f));
  }
}
void CamControl::Describe(eng::TypeBuilder<CamControl>& t) {
  t.Field("normPos", &CamControl::normPos).Field("topPos", &CamControl::topPos).Field("timer", &CamControl::timer);
}

void Rotate::OnStart() {
  const eng::Vec3 e = Owner().LocalEuler();
  yEuler = smoothY = e.y;
  // Angles above 180 become negative, 350 turning into -10, so the easing and the -10 to 40 limit
  // work on one continuous range.
  xEuler = smoothZ = e.z > 180 ? e.z - 360 : e.z;
  i = 0;
}

void Rotate::OnFixedStep() {
  const eng::Input& in = World().Single<eng::Input>();
  const float dt = World().Time().fixedDeltaTime;
  const eng::Vec3 axis = Owner().Right();
  if (camera) {
    // i counts the zoom steps from 0 to 8, so the camera can move at most 2 units in from where it
    // started and never back beyond it.
    if (in.MouseWheel() < 0 && i > 0) camera->SetPosition(camera->Position() + axis * 0.25f), --i;
    else if (in.MouseWheel() > 0 && i <= 7) camera->SetPosition(camera->Position() - axis * 0.25f), ++i;
  }
  const eng::Vec2 pointer = in.MousePosition();
  // A new press first folds the last drag into the base angles, then clears it, so the target does
  // not jump. After a release the differences stay and still count towards the target.
  if (in.GetMouseButtonDown(eng::MouseButton::Right)) {
    previous = {pointer.x, pointer.y, 0};
    yEuler += differenceX;
    xEuler -= differenceZ;
    differenceX = differenceZ = 0;
  }
  if (in.GetMouseButton(eng::MouseButton::Right)) {
    // Five pixels make one degree: a drag of 100 pixels turns the view by 20.
    differenceX = (pointer.x - previous.x) / 5;
    differenceZ = (pointer.y - previous.y) / 5;
  }
  const float f = eng::Clamp01(dt * speed);
  smoothY += (yEuler + differenceX - smoothY) * f;
  smoothZ += (xEuler - differenceZ - smoothZ) * f;
  // The limit applies to the angle shown, while smoothZ itself may run beyond it.
  Owner().SetLocalEuler({0, smoothY, std::clamp(smoothZ, -10.0f, 40.0f)});
}
void Rotate::Describe(eng::TypeBuilder<Rotate>& t) {
  t.Field("speed", &Rotate::speed).Field("camera", &Rotate::camera).Field("i", &Rotate::i);
}

void Exit::ExitGame() {
  RestoreVolume(World());
  World().Quit();
}
void Exit::RetryGame() { LoadByName(World(), "Game"); }
void Exit::Garage() {
  const std::shared_ptr<eng::Texture>& blood = RunState::Of(World()).bloodTexture;
  // The slot keeps its own copy: the run's texture may be replaced by the next game over.
  if (blood) BrushPaint::paintedTexture() = CopyOf(*blood);
  LoadByName(World(), "scene");
}
void Exit::Menu() {
  // This way out does not go through LoadByName, so it restores the volume itself.
  RestoreVolume(World());
  Zev::SceneLoader::LoadScene(Zev::ZevScene::MENU, true, true);
}
void Exit::Describe(eng::TypeBuilder<Exit>& t) {
  t.Method("ExitGame", &Exit::ExitGame).Method("RetryGame", &Exit::RetryGame).Method("Garage", &Exit::Garage).Method("Menu", &Exit::Menu);
}

void AutoDestroy::OnFrame() {
  // Adds up frame time, so the object goes on the first frame past the limit, not exactly at it.
  time += World().Time().deltaTime;
  if (time > Time_To_Destroy) World().Destroy(&Owner());
}
void AutoDestroy::Describe(eng::TypeBuilder<AutoDestroy>& t) {
  t.Field("Time_To_Destroy", &AutoDestroy::Time_To_Destroy).Field("time", &AutoDestroy::time);
}

void ParticleDestroy::OnFrame() {
  t += World().Time().deltaTime;
  if (t > lifeTime) World().Destroy(&Owner());
}
// The builder is named b to keep it apart from the field t.
void ParticleDestroy::Describe(eng::TypeBuilder<ParticleDestroy>& b) {
  b.Field("lifeTime", &ParticleDestroy::lifeTime).Field("t", &ParticleDestroy::t);
}

void destroyAfter::OnFrame() {
  timer += World().Time().deltaTime;
  if (timer >= destroyTime) World().Destroy(&Owner());
}
void destroyAfter::Describe(eng::TypeBuilder<destroyAfter>& t) {
  t.Field("destroyTime", &destroyAfter::destroyTime).Field("timer", &destroyAfter::timer);
}

void ShowPainted::OnStart() {
  const std::shared_ptr<eng::Texture>& slot = BrushPaint::paintedTexture();
  eng::Material* material = renderer ? renderer->Material() : nullptr;
  if (!slot || !material) return;
  // shown_ owns the copy while the material has only a plain pointer to it; without a carried
  // picture the renderer keeps its own.
  shown_ = CopyOf(*slot);
  material->SetTexture(kMainTex, shown_.get());
}
void ShowPainted::Describe(eng::TypeBuilder<ShowPainted>& t) { t.Field("renderer", &ShowPainted::renderer); }

// A new component in this mode needs its own line here to enter the type table.
void RegisterArcadeTypes() {
  eng::RegisterType<CarController>();
  eng::RegisterType<Road>();
  eng::RegisterType<Score>();
  eng::RegisterType<CamControl>();
  eng::RegisterType<Rotate>();
  eng::RegisterType<Exit>();
  eng::RegisterType<Manager>();
  eng::RegisterType<AutoDestroy>();
  eng::RegisterType<ParticleDestroy>();
  eng::RegisterType<destroyAfter>();
  eng::RegisterType<ShowPainted>();
}

}  // namespace arcade
