// Brush pickups: the offer, its place, its sign and the unlock.
#include "paint/BrushUnlock.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"

// Offers one locked brush as a pickup in a level and unlocks it when taken. Enabling the
// controller collects the locked brushes, draws one and a spawn point, then moves the holder
// there, gives it the picture and activates it. The drawn brush stays in `brush`, which is how the
// later pickup call knows what to unlock. Meanwhile the holder turns its sign each frame.
void BrushHolder::Describe(eng::TypeBuilder<BrushHolder>& t) {
  t.Field("image", &BrushHolder::image).Field("sign", &BrushHolder::sign);
  t.Field("spinDegreesPerSecond", &BrushHolder::spinDegreesPerSecond);
}

void BrushHolder::Show(eng::Texture* picture) {
  if (eng::ui::RawImage* raw = image.get()) raw->textureObject = eng::Ref<const eng::Texture>(picture);
  if (eng::MeshRenderer* mesh = sign.get())
    if (eng::Material* own = mesh->Material()) own->SetTexture("_MainTex", picture);
}

void BrushHolder::OnFrame() {
  eng::MeshRenderer* mesh = sign.get();
  if (!mesh || spinDegreesPerSecond == 0) return;
  // A look only: the turn is the sign's, never the trigger's, so the drive it sits on is unchanged.
  eng::SceneObject& turned = mesh->Owner();
  // Scaling by the frame time keeps the speed independent of frame rate: 90 degrees per second
  // over a 0.02 s frame gives a step of 1.8 degrees.
  const float step = spinDegreesPerSecond * World().Time().deltaTime;
  // The step multiplies from the left, so a tilted sign still turns about the vertical axis rather
  // than its own leaning one.
  turned.SetRotation(eng::Quat::FromEuler({0, step, 0}) * turned.Rotation());
}

void BrushUnlockController::Brush::Describe(eng::TypeBuilder<Brush>& t) {
  t.Field("texture", &Brush::texture).Field("category", &Brush::category).Field("index", &Brush::index);
}

void BrushUnlockController::Describe(eng::TypeBuilder<BrushUnlockController>& t) {
  t.Field("holder", &BrushUnlockController::holder).Field("spawnPointsContainer", &BrushUnlockController::spawnPointsContainer);
  t.Field("brush", &BrushUnlockController::brush);
  t.Method("OnPickedUp", &BrushUnlockController::OnPickedUp);
}

std::vector<BrushUnlockController::Brush> BrushUnlockController::LockedBrushes() {
  std::vector<Brush> locked;
  for (const PaintSettings::BrushCategory& category : PaintSettings::Categories()) {
    // A category that is available as a whole adds nothing, whatever its single brushes report.
    if (category.IsAvailable()) continue;
    for (size_t i = 0; i < category.brushes.size(); ++i) {
      const int32_t index = static_cast<int32_t>(i);
      // The index is the place within the category, not within `locked`: if only the second of
      // three brushes is locked, its entry carries 1. UnlockBrush later needs that number.
      if (!category.IsBrushAvailable(index)) locked.push_back({category.brushes[i], category, index});
    }
  }
  return locked;
}

void BrushUnlockController::HideHolder() {
  if (BrushHolder* h = holder.get()) h->Owner().SetActive(false);
}

void BrushUnlockController::OnEnable() {
  const std::vector<Brush> locked = LockedBrushes();
  if (locked.empty()) {
    HideHolder();
    return;
  }
  eng::SceneObject* places = spawnPointsContainer.get();
  if (!places || places->ChildCount() == 0) {
    // Nowhere to put it: the pickup stays hidden and nothing is on offer.
    eng::log::Warning("BrushUnlockController: no spawn points for the brush pickup on " + Owner().Path());
    brush.reset();
    HideHolder();
    return;
  }
  // Two independent draws: the brush, then its place.
  brush = locked[std::uniform_int_distribution<size_t>(0, locked.size() - 1)(random_)];
  // Both ends of the distribution are inclusive, hence the minus one: four children give 0..3. The
  // early returns above rule out an empty list, where the subtraction would wrap around.
  eng::SceneObject* place = places->Child(std::uniform_int_distribution<size_t>(0, places->ChildCount() - 1)(random_));
  BrushHolder* h = holder.get();
  if (!h) return;
  // Place and picture are set before activation, so the pickup never becomes active at its former
  // spot or with its former brush.
  h->Owner().SetPosition(place->Position());
  h->Show(brush->texture.get());
  h->Owner().SetActive(true);
}

void BrushUnlockController::OnPickedUp() {
  if (!brush) return;
  brush->category.UnlockBrush(brush->index);
  HideHolder();
}
