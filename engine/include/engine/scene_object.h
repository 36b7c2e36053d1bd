/// Scene objects and components: the tree a scene is made of.
///
/// A scene object has a name, a tag, a layer (0..31), its own active flag, a parent and ordered
/// children, a transform (local position, rotation and scale; world values derived through the
/// parents) and components. It is owned by its parent, or by its scene when it is a root.
///
/// Component callbacks, in the order the frame loop calls them (see Runtime::Frame):
///   OnSetUp      once, when the component first becomes part of an active object (at creation if
///                the object is active, else at its first activation)
///   OnEnable     each time it becomes active and enabled (right after OnSetUp the first time)
///   OnStart      once, before its first OnFixedStep / OnFrame, at the next start pass
///   OnFixedStep  each fixed physics step, then trigger and contact callbacks of that step
///   OnFrame      each frame
///   OnAfterFrame each frame, after every OnFrame and the routines of the frame
///   OnGuiPass    each frame, in the immediate-mode GUI pass
///   OnDisable    each time it stops being active and enabled, and before OnDestroyed
///   OnDestroyed  once, when it (or its object) is deleted at the end of the frame it was destroyed in,
///                if OnSetUp ran
#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/reflect.h"
#include "engine/routine.h"

namespace eng {

class Runtime;
class Scene;
class Component;
class Collider;  // physics; the trigger and contact hooks carry the other collider
class StateHasher;

/// What a contact callback receives.
struct Contact {
  Ref<Collider> other;
  Vec3 point;
  Vec3 normal;
  Vec3 relativeVelocity;
};

namespace detail {
template <class T>
uint32_t HooksOf();
}

class SceneObject final : public Object {
public:
  static constexpr const char* kTypeName = "SceneObject";
  ~SceneObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Activation changes run OnEnable / OnDisable of the affected components at once.
  void SetActive(bool active);
  /// True once Destroy has been called on it or on a parent; it is deleted at the end of the frame.
  bool PendingDestroy() const { return pendingDestroy_; }

  // Hierarchy
  SceneObject* Parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  /// Moves this object under `parent` (null: a root of its scene), last among its siblings.
  /// With keepWorld the world placement is kept, else the local one.
  void SetParent(SceneObject* parent, bool keepWorld = true);
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  /// A descendant by relative path ("Panel/Button"); null when there is none.
  SceneObject* FindChild(std::string_view path) const;
  /// The path from its root: "/Root/Child". Objects of a prefab start with "prefab:<resource>".
  std::string Path() const;
  SceneObject& Root();
  bool IsChildOf(const SceneObject& ancestor) const;
  Scene* OwnerScene() const;
  Runtime& World() const { return *runtime_; }

  // Transform (positions in metres, rotations as unit quaternions, Euler helpers in degrees)
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); }
  Vec3 LocalEuler() const { return localRotation_.ToEuler(); }
  void SetLocalEuler(Vec3 degrees) { localRotation_ = Quat::FromEuler(degrees); }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Quat Rotation() const;
  void SetRotation(Quat world);
  Vec3 Euler() const { return Rotation().ToEuler(); }
  void SetEuler(Vec3 degrees) { SetRotation(Quat::FromEuler(degrees)); }
  Vec3 LossyScale() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  // Components
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    // A subclass made in code without its own description still gets the per-frame callbacks
    // it overrides.
    ref.AddHooks(detail::HooksOf<T>());
    return ref;
  }
  /// Adds a component of a described type by name; null (and an error logged) when unknown.
  Component* AddByType(const TypeInfo& type);
  /// The first component of type T (or derived), null when none.
  template <class T>
  T* Get() const;
  template <class T>
  std::vector<T*> GetAll() const;
  Component* GetByType(const TypeInfo& type) const;
  Component* GetByTypeName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  /// The first T on this object or a descendant, depth first; inactive ones only when asked.
  template <class T>
  T* FindInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
  /// The first T on this object or an ancestor.
  template <class T>
  T* FindInParents() const;

  /// Calls the operation `message` on every component of this object that has one (no argument,
  /// or one argument of exactly the parameter's type). When no component has it, an error is
  /// logged. Returns how many components took it.
  int Send(std::string_view message);
  int Send(std::string_view message, std::any argument);

  /// Visits this object and its descendants depth first, inactive ones included.
  template <class F>
  void Visit(F&& f);
  template <class F>
  void Visit(F&& f) const;

private:
  friend class Runtime;
  friend class Scene;
  friend class Component;
  friend class SceneBuilder;
  SceneObject(Runtime& runtime, std::string name);
  void Attach(std::unique_ptr<Component> c);
  void RefreshActive(bool parentActive);
  int SendImpl(std::string_view message, const std::any* argument);

  Runtime* runtime_;
  Scene* scene_ = nullptr;  // the scene of a root (null for a prefab template)
  SceneObject* parent_ = nullptr;
  std::string name_, tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when placed in a scene
  bool pendingDestroy_ = false;
  bool isTemplate_ = false;         // part of a prefab: never set up or updated
  std::string templateSource_;      // resource path, on a template root
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Object {
public:
  using Base = Object;
  static constexpr const char* kTypeName = "Component";
  ~Component() override;

  virtual const TypeInfo& Type() const;

  SceneObject& Owner() const { return *owner_; }
  Runtime& World() const { return owner_->World(); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool ActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInHierarchy() && !owner_->isTemplate_; }
  bool PendingDestroy() const { return pendingDestroy_ || owner_->PendingDestroy(); }

  /// Starts a routine owned by this component; it runs at once up to its first wait. On an
  /// inactive object nothing runs, an error is logged, and 0 is returned.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  /// Calls `action` once after `seconds` of scaled game time (a routine of this component).
  RoutineId Schedule(float seconds, std::function<void()> action);

  // Callbacks; see the order at the top of this file.
  virtual void OnSetUp() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnFixedStep() {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnGuiPass() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnContactBegin(const Contact& /*contact*/) {}
  virtual void OnContactStay(const Contact& /*contact*/) {}
  virtual void OnContactEnd(const Contact& /*contact*/) {}
  virtual void OnDestroyed() {}

  /// Adds the simulation state this component carries (what the next steps depend on) to the
  /// runtime's digest (state_hash.h); components without any add nothing.
  virtual void HashState(StateHasher& /*out*/) const {}

  /// Adds per-frame callbacks the frame loop calls (kHookFrame …); Add<T> does it for T itself.
  void AddHooks(uint32_t hooks) { hooks_ |= hooks; }

private:
  friend class SceneObject;
  friend class Runtime;
  friend class SceneBuilder;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool setUp_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool pendingDestroy_ = false;
  bool destroyedCalled_ = false;
  uint32_t hooks_ = 0;           // per-frame callbacks its type overrides
  size_t slot_ = SIZE_MAX;       // its place in the runtime's frame list
};

// ---- templates ------------------------------------------------------------------------------------

template <class T>
T* SceneObject::Get() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetAll() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
  return out;
}

template <class F>
void SceneObject::Visit(F&& f) {
  f(*this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Visit(f);
}
template <class F>
void SceneObject::Visit(F&& f) const {
  f(*this);
  for (size_t i = 0; i < children_.size(); ++i) static_cast<const SceneObject&>(*children_[i]).Visit(f);
}

template <class T>
T* SceneObject::FindInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = Get<T>()) return t;
  for (const auto& c : children_)
    if (T* t = c->FindInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::FindAllInChildren(bool includeInactive) const {
  std::vector<T*> out;
  Visit([&](const SceneObject& o) {
    if (!includeInactive && !o.activeInHierarchy_) return;
    for (T* t : o.GetAll<T>()) out.push_back(t);
  });
  return out;
}

template <class T>
T* SceneObject::FindInParents() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (T* t = o->Get<T>()) return t;
  return nullptr;
}

namespace detail {
template <class T>
uint32_t HooksOf() {
  uint32_t h = 0;
  if (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) h |= kHookFrame;
  if (!std::is_same_v<decltype(&T::OnAfterFrame), void (Component::*)()>) h |= kHookAfterFrame;
  if (!std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>) h |= kHookFixedStep;
  if (!std::is_same_v<decltype(&T::OnGuiPass), void (Component::*)()>) h |= kHookGuiPass;
  return h;
}

/// Reference resolution shared by the Ref codecs.
SceneObject* ReadObjectRef(const Json& j, const ReadContext& ctx, std::string& err, bool& isNull);
Json WriteObjectRef(const SceneObject* o);
Asset* ReadAssetRef(const Json& j, const ReadContext& ctx, const TypeInfo& type, std::string& err, bool& isNull);
Json WriteAssetRef(const Asset* a);
}  // namespace detail

template <>
const TypeInfo& TypeOf<Component>();

}  // namespace eng
