// UI widget behaviour: bound events, presses, toggle groups.
#include "engine/ui.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"

namespace eng::ui {

void EventCall::Describe(TypeBuilder<EventCall>& t) {
  t.Field("target", &EventCall::target).Field("component", &EventCall::component).Field("method", &EventCall::method).Field("args", &EventCall::args);
}

void Event::Invoke(const Json& value) const {
  // Copy first: a call may rebind this event.
  const std::vector<EventCall> bound = calls;
  for (const EventCall& c : bound) {
    SceneObject* target = c.target.get();
    if (!target) {
      log::Error("Event: the target of " + c.component + "." + c.method + " is gone");
      continue;
    }
    Component* comp = target->GetByTypeName(c.component);
    if (!comp) {
      log::Error("Event: " + target->Path() + " has no " + c.component);
      continue;
    }
    const bool passValue = (!c.args.is_array() || c.args.empty()) && !value.is_null();
    const Json args = passValue ? Json::array({value}) : (c.args.is_array() ? c.args : Json::array({c.args}));
    const TypeInfo* owner = nullptr;
    const MethodInfo* m = comp->Type().FindMethod(c.method, args.size(), &owner);
    if (!m && passValue) {
      m = comp->Type().FindMethod(c.method, 0, &owner);
      if (m) {
        Json result;
        std::string err;
        m->callJson(owner->fromObject(comp), Json::array(), ReadContext{Runtime::Current()}, result, err);
        continue;
      }
    }
    if (!m) {
      log::Error("Event: " + c.component + " has no operation " + c.method + " taking " + std::to_string(args.size()) + " argument(s)");
      continue;
    }
    Json result;
    std::string err;
    if (!m->callJson(owner->fromObject(comp), args, ReadContext{Runtime::Current()}, result, err))
      log::Error("Event: " + c.component + "." + c.method + ": " + err);
  }
  const auto listeners = listeners_;
  for (const auto& l : listeners) l(value);
}

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha).Field("interactable", &CanvasGroup::interactable).Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

bool GroupsAllowInteraction(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->Parent())
    for (CanvasGroup* g : p->GetAll<CanvasGroup>())
      if (g->Enabled() && !g->interactable) return false;
  return true;
}

void Text::Describe(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("color", &Text::color).Field("alignment", &Text::alignment);
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Field("color", &Image::color).Field("fillAmount", &Image::fillAmount).Field("sprite", &Image::sprite);
}

void Selectable::Describe(TypeBuilder<Selectable>& t) {
  t.Field("interactable", &Selectable::interactable).Method("IsInteractable", &Selectable::IsInteractable);
}

bool Selectable::IsInteractable() const {
  return interactable && ActiveAndEnabled() && !PendingDestroy() && GroupsAllowInteraction(Owner());
}

void Button::Describe(TypeBuilder<Button>& t) { t.Field("onClick", &Button::onClick).Method("Press", &Button::Press); }

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

void Toggle::Describe(TypeBuilder<Toggle>& t) {
  t.Field("isOn", &Toggle::isOn).Field("group", &Toggle::group).Field("onValueChanged", &Toggle::onValueChanged);
  t.Method("SetIsOn", &Toggle::SetIsOn).Method("Press", &Toggle::Press);
}

void Toggle::OnEnable() {
  ToggleGroup* g = group.get();
  if (!g) return;
  g->Add(*this);
  // A toggle that joins while on (a copied row) takes over, so the group still has one on.
  if (isOn) g->NotifyOn(*this);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  if (ToggleGroup* g = group.get(); g && on) g->NotifyOn(*this);
  onValueChanged.Invoke(Json(on));
}

bool Toggle::Press() {
  if (!IsInteractable()) return false;
  if (isOn) {
    ToggleGroup* g = group.get();
    if (g && !g->allowSwitchOff && !g->AnyOtherOn(*this)) return true;  // the group keeps one on
  }
  SetIsOn(!isOn);
  return true;
}

void ToggleGroup::Describe(TypeBuilder<ToggleGroup>& t) { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

void ToggleGroup::Add(Toggle& t) {
  if (std::none_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return r.get() == &t; })) toggles_.emplace_back(t);
}
void ToggleGroup::Remove(Toggle& t) {
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return !r || r.get() == &t; }),
                 toggles_.end());
}
void ToggleGroup::NotifyOn(Toggle& on) {
  const auto members = toggles_;
  for (const Ref<Toggle>& r : members)
    if (Toggle* t = r.get(); t && t != &on && t->isOn) t->SetIsOn(false);
}
bool ToggleGroup::AnyOtherOn(const Toggle& except) const {
  return std::any_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return r && r.get() != &except && r->isOn; });
}

void RegisterTypes() {
  RegisterType<CanvasGroup>();
  RegisterType<Text>();
  RegisterType<Image>();
  RegisterType<Selectable>();
  RegisterType<Button>();
  RegisterType<Toggle>();
  RegisterType<ToggleGroup>();
}

}  // namespace eng::ui
