// Tweens and the runtime system that advances them each frame.
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace eng::tween {

float Evaluate(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1;
      const float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

namespace detail {

enum class Kind : uint8_t { Scale, Position, Color };

struct Tween {
  Kind kind = Kind::Scale;
  Ref<SceneObject> target;
  Ref<ui::Image> image;  // colour tweens only
  float from[4] = {}, to[4] = {};
  float seconds = 0;
  double elapsed = 0;  // seconds played; double so an endless pulse keeps its phase for hours
  Ease ease = Ease::Linear;
  int loops = 1;  // -1: forever
  LoopMode mode = LoopMode::Yoyo;
  bool unscaled = false;
  bool playing = true;
  bool ended = false;
  std::function<void()> onComplete;
};

struct Pool {
  std::map<uint64_t, Tween> tweens;  // by id, which is also the order they were made in
  uint64_t nextId = 1;
  std::weak_ptr<Pool> self;

  Tween* Find(uint64_t id) {
    auto it = tweens.find(id);
    return it == tweens.end() || it->second.ended ? nullptr : &it->second;
  }
  TweenHandle Add(Tween t) {
    const uint64_t id = nextId++;
    tweens.emplace(id, std::move(t));
    return TweenHandle(self, id);
  }
  void Advance(const FrameTime& time);
  template <class F>
  int ForTarget(const SceneObject& target, F&& f) {
    int n = 0;
    for (auto& [id, t] : tweens)
      if (!t.ended && t.target.get() == &target && f(t)) ++n;
    return n;
  }
};

namespace {

bool TargetAlive(const Tween& t) {
  const SceneObject* o = t.target.get();
  if (!o || o->PendingDestroy()) return false;
  if (t.kind == Kind::Color) return t.image && !t.image->PendingDestroy();
  return true;
}

/// Sets the target to the value `f` of the way from start to end (f may leave 0..1 when eased).
void Apply(Tween& t, float f) {
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = t.from[i] + (t.to[i] - t.from[i]) * f;
  switch (t.kind) {
    case Kind::Scale: t.target->SetLocalScale({v[0], v[1], v[2]}); break;
    case Kind::Position: t.target->SetLocalPosition({v[0], v[1], v[2]}); break;
    case Kind::Color: t.image->color = {v[0], v[1], v[2], v[3]}; break;
  }
}

/// Where the tween ends: the start for a yoyo with an even count, else the end value.
void ApplyFinal(Tween& t) {
  const bool backHome = t.loops > 0 && t.mode == LoopMode::Yoyo && t.loops % 2 == 0;
  Apply(t, backHome ? 0.0f : 1.0f);
}

/// Applies the value for the time played; true once the last loop is over.
bool Step(Tween& t) {
  const double d = t.seconds;
  if (d <= 0) {
    ApplyFinal(t);
    return t.loops > 0;
  }
  if (t.loops > 0 && t.elapsed >= d * t.loops) {
    ApplyFinal(t);
    return true;
  }
  const double legs = std::floor(t.elapsed / d);
  const auto frac = static_cast<float>((t.elapsed - legs * d) / d);
  const bool back = t.mode == LoopMode::Yoyo && std::fmod(legs, 2.0) == 1.0;
  Apply(t, Evaluate(t.ease, back ? 1 - frac : frac));
  return false;
}

void Finish(Tween& t) {
  t.ended = true;
  // Moved out first: the callback may start tweens of its own, or kill this one again.
  if (auto callback = std::move(t.onComplete)) callback();
}

}  // namespace

void Pool::Advance(const FrameTime& time) {
  const uint64_t last = nextId - 1;  // tweens made while this runs wait for the next frame
  for (auto it = tweens.begin(); it != tweens.end() && it->first <= last; ++it) {
    Tween& t = it->second;
    if (t.ended) continue;
    if (!TargetAlive(t)) {
      t.ended = true;
      continue;
    }
    if (!t.playing) continue;
    t.elapsed += t.unscaled ? time.unscaledDeltaTime : time.deltaTime;
    if (Step(t)) Finish(t);
  }
  std::erase_if(tweens, [](const auto& entry) { return entry.second.ended; });
}

}  // namespace detail

namespace {

/// The runtime's tween system, one of its single objects.
struct TweenSystem final : RuntimeSystem {
  std::shared_ptr<detail::Pool> pool = std::make_shared<detail::Pool>();
  Runtime* runtime = nullptr;
  bool installed = false;
  bool installQueued = false;

  TweenSystem() { pool->self = pool; }
  ~TweenSystem() override {
    if (installed && runtime) runtime->RemoveSystem(this);
  }
  void Render() override { pool->Advance(runtime->Time()); }
};

TweenSystem& SystemOf(Runtime& runtime) {
  TweenSystem& s = runtime.Single<TweenSystem>();
  s.runtime = &runtime;
  return s;
}

TweenHandle Start(SceneObject& target, detail::Tween t) {
  Runtime& rt = target.World();
  TweenSystem& s = SystemOf(rt);
  if (!s.installed && !s.installQueued) {
    // Adding a system from inside another system's hook would upset the runtime's walk over its
    // systems, so the first tween adds it at the end of the frame, and catches up on this frame's
    // time there, as if it had run in the render phase.
    s.installQueued = true;
    rt.AtEndOfFrame([&s] {
      if (s.installed) return;
      s.installed = true;
      s.runtime->AddSystem(&s);
      s.pool->Advance(s.runtime->Time());
    });
  }
  t.target = target;
  t.seconds = std::max(0.0f, t.seconds);
  return s.pool->Add(std::move(t));
}

detail::Tween Vector(detail::Kind kind, Vec3 from, Vec3 to, float seconds) {
  detail::Tween t;
  t.kind = kind;
  t.from[0] = from.x, t.from[1] = from.y, t.from[2] = from.z;
  t.to[0] = to.x, t.to[1] = to.y, t.to[2] = to.z;
  t.seconds = seconds;
  return t;
}

}  // namespace

// ---- handles --------------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto p = pool_.lock())
    if (detail::Tween* t = p->Find(id_)) t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopMode mode) {
  if (auto p = pool_.lock())
    if (detail::Tween* t = p->Find(id_)) {
      t->loops = loops < 0 ? -1 : std::max(1, loops);
      t->mode = mode;
    }
  return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
  if (auto p = pool_.lock())
    if (detail::Tween* t = p->Find(id_)) t->unscaled = unscaled;
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto p = pool_.lock())
    if (detail::Tween* t = p->Find(id_)) t->onComplete = std::move(callback);
  return *this;
}

TweenHandle& TweenHandle::Play() {
  if (auto p = pool_.lock())
    if (detail::Tween* t = p->Find(id_)) t->playing = true;
  return *this;
}

TweenHandle& TweenHandle::Pause() {
  if (auto p = pool_.lock())
    if (detail::Tween* t = p->Find(id_)) t->playing = false;
  return *this;
}

void TweenHandle::Kill(bool complete) {
  auto p = pool_.lock();
  detail::Tween* t = p ? p->Find(id_) : nullptr;
  if (!t) return;
  if (!complete || !detail::TargetAlive(*t)) {
    t->ended = true;
    return;
  }
  detail::ApplyFinal(*t);
  detail::Finish(*t);
}

bool TweenHandle::IsPlaying() const {
  auto p = pool_.lock();
  const detail::Tween* t = p ? p->Find(id_) : nullptr;
  return t && t->playing && detail::TargetAlive(*t);
}

bool TweenHandle::IsAlive() const {
  auto p = pool_.lock();
  const detail::Tween* t = p ? p->Find(id_) : nullptr;
  return t && detail::TargetAlive(*t);
}

// ---- making tweens ----------------------------------------------------------------------------------

TweenHandle ScaleBy(SceneObject& target, Vec3 amount, float seconds) {
  const Vec3 s = target.LocalScale();
  return Start(target, Vector(detail::Kind::Scale, s, s + amount, seconds));
}

TweenHandle ScaleTo(SceneObject& target, Vec3 scale, float seconds) {
  return Start(target, Vector(detail::Kind::Scale, target.LocalScale(), scale, seconds));
}

TweenHandle MoveBy(SceneObject& target, Vec3 offset, float seconds) {
  const Vec3 p = target.LocalPosition();
  return Start(target, Vector(detail::Kind::Position, p, p + offset, seconds));
}

TweenHandle MoveTo(SceneObject& target, Vec3 position, float seconds) {
  return Start(target, Vector(detail::Kind::Position, target.LocalPosition(), position, seconds));
}

TweenHandle ColorTo(ui::Image& image, Color color, float seconds) {
  detail::Tween t;
  t.kind = detail::Kind::Color;
  t.image = image;
  const Color c = image.color;
  t.from[0] = c.r, t.from[1] = c.g, t.from[2] = c.b, t.from[3] = c.a;
  t.to[0] = color.r, t.to[1] = color.g, t.to[2] = color.b, t.to[3] = color.a;
  t.seconds = seconds;
  return Start(image.Owner(), std::move(t));
}

int PauseAll(SceneObject& target) {
  return SystemOf(target.World()).pool->ForTarget(target, [](detail::Tween& t) {
    if (!t.playing) return false;
    t.playing = false;
    return true;
  });
}

int PlayAll(SceneObject& target) {
  return SystemOf(target.World()).pool->ForTarget(target, [](detail::Tween& t) {
    if (t.playing) return false;
    t.playing = true;
    return true;
  });
}

int KillAll(SceneObject& target) {
  return SystemOf(target.World()).pool->ForTarget(target, [](detail::Tween& t) {
    t.ended = true;
    return true;
  });
}

void Install(Runtime& runtime) {
  TweenSystem& s = SystemOf(runtime);
  if (s.installed) return;
  s.installed = true;
  runtime.AddSystem(&s);
}

}  // namespace eng::tween
