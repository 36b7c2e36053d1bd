/// The base of everything a reference can point at (scene objects, components, assets), and the
/// weak reference `Ref<T>` that reads as null once its target is destroyed.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

namespace eng {

class Object {
public:
  Object() = default;
  virtual ~Object() { life_.reset(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Shared with every Ref to this object; expires when the object is deleted.
  const std::shared_ptr<const int>& Life() const { return life_; }

private:
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

/// A weak reference to an Object. It reads as null once the target has been deleted (for scene
/// objects and components that is at the end of the frame in which they were destroyed).
/// Cheap to copy; never owns.
template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = static_cast<const Object*>(target)->Life();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { *this = Ref(); }

private:
  T* ptr_ = nullptr;
  std::weak_ptr<const int> life_;
};

}  // namespace eng
