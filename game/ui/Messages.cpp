// The floating and the expanding message texts.
#include "ui/Messages.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {
// The callers' alpha_ keeps falling past zero for as long as the object lives, so the clamp
// belongs here: with FloatingMessages, after 1.5 seconds alpha_ is about -0.5 and the text gets 0.
eng::Color WithAlpha(eng::Color c, float alpha) {
  c.a = std::clamp(alpha, 0.0f, 1.0f);
  return c;
}
}  // namespace

// ---- FloatingMessages ---------------------------------------------------------------------------

void FloatingMessages::Describe(eng::TypeBuilder<FloatingMessages>& t) {
  t.Field("speed", &FloatingMessages::speed).Field("lifeTime", &FloatingMessages::lifeTime);
}

bool FloatingMessages::Begin(const char* who) {
  text_ = Owner().Get<eng::ui::Text>();
  rect_ = Owner().Get<eng::ui::RectBox>();
  if (!text_) eng::log::Warning(std::string(who) + " on " + Owner().Path() + ": no Text to show");
  Owner().SetLocalPosition({0, 0, 0});
  if (rect_) rect_->anchoredPosition = {0, 0};
  // Scheduled even when no Text was found, so a misconfigured object still goes away. A negative
  // lifeTime counts as 0.
  World().Destroy(&Owner(), std::max(0.0f, lifeTime));
  return text_ != nullptr;
}

void FloatingMessages::OnStart() { Begin("FloatingMessages"); }

void FloatingMessages::OnFrame() {
  const float dt = World().Time().deltaTime;
  // The UI lays boxes out from their anchored position, so the rise goes there.
  if (rect_) rect_->anchoredPosition.y += dt * speed;
  alpha_ -= dt;
  if (text_) text_->color = WithAlpha(eng::Color::White(), alpha_);
}

// ---- ExpandingMessages --------------------------------------------------------------------------

void ExpandingMessages::Describe(eng::TypeBuilder<ExpandingMessages>& t) { t.Field("color", &ExpandingMessages::color); }

// This override replaces the base OnStart, so it has to call Begin itself; otherwise text_ stays
// null and the object is never scheduled for destruction.
void ExpandingMessages::OnStart() { Begin("ExpandingMessages"); }

void ExpandingMessages::OnFrame() {
  const float dt = World().Time().deltaTime;
  const float grow = dt * speed;
  const eng::Vec3 s = Owner().LocalScale();
  // The growth is added, not multiplied: at the inherited default speed of 100, a 0.02 second
  // frame adds 2 to each axis, taking a scale of 1 to 3.
  Owner().SetLocalScale({s.x + grow, s.y + grow, s.z + grow});
  alpha_ -= 0.5f * dt;
  if (text_) text_->color = WithAlpha(color, alpha_);
}
