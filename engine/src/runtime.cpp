// The runtime: frame loop, object lifetimes, scene switching and content loading.
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "engine/controls.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "routine_scheduler.h"
#include "scene_builder.h"

namespace eng {
namespace {
// Runtimes alive, newest last; the newest is current. Kept as a list so one that ends out of
// order never leaves a dangling current runtime.
std::vector<Runtime*>& Alive() {
  static std::vector<Runtime*> alive;
  return alive;
}
constexpr float kDefaultFixedDeltaTime = 0.02f;

/// Resource paths name files under the content folder; nothing may climb out of it.
bool IsSafeRelativePath(std::string_view p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // The bound includes p.size() so that a trailing slash is caught: for "a/" the second round
  // starts at 2, finds an empty part and refuses the path.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    std::string_view part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and being
  // refused as control characters.
  for (char c : p)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
}  // namespace

// The scheduler keeps a reference to time_, so its waits follow the clock that Frame advances. The
// new runtime becomes current only at the end, when it joins the list.
Runtime::Runtime(RuntimeConfig config)
    : config_(std::move(config)), routines_(std::make_unique<RoutineScheduler>(time_)) {
  active_ = std::make_unique<Scene>();
  time_.fixedDeltaTime = kDefaultFixedDeltaTime;
  std::random_device device;
  seed_ = (static_cast<uint64_t>(device()) << 32) | device();
  Alive().push_back(this);
}

Runtime::~Runtime() {
  routines_->StopAll();
  // A loading screen may still hold the load: what it built must go while this runtime exists.
  if (pendingLoad_) {
    pendingLoad_->builder.reset();
    pendingLoad_->failed_ = pendingLoad_->done_ = true;
  }
  pendingLoad_.reset();
  preload_.reset();
  // Scene objects first (their callbacks may still reach kept objects), then kept ones.
  auto teardown = [this](std::vector<std::unique_ptr<SceneObject>>& roots) {
    // A callback may shrink the list while it is walked, so the walk goes backwards and checks the
    // index against the current size at each step.
    for (size_t i = roots.size(); i-- > 0;)
      if (i < roots.size() && roots[i]) TearDown(*roots[i]);
    roots.clear();
  };
  teardown(active_->roots_);
  teardown(kept_);
  templates_.clear();
  assets_.clear();
  singles_.clear();
  // Callbacks run by the teardown may have started new routines, so they are stopped a second
  // time. The runtime leaves the list only after this, so Alive still holds it during those
  // callbacks.
  routines_->StopAll();
  auto& alive = Alive();
  alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

Runtime* Runtime::Current() { return Alive().empty() ? nullptr : Alive().back(); }

// ---- random streams ------------------------------------------------------------------------------------

void Runtime::SetSeed(uint64_t seed) {
  DropPreload();  // built from the old seed's streams
  seed_ = seed;
  // Keys are derived from this counter, so the same seed and the same order of draws give the same
  // streams again.
  streamsHandedOut_ = 0;
}

std::mt19937 Runtime::RandomStream(uint64_t key) const {
  // The seed sequence spreads both words of seed and key over the generator's whole state, so
  // neighbouring keys give unrelated streams.
  std::seed_seq seq{static_cast<uint32_t>(seed_), static_cast<uint32_t>(seed_ >> 32), static_cast<uint32_t>(key),
                    static_cast<uint32_t>(key >> 32)};
  return std::mt19937(seq);
}

// The first key is all ones and each later key is one lower. The counter is also the record of how
// many streams were drawn: the preload and the prefab cache compare, save and add to it, so a
// stream handed out without counting would break repeatable scenes.
std::mt19937 Runtime::NextRandomStream() {
  // Creation-order keys count down from the top, away from the small keys callers pick themselves.
  return RandomStream(~streamsHandedOut_++);
}

std::mt19937 NewRandomStream() {
  if (Runtime* rt = Runtime::Current()) return rt->NextRandomStream();
  log::Warning("NewRandomStream: no runtime; the stream is seeded from the device");
  return std::mt19937(std::random_device{}());
}

// ---- frame loop --------------------------------------------------------------------------------------

void Runtime::Register(Component& c) {
  // The hook bits are cached so that RunHook can skip a component with one test. The slot is its
  // index in components_, which lets Unregister find it without a search.
  c.hooks_ = c.Type().hooks;
  c.slot_ = components_.size();
  components_.push_back(&c);
}

// The slot is set to null rather than erased, because a pass may be walking the list by index.
// Frame closes the gaps later. The SIZE_MAX slot makes a second call do nothing.
void Runtime::Unregister(Component& c) {
  if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
    components_[c.slot_] = nullptr;
    componentsDirty_ = true;
  }
  c.slot_ = SIZE_MAX;
}

// The size is read again at each step, so components registered by an OnStart can start in the
// same pass. Inactive or disabled ones are passed over and tried again in later passes; started_
// is set before the call so that OnStart runs once.
void Runtime::StartPass() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c || c->started_ || !c->ActiveAndEnabled() || c->PendingDestroy()) continue;
    c->started_ = true;
    c->OnStart();
  }
}

void Runtime::RunHook(uint32_t hook, void (Component::*fn)()) {
  // Components made during this pass wait for their start pass.
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    // Every condition is tested just before the call, since an earlier component in the same pass
    // may have disabled, destroyed or unregistered this one.
    if (!c || !(c->hooks_ & hook) || !c->started_ || !c->ActiveAndEnabled() || c->PendingDestroy()) continue;
    (c->*fn)();
  }
}

// Null and repeated systems are ignored; a system listed twice would be stepped and rendered twice
// in each frame.
void Runtime::AddSystem(RuntimeSystem* system) {
  if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}
void Runtime::RemoveSystem(RuntimeSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}
void Runtime::AtEndOfFrame(std::function<void()> action) { endOfFrame_.push_back(std::move(action)); }

void Runtime::ViewFrame(double realSeconds) {
  // Only the picture moves: the clock, the counters, the controls and the components stand still.
  const FrameTime saved = time_;
  // The real frame length is still given to rendering, within the same limits as in Frame, while
  // deltaTime is zero so that nothing driven by game time moves.
  time_.unscaledDeltaTime = static_cast<float>(std::clamp(realSeconds, 0.0, static_cast<double>(time_.maximumDeltaTime)));
  time_.deltaTime = 0;
  for (RuntimeSystem* s : systems_) s->Render();
  RunHook(kHookGuiPass, &Component::OnGuiPass);
  std::vector<std::function<void()>> actions;
  actions.swap(endOfFrame_);
  for (auto& a : actions) a();
  for (RuntimeSystem* s : systems_) s->EndOfFrame();
  // Restoring the whole copy also undoes any time setting that a callback changed during the view
  // frame.
  time_ = saved;
}

// Order matters throughout: the clock moves first, then fixed steps, frame hooks, routines,
// loading slices, rendering and end-of-frame work. Destruction and the scene switch come after all
// of these, so objects are not freed in the middle of a pass. When the frame driver refuses the
// frame, only the picture is refreshed.
void Runtime::Frame(double realSeconds) {
  if (frameDriver_ && !frameDriver_->BeginFrame(realSeconds)) {
    ViewFrame(realSeconds);
    return;
  }
  FrameTime& t = time_;
  ++t.frameCount;
  Single<Controls>().NewFrame(t.frameCount);  // holds on actions count frames
  const float real = static_cast<float>(std::clamp(realSeconds, 0.0, static_cast<double>(t.maximumDeltaTime)));
  t.unscaledDeltaTime = real;
  // A negative timeScale counts as zero, so game time can stand still but not run backwards. The
  // unscaled clock goes on regardless.
  t.deltaTime = real * std::max(0.0f, t.timeScale);
  t.unscaledTime += real;
  t.time += t.deltaTime;

  // The test is written as a negation so that NaN, which fails every comparison, is replaced as
  // well. A zero step would divide by zero below and never drain the accumulator.
  if (!(t.fixedDeltaTime > 0.0001f)) {
    log::Error("Runtime: fixedDeltaTime must be positive; back to " + std::to_string(kDefaultFixedDeltaTime));
    t.fixedDeltaTime = kDefaultFixedDeltaTime;
  }
  StartPass();
  fixedAccumulator_ += t.deltaTime;
  // This bounds the steps of one frame. With a maximum delta of 0.25 and a step of 0.1, the
  // quotient 2.5 rounds up to 3 and one more is allowed for time left over, giving 4.
  const int maxSteps = static_cast<int>(std::ceil(t.maximumDeltaTime / t.fixedDeltaTime)) + 1;
  for (int steps = 0; fixedAccumulator_ >= t.fixedDeltaTime && steps < maxSteps; ++steps) {
    // Time that does not fill a step is carried over: a delta of 0.05 with a step of 0.02 runs two
    // steps and leaves 0.01 for the next frame.
    fixedAccumulator_ -= t.fixedDeltaTime;
    const float frameDelta = t.deltaTime;
    // Code that reads deltaTime during a fixed step sees the step length; the frame's own value is
    // put back after the routines have been resumed.
    t.deltaTime = t.fixedDeltaTime;
    t.inFixedStep = true;
    t.fixedTime += t.fixedDeltaTime;
    ++t.fixedStepCount;
    RunHook(kHookFixedStep, &Component::OnFixedStep);
    for (RuntimeSystem* s : systems_) s->FixedStep(t.fixedDeltaTime);
    routines_->ResumeAfterFixedStep();
    t.inFixedStep = false;
    t.deltaTime = frameDelta;
  }
  // A long stall must not make the simulation run to catch up for ever.
  if (fixedAccumulator_ > t.fixedDeltaTime) fixedAccumulator_ = std::fmod(fixedAccumulator_, static_cast<double>(t.fixedDeltaTime));

  // Components made or enabled during the fixed steps are started here, so they do not miss this
  // frame's OnFrame.
  StartPass();
  RunHook(kHookFrame, &Component::OnFrame);
  routines_->ResumeAfterFrame();
  RunHook(kHookAfterFrame, &Component::OnAfterFrame);
  AdvanceLoad();
  AdvancePreload();
  for (RuntimeSystem* s : systems_) s->Render();
  RunHook(kHookGuiPass, &Component::OnGuiPass);

  routines_->ResumeEndOfFrame();
  std::vector<std::function<void()>> actions;
  // The list is swapped out before it runs, because an action may queue another. The new one then
  // waits for the next frame instead of changing the list being walked.
  actions.swap(endOfFrame_);
  for (auto& a : actions) a();
  for (RuntimeSystem* s : systems_) s->EndOfFrame();

  FlushDestroyed();
  // A load that is not async is built whole in this one frame and switched at once. An async load
  // has been built in slices by AdvanceLoad and is switched once its progress reaches 0.9.
  if (pendingLoad_ && !pendingLoad_->async_) {
    sceneBuilding_ = true;
    while (!pendingLoad_->builder->Step(SIZE_MAX)) {
    }
    sceneBuilding_ = false;
    SwitchScene();
  } else if (pendingLoad_ && pendingLoad_->progress_ >= 0.9f && !pendingLoad_->failed_) {
    SwitchScene();
  }
  // No pass of this frame is walking the list any more, so the null slots can be closed and the
  // remaining components renumbered.
  if (componentsDirty_) {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
    componentsDirty_ = false;
  }
}

// ---- objects -----------------------------------------------------------------------------------------

SceneObject& Runtime::CreateObject(std::string name, SceneObject* parent) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
  return *Place(std::move(o), parent);
}

// Ownership goes to the parent's child list or to the active scene's roots. A template parent is
// ignored and the object becomes a root, which keeps live objects out of prefabs. Activation comes
// last, when the object already has its parent or scene.
SceneObject* Runtime::Place(std::unique_ptr<SceneObject> o, SceneObject* parent) {
  SceneObject* raw = o.get();
  if (parent && parent->isTemplate_) parent = nullptr;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(std::move(o));
  } else {
    o->scene_ = active_.get();
    active_->roots_.push_back(std::move(o));
  }
  raw->RefreshActive(parent ? parent->activeInHierarchy_ : true);
  return raw;
}

// Copying takes two passes: the first builds all objects and components, the second copies the
// fields. A field may point to an object further down the tree, whose copy would not exist yet in
// a single pass. The result belongs to no scene until the caller places it.
std::unique_ptr<SceneObject> Runtime::CloneDetached(const SceneObject& original, bool asTemplate) {
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  auto copyTree = [&](auto& self, const SceneObject& src, SceneObject* parent) -> std::unique_ptr<SceneObject> {
    auto dst = std::unique_ptr<SceneObject>(new SceneObject(*this, src.name_));
    dst->tag_ = src.tag_;
    dst->layer_ = src.layer_;
    dst->activeSelf_ = src.activeSelf_;
    dst->localPosition_ = src.localPosition_;
    dst->localRotation_ = src.localRotation_;
    dst->localScale_ = src.localScale_;
    dst->isTemplate_ = asTemplate;
    dst->parent_ = parent;
    map[&src] = dst.get();
    for (const auto& c : src.components_) {
      if (c->pendingDestroy_) continue;
      const TypeInfo& type = c->Type();
      if (!type.create) {
        log::Error("Clone: " + type.name + " on " + src.Path() + " cannot be copied");
        continue;
      }
      std::unique_ptr<Object> made = type.create();
      auto* nc = dynamic_cast<Component*>(made.get());
      if (!nc) continue;
      // Ownership is given up only after the cast has succeeded; on the early continue above, made
      // still frees the object.
      made.release();
      nc->enabled_ = c->enabled_;
      nc->owner_ = dst.get();
      dst->components_.emplace_back(nc);
      // Template components stay out of components_, so the start pass and the hooks do not reach
      // them.
      if (!asTemplate) Register(*nc);
      map[c.get()] = nc;
      pairs.emplace_back(c.get(), nc);
    }
    for (const auto& child : src.children_) {
      if (child->pendingDestroy_) continue;
      dst->children_.push_back(self(self, *child, dst.get()));
    }
    return dst;
  };
  std::unique_ptr<SceneObject> root = copyTree(copyTree, original, nullptr);
  // References inside the copied tree move to the copies, others stay as they are. If a car's
  // field points to its own wheel, the new car points to the new wheel; a field that points to an
  // object outside the car still points to that same object.
  const Remap remap = [&map](Object* o) -> Object* {
    auto it = map.find(o);
    return it != map.end() ? it->second : o;
  };
  for (auto& [src, dst] : pairs) {
    // Each type lists only its own fields, so the walk goes up the base chain to copy inherited
    // ones too. The fromObject call gives the pointer that the type's copy functions expect.
    for (const TypeInfo* t = &src->Type(); t; t = t->base) {
      if (!t->fromObject) continue;
      void* d = t->fromObject(dst);
      void* s = t->fromObject(const_cast<Component*>(src));
      for (const FieldInfo& f : t->fields) f.copy(d, s, remap);
    }
  }
  return root;
}

SceneObject* Runtime::Clone(const SceneObject& original, SceneObject* parent) {
  return Place(CloneDetached(original, false), parent);
}

SceneObject* Runtime::Clone(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
  auto copy = CloneDetached(original, false);
  // The pose is set before Place activates the copy, so code run by the activation sees the final
  // values. They are local values, relative to the parent if there is one.
  copy->localPosition_ = position;
  copy->localRotation_ = rotation.Normalized();
  return Place(std::move(copy), parent);
}

void Runtime::Destroy(SceneObject* object, float delaySeconds) {
  ENG_CHECK(object != nullptr, return, "Runtime::Destroy: null object");
  ENG_CHECK(!object->isTemplate_, return, "Runtime::Destroy: prefab objects are not destroyed");
  // Without a delay the whole subtree is marked at once, so hooks and look-ups skip it for the
  // rest of the frame, although the memory is freed only in FlushDestroyed.
  if (delaySeconds <= 0) object->Visit([](SceneObject& o) { o.pendingDestroy_ = true; });
  PendingDestroy p;
  p.target = object;
  p.object = object;
  // The delay runs on the scaled clock: 2 seconds asked for at time 10 fall due at 12, and a
  // timeScale of zero holds them back.
  p.at = time_.time + std::max(0.0f, delaySeconds);
  destroyQueue_.push_back(p);
}

void Runtime::Destroy(Component* component, float delaySeconds) {
  ENG_CHECK(component != nullptr, return, "Runtime::Destroy: null component");
  if (delaySeconds <= 0) component->pendingDestroy_ = true;
  PendingDestroy p;
  p.target = component;
  p.component = component;
  p.at = time_.time + std::max(0.0f, delaySeconds);
  destroyQueue_.push_back(p);
}

void Runtime::FlushDestroyed() {
  // OnDestroyed may destroy more (a car removing its marker); those go in this frame too. The
  // bound only keeps a callback that destroys what it creates from stalling the frame.
  for (int round = 0; round < 64; ++round) {
    std::vector<PendingDestroy> due;
    // Only entries that are still in the future and whose target still exists stay in the queue.
    // Entries with a vanished target move to the due part too, and are dropped there.
    auto it = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                    [this](const PendingDestroy& p) { return p.at > time_.time && p.target; });
    if (it == destroyQueue_.end()) return;
    // The due entries leave destroyQueue_ before any callback runs, because a callback that calls
    // Destroy appends to that queue.
    due.assign(std::make_move_iterator(it), std::make_move_iterator(destroyQueue_.end()));
    destroyQueue_.erase(it, destroyQueue_.end());
    for (PendingDestroy& p : due) {
      if (!p.target) continue;  // already gone with a parent
      if (p.object) DestroyNow(*p.object);
      else DestroyNow(*p.component);
    }
  }
}

// Runs the callbacks but frees nothing; the caller does that. The whole subtree is marked and
// disabled before the first OnDestroyed, so each such callback finds its neighbours already
// disabled but still in memory.
void Runtime::TearDown(SceneObject& o) {
  o.Visit([](SceneObject& x) { x.pendingDestroy_ = true; });
  if (o.activeInHierarchy_) o.RefreshActive(false);  // OnDisable across the subtree
  o.Visit([this](SceneObject& x) {
    for (size_t i = 0; i < x.components_.size(); ++i) {
      Component& c = *x.components_[i];
      routines_->StopOwnedBy(c);
      // Components that were never set up get no OnDestroyed. The flag is set before the call, so
      // a second teardown of the same object does not repeat it.
      if (c.setUp_ && !c.destroyedCalled_) {
        c.destroyedCalled_ = true;
        c.OnDestroyed();
      }
    }
  });
}

void Runtime::DestroyNow(SceneObject& o) {
  // The callbacks in TearDown may already have led to the object being freed; the Ref then tests
  // false and o must not be touched again.
  Ref<SceneObject> alive(&o);
  TearDown(o);
  if (!alive) return;
  // The object is taken out of its owner's list before it is freed, so its destructors do not run
  // in the middle of an erase on that list.
  std::unique_ptr<SceneObject> owned = Detach(o);
  owned.reset();
}

void Runtime::DestroyNow(Component& c) {
  Ref<Component> alive(&c);
  c.pendingDestroy_ = true;
  routines_->StopOwnedBy(c);
  // OnDisable is sent only if the component was enabled, and before OnDestroyed, the same order
  // TearDown gives for a whole subtree.
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
  if (c.setUp_ && !c.destroyedCalled_) {
    c.destroyedCalled_ = true;
    c.OnDestroyed();
  }
  if (!alive) return;
  auto& list = c.owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
}

// Exactly one list owns an object: its parent's children, its scene's roots or, when it has
// neither link, kept_. The links are cleared afterwards and the caller becomes the owner; null
// comes back if the list does not hold the object.
std::unique_ptr<SceneObject> Runtime::Detach(SceneObject& o) {
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) -> std::unique_ptr<SceneObject> {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
    if (it == list.end()) return nullptr;
    auto owned = std::move(*it);
    list.erase(it);
    return owned;
  };
  std::unique_ptr<SceneObject> owned;
  if (o.parent_) owned = take(o.parent_->children_);
  else if (o.scene_) owned = take(o.scene_->roots_);
  else owned = take(kept_);
  o.parent_ = nullptr;
  o.scene_ = nullptr;
  return owned;
}

void Runtime::KeepAcrossScenes(SceneObject& object) {
  SceneObject& root = object.Root();
  if (&root != &object) log::Warning("KeepAcrossScenes: " + object.Path() + " is not a root; keeping its root");
  if (IsKept(root) || root.isTemplate_) return;
  // Only the ownership moves, so pointers to the object stay valid. Detach leaves scene_ null, and
  // by that a later Detach knows to look in kept_.
  std::unique_ptr<SceneObject> owned = Detach(root);
  if (owned) kept_.push_back(std::move(owned));
}

bool Runtime::IsKept(const SceneObject& object) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](const auto& p) { return p.get() == &object; });
}

// ---- look-ups ----------------------------------------------------------------------------------------

std::vector<SceneObject*> Runtime::Roots() const {
  // The result is a snapshot with scene roots before kept ones, and this order decides which match
  // the single look-ups return. Callers may change the root lists while they walk it, but a
  // pointer in it dies with its object.
  std::vector<SceneObject*> out;
  out.reserve(active_->roots_.size() + kept_.size());
  for (const auto& r : active_->roots_) out.push_back(r.get());
  for (const auto& r : kept_) out.push_back(r.get());
  return out;
}

SceneObject* Runtime::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  for (SceneObject* r : Roots()) {
    r->Visit([&](SceneObject& o) {
      // The visitor does not stop the walk, so the test on found keeps the first match from being
      // replaced by later ones.
      if (!found && o.ActiveInHierarchy() && !o.PendingDestroy() && o.Tag() == tag) found = &o;
    });
    if (found) break;
  }
  return found;
}

std::vector<SceneObject*> Runtime::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (SceneObject* r : Roots())
    r->Visit([&](SceneObject& o) {
      if (o.ActiveInHierarchy() && !o.PendingDestroy() && o.Tag() == tag) out.push_back(&o);
    });
  return out;
}

SceneObject* Runtime::FindByPath(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  // For "/Car/Wheel" the leading slash is gone by now, "Car" picks the root and "Wheel" goes to
  // FindChild. If that fails, the loop tries further roots of the same name.
  const std::string_view rootName = path.substr(0, slash);
  for (SceneObject* r : Roots())
    if (r->Name() == rootName) {
      if (slash == std::string_view::npos) return r;
      if (SceneObject* o = r->FindChild(path.substr(slash + 1))) return o;
    }
  return nullptr;
}

std::vector<Component*> Runtime::FindAllOfType(const TypeInfo& type, bool includeInactive) const {
  std::vector<Component*> out;
  for (SceneObject* r : Roots())
    r->Visit([&](SceneObject& o) {
      // This tests the object, not the component: a disabled component on an active object is
      // still returned. Derived types match as well, through IsA.
      if (!includeInactive && !o.ActiveInHierarchy()) return;
      for (const auto& c : o.Components())
        if (!c->PendingDestroy() && c->Type().IsA(type)) out.push_back(c.get());
    });
  return out;
}

// ---- scenes ------------------------------------------------------------------------------------------

void Runtime::SetSceneList(std::vector<std::string> names) { sceneList_ = std::move(names); }

int Runtime::SceneIndexOf(std::string_view name) const {
  for (size_t i = 0; i < sceneList_.size(); ++i)
    if (sceneList_[i] == name) return static_cast<int>(i);
  return -1;
}

// Null means a bad index, and a returned load marked failed means an unreadable file. In the
// second case the function returns before it touches pendingLoad_, so an earlier pending load goes
// on. Otherwise the new load becomes the pending one and Frame carries it out.
std::shared_ptr<SceneLoad> Runtime::BeginLoad(int index, bool async) {
  if (index < 0 || static_cast<size_t>(index) >= sceneList_.size()) {
    log::Error("LoadScene: no scene number " + std::to_string(index) + " in the scene list");
    return nullptr;
  }
  // A scene built ahead only needs the switch.
  std::shared_ptr<SceneLoad> op = TakePreload(index, async);
  if (!op) {
    op = std::make_shared<SceneLoad>();
    op->index_ = index;
    op->name_ = sceneList_[static_cast<size_t>(index)];
    op->async_ = async;
    streamsAtLastLoad_ = streamsHandedOut_;
    const std::string file = "scenes/" + op->name_ + ".json";
    op->builder = std::make_unique<SceneBuilder>(*this, file, false);
    std::optional<Json> doc = ReadJson(file);
    templatesCounted_.clear();
    // While this flag is set, LoadTemplate counts the streams of cached prefabs. It must surround
    // every build step, and templatesCounted_ must start empty for each new scene.
    sceneBuilding_ = true;
    const bool begun = doc && op->builder->Begin(std::move(*doc));
    sceneBuilding_ = false;
    if (!begun) {
      log::Error("LoadScene: scene " + op->name_ + " could not be read; staying in the current scene");
      op->failed_ = true;
      op->done_ = true;
      op->builder.reset();
      return op;
    }
  }
  if (pendingLoad_) {
    log::Warning("LoadScene: " + op->name_ + " replaces the pending load of " + pendingLoad_->name_);
    // Whoever waits on the replaced load learns it will not happen.
    pendingLoad_->builder.reset();
    pendingLoad_->failed_ = pendingLoad_->done_ = true;
  }
  pendingLoad_ = op;
  return op;
}

// True means only that the load was accepted; the current scene stays in place until Frame
// switches at its end.
bool Runtime::LoadScene(int index) {
  auto op = BeginLoad(index, false);
  return op && !op->failed_;
}

bool Runtime::LoadScene(std::string_view name) {
  const int index = SceneIndexOf(name);
  if (index < 0) {
    log::Error("LoadScene: no scene named \"" + std::string(name) + "\" in the scene list");
    return false;
  }
  return LoadScene(index);
}

std::shared_ptr<SceneLoad> Runtime::LoadSceneAsync(int index) { return BeginLoad(index, true); }

std::shared_ptr<SceneLoad> Runtime::LoadSceneAsync(std::string_view name) {
  const int index = SceneIndexOf(name);
  if (index < 0) {
    log::Error("LoadSceneAsync: no scene named \"" + std::string(name) + "\" in the scene list");
    return nullptr;
  }
  return LoadSceneAsync(index);
}

// Runs a build step on the preload's own stream counter and prefab set, so that building ahead
// does not shift the running game's streams. If both counters stand at 5 and the build draws 3,
// the second swap leaves the game at 5 and the preload at 8.
template <class F>
auto Runtime::AsPreload(F&& build) {
  std::swap(streamsHandedOut_, preloadStreams_);
  templatesCounted_.swap(preloadTemplatesCounted_);
  sceneBuilding_ = true;
  auto result = build();
  sceneBuilding_ = false;
  templatesCounted_.swap(preloadTemplatesCounted_);
  std::swap(streamsHandedOut_, preloadStreams_);
  return result;
}

bool Runtime::PreloadScene(std::string_view name) {
  DropPreload();
  const int index = SceneIndexOf(name);
  if (index < 0) {
    log::Error("PreloadScene: no scene named \"" + std::string(name) + "\" in the scene list");
    return false;
  }
  auto op = std::make_shared<SceneLoad>();
  op->index_ = index;
  op->name_ = sceneList_[static_cast<size_t>(index)];
  op->async_ = true;
  const std::string file = "scenes/" + op->name_ + ".json";
  op->builder = std::make_unique<SceneBuilder>(*this, file, false);
  std::optional<Json> doc = ReadJson(file);
  // Both values start at the game's counter. One goes on counting the preload's draws, the other
  // stays fixed to show later whether the game has drawn a stream of its own.
  preloadStreamsBefore_ = preloadStreams_ = streamsHandedOut_;
  preloadTemplatesCounted_.clear();
  if (!(doc && AsPreload([&] { return op->builder->Begin(std::move(*doc)); }))) {
    log::Error("PreloadScene: scene " + op->name_ + " could not be read");
    return false;
  }
  preload_ = std::move(op);
  return true;
}

void Runtime::DropPreload() {
  preload_.reset();  // its builder owns everything it built, none of it set up
  preloadTemplatesCounted_.clear();
}

std::shared_ptr<SceneLoad> Runtime::TakePreload(int index, bool async) {
  if (!preload_) return nullptr;
  // A preload is usable only for the same scene and while the game's counter has not moved.
  // Otherwise its streams would differ from those of a fresh load, so it is dropped and BeginLoad
  // builds anew.
  if (preload_->index_ != index || streamsHandedOut_ != preloadStreamsBefore_) {
    DropPreload();
    return nullptr;
  }
  std::shared_ptr<SceneLoad> op = std::move(preload_);
  op->async_ = async;  // a load at once finishes the build at the end of this frame
  // Even a fully built preload goes back below 0.9, so an async load switches only after
  // AdvanceLoad has called Step and been told that the build is complete.
  op->progress_ = std::min(0.89f, 0.9f * op->builder->Progress());
  streamsAtLastLoad_ = preloadStreamsBefore_;
  // The game takes over the preload's counter, as if the streams had been drawn by a normal load.
  streamsHandedOut_ = preloadStreams_;
  templatesCounted_ = std::move(preloadTemplatesCounted_);
  // A moved-from container has no guaranteed content, so it is cleared explicitly.
  preloadTemplatesCounted_.clear();
  return op;
}

void Runtime::AdvancePreload() {
  // Only in frames with no load of its own: a real load always comes first.
  if (!preload_ || pendingLoad_ || preload_->progress_ >= 0.9f) return;
  if (streamsHandedOut_ != preloadStreamsBefore_) {
    DropPreload();  // a stream was drawn meanwhile: it could never be taken over
    return;
  }
  SceneBuilder& builder = *preload_->builder;
  // A setting of zero or less still builds one object per frame; otherwise the preload would never
  // finish.
  const size_t slice = static_cast<size_t>(std::max(1, config_.objectsPerLoadSlice));
  const bool built = AsPreload([&] { return builder.Step(slice); });
  preload_->progress_ = built ? 0.9f : std::min(0.89f, 0.9f * builder.Progress());
}

void Runtime::AdvanceLoad() {
  // Loads that are not async are left for the end of Frame, and a build that has reached 0.9 needs
  // no further step.
  if (!pendingLoad_ || !pendingLoad_->async_ || pendingLoad_->progress_ >= 0.9f) return;
  SceneLoad& op = *pendingLoad_;
  sceneBuilding_ = true;
  const bool built = op.builder->Step(static_cast<size_t>(std::max(1, config_.objectsPerLoadSlice)));
  sceneBuilding_ = false;
  // The last tenth is the switch itself, at the end of the frame.
  op.progress_ = built ? 0.9f : std::min(0.89f, 0.9f * op.builder->Progress());
}

void Runtime::SwitchScene() {
  // The load is moved out first, so that a callback during the switch can begin another load
  // without it being overwritten here.
  std::shared_ptr<SceneLoad> op = std::move(pendingLoad_);
  std::vector<std::unique_ptr<SceneObject>> roots = op->builder->TakeRoots();
  const float fixed = op->builder->FixedDeltaTime();
  op->builder.reset();

  std::unique_ptr<Scene> old = std::move(active_);
  // The new scene is installed before the old one is torn down. An object created by an
  // OnDestroyed callback therefore lands in the new scene and is not lost with the old.
  active_ = std::make_unique<Scene>();
  active_->name_ = op->name_;
  active_->index_ = op->index_;
  for (size_t i = old->roots_.size(); i-- > 0;)
    if (i < old->roots_.size() && old->roots_[i]) TearDown(*old->roots_[i]);
  old.reset();

  time_.fixedDeltaTime = fixed > 0 ? fixed : kDefaultFixedDeltaTime;
  time_.sceneLoadTime = time_.time;
  // All roots are placed before the first is activated, so set-up code can find any other root of
  // its scene. Roots that the teardown callbacks added come before the loaded ones.
  for (auto& r : roots) {
    r->scene_ = active_.get();
    active_->roots_.push_back(std::move(r));
  }
  // A set-up may take its root out of the list (KeepAcrossScenes) or add roots: go by a snapshot,
  // so no root is skipped.
  std::vector<Ref<SceneObject>> placed(active_->roots_.size());
  for (size_t i = 0; i < placed.size(); ++i) placed[i] = active_->roots_[i].get();
  // A Ref is empty if an earlier set-up freed that root, and roots that are already active are not
  // activated twice.
  for (const Ref<SceneObject>& r : placed)
    if (SceneObject* o = r.get(); o && !o->activeInHierarchy_) o->RefreshActive(true);
  op->progress_ = 1.0f;
  op->done_ = true;
}

// ---- content -----------------------------------------------------------------------------------------

std::optional<std::string> Runtime::ReadContentFile(std::string_view relativePath) const {
  // The check comes before any file access, so ReadJson, templates and assets all go through it.
  if (!IsSafeRelativePath(relativePath)) {
    log::Error("Content: refused the path \"" + std::string(relativePath) + "\"");
    return std::nullopt;
  }
  std::string error;
  std::optional<std::string> text = ReadFileCapped(config_.contentDir + "/" + std::string(relativePath), kMaxContentFileBytes, error);
  // A missing file is the caller's to report (some are optional); anything else is said here.
  if (!text && error != "missing") log::Error("Content: " + std::string(relativePath) + " " + error);
  return text;
}

std::optional<Json> Runtime::ReadJson(std::string_view relativePath) const {
  std::optional<std::string> text = ReadContentFile(relativePath);
  if (!text) {
    // Refused, unreadable and oversized files were reported by the read; only "missing" is left.
    if (IsSafeRelativePath(relativePath) && !std::filesystem::exists(config_.contentDir + "/" + std::string(relativePath)))
      log::Error("Content: " + std::string(relativePath) + " is missing");
    return std::nullopt;
  }
  Json doc;
  std::string error;
  if (!ParseJsonText(*text, doc, error)) {
    log::Error("Content: " + std::string(relativePath) + " is not valid JSON: " + error);
    return std::nullopt;
  }
  return doc;
}

SceneObject* Runtime::LoadTemplate(std::string_view resourcePath) {
  if (auto it = templates_.find(resourcePath); it != templates_.end()) {
    // A scene draws the same streams whether its prefabs were built before or are built now: the
    // first use of a cached one in a scene's build counts the streams its building took.
    if (sceneBuilding_ && templatesCounted_.emplace(resourcePath).second)
      if (auto n = templateStreams_.find(resourcePath); n != templateStreams_.end()) streamsHandedOut_ += n->second;
    // This is null while the same prefab is still being built further up the call chain.
    return it->second.get();
  }
  const std::string key(resourcePath);
  if (sceneBuilding_) templatesCounted_.insert(key);
  // The difference in the counter is stored once the prefab is built. If it goes from 4 to 7, 3 is
  // stored, and a later scene that first meets the cached prefab moves its counter on by 3.
  const uint64_t streamsBefore = streamsHandedOut_;
  const std::string file = "resources/" + key + ".json";
  // Mark it as loading so a prefab that contains itself fails instead of recursing.
  templates_[key] = nullptr;
  std::optional<Json> doc = ReadJson(file);
  SceneBuilder builder(*this, file, true);
  std::unique_ptr<SceneObject> root;
  if (doc && builder.Begin(std::move(*doc))) {
    while (!builder.Step(SIZE_MAX)) {
    }
    auto roots = builder.TakeRoots();
    if (roots.size() == 1) root = std::move(roots.front());
    else log::Error(file + ": a prefab needs exactly one root object");
  }
  if (!root) {
    // The loading mark is removed on failure, so a later request reads the file again instead of
    // finding null in the cache.
    templates_.erase(key);
    return nullptr;
  }
  root->templateSource_ = key;
  SceneObject* raw = root.get();
  templates_[key] = std::move(root);
  templateStreams_[key] = streamsHandedOut_ - streamsBefore;
  return raw;
}

// A miss loads the prefab, so despite the const this can read a file, fill the cache and advance
// the stream counter.
SceneObject* Runtime::FindTemplate(std::string_view resourcePath) const {
  return const_cast<Runtime*>(this)->LoadTemplate(resourcePath);
}

Asset* Runtime::LoadAsset(std::string_view resourcePath, const TypeInfo& type) {
  auto it = assets_.find(resourcePath);
  if (it == assets_.end()) {
    const std::string key(resourcePath);
    const std::string file = "resources/" + key + ".json";
    std::optional<Json> read = ReadJson(file);  // says why when it cannot
    if (!read) return nullptr;
    const Json& doc = *read;
    if (!doc.is_object() || !doc.contains("asset") || !doc["asset"].is_string()) {
      log::Error(file + ": expected {\"asset\": type name, \"fields\": {...}}");
      return nullptr;
    }
    const TypeInfo* made = types::Find(doc["asset"].get<std::string>());
    if (!made || made->kind != TypeKind::Asset || !made->create) {
      log::Error(file + ": unknown asset type \"" + doc["asset"].get<std::string>() + "\"");
      return nullptr;
    }
    std::unique_ptr<Object> obj = made->create();
    auto* asset = dynamic_cast<Asset*>(obj.get());
    if (!asset) return nullptr;
    obj.release();
    asset->resourcePath_ = key;
    // The asset is cached before its fields are read. Field errors after this point are logged but
    // do not remove it, so later calls get the asset with whatever fields could be read.
    it = assets_.emplace(key, std::unique_ptr<Asset>(asset)).first;
    if (doc.contains("fields")) {
      ReadContext ctx{this};
      const Json& fields = doc["fields"];
      if (!fields.is_object()) log::Error(file + ": fields: expected an object");
      else
        for (auto f = fields.begin(); f != fields.end(); ++f) {
          const TypeInfo* owner = nullptr;
          // The field may be declared by a base type; owner receives the declaring type, whose
          // fromObject gives the pointer that read needs.
          const FieldInfo* info = made->FindField(f.key(), &owner);
          std::string err;
          if (!info) log::Error(file + ": " + made->name + " has no field \"" + f.key() + "\"");
          else if (!info->read(owner->fromObject(asset), f.value(), ctx, err) || !err.empty())
            log::Error(file + ": " + made->name + "." + f.key() + ": " + err);  // a list keeps its good elements
        }
    }
  }
  Asset* a = it->second.get();
  // The cache is keyed by path alone, so the type is checked on every call, for cached assets too.
  // A mismatch returns null but leaves the asset cached for callers that ask for the right type.
  if (!a->Type().IsA(type)) {
    log::Error("Content: " + std::string(resourcePath) + " is a " + a->Type().name + ", not a " + type.name);
    return nullptr;
  }
  return a;
}

Asset* Runtime::FindAsset(std::string_view resourcePath, const TypeInfo& type) const {
  return const_cast<Runtime*>(this)->LoadAsset(resourcePath, type);
}

// Erasing the entry frees the asset, so pointers handed out by LoadAsset must no longer be used.
// The next request reads the file again; an unknown path is ignored.
void Runtime::UnloadAsset(std::string_view resourcePath) {
  if (auto it = assets_.find(resourcePath); it != assets_.end()) assets_.erase(it);
}

}  // namespace eng
