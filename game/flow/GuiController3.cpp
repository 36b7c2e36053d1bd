// The driving HUD's controller, the hands setting toggle and the driver's hands on the wheel.
#include "flow/GuiController3.h"

#include <algorithm>
#include <cmath>

#include "core/EConstants.h"
#include "core/ExtendedPrefs.h"
#include "flow/DialogStack.h"
#include "flow/GameController3.h"
#include "flow/SessionParts.h"
#include "vehicle/CarController.h"
#include "engine/reflect_codec.h"

namespace {
// Drives what the player sees while driving: HUD buttons tinted from the car's lights and gear, a
// fuel reading, and two hand targets that follow the steering wheel. The HUD reads the car's state
// afresh on each GUI pass, while pausing, the pop-up and the fuel hook-up are calls made from
// outside. The hands toggle stores its setting and then signals the change. The hands component
// first records the authored grips, then rebuilds both targets from the wheel angle each frame,
// and the IK pass gives those targets to the animator.
void Show(const eng::Ref<eng::SceneObject>& o, bool on) {
  if (eng::SceneObject* obj = o.get()) obj->SetActive(on);
}
// Does nothing for an unassigned image, so a HUD without one of the buttons still runs.
void Tint(const eng::Ref<eng::ui::Image>& image, const eng::Color& c) {
  if (eng::ui::Image* i = image.get()) i->color = c;
}
}  // namespace

// ---- GuiController3 -----------------------------------------------------------------------------

void GuiController3::Describe(eng::TypeBuilder<GuiController3>& t) {
  // gameController is not in this list: OnStart looks it up on the owner.
  t.Field("btnPause", &GuiController3::btnPause).Field("pauseGui", &GuiController3::pauseGui);
  t.Field("resetBtn", &GuiController3::resetBtn).Field("sirenBtn", &GuiController3::sirenBtn);
  t.Field("emergencyBtn", &GuiController3::emergencyBtn).Field("leftLightBtn", &GuiController3::leftLightBtn);
  t.Field("rightLightBtn", &GuiController3::rightLightBtn).Field("frontLightBtn", &GuiController3::frontLightBtn);
  t.Field("emergencyBtnColor", &GuiController3::emergencyBtnColor);
  t.Field("turnLightBtnColor", &GuiController3::turnLightBtnColor);
  t.Field("frontLightBtnColor", &GuiController3::frontLightBtnColor);
  t.Field("inactiveBtnColor", &GuiController3::inactiveBtnColor);
  t.Field("btnGears", &GuiController3::btnGears).Field("driveGearSprite", &GuiController3::driveGearSprite);
  t.Field("reverseGearSprite", &GuiController3::reverseGearSprite).Field("popup", &GuiController3::popup);
  t.Field("cameraTPSFreeHelp", &GuiController3::cameraTPSFreeHelp);
  t.Field("playersTextFormat", &GuiController3::playersTextFormat);
  t.Field("playersCountText", &GuiController3::playersCountText);
  t.Field("selectControlGui", &GuiController3::selectControlGui);
  t.Field("gasIndicator", &GuiController3::gasIndicator).Field("gasLevel", &GuiController3::gasLevel);
  t.Field("gasText", &GuiController3::gasText);
  t.Field("refuelWithCansDialog", &GuiController3::refuelWithCansDialog);
  t.Field("noConnectionDialog", &GuiController3::noConnectionDialog);
  t.Field("noVideoDialog", &GuiController3::noVideoDialog);
  t.Field("helpWhenFuelEnded", &GuiController3::helpWhenFuelEnded);
  t.Field("dialogStack", &GuiController3::dialogStack);
  t.Method("Pause", &GuiController3::Pause).Method("ShowPopup", &GuiController3::ShowPopup);
}

// Switches the two objects and nothing else; time, sound and input are not touched here.
void GuiController3::Pause(bool pause) {
  Show(btnPause, !pause);
  Show(pauseGui, pause);
}

void GuiController3::ShowFuelOf(eng::SceneObject& car) {
  session::ShowFuelOn(car, gasIndicator.get(), gasLevel.get(), helpWhenFuelEnded.get());
}

// Without a pop-up object the message is dropped. A pop-up that has no text child is still shown,
// with its own content.
void GuiController3::ShowPopup(std::string message) {
  eng::SceneObject* p = popup.get();
  if (!p) return;
  // The text goes in before the object is switched on, so the previous message does not flash up.
  if (eng::ui::Text* text = p->FindInChildren<eng::ui::Text>(true)) text->text = std::move(message);
  p->SetActive(true);
}

void GuiController3::OnStart() {
  Show(selectControlGui, true);
  Show(sirenBtn, false);
  // The owner may have no GameController3, which is why OnGuiPass checks the reference each time.
  gameController = Owner().Get<GameController3>();
}

// Nothing has to announce a changed light or gear, because each pass asks the car again. Without a
// session or car the tints and the gear picture stay as they were, but both texts are still
// updated.
void GuiController3::OnGuiPass() {
  GameController3* session = gameController.get();
  CarController* car = session ? session->carController() : nullptr;
  if (car) {
    using Mode = CarController::IndicatorMode;
    // One mode drives three buttons, so at most one of them is lit: Mode::All lights the emergency
    // button and leaves both turn buttons inactive.
    const Mode mode = car->GetIndicatorMode();
    Tint(frontLightBtn, car->HighBeam() ? frontLightBtnColor : inactiveBtnColor);
    Tint(emergencyBtn, mode == Mode::All ? emergencyBtnColor : inactiveBtnColor);
    Tint(leftLightBtn, mode == Mode::Left ? turnLightBtnColor : inactiveBtnColor);
    Tint(rightLightBtn, mode == Mode::Right ? turnLightBtnColor : inactiveBtnColor);
    // With automatic reverse on, the gear picture is left alone. Otherwise a direction other than
    // -1 or 1 keeps the last picture.
    if (!car->AutoReverse())
      if (eng::ui::Image* gears = btnGears.get()) {
        if (car->Direction() == -1)
          gears->sprite = reverseGearSprite;
        else if (car->Direction() == 1)
          gears->sprite = driveGearSprite;
      }
  }
  // The player count is blanked on every pass, so text put there from elsewhere lasts only until
  // the next one.
  if (eng::ui::Text* count = playersCountText.get()) count->text.clear();
  if (eng::ui::Text* fuel = gasText.get()) {
    eng::SceneObject* playerCar = session ? session->GetPlayerCar() : nullptr;
    fuel->text = playerCar ? session::FuelText(*playerCar) : std::string();
  }
}

// ---- ToggleHands --------------------------------------------------------------------------------

namespace {
// Gives the signal a type of its own, so the lookup by type in Single does not share it with other
// boolean signals.
struct HandsSignal {
  eng::Signal<bool> changed;
};
}  // namespace

eng::Signal<bool>& ToggleHands::HandsVisibilityChanged(eng::Runtime& runtime) { return runtime.Single<HandsSignal>().changed; }

bool ToggleHands::IsHandsVisible() { return ExtendedPrefs::GetBool(EConstants::HANDS_PREF, true); }

void ToggleHands::OnStart() {
  if (eng::ui::Toggle* t = toggle.get()) t->SetIsOn(IsHandsVisible());
}

// Stores first and signals second, so a handler that calls IsHandsVisible() reads the setting
// after the write.
void ToggleHands::OnTggleStateChanged(bool value) {
  ExtendedPrefs::SetBool(EConstants::HANDS_PREF, value);
  HandsVisibilityChanged(World()).Emit(value);
}

void ToggleHands::Describe(eng::TypeBuilder<ToggleHands>& t) {
  t.Field("toggle", &ToggleHands::toggle);
  t.Method("OnTggleStateChanged", &ToggleHands::OnTggleStateChanged);
}

// ---- hands --------------------------------------------------------------------------------------

namespace {
eng::Quat Rot(float x, float z) { return eng::Quat::FromEuler({x, 0, z}); }
float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
eng::Vec3 LerpV(eng::Vec3 a, eng::Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
/// Normalised linear blend, taking the short way round.
eng::Quat Blend(eng::Quat a, eng::Quat b, float t) {
  t = Clamp01(t);
  // A quaternion and its negation are the same rotation. A negative dot means the two are on
  // opposite sides, so b's sign is flipped; otherwise the hand would swing the long way round.
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float s = dot < 0 ? -1.0f : 1.0f;
  // A straight blend between two different unit quaternions is shorter than one, hence the
  // normalisation at the end.
  return eng::Quat{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                   a.w + (s * b.w - a.w) * t}
      .Normalized();
}
/// Moves `target` toward `toward` by t (world position and rotation).
void Toward(eng::SceneObject* target, const eng::SceneObject* toward, float t) {
  // Starts from where the target is now, so the result depends on the steps before it in the same
  // Pose.
  if (!target || !toward) return;
  target->SetPosition(LerpV(target->Position(), toward->Position(), t));
  target->SetRotation(Blend(target->Rotation(), toward->Rotation(), t));
}
/// Puts `target` between `from` and `to` by t.
void Between(eng::SceneObject* target, const eng::SceneObject* from, const eng::SceneObject* to, float t) {
  // Ignores where the target is now, unlike Toward, so it replaces the result of earlier steps.
  if (!target || !from || !to) return;
  target->SetPosition(LerpV(from->Position(), to->Position(), t));
  target->SetRotation(Blend(from->Rotation(), to->Rotation(), t));
}
void SetLocal(eng::SceneObject* target, eng::Quat rotation, eng::Vec3 position) {
  if (!target) return;
  target->SetLocalRotation(rotation);
  target->SetLocalPosition(position);
}
}  // namespace

void hands::Describe(eng::TypeBuilder<hands>& t) {
  t.Field("anim", &hands::anim).Field("ikWeightLeft1", &hands::ikWeightLeft1);
  t.Field("ikWeightRight1", &hands::ikWeightRight1);
  t.Field("leftIkTarget", &hands::leftIkTarget).Field("rightIkTarget", &hands::rightIkTarget);
  t.Field("leftIkTarget2", &hands::leftIkTarget2).Field("leftIkTarget3", &hands::leftIkTarget3);
  t.Field("leftIkTarget4", &hands::leftIkTarget4).Field("leftIkTarget5", &hands::leftIkTarget5);
  t.Field("rightIkTarget2", &hands::rightIkTarget2).Field("rightIkTarget3", &hands::rightIkTarget3);
  t.Field("rightIkTarget4", &hands::rightIkTarget4).Field("rightIkTarget5", &hands::rightIkTarget5);
  t.Field("hintLeft", &hands::hintLeft).Field("hintRight", &hands::hintRight);
  t.Field("steerangle", &hands::steerangle).Field("rightHandAngle", &hands::rightHandAngle);
  t.Field("leftHandAngle", &hands::leftHandAngle).Field("test", &hands::test);
  t.Field("controller", &hands::controller);
}

// Must run before the first Pose, which overwrites objects these defaults are read from. Grips
// recorded later would already contain wheel movement.
void hands::OnStart() {
  if (!anim) anim = Owner().Get<eng::Animator>();
  if (!controller) controller = Owner().FindInParents<CarController>();
  auto remember = [](const eng::Ref<eng::SceneObject>& o, eng::Quat& rot, eng::Vec3& pos) {
    if (const eng::SceneObject* obj = o.get()) {
      rot = obj->LocalRotation();
      pos = obj->LocalPosition();
    }
  };
  remember(rightIkTarget, rightHandDefaulRot, rightHandDefaultPos);
  remember(leftIkTarget, leftHandDefaulRot, leftHandDefaultPos);
  remember(rightIkTarget3, rightHandDefaulRot3, rightHandDefaultPos3);
  remember(leftIkTarget3, leftHandDefaulRot3, leftHandDefaultPos3);
  remember(rightIkTarget5, rightHandDefaulRot5, rightHandDefaultPos5);
  remember(leftIkTarget5, leftHandDefaulRot5, leftHandDefaultPos5);
}

void hands::OnFrame() {
  // The hands hold the steering wheel, which turns far more than the road wheels do.
  if (CarController* c = controller.get()) Pose(c->SteeringWheelAngle());
}

// Each hand starts from its recorded rest grip, then the range tests run in order, and later ones
// extend or replace earlier ones, so their order matters. At s = 130 the right hand goes through
// the tests for 60, 90 and 110, and the last one decides. The open flags work the same way: the
// last write counts.
void hands::Pose(float s) {
  s = std::clamp(s, -340.0f, 340.0f);
  steerangle = s;
  eng::Animator* a = anim.get();
  auto flag = [a](const char* name, bool v) {
    if (a) a->SetBool(name, v);
  };
  eng::SceneObject* R = rightIkTarget.get();
  eng::SceneObject* L = leftIkTarget.get();

  // Right hand.
  rightHandAngle = std::clamp(s >= -190 ? -40 - s : -280 - s, 0.0f, 60.0f);
  // ra is 0 down to s = -40 and grows to 60 at -100. Below -190 it starts again from 0, stays
  // there until -280 and reaches 60 at -340.
  float ra = rightHandAngle;
  // This reset to the rest grip on each call keeps the Toward steps below from adding up frame
  // after frame.
  SetLocal(R, rightHandDefaulRot * Rot(-ra, ra / 2), rightHandDefaultPos + eng::Vec3{-0.0013f * ra, 0, 0});
  if (s > 60) {
    // Ramp from 60 to 90 degrees: s = 75 gives 0.5, and from 90 on the hand is fully at the second
    // grip.
    Toward(R, rightIkTarget2.get(), s / 30 - 2);
    flag("rightOpen", true);
  } else {
    flag("rightOpen", false);
  }
  // The next ramp starts at 0 where the last one ended; s = 105 gives 0.5.
  if (s > 90) Between(R, rightIkTarget2.get(), rightIkTarget3.get(), s / 30 - 3);
  if (s > 110) {
    flag("rightOpen", false);
    // Copies the third grip's local values onto R, which lines up only while both share a parent.
    // The offsets equal those of the s > 200 step at ra = -60 (-0.0013 * -60 = 0.078), so the two
    // steps meet without a jump.
    if (const eng::SceneObject* t3 = rightIkTarget3.get())
      SetLocal(R, t3->LocalRotation() * Rot(-60, 30), t3->LocalPosition() + eng::Vec3{0, 0, 0.078f});
  }
  if (s < -110) {
    flag("rightOpen", true);
    // Already 0.2 at s = -110 and 1 at -150, where the ramp toward the fifth grip starts from 0;
    // that one ends at -200.
    Toward(R, rightIkTarget4.get(), s / -50 - 2);
  }
  if (s < -150) Toward(R, rightIkTarget5.get(), s / -50 - 3);
  if (s < -190) {
    flag("rightOpen", false);
    // Moves the fifth grip itself, not R. The blend above has already read it, so R takes up the
    // movement in the next Pose.
    SetLocal(rightIkTarget5.get(), rightHandDefaulRot5 * Rot(-ra, ra / 2),
             rightHandDefaultPos5 + eng::Vec3{0, 0, -0.0016f * ra});
  }
  if (s > 200) {
    // ra runs from -60 at s = 200 to 0 at 260, so the hand eases back to the recorded third grip
    // and stays there up to 340.
    rightHandAngle = std::clamp(s - 260, -60.0f, 0.0f);
    ra = rightHandAngle;
    SetLocal(R, rightHandDefaulRot3 * Rot(ra, -ra / 2), rightHandDefaultPos3 + eng::Vec3{0, 0, -0.0013f * ra});
  }

  // Left hand, the mirror image.
  leftHandAngle = std::clamp(s > 190 ? s - 280 : s - 40, 0.0f, 60.0f);
  // la is 0 up to s = 40 and 60 from 100 to 190. Above 190 it starts again from 0 and grows from
  // 280 on, reaching 60 at 340.
  float la = leftHandAngle;
  SetLocal(L, leftHandDefaulRot * Rot(-la, -la / 2), leftHandDefaultPos + eng::Vec3{0.0013f * la, 0, 0});
  if (s < -60) {
    // Dividing by -30 turns the negative angle into a rising ramp: s = -75 gives 2.5 - 2 = 0.5.
    Toward(L, leftIkTarget2.get(), s / -30 - 2);
    flag("leftOpen", true);
  } else {
    flag("leftOpen", false);
  }
  if (s < -90) Between(L, leftIkTarget2.get(), leftIkTarget3.get(), s / -30 - 3);
  if (s < -110) {
    flag("leftOpen", false);
    if (const eng::SceneObject* t3 = leftIkTarget3.get())
      SetLocal(L, t3->LocalRotation() * Rot(-60, -30), t3->LocalPosition() + eng::Vec3{0, 0, 0.078f});
  }
  if (s > 110) {
    flag("leftOpen", true);
    // At s = 125 this gives 0.5. From 150 on it is held at 1, so the next blend starts from the
    // fourth grip.
    Toward(L, leftIkTarget4.get(), s / 50 - 2);
  }
  if (s > 150) Toward(L, leftIkTarget5.get(), s / 50 - 3);
  if (s > 190) {
    flag("leftOpen", false);
    SetLocal(leftIkTarget5.get(), leftHandDefaulRot5 * Rot(-la, -la / 2),
             leftHandDefaultPos5 + eng::Vec3{0, 0, -0.0016f * la});
  }
  if (s < -200) {
    // la falls from 60 at s = -200 to 0 at -260, which brings the hand back to the recorded third
    // grip.
    leftHandAngle = std::clamp(s + 260, 0.0f, 60.0f);
    la = leftHandAngle;
    SetLocal(L, leftHandDefaulRot3 * Rot(-la, -la / 2), leftHandDefaultPos3 + eng::Vec3{0, 0, 0.0013f * la});
  }
}

// Reads the targets' world poses, so it picks up what Pose last wrote together with any movement
// of their parents. Each arm uses one weight for hint, position and rotation, so the three fade
// together.
void hands::OnIkPass(eng::Animator& animator) {
  using eng::IkGoal;
  animator.SetIkHintWeight(IkGoal::LeftHand, ikWeightLeft1);
  animator.SetIkHintWeight(IkGoal::RightHand, ikWeightRight1);
  if (const eng::SceneObject* h = hintLeft.get()) animator.SetIkHintPosition(IkGoal::LeftHand, h->Position());
  if (const eng::SceneObject* h = hintRight.get()) animator.SetIkHintPosition(IkGoal::RightHand, h->Position());
  animator.SetIkPositionWeight(IkGoal::LeftHand, ikWeightLeft1);
  animator.SetIkRotationWeight(IkGoal::LeftHand, ikWeightLeft1);
  animator.SetIkPositionWeight(IkGoal::RightHand, ikWeightRight1);
  animator.SetIkRotationWeight(IkGoal::RightHand, ikWeightRight1);
  if (const eng::SceneObject* t = leftIkTarget.get()) {
    animator.SetIkPosition(IkGoal::LeftHand, t->Position());
    animator.SetIkRotation(IkGoal::LeftHand, t->Rotation());
  }
  if (const eng::SceneObject* t = rightIkTarget.get()) {
    animator.SetIkPosition(IkGoal::RightHand, t->Position());
    animator.SetIkRotation(IkGoal::RightHand, t->Rotation());
  }
}
