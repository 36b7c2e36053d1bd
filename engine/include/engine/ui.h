/// UI widgets as components: texts, images, buttons, toggles and canvas groups, with events bound
/// in scene data to operations of other components. Drawing and pointer hit-testing belong to the
/// renderer and input layers; these hold the state they draw and the behaviour of a press.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene_object.h"

namespace eng::ui {

/// One call bound in scene data: the operation `method` of the first `component` on `target`, with
/// fixed JSON arguments, or with the event's own value when `args` is empty and the operation takes
/// one argument.
struct EventCall {
  ENG_STRUCT(EventCall)
  Ref<SceneObject> target;
  std::string component;
  std::string method;
  Json args = Json::array();
  static void Describe(TypeBuilder<EventCall>& t);
};

/// A list of bound calls plus listeners added in code; invoked in that order.
class Event {
public:
  std::vector<EventCall> calls;
  void AddListener(std::function<void(const Json&)> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  /// `value` is the event's own value (a toggle's new state), null for a button.
  void Invoke(const Json& value = nullptr) const;

private:
  std::vector<std::function<void(const Json&)>> listeners_;
};

class CanvasGroup : public Component {
  ENG_TYPE(CanvasGroup, Component)
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  static void Describe(TypeBuilder<CanvasGroup>& t);
};

/// Whether widgets on `o` take presses: every canvas group above it must be interactable.
bool GroupsAllowInteraction(const SceneObject& o);

class Text : public Component {
  ENG_TYPE(Text, Component)
  std::string text;
  int fontSize = 24;
  Color color = Color::White();
  int alignment = 4;  // 0..8, rows top to bottom, columns left to right; 4 is centred
  static void Describe(TypeBuilder<Text>& t);
};

class Image : public Component {
  ENG_TYPE(Image, Component)
  Color color = Color::White();
  float fillAmount = 1;
  std::string sprite;  // resource path of the picture, empty for a plain rectangle
  static void Describe(TypeBuilder<Image>& t);
  Color32 Color8() const { return Color32::FromColor(color); }
};

/// Base of pressable widgets.
class Selectable : public Component {
  ENG_TYPE(Selectable, Component)
  bool interactable = true;
  /// Whether a press would be taken now: active, enabled, interactable, groups allowing.
  bool IsInteractable() const;
  static void Describe(TypeBuilder<Selectable>& t);
};

class Button : public Selectable {
  ENG_TYPE(Button, Selectable)
  Event onClick;
  /// A pointer click: invokes onClick when the button takes presses; false otherwise.
  bool Press();
  static void Describe(TypeBuilder<Button>& t);
};

class ToggleGroup;

class Toggle : public Selectable {
  ENG_TYPE(Toggle, Selectable)
  bool isOn = true;
  Ref<ToggleGroup> group;
  Event onValueChanged;
  /// Sets the state; a change invokes onValueChanged with the new state and informs the group.
  void SetIsOn(bool on);
  /// A pointer click: flips the state (a group may refuse to switch its last toggle off).
  bool Press();
  /// Joins its group; joining while on turns the group's other toggles off.
  void OnEnable() override;
  static void Describe(TypeBuilder<Toggle>& t);
};

class ToggleGroup : public Component {
  ENG_TYPE(ToggleGroup, Component)
  bool allowSwitchOff = false;
  /// Turns every other toggle of the group off.
  void NotifyOn(Toggle& on);
  bool AnyOtherOn(const Toggle& except) const;
  void Add(Toggle& t);
  void Remove(Toggle& t);
  static void Describe(TypeBuilder<ToggleGroup>& t);

private:
  std::vector<Ref<Toggle>> toggles_;
};

void RegisterTypes();

}  // namespace eng::ui

namespace eng {
template <>
struct Codec<ui::Event> {
  static Json Write(const ui::Event& e) { return Codec<std::vector<ui::EventCall>>::Write(e.calls); }
  static bool Read(const Json& j, ui::Event& e, const ReadContext& ctx, std::string& err) {
    return Codec<std::vector<ui::EventCall>>::Read(j, e.calls, ctx, err);
  }
  static void Copy(ui::Event& dst, const ui::Event& src, const Remap& remap) {
    Codec<std::vector<ui::EventCall>>::Copy(dst.calls, src.calls, remap);
  }
};
}  // namespace eng
