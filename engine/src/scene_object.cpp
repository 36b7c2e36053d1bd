// Scene objects: hierarchy, activation, transform, components and named messages.
#include "engine/scene_object.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"
#include "routine_scheduler.h"

namespace eng {

SceneObject::SceneObject(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Children first, then components, each unregistered from the frame loop as it goes.
  children_.clear();
  // Cleared by hand while the object is still whole, because ~Component reads isTemplate_ and
  // runtime_ through its owner.
  components_.clear();
}

void SceneObject::SetLayer(int layer) {
  ENG_CHECK(layer >= 0 && layer <= 31, return, "SceneObject::SetLayer: layer outside 0..31");
  layer_ = layer;
}

// Only the root's scene_ is consulted, so the answer for a child comes from the top of its tree.
// It is null when the root belongs to no scene.
Scene* SceneObject::OwnerScene() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

SceneObject& SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

// The walk starts at the object itself, so an object counts as its own child. SetParent relies on
// this to refuse making an object its own parent.
bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

std::string SceneObject::Path() const {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = this; o; o = o->parent_) chain.push_back(o);
  const SceneObject* root = chain.back();
  std::string path;
  // A prefab's root is shown by its source, not its name. For source "ui/Box" and child "Lid" the
  // result is "prefab:ui/Box//Lid", where the double slash marks the end of the source; an
  // ordinary object gives "/Root/Child".
  if (root->isTemplate_ && !root->templateSource_.empty()) {
    path = "prefab:" + root->templateSource_;
    if (chain.size() == 1) return path;
    path += "/";
    chain.pop_back();
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += "/";
    path += (*it)->name_;
  }
  return path;
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "a//b" means "a/b", and an empty path returns this object.
    if (part.empty()) continue;
    // The first child with the name is taken and there is no going back: if two siblings are
    // called "A" and only the second has "B", then "A/B" gives null.
    const SceneObject* next = nullptr;
    for (const auto& c : cur->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    cur = next;
  }
  return const_cast<SceneObject*>(cur);
}

size_t SceneObject::SiblingIndex() const {
  // An object is owned by one of three lists: its parent's children, its scene's roots, or the
  // runtime's kept objects.
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : runtime_->kept_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  // Also the answer when the object is not in the chosen list, so 0 alone does not prove that it
  // is first.
  return 0;
}

void SceneObject::SetSiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : runtime_->kept_);
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // Ownership is taken out before the erase, which would otherwise destroy this object.
  auto self = std::move(*it);
  list.erase(it);
  // The index counts places after the removal: in A, B, C, moving A to 2 gives B, C, A. Larger
  // values mean the end.
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  ENG_CHECK(!parent || !parent->IsChildOf(*this), return, "SceneObject::SetParent: would make a cycle");
  ENG_CHECK(!parent || parent->isTemplate_ == isTemplate_, return, "SceneObject::SetParent: cannot mix prefab and scene objects");
  // The world values depend on the old parent chain, so they are read before Detach breaks it.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  // From here the local pointer owns the object until it is put into its new list.
  std::unique_ptr<SceneObject> self = runtime_->Detach(*this);
  if (!self) return;
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(std::move(self));
  } else {
    // Without a parent the object becomes a root of the active scene, whichever scene it came
    // from.
    Scene* target = &const_cast<Scene&>(runtime_->ActiveScene());
    scene_ = target;
    target->roots_.push_back(std::move(self));
  }
  // Done after linking, because SetPosition and SetRotation convert through the new parent_.
  // Without keepWorld the local values stay and the object moves with its new parent.
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
    // World scale 6 under a parent scale of 2 gives 3; under a parent scale of 0 no local value
    // can work, so 6 is kept.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  // Comes last so that callbacks see the final parent and placement.
  if (!isTemplate_) RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (isTemplate_) return;
  // A root that is in no scene and not kept counts as having an inactive parent, so it stays
  // inactive whatever its own flag says.
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ != nullptr || runtime_->IsKept(*this));
  RefreshActive(parentActive);
}

// Going active runs an object's components before its children; going inactive runs the children
// first. The loops use indices because callbacks may add components or children, which would
// invalidate iterators.
void SceneObject::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_ && !isTemplate_;
  if (now == activeInHierarchy_) {
    // Children may still differ when this object was just moved under a new parent.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(now);
    return;
  }
  // Set before any callback, so that a callback sees the new state and a nested call can change it
  // again.
  activeInHierarchy_ = now;
  if (now) {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.pendingDestroy_) continue;
      if (!c.setUp_) {
        // Marked before the call, so OnSetUp runs once per component even if it triggers another
        // refresh.
        c.setUp_ = true;
        c.OnSetUp();
      }
      // Checked anew because OnSetUp may have disabled the component or deactivated the object.
      if (c.enabled_ && !c.enabledCalled_ && activeInHierarchy_) {
        c.enabledCalled_ = true;
        c.OnEnable();
      }
    }
    // Passes the current state, not `now`, since a callback above may have switched this object
    // off.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(activeInHierarchy_);
  } else {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(false);
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      // Routines stop for disabled components too, but OnDisable below goes only to those that had
      // OnEnable.
      runtime_->Routines().StopOwnedBy(c);
      if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
      }
    }
  }
}

Vec3 SceneObject::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void SceneObject::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat SceneObject::Rotation() const { return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_; }

void SceneObject::SetRotation(Quat world) {
  // Solves world = parent * local for the local rotation, hence the parent's inverse on the left.
  localRotation_ = parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world.Normalized();
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate under a rotated
// parent with uneven scale.
Vec3 SceneObject::LossyScale() const { return parent_ ? parent_->LossyScale().Scale(localScale_) : localScale_; }

// Scale, then rotation, then offset, then the same for the parent. Without rotation, 1 with scale
// 2 and offset 5 becomes 7.
Vec3 SceneObject::TransformPoint(Vec3 local) const {
  const Vec3 p = localRotation_ * local.Scale(localScale_) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order, outermost parent first: (7 - 5) / 2 = 1. An axis with
// zero scale cannot be undone and gives 0.
Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  const Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vec3 r = localRotation_.Inverse() * (p - localPosition_);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.owner_ = this;
  components_.push_back(std::move(c));
  // Prefab objects hold their components without registering them or calling them.
  if (isTemplate_) return;
  runtime_->Register(ref);
  if (activeInHierarchy_) {
    ref.setUp_ = true;
    ref.OnSetUp();
    // OnSetUp may have disabled or destroyed the component, deactivated the object, or already led
    // to OnEnable through SetEnabled, so all of it is checked again.
    if (ref.enabled_ && !ref.enabledCalled_ && activeInHierarchy_ && !ref.pendingDestroy_) {
      ref.enabledCalled_ = true;
      ref.OnEnable();
    }
  }
}

Component* SceneObject::AddByType(const TypeInfo& type) {
  ENG_CHECK(type.kind == TypeKind::Component && type.create, return nullptr,
            "SceneObject::AddByType: not a component type that can be made");
  std::unique_ptr<Object> made = type.create();
  auto* c = dynamic_cast<Component*>(made.get());
  if (!c) return nullptr;
  // Released only after the cast succeeds; until then `made` would free an object of the wrong
  // type. The pointer returned does not own the component.
  made.release();
  Attach(std::unique_ptr<Component>(c));
  return c;
}

Component* SceneObject::GetByType(const TypeInfo& type) const {
  // The first match in the order of attachment wins, and types derived from the requested one
  // match too.
  for (const auto& c : components_)
    if (!c->pendingDestroy_ && c->Type().IsA(type)) return c.get();
  return nullptr;
}

Component* SceneObject::GetByTypeName(std::string_view typeName) const {
  for (const auto& c : components_)
    if (!c->pendingDestroy_ && c->Type().IsA(typeName)) return c.get();
  return nullptr;
}

// A null pointer tells "no argument" apart from an argument that is an empty std::any. The result
// is the number of components that took the message.
int SceneObject::Send(std::string_view message) { return SendImpl(message, nullptr); }
int SceneObject::Send(std::string_view message, std::any argument) { return SendImpl(message, &argument); }

int SceneObject::SendImpl(std::string_view message, const std::any* argument) {
  int taken = 0;
  bool anyHasIt = false;
  // Components added by a receiver do not receive this message.
  const size_t n = components_.size();
  for (size_t i = 0; i < n && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->pendingDestroy_) continue;
    // Overloads are tried in order: one argument of the sent type first, then none (a receiver
    // may ignore the argument, or take a default value when none is sent).
    bool handled = false, found = false;
    std::string err;
    for (size_t pass = 0; pass < 2 && !handled; ++pass) {
      // With an argument the passes try arity 1 then 0; without one, 0 then 1.
      const size_t arity = (argument ? 1u : 0u) ^ static_cast<size_t>(pass);
      // Goes from the component's own type up through its bases, so a derived method is tried
      // before an inherited one of the same arity.
      for (const TypeInfo* t = &c->Type(); t && !handled; t = t->base)
        for (const MethodInfo& m : t->methods) {
          if (m.name != message || m.arity != arity || !m.callMessage) continue;
          found = true;
          std::string e;
          if (m.callMessage(t->fromObject(c), m.arity == 0 ? nullptr : argument, e)) {
            handled = true;
            // Leaves only the method loop; `handled` ends the two outer ones, so a component takes
            // a message at most once.
            break;
          }
          err = e;
        }
    }
    anyHasIt = anyHasIt || found;
    if (handled) ++taken;
    else if (found) log::Error("Message \"" + std::string(message) + "\" to " + c->Type().name + " on " + Path() + ": " + err);
  }
  // A receiver that refused the argument has said why already.
  if (!anyHasIt) log::Error("Message \"" + std::string(message) + "\" has no receiver on " + Path());
  return taken;
}

// ---- Component ------------------------------------------------------------------------------------

Component::~Component() {
  // A component that was never attached has no owner, and one on a prefab was never registered, so
  // neither has anything to undo.
  if (owner_ && !owner_->isTemplate_) {
    owner_->runtime_->Routines().StopOwnedBy(*this);
    owner_->runtime_->Unregister(*this);
  }
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is stored even when the object is inactive; RefreshActive acts on it once the object
  // becomes active.
  if (!owner_ || !owner_->activeInHierarchy_ || pendingDestroy_) return;
  if (enabled && !enabledCalled_) {
    // enabledCalled_ keeps OnEnable and OnDisable in pairs, and is set first so that OnEnable can
    // disable the component again and still get its OnDisable.
    enabledCalled_ = true;
    OnEnable();
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  // Being disabled does not prevent a start; only a missing owner, an inactive object or a pending
  // destroy does.
  if (!owner_ || !owner_->activeInHierarchy_ || PendingDestroy()) {
    log::Error("StartRoutine: " + Type().name + " on " + (owner_ ? owner_->Path() : std::string("?")) +
               " is not on an active object");
    return 0;
  }
  return World().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  // 0 is what a refused StartRoutine returns, so its result can be passed here unchecked.
  if (id != 0) World().Routines().Stop(id);
}

void Component::StopAllRoutines() { World().Routines().StopOwnedBy(*this); }

namespace {
// The parameters are taken by value because the coroutine outlives its caller; references could
// dangle after the wait.
Routine RunLater(float seconds, std::function<void()> action) {
  co_await Wait::Seconds(seconds);
  action();
}
}  // namespace

// The delay is a routine of this component, so deactivating the object or calling StopAllRoutines
// before it ends cancels the action. On an inactive object it returns 0 and the action does not
// run.
RoutineId Component::Schedule(float seconds, std::function<void()> action) {
  return StartRoutine(RunLater(seconds, std::move(action)));
}

}  // namespace eng
