/// The one way code hears about something happening elsewhere: a signal holds handlers, emitting it
/// calls them in the order they were connected, and each connection is held by a move-only
/// subscription that disconnects its handler when dropped.
///
/// Contract:
/// - Main thread only; nothing here locks.
/// - A handler connected while the signal emits is first called by the next emission; a handler
///   disconnected while it emits (by itself or another handler) is not called again, not even later
///   in the same emission. A handler that is running when it is disconnected finishes normally: its
///   captures live until it returns.
/// - The signal may be destroyed while it emits (a handler frees the object owning it): the
///   handlers still due are called, and its subscriptions then read as disconnected.
/// - A subscription may outlive its signal; dropping or releasing it then does nothing.
/// - A signal is not copyable: its handlers belong to the code that connected them. Moving one
///   keeps its handlers and their subscriptions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

namespace detail {

struct SignalSlot {
  virtual ~SignalSlot() = default;
  bool connected = true;
};

/// The handlers of one signal, shared with its subscriptions through weak pointers.
struct SignalSlots {
  std::vector<std::shared_ptr<SignalSlot>> slots;

  /// Takes `slot` out; false when it was not connected here.
  bool Disconnect(const SignalSlot* slot) {
    for (auto it = slots.begin(); it != slots.end(); ++it)
      if (it->get() == slot) {
        (*it)->connected = false;
        slots.erase(it);
        return true;
      }
    return false;
  }
};

}  // namespace detail

/// Holds one handler connected to a signal. Dropping it, or Release, disconnects the handler.
/// An empty subscription (default-made, moved from, released) holds nothing.
class [[nodiscard]] Subscription {
public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept
      : slots_(std::move(other.slots_)), slot_(std::move(other.slot_)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Release();
      slots_ = std::move(other.slots_);
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Release(); }

  /// Disconnects the handler now. True when it was still connected (false when it was released
  /// before, or its signal is gone).
  bool Release() {
    std::shared_ptr<detail::SignalSlot> slot = slot_.lock();
    std::shared_ptr<detail::SignalSlots> slots = slots_.lock();
    slot_.reset();
    slots_.reset();
    return slot && slots && slots->Disconnect(slot.get());
  }
  /// Whether the handler is still connected to a living signal.
  bool Connected() const {
    const std::shared_ptr<detail::SignalSlot> slot = slot_.lock();
    return slot && slot->connected && !slots_.expired();
  }

private:
  template <class...>
  friend class Signal;
  Subscription(std::weak_ptr<detail::SignalSlots> slots, std::weak_ptr<detail::SignalSlot> slot)
      : slots_(std::move(slots)), slot_(std::move(slot)) {}
  std::weak_ptr<detail::SignalSlots> slots_;
  std::weak_ptr<detail::SignalSlot> slot_;
};

/// Subscriptions kept together and dropped together: what a component holds for the signals it
/// listens to over its life.
class SubscriptionSet {
public:
  void Add(Subscription s) { held_.push_back(std::move(s)); }
  SubscriptionSet& operator+=(Subscription s) {
    Add(std::move(s));
    return *this;
  }
  /// Disconnects every handler held.
  void Clear() { held_.clear(); }
  size_t Size() const { return held_.size(); }

private:
  std::vector<Subscription> held_;
};

template <class... Args>
class Signal {
public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  Signal(Signal&&) noexcept = default;
  Signal& operator=(Signal&&) noexcept = default;
  ~Signal() = default;

  /// Connects `handler`; it stays connected while the returned subscription is held. An empty
  /// handler connects nothing (the subscription is empty).
  Subscription Connect(Handler handler) {
    if (!handler) return {};
    if (!slots_) slots_ = std::make_shared<detail::SignalSlots>();
    auto slot = std::make_shared<Slot>();
    slot->handler = std::move(handler);
    Subscription held(slots_, slot);
    slots_->slots.push_back(std::move(slot));
    return held;
  }

  /// Calls every connected handler in connection order.
  void Emit(Args... args) const {
    EmitUntil([] { return false; }, args...);
  }
  /// As Emit, but stops before the next handler once `stop()` is true (a pointer event used up).
  template <class Stop>
  void EmitUntil(Stop&& stop, Args... args) const {
    if (!slots_ || slots_->slots.empty()) return;
    // Held copies keep each handler alive while it runs, even if it disconnects or frees the signal.
    const std::vector<std::shared_ptr<detail::SignalSlot>> due = slots_->slots;
    for (const auto& s : due) {
      if (stop()) return;
      if (s->connected) static_cast<const Slot&>(*s).handler(args...);
    }
  }

  size_t HandlerCount() const { return slots_ ? slots_->slots.size() : 0; }
  bool Empty() const { return HandlerCount() == 0; }
  /// Disconnects every handler; their subscriptions read as disconnected.
  void DisconnectAll() {
    if (!slots_) return;
    for (const auto& s : slots_->slots) s->connected = false;
    slots_->slots.clear();
  }

private:
  struct Slot final : detail::SignalSlot {
    Handler handler;
  };
  std::shared_ptr<detail::SignalSlots> slots_;
};

}  // namespace eng
