// The visible and driving effects of the parts tuning's entries.
#include "garage/PartEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/raycast_vehicle.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "garage/CarAppearance.h"
#include "garage/PartsTuning.h"

namespace {

// The first step up is taken before the loop and two more inside it. A chain that ends early gives
// null, which callers must expect.
eng::SceneObject* ThirdParent(eng::SceneObject& o) {
  eng::SceneObject* p = o.Parent();
  for (int i = 0; i < 2 && p; ++i) p = p->Parent();
  return p;
}

// Only the copy and its direct children are visited; deeper objects are not touched by this loop.
void PutOnTuningLayer(eng::SceneObject& copy) {
  copy.SetLayer(kTuningPartLayer);
  for (const auto& c : copy.Children()) c->SetLayer(kTuningPartLayer);
}

eng::RaycastVehicle* VehicleAbove(eng::SceneObject& o) { return o.FindInParents<eng::RaycastVehicle>(); }

}  // namespace

// The first call takes the wheels as they are at that moment for stock, so it must come before
// anything changes them. Later calls return the same component, which lets a wheel entry and a
// ride-height entry share one lowered and one wheelScale.
StockSuspension& StockSuspension::Of(eng::RaycastVehicle& v) {
  StockSuspension* s = v.Owner().Get<StockSuspension>();
  if (!s) {
    s = &v.Owner().Add<StockSuspension>();
    s->stock = v.wheels;
  }
  return *s;
}

// Every call computes from stock with both settings, so wheel and height entries can be applied in
// either order and repeated. With a rest length of 0.30 and lowered 0.04 the result is 0.26;
// lowered 0.28 would give 0.02 and is held at 0.05. A negative lowered lengthens the spring but
// leaves the travel at its stock value.
void StockSuspension::Apply(eng::RaycastVehicle& v) const {
  for (size_t i = 0; i < v.wheels.size() && i < stock.size(); ++i) {
    const eng::WheelSettings& s = stock[i];
    v.wheels[i].restLength = std::max(0.05f, s.restLength - lowered);
    v.wheels[i].maxTravel = std::max(0.02f, s.maxTravel - std::max(0.0f, lowered));
    v.wheels[i].radius = s.radius * wheelScale;
  }
}

// ---- ReplaceablePart ----------------------------------------------------------------------------

void ReplaceablePart::OnEnable() { car = ThirdParent(Owner()); }

void ReplaceablePart::OnBtnPart(bool selected) {
  if (!selected) {
    if (installedPart) installedPart->SetActive(false);
    return;
  }
  // An entry without a template is a valid choice that adds nothing to the car.
  if (!tuningPart) return;
  if (installedPart) {
    installedPart->SetActive(true);
    return;
  }
  const eng::Vec3 pos = mountPoint ? mountPoint->Position() : Owner().Position();
  const eng::Quat rot = mountPoint ? mountPoint->Rotation() : Owner().Rotation();
  eng::SceneObject* copy = World().Clone(*tuningPart, pos, rot);
  if (!copy) {
    eng::log::Warning("ReplaceablePart: cannot copy the part of " + Owner().Path());
    return;
  }
  if (chassis) {
    // The copy takes over the chassis's local scale before it is attached to the chassis.
    copy->SetLocalScale(chassis->LocalScale());
    copy->SetParent(chassis.get(), true);
  }
  copy->SetActive(true);
  PutOnTuningLayer(*copy);
  // Remembered before the check for a car, so a later choice switches this copy back on instead of
  // cloning again.
  installedPart = copy;
  if (!car) return;
  // Reached only when the copy is made, since later choices return earlier; each mesh is therefore
  // handed to DamageParts once. The meshes looked at are the copy's own and those of its direct
  // children.
  if (DamageParts* damage = car->Get<DamageParts>()) {
    if (auto* mf = copy->Get<eng::MeshFilter>()) damage->AddDamagePart(mf);
    for (const auto& c : copy->Children())
      if (auto* mf = c->Get<eng::MeshFilter>()) damage->AddDamagePart(mf);
  }
}

void ReplaceablePart::Describe(eng::TypeBuilder<ReplaceablePart>& t) {
  t.Field("tuningPart", &ReplaceablePart::tuningPart).Field("mountPoint", &ReplaceablePart::mountPoint);
  t.Field("chassis", &ReplaceablePart::chassis).Field("colorSetting", &ReplaceablePart::colorSetting);
  t.Field("material", &ReplaceablePart::material).Field("useCarMaterial", &ReplaceablePart::useCarMaterial);
  // These names must match the text that TuningController passes to Send, "OnBtnPart" and
  // "PaintPart".
  t.Method("OnBtnPart", &ReplaceablePart::OnBtnPart).Method("PaintPart", &ReplaceablePart::PaintPart);
}

// ---- WheelPart ----------------------------------------------------------------------------------

void WheelPart::OnBtnPart(bool selected) {
  if (!selected) {
    for (const auto& c : installedParts)
      if (c) c->SetActive(false);
    return;
  }
  if (eng::RaycastVehicle* v = VehicleAbove(Owner())) {
    // Done before the check for existing copies, so choosing this entry again also brings its
    // wheel radius back after another wheel entry has set its own.
    StockSuspension& s = StockSuspension::Of(*v);
    // A scale of 0 means the copy keeps its size, so the physical wheel stays at stock. The sign
    // is dropped because a radius must stay positive: -1.1 gives 1.1.
    s.wheelScale = scale != 0 ? std::fabs(scale) : 1;  // the physical wheel grows with the shown one
    s.Apply(*v);
  }
  if (!installedParts.empty()) {
    for (const auto& c : installedParts)
      if (c) c->SetActive(true);
    return;
  }
  if (!wheelPart) return;
  for (size_t i = 0; i < mountPoints.size(); ++i) {
    eng::SceneObject* mount = mountPoints[i].get();
    if (!mount) continue;
    // The rotation list may be shorter than the mount points; a missing entry means no extra turn.
    const eng::Vec3 euler = i < rotation.size() ? rotation[i] : eng::Vec3{};
    eng::SceneObject* copy = World().Clone(*wheelPart, mount->Position(), mount->Rotation() * eng::Quat::FromEuler(euler));
    if (!copy) continue;
    copy->SetParent(mount, true);
    if (scale != 0) copy->SetLocalScale(copy->LocalScale() * scale);
    // The disc is matched by name because the copy has its own child, not the object brakeDisc
    // refers to. This comes after the scaling, so the disc is scaled with the wheel first, and
    // before the layer change, which then visits only the children left on the wheel.
    if (brakeDisc) {
      for (const auto& c : copy->Children())
        if (c->Name() == brakeDisc->Name()) {
          // The disc stays with the hub: it does not turn with the wheel.
          c->SetParent(mount->Parent() ? mount->Parent() : nullptr, true);
          // Leaving at the first match also ends the walk over a child list that SetParent has
          // just changed.
          break;
        }
    }
    copy->SetActive(true);
    PutOnTuningLayer(*copy);
    installedParts.emplace_back(copy);
  }
}

void WheelPart::Describe(eng::TypeBuilder<WheelPart>& t) {
  t.Field("wheelPart", &WheelPart::wheelPart).Field("mountPoints", &WheelPart::mountPoints);
  t.Field("rotation", &WheelPart::rotation).Field("scale", &WheelPart::scale).Field("brakeDisc", &WheelPart::brakeDisc);
  t.Method("OnBtnPart", &WheelPart::OnBtnPart);
}

// ---- LengthSetting ------------------------------------------------------------------------------

void LengthSetting::OnSetUp() {
  car = ThirdParent(Owner());
  // These heights are the base for every garage choice, so they must be taken before one moves
  // anything. The first wheel's height stands for all of them.
  if (!wheels.empty() && wheels[0]) wheelPosY = wheels[0]->LocalPosition().y;
  if (car) carPosY = car->LocalPosition().y;
}

void LengthSetting::OnBtnPart(bool selected) {
  if (!selected) return;  // the entry chosen next sets the heights
  // Garage heights are set from the base values, so choosing again never adds up. With an offset
  // of 0.04 the wheels go up by 0.04 and the car goes down by 0.04 + 0.02 = 0.06.
  if (isGarage) {
    for (const auto& w : wheels)
      if (w) {
        eng::Vec3 p = w->LocalPosition();
        p.y = wheelPosY + wheelDeltaPosY;
        w->SetLocalPosition(p);
      }
    if (car) {
      eng::Vec3 p = car->LocalPosition();
      p.y = carPosY - wheelDeltaPosY - std::fabs(wheelDeltaPosY * 0.5f);
      car->SetLocalPosition(p);
    }
    return;
  }
  // Here the offset is taken from the current height, so each call lowers the parts further.
  // TuningController puts the stored parts on only once per level for that reason. The suspension
  // below is assigned, not subtracted from, and would not add up.
  for (const auto& part : carParts)
    if (part) {
      eng::Vec3 p = part->LocalPosition();
      p.y -= wheelDeltaPosY;
      part->SetLocalPosition(p);
    }
  // The driving model follows: the body rides lower on shorter springs.
  if (eng::RaycastVehicle* v = car ? car->Get<eng::RaycastVehicle>() : VehicleAbove(Owner())) {
    StockSuspension& s = StockSuspension::Of(*v);
    s.lowered = wheelDeltaPosY;
    s.Apply(*v);
  }
}

void LengthSetting::Describe(eng::TypeBuilder<LengthSetting>& t) {
  t.Field("wheelDeltaPosY", &LengthSetting::wheelDeltaPosY).Field("wheels", &LengthSetting::wheels);
  t.Field("isGarage", &LengthSetting::isGarage).Field("carParts", &LengthSetting::carParts);
  t.Method("OnBtnPart", &LengthSetting::OnBtnPart);
}

// ---- MaterialPart, TexturedPart, OriginalPart ---------------------------------------------------

void MaterialPart::OnBtnPart(bool selected) {
  eng::MeshRenderer* r = materialModel ? materialModel->Get<eng::MeshRenderer>() : nullptr;
  if (!r) return;
  // The shared material goes on first, so that the cubemap below is set on the renderer's copy of
  // the new material and not on one about to be replaced.
  if (selected && material) r->SetSharedMaterial(material.get());
  if (colorSetting && colorSetting->cubemap)
    if (eng::Material* m = r->Material()) m->SetCubemap("_Cube", colorSetting->cubemap.get());
}

void MaterialPart::Describe(eng::TypeBuilder<MaterialPart>& t) {
  t.Field("material", &MaterialPart::material).Field("materialModel", &MaterialPart::materialModel);
  t.Field("colorSetting", &MaterialPart::colorSetting);
  t.Method("OnBtnPart", &MaterialPart::OnBtnPart);
}

void TexturedPart::OnBtnPart(bool selected) {
  // Nothing is undone when the entry loses its place; the next chosen texture entry for the same
  // model overwrites the main texture.
  if (!selected) return;
  eng::MeshRenderer* r = texturingModel ? texturingModel->Get<eng::MeshRenderer>() : nullptr;
  eng::Material* m = r ? r->Material() : nullptr;
  if (!m) return;
  m->SetMainTexture(tuningTexture.get());
  // Without a glow texture of its own, the entry leaves the material's present one in place.
  if (tuningIlluminTexture) m->SetTexture("_Illum", tuningIlluminTexture.get());
}

void TexturedPart::Describe(eng::TypeBuilder<TexturedPart>& t) {
  t.Field("tuningTexture", &TexturedPart::tuningTexture).Field("tuningIlluminTexture", &TexturedPart::tuningIlluminTexture);
  t.Field("texturingModel", &TexturedPart::texturingModel);
  t.Method("OnBtnPart", &TexturedPart::OnBtnPart);
}

void OriginalPart::OnBtnPart(bool selected) {
  for (const auto& o : originalPart)
    if (o) o->SetActive(selected);
}

void OriginalPart::Describe(eng::TypeBuilder<OriginalPart>& t) {
  t.Field("originalPart", &OriginalPart::originalPart);
  t.Method("OnBtnPart", &OriginalPart::OnBtnPart);
}
