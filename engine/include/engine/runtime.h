/// The runtime: owns the scenes, the objects kept across scene changes, the frame loop and its
/// time, routines, content and the process-wide single objects. One runtime runs per process
/// (tests make one per case); the game's static helpers reach it through Runtime::Current().
///
/// One frame (Frame):
///   1. time: frame time = min(real time, maximum) × time scale; counters advance
///   2. start pass: OnStart of components not yet started
///   3. fixed steps: while the accumulator holds a fixed step: OnFixedStep, the physics step with
///      its trigger and contact callbacks, then routines waiting for a fixed step
///   4. start pass again (components made during the fixed steps)
///   5. OnFrame of every active and enabled component
///   6. routines waiting for time, a frame or a condition
///   7. OnAfterFrame
///   8. an asynchronous scene load in progress does a slice of its work
///   9. rendering, then the immediate-mode GUI pass (OnGuiPass)
///  10. end of frame: routines waiting for the end of the frame, end-of-frame actions (screen capture)
///  11. deferred destruction, then a pending scene switch
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/asset.h"
#include "engine/scene_object.h"

namespace eng {

class RoutineScheduler;
class SceneBuilder;

struct FrameTime {
  float deltaTime = 0;           // scaled seconds of this frame; the fixed step inside fixed steps
  float unscaledDeltaTime = 0;   // real seconds of this frame (after the maximum cut)
  float timeScale = 1;           // global scale of game time (0 stops it)
  float fixedDeltaTime = 0.02f;  // seconds of one fixed physics step
  float maximumDeltaTime = 1.0f / 3.0f;  // longest real frame counted
  double time = 0;               // scaled seconds since start
  double unscaledTime = 0;       // real seconds since start (as counted by frames)
  double fixedTime = 0;          // scaled seconds of fixed steps taken
  double sceneLoadTime = 0;      // `time` when the active scene finished loading
  int64_t frameCount = 0;        // frames begun
  int64_t fixedStepCount = 0;
  bool inFixedStep = false;
  double TimeSinceSceneLoad() const { return time - sceneLoadTime; }
};

class Scene {
public:
  const std::string& Name() const { return name_; }
  int Index() const { return index_; }
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }

private:
  friend class Runtime;
  friend class SceneObject;
  friend class SceneBuilder;
  std::string name_;
  int index_ = -1;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

/// The progress of an asynchronous scene load.
class SceneLoad {
public:
  float Progress() const { return progress_; }  // 0..1; 1 once the scene is active
  bool Done() const { return done_; }
  bool Failed() const { return failed_; }
  int SceneIndex() const { return index_; }
  const std::string& SceneName() const { return name_; }

private:
  friend class Runtime;
  int index_ = -1;
  std::string name_;
  float progress_ = 0;
  bool done_ = false, failed_ = false;
  std::unique_ptr<SceneBuilder> builder;
  bool async_ = false;
};

/// Work the platform layers hook into the frame (physics, rendering, audio).
class RuntimeSystem {
public:
  virtual ~RuntimeSystem() = default;
  virtual void FixedStep(float /*dt*/) {}  // after OnFixedStep; dispatches trigger and contact callbacks
  virtual void Render() {}                 // after OnAfterFrame, before the GUI pass
  virtual void EndOfFrame() {}             // after routines waiting for the end of the frame
  virtual void HashState(StateHasher& /*out*/) const {}  // its simulation state, for the digest (state_hash.h)
};

/// Takes over the timing of frames: a replay plays its recorded frame times back, and a frame it
/// holds (paused, slowed) is a view frame that only draws. Installed with Runtime::SetFrameDriver;
/// the runtime does not own it.
class FrameDriver {
public:
  virtual ~FrameDriver() = default;
  /// Called at the very start of each frame with the real seconds the host measured. Sets
  /// `seconds` to the frame's length; false makes it a view frame (nothing simulated: no time,
  /// no components' frame calls, only the systems' drawing and the end of the frame).
  virtual bool BeginFrame(double& seconds) = 0;
};

/// The runtime's clock and step counters as a whole, so a replay starts from the same instant
/// the recorded drive did.
struct TimeState {
  FrameTime time;
  double fixedAccumulator = 0;
};

struct RuntimeConfig {
  std::string contentDir;       // the content folder: scenes/, resources/
  int objectsPerLoadSlice = 128;  // objects an asynchronous load builds per frame (a level of ~3000 in well under a second)
};

class Runtime final : public RefResolver {
public:
  explicit Runtime(RuntimeConfig config);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The runtime of this process (the newest alive, when a test makes several); null when none.
  static Runtime* Current();

  const RuntimeConfig& Config() const { return config_; }
  FrameTime& Time() { return time_; }
  const FrameTime& Time() const { return time_; }

  /// Runs one frame for `realSeconds` of real time.
  void Frame(double realSeconds);
  /// Installs the driver asked at the start of every frame (null: frames run as the host says).
  void SetFrameDriver(FrameDriver* driver) { frameDriver_ = driver; }
  FrameDriver* GetFrameDriver() const { return frameDriver_; }
  /// False while frames simulate without drawing (a replay seeking): the renderer skips its
  /// draws, everything else runs as usual.
  bool Drawing() const { return drawing_; }
  void SetDrawing(bool drawing) { drawing_ = drawing; }
  TimeState GetTimeState() const { return {time_, fixedAccumulator_}; }
  void SetTimeState(const TimeState& state) {
    time_ = state.time;
    fixedAccumulator_ = state.fixedAccumulator;
  }
  void AddSystem(RuntimeSystem* system);
  void RemoveSystem(RuntimeSystem* system);
  /// The installed systems, in the order they were added.
  const std::vector<RuntimeSystem*>& Systems() const { return systems_; }
  /// Runs `action` in the end-of-frame phase of this frame, once.
  void AtEndOfFrame(std::function<void()> action);

  // ---- objects
  /// A new active object under `parent`, or a root of the active scene.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  /// A copy of `original` (a scene object or a prefab's root) with its children and components and
  /// their fields; references into the copied subtree point at the copies. The copy keeps the
  /// original's local placement under `parent` (null: a root of the active scene); the second form
  /// sets its local position and rotation instead (local to `parent`, not world values).
  SceneObject* Clone(const SceneObject& original, SceneObject* parent = nullptr);
  SceneObject* Clone(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  /// Destroys at the end of the frame (or after `delaySeconds` of scaled time).
  void Destroy(SceneObject* object, float delaySeconds = 0);
  void Destroy(Component* component, float delaySeconds = 0);
  /// Moves a root object out of its scene so scene changes leave it alone.
  void KeepAcrossScenes(SceneObject& object);
  bool IsKept(const SceneObject& object) const;

  // ---- look-ups (the active scene's roots, then the kept roots; objects and components destroyed
  // this frame are skipped, except by FindByPath)
  std::vector<SceneObject*> Roots() const;
  SceneObject* FindWithTag(std::string_view tag) const;  // active objects only
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  /// "/Root/Child/…"; inactive objects included.
  SceneObject* FindByPath(std::string_view path) const;
  template <class T>
  T* FindFirst(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const;
  std::vector<Component*> FindAllOfType(const TypeInfo& type, bool includeInactive) const;

  // ---- scenes
  void SetSceneList(std::vector<std::string> names);
  const std::vector<std::string>& SceneList() const { return sceneList_; }
  int SceneIndexOf(std::string_view name) const;  // -1 when not in the list
  const Scene& ActiveScene() const { return *active_; }
  /// Replaces the active scene at the end of this frame. False (and an error logged) for a scene
  /// that is not in the list.
  bool LoadScene(int index);
  bool LoadScene(std::string_view name);
  /// Builds the scene over the coming frames, then replaces the active scene. Null for a scene
  /// that is not in the list. A later load replaces a pending one, which then reports Done and
  /// Failed, as does a load still pending when the runtime ends.
  std::shared_ptr<SceneLoad> LoadSceneAsync(int index);
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
  bool SceneChangePending() const { return static_cast<bool>(pendingLoad_); }
  /// Starts building the scene ahead of its load, a slice a frame while no load is pending (the
  /// menu behind the start-up logo), so a later LoadScene or LoadSceneAsync of it finds it built
  /// and only switches. It changes nothing until then: no scene change is pending, nothing of it
  /// is set up. It is dropped by a load of another scene, a new seed, or a random stream drawn
  /// by anything else meanwhile (the scene is then built again at its load, as it would have
  /// been): its components draw the streams a load begun at the call would have given them,
  /// counted apart from the streams others see. False for a scene not in the list or whose file
  /// cannot be read; a second call replaces the first.
  bool PreloadScene(std::string_view name);
  /// The scene being built ahead (PreloadScene), -1 when none.
  int PreloadedScene() const { return preload_ ? preload_->index_ : -1; }

  // ---- content
  /// A data asset by resource path, loaded on first use; null (error logged) when missing or of
  /// another type.
  Asset* LoadAsset(std::string_view resourcePath, const TypeInfo& type);
  template <class T>
  T* Load(std::string_view resourcePath) {
    return dynamic_cast<T*>(LoadAsset(resourcePath, TypeOf<T>()));
  }
  /// Forgets a cached asset; references to it read as null afterwards.
  void UnloadAsset(std::string_view resourcePath);
  /// The root of a prefab by resource path, loaded on first use; null (error logged) when missing.
  SceneObject* LoadTemplate(std::string_view resourcePath);
  /// The text of a file under the content folder; nullopt when missing or when the path would
  /// leave the folder.
  std::optional<std::string> ReadContentFile(std::string_view relativePath) const;

  // ---- process-wide single objects: made on first use, kept until the runtime ends
  template <class T>
  T& Single() {
    auto& slot = singles_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }
  /// Replaces the single T by a fresh one.
  template <class T>
  void ResetSingle() {
    singles_.erase(std::type_index(typeid(T)));
  }

  // ---- random streams: every generator of the game derives from one seed, so a run can be repeated
  /// The seed of this runtime's random streams: a device seed when the runtime is made, unless a
  /// test or a replay sets one.
  uint64_t Seed() const { return seed_; }
  /// Sets the seed and restarts the count of streams handed out. Set it before a scene loads: the
  /// components that scene builds then draw the same streams on every run with this seed.
  void SetSeed(uint64_t seed);
  /// A generator from the seed and `key`, a value that is the same from run to run (a component's
  /// setting, a fixed constant): the same seed and key give the same stream.
  std::mt19937 RandomStream(uint64_t key) const;
  /// A generator keyed by how many were handed out before it since the seed was set (creation
  /// order): what a component takes when it is made (see NewRandomStream).
  std::mt19937 NextRandomStream();
  /// Streams handed out since the seed was set, when the last scene load began: with the seed,
  /// where the loaded scene's components drew their streams from.
  uint64_t StreamsAtLastLoad() const { return streamsAtLastLoad_; }
  uint64_t StreamsHandedOut() const { return streamsHandedOut_; }
  /// Sets the seed and the count of streams already handed out (a replay's start).
  void SetSeed(uint64_t seed, uint64_t streamsHandedOut) {
    DropPreload();
    seed_ = seed;
    streamsHandedOut_ = streamsHandedOut;
  }

  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  RoutineScheduler& Routines() { return *routines_; }

  // RefResolver over the live objects.
  SceneObject* FindObject(std::string_view path) const override { return FindByPath(path); }
  SceneObject* FindTemplate(std::string_view resourcePath) const override;
  Asset* FindAsset(std::string_view resourcePath, const TypeInfo& type) const override;

private:
  friend class SceneObject;
  friend class Component;
  friend class SceneBuilder;

  struct PendingDestroy {
    Ref<Object> target;
    SceneObject* object = nullptr;
    Component* component = nullptr;
    double at = 0;
  };

  void ViewFrame(double realSeconds);
  void Register(Component& c);
  void Unregister(Component& c);
  void StartPass();
  void RunHook(uint32_t hook, void (Component::*fn)());
  void FlushDestroyed();
  void DestroyNow(SceneObject& o);
  void DestroyNow(Component& c);
  void TearDown(SceneObject& o);
  void SetUpTree(SceneObject& root);
  void StopRoutinesInTree(SceneObject& root);
  void AdvanceLoad();
  void SwitchScene();
  std::shared_ptr<SceneLoad> BeginLoad(int index, bool async);
  /// A pending load of `index` made from the preload when it is still sound; null otherwise,
  /// after dropping any preload.
  std::shared_ptr<SceneLoad> TakePreload(int index, bool async);
  void DropPreload();
  void AdvancePreload();
  /// Runs `build` with the preload's own stream count and prefab list in place of the runtime's.
  template <class F>
  auto AsPreload(F&& build);
  std::unique_ptr<SceneObject> Detach(SceneObject& o);
  /// A copy of `original` outside any scene, not yet set up.
  std::unique_ptr<SceneObject> CloneDetached(const SceneObject& original, bool asTemplate);
  SceneObject* Place(std::unique_ptr<SceneObject> o, SceneObject* parent);
  std::optional<Json> ReadJson(std::string_view relativePath) const;

  RuntimeConfig config_;
  FrameTime time_;
  double fixedAccumulator_ = 0;
  std::unique_ptr<Scene> active_;
  std::vector<std::unique_ptr<SceneObject>> kept_;
  std::vector<Component*> components_;
  bool componentsDirty_ = false;
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<std::function<void()>> endOfFrame_;
  std::vector<RuntimeSystem*> systems_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::vector<std::string> sceneList_;
  std::shared_ptr<SceneLoad> pendingLoad_;
  // The scene built ahead. Its streams count on from the runtime's count at the call
  // (preloadStreamsBefore_) in a count of its own; while the runtime's count is still there,
  // nothing else has drawn a stream, so what it built is what its load would build.
  std::shared_ptr<SceneLoad> preload_;
  uint64_t preloadStreamsBefore_ = 0, preloadStreams_ = 0;
  std::set<std::string, std::less<>> preloadTemplatesCounted_;
  std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
  std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> templates_;
  std::map<std::type_index, std::shared_ptr<void>> singles_;
  bool quitRequested_ = false;
  uint64_t seed_ = 0;
  uint64_t streamsHandedOut_ = 0;
  uint64_t streamsAtLastLoad_ = 0;
  std::map<std::string, uint64_t, std::less<>> templateStreams_;  // streams each prefab's building took
  std::set<std::string, std::less<>> templatesCounted_;           // prefabs the scene being built has used
  bool sceneBuilding_ = false;
  FrameDriver* frameDriver_ = nullptr;
  bool drawing_ = true;
};

/// A fresh generator for a component being made: the current runtime's next random stream. Without
/// a runtime (a misuse: components live in one) it logs a warning and seeds from the device.
std::mt19937 NewRandomStream();

// Like the tag look-ups and FindAllOfType, these skip what was destroyed this frame.
template <class T>
T* Runtime::FindFirst(bool includeInactive) const {
  for (SceneObject* r : Roots())
    for (T* t : r->FindAllInChildren<T>(includeInactive))
      if (!t->PendingDestroy()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Runtime::FindAll(bool includeInactive) const {
  std::vector<T*> out;
  for (SceneObject* r : Roots())
    for (T* t : r->FindAllInChildren<T>(includeInactive))
      if (!t->PendingDestroy()) out.push_back(t);
  return out;
}

}  // namespace eng
