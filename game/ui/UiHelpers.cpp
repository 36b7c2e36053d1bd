// The small UI helpers.
#include "ui/UiHelpers.h"

#include "engine/log.h"
#include "engine/reflect_codec.h"

// ---- GuiDoScale ---------------------------------------------------------------------------------

void GuiDoScale::Describe(eng::TypeBuilder<GuiDoScale>& t) {
  t.Field("scale", &GuiDoScale::scale);
  t.Method("Pause", &GuiDoScale::Pause);
}

eng::tween::TweenHandle GuiDoScale::Pulse() {
  if (!made_) {
    made_ = true;
    // Read before the tween exists, since the tween changes the scale from then on; OnDestroyed
    // puts this value back.
    base_ = Owner().LocalScale();
    // With the default `scale`, an object at 1 reaches 1.1 after one second and is back at 1 after
    // two.
    pulse_ = eng::tween::ScaleBy(Owner(), scale, kLegSeconds).SetLoops(-1, eng::tween::LoopMode::Yoyo);
  }
  return pulse_;
}

// Does not make the pulse: after a Pause that comes before the first Pulse(), OnStart still makes
// one that plays.
void GuiDoScale::Pause() { pulse_.Pause(); }

void GuiDoScale::OnStart() {
  if (!Owner().Get<eng::ui::Image>()) eng::log::Warning("GuiDoScale on " + Owner().Path() + ": no Image to pulse");
  Pulse();
}

void GuiDoScale::OnDestroyed() {
  // Without a pulse base_ is still One, and writing it would overwrite the object's own scale.
  if (!made_) return;
  // Killed before the scale is put back, so the tween cannot write over it.
  pulse_.Kill();
  Owner().SetLocalScale(base_);
}

// ---- BringToTop ---------------------------------------------------------------------------------

void BringToTop::Describe(eng::TypeBuilder<BringToTop>&) {}

void BringToTop::OnEnable() { pending_ = true; }

void BringToTop::OnAfterFrame() {
  if (!pending_) return;
  // One move for each enable; a sibling order set by other code afterwards stays.
  pending_ = false;
  // The largest size_t stands for the end, however many siblings there are.
  Owner().SetSiblingIndex(static_cast<size_t>(-1));
}

// ---- RandomImage --------------------------------------------------------------------------------

void RandomImage::Describe(eng::TypeBuilder<RandomImage>& t) { t.Field("images", &RandomImage::images); }

void RandomImage::OnEnable() {
  // Must come before the pick: with an empty list size() - 1 would wrap round to the largest
  // size_t.
  if (images.empty()) return;
  eng::ui::Image* image = Owner().Get<eng::ui::Image>();
  if (!image) {
    eng::log::Warning("RandomImage on " + Owner().Path() + ": no Image to show a picture on");
    return;
  }
  // Both bounds are included, so three images give 0, 1 or 2; the same one may come up twice
  // running.
  std::uniform_int_distribution<size_t> pick(0, images.size() - 1);
  image->sprite = images[pick(random_)];
}

// ---- InputFieldController -----------------------------------------------------------------------

void InputFieldController::Describe(eng::TypeBuilder<InputFieldController>& t) {
  t.Field("button", &InputFieldController::button);
  t.Method("OnTextChanged", &InputFieldController::OnTextChanged);
}

void InputFieldController::OnTextChanged(const std::string& text) {
  if (eng::ui::Button* b = button.get()) b->interactable = !text.empty();
}

void InputFieldController::OnStart() {
  eng::ui::InputField* field = Owner().Get<eng::ui::InputField>();
  if (!field) {
    eng::log::Warning("InputFieldController on " + Owner().Path() + ": no InputField to follow");
    return;
  }
  changed_ = field->onValueChanged.Connect([this](const eng::Json& value) {
    // A value that is not a string counts as empty text and so switches the button off.
    OnTextChanged(value.is_string() ? value.get<std::string>() : std::string());
  });
  // Applied once by hand, so the button matches the text the field already holds before its first
  // change.
  OnTextChanged(field->text);
}

// ---- ButtonEvent --------------------------------------------------------------------------------

void ButtonEvent::Describe(eng::TypeBuilder<ButtonEvent>& t) { t.Field("onClick", &ButtonEvent::onClick); }

void ButtonEvent::OnEnable() {
  eng::ui::Button* button = Owner().Get<eng::ui::Button>();
  // Dropped before connecting again, so each enable leaves exactly one handler.
  click_.Release();
  // Checked after the release, so a missing Button leaves no earlier handler connected.
  if (!button) {
    eng::log::Warning("ButtonEvent on " + Owner().Path() + ": no Button to listen to");
    return;
  }
  click_ = button->onClick.Connect([this](const eng::Json&) { onClick.Invoke(); });
}

// ---- ObjectEvents -------------------------------------------------------------------------------

void ObjectEvents::Describe(eng::TypeBuilder<ObjectEvents>& t) {
  t.Field("onEnabled", &ObjectEvents::onEnabled).Field("onDisabled", &ObjectEvents::onDisabled);
}

void ObjectEvents::OnEnable() { onEnabled.Invoke(); }

void ObjectEvents::OnDisable() { onDisabled.Invoke(); }
