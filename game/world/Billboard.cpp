// Markers that turn to face a target.
#include "world/Billboard.h"

#include "engine/reflect_codec.h"

using eng::Quat;
using eng::Vec3;

namespace world {

// Turns marker objects towards a look target. Set-up stores in mainTransform the object the
// direction is measured from; the physics-step and frame updates read it back, subtract its
// position from the target's and write the result to their own object's rotation. Without a target
// neither update changes anything. LookRotation covers the physics-step form for directions that
// give no heading.
Quat LookRotation(Vec3 forward, Quat fallback) {
  const Vec3 f = forward.Normalized();
  // The cross product's length is the sine of the angle from vertical: a target straight overhead,
  // f = (0, 1, 0), gives 0 and takes the fallback.
  if (f.Length() < 0.5f || Vec3::Up().Cross(f).Length() < 1e-4f) return fallback;  // no heading to take
  return Quat::LookRotation(f);
}

}  // namespace world

namespace {
// Its own object, or the custom one when the scene asks for it (and gave one).
eng::SceneObject* MainOf(eng::SceneObject& self, bool useCustom, const eng::Ref<eng::SceneObject>& custom) {
  // The flag with an empty reference still yields the object itself, so set-up never stores null.
  return useCustom && custom ? custom.get() : &self;
}
}  // namespace

void BillboardObject::OnSetUp() {
  selfTransform = &Owner();
  mainTransform = MainOf(Owner(), useCustomTransform, customTransform);
}

void BillboardObject::OnFixedStep() {
  eng::SceneObject* look = lookTransform.get();
  eng::SceneObject* from = mainTransform ? mainTransform.get() : &Owner();
  if (!look) return;
  Owner().SetRotation(world::LookRotation(look->Position() - from->Position(), Owner().Rotation()));
}

void CanvasBillboard::OnSetUp() {
  selfTransform = &Owner();
  mainTransform = MainOf(Owner(), useCustomTransform, customTransform);
}

void CanvasBillboard::OnFrame() {
  eng::SceneObject* look = lookTransform.get();
  eng::SceneObject* from = mainTransform ? mainTransform.get() : &Owner();
  if (!look) return;
  const Vec3 d = look->Position() - from->Position();
  Owner().SetLocalEuler(d);
}

template <class T>
static void DescribeBillboard(eng::TypeBuilder<T>& t) {
  t.Field("useCustomTransform", &T::useCustomTransform)
      .Field("customTransform", &T::customTransform)
      .Field("lookTransform", &T::lookTransform)
      .Field("freezeX", &T::freezeX)
      .Field("freezeY", &T::freezeY)
      .Field("freezeZ", &T::freezeZ)
      .Field("selfTransform", &T::selfTransform)
      .Field("mainTransform", &T::mainTransform);
}

void BillboardObject::Describe(eng::TypeBuilder<BillboardObject>& t) { DescribeBillboard(t); }
void CanvasBillboard::Describe(eng::TypeBuilder<CanvasBillboard>& t) { DescribeBillboard(t); }
