// UI widget behaviour: bound events, presses, toggle groups, sliders, anchored boxes and canvases.
#include "engine/ui.h"

#include "engine/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace eng::ui {

// Turns clicks, key moves and code calls into widget state, and widget state into events. An event
// first runs the calls bound to it by component and method name, then the listeners connected in
// code. UiPass drives much of this: it hands pointer events to HandlePointer, resolves boxes
// against their parents and asks sliders to place their parts before those parts are laid out.
// Toggle and Slider change through one setter that ignores an unchanged value and fires the event
// last. The codecs at the end store an event as its list of bound calls.
void EventCall::Describe(TypeBuilder<EventCall>& t) {
  t.Field("target", &EventCall::target).Field("component", &EventCall::component).Field("method", &EventCall::method).Field("args", &EventCall::args);
}

namespace {
/// Runs scene-bound calls with the event's value.
void InvokeCalls(const std::vector<EventCall>& calls, const Json& value) {
  // Copy first: a call may rebind this event.
  const std::vector<EventCall> bound = calls;
  // A binding that fails is logged and skipped, so the remaining ones still run. Target and
  // component are looked up afresh at each invocation, as an earlier call in the list may have
  // removed them.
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
    const Json& fixed = *c.args;
    // Arguments fixed in the binding win over the event's value, provided they are a non-empty
    // array. With a value of true, fixed [3] calls with [3] and fixed [] calls with [true]. With
    // no value, fixed [3] still gives [3] and a bare 5 is wrapped as [5].
    const bool passValue = (!fixed.is_array() || fixed.empty()) && !value.is_null();
    const Json args = passValue ? Json::array({value}) : (fixed.is_array() ? fixed : Json::array({fixed}));
    const TypeInfo* owner = nullptr;
    const MethodInfo* m = comp->Type().FindMethod(c.method, args.size(), &owner);
    // The event's value is an offer, not a demand: a method without parameters can be bound to an
    // event that carries one. Fixed arguments get no such second lookup, so a wrong count there is
    // reported below.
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
}
}  // namespace

// Bound calls come before listeners connected in code, so a listener sees whatever the calls
// changed.
void Event::Invoke(const Json& value) const {
  InvokeCalls(calls, value);
  Emit(value);
}

// Null stands for "no value": InvokeCalls then uses the fixed arguments as they are, and code
// listeners receive the null.
void Event::Invoke() const { Invoke(Json(nullptr)); }

// ---- pointer events ---------------------------------------------------------------------------

void PointerEvent::Invoke(PointerEventData& data) const {
  // The position travels as one value, which InvokeCalls wraps again: (3, 4) becomes the argument
  // list [[3, 4]], so a bound method takes one argument, or none. Testing for calls first saves
  // building the Json on every drag step.
  if (!calls.empty()) InvokeCalls(calls, Json::array({data.position.x, data.position.y}));
  // Bound calls get just the position and cannot mark the event used; code listeners get the data
  // itself and can.
  EmitUntil([&data] { return data.used; }, data);
}

// The component's own hook goes first and can keep the event from the bound one by setting used.
// UiPass clears used before handing an event round and stops at the first receiver that leaves it
// set.
void PointerEvents::Deliver(PointerEventKind kind, PointerEventData& e) {
  void (PointerEvents::*hook)(PointerEventData&) = nullptr;
  const PointerEvent* bound = nullptr;
  // There is no default case: a new kind needs its own line here, or both pointers are still null
  // when they are used below.
  switch (kind) {
    case PointerEventKind::Down: hook = &PointerEvents::OnPointerDown; bound = &onPointerDown; break;
    case PointerEventKind::Drag: hook = &PointerEvents::OnDrag; bound = &onDrag; break;
    case PointerEventKind::EndDrag: hook = &PointerEvents::OnEndDrag; bound = &onEndDrag; break;
    case PointerEventKind::Up: hook = &PointerEvents::OnPointerUp; bound = &onPointerUp; break;
    case PointerEventKind::Click: hook = &PointerEvents::OnPointerClick; bound = &onClick; break;
  }
  (this->*hook)(e);
  if (!e.used) bound->Invoke(e);
}

void PointerEvents::Describe(TypeBuilder<PointerEvents>& t) {
  t.Field("onPointerDown", &PointerEvents::onPointerDown).Field("onDrag", &PointerEvents::onDrag);
  t.Field("onEndDrag", &PointerEvents::onEndDrag).Field("onPointerUp", &PointerEvents::onPointerUp);
  t.Field("onClick", &PointerEvents::onClick);
}

// ---- layout -----------------------------------------------------------------------------------

void RectBox::Describe(TypeBuilder<RectBox>& t) {
  t.Field("anchorMin", &RectBox::anchorMin).Field("anchorMax", &RectBox::anchorMax).Field("pivot", &RectBox::pivot);
  t.Field("sizeDelta", &RectBox::sizeDelta).Field("anchoredPosition", &RectBox::anchoredPosition);
  t.Method("Stretch", &RectBox::Stretch);
}

// Makes Resolve return the parent's rectangle exactly. The pivot can stay as it is, because with
// no offset the pivot share added to the corner is subtracted again.
void RectBox::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

// The parent is in screen pixels, while sizeDelta and anchoredPosition are in canvas units and so
// take the scale. In an 800 by 600 parent at the origin with scale 2, anchors and pivot at 0.5,
// sizeDelta (100, 40) and anchoredPosition (10, 0) give size 200 by 80, pivot at (420, 300) and
// corner at (320, 260).
Rect RectBox::Resolve(Rect parent, float scale) const {
  const Vec2 lo{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
  const Vec2 hi{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
  // sizeDelta adds to the span between the anchors, so it is the whole size only where the anchors
  // coincide. On a stretched box a negative value insets it: 800 pixels with -20 at scale 1 leaves
  // 780.
  const Vec2 size = (hi - lo) + sizeDelta * scale;
  const Vec2 pivotAt{lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x * scale,
                     lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y * scale};
  return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Field("sortOrder", &Canvas::sortOrder).Field("scaleWithScreen", &Canvas::scaleWithScreen);
  t.Field("referenceResolution", &Canvas::referenceResolution).Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.Field("scaleFactor", &Canvas::scaleFactor);
}

float Canvas::ScaleFor(Vec2 screen) const {
  if (!scaleWithScreen) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // Keeps zero and negative sizes away from the divisions and logarithms below.
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blending the logarithms keeps the scale the same whichever way the screen differs.
  const float byWidth = std::log2(screen.x / referenceResolution.x);
  const float byHeight = std::log2(screen.y / referenceResolution.y);
  // With a reference of 800 by 600, a 1600 by 600 screen has logarithms 1 and 0: a match of 0
  // gives 2, a match of 1 gives 1, and 0.5 gives about 1.41. A 400 by 600 screen at 0.5 gives
  // about 0.71, the exact inverse.
  return std::exp2(Lerp(byWidth, byHeight, Clamp01(matchWidthOrHeight)));
}

// Nested canvases register as well; UiPass::Layout picks out the outermost active ones. Adding a
// canvas twice leaves one entry.
void Canvas::OnEnable() { PassOf(World()).AddCanvas(*this); }
void Canvas::OnDisable() { PassOf(World()).RemoveCanvas(*this); }

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha).Field("interactable", &CanvasGroup::interactable).Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

// Walks from the object itself up to its root. A single enabled group that is not interactable
// blocks everything beneath it, and a group further in cannot lift that.
bool GroupsAllowInteraction(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->Parent())
    for (CanvasGroup* g : p->GetAll<CanvasGroup>())
      if (g->Enabled() && !g->interactable) return false;
  return true;
}

// ---- graphics ---------------------------------------------------------------------------------

void Text::Describe(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("color", &Text::color).Field("alignment", &Text::alignment);
  t.Field("bold", &Text::bold).Field("wrap", &Text::wrap).Field("raycastTarget", &Text::raycastTarget);
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Field("color", &Image::color).Field("fillAmount", &Image::fillAmount).Field("sprite", &Image::sprite);
  t.Field("cornerRadius", &Image::cornerRadius).Field("raycastTarget", &Image::raycastTarget);
}

// The texture's type lives in the render part, which a program of the engine's core alone does not
// link; the sanitizer's dynamic type check of this call would need it, so it is left out here.
__attribute__((no_sanitize("vptr"))) Rect Sprite::Uv() const {
  const Texture* t = texture.get();
  // Without a usable texture the whole unit square is returned, which also avoids dividing by
  // zero. Otherwise pixels become fractions: {64, 0, 32, 32} in a 256 by 128 texture is {0.25, 0,
  // 0.125, 0.25}.
  if (!t || t->Width() <= 0 || t->Height() <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(t->Width()), h = static_cast<float>(t->Height());
  return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}

void RawImage::Describe(TypeBuilder<RawImage>& t) {
  t.Field("color", &RawImage::color).Field("texture", &RawImage::texture).Field("uvOffset", &RawImage::uvOffset);
  t.Field("uvSize", &RawImage::uvSize).Field("raycastTarget", &RawImage::raycastTarget);
}

// ---- selectable widgets -----------------------------------------------------------------------

void Selectable::Describe(TypeBuilder<Selectable>& t) {
  t.Field("interactable", &Selectable::interactable).Field("pressedTint", &Selectable::pressedTint);
  t.Field("disabledTint", &Selectable::disabledTint).Field("pressedScale", &Selectable::pressedScale);
  t.Field("keyNavigation", &Selectable::keyNavigation).Field("selectOnShow", &Selectable::selectOnShow);
  t.Method("IsInteractable", &Selectable::IsInteractable);
}

// Worked out anew on each call, including the walk up the parents, so a change to a group above
// takes effect at once.
bool Selectable::IsInteractable() const {
  return interactable && ActiveAndEnabled() && !PendingDestroy() && GroupsAllowInteraction(Owner());
}

Color Selectable::CurrentTint() const {
  // Tested before the press, so a widget disabled while held down shows as disabled. White leaves
  // colours unchanged when the tint is multiplied in.
  if (!IsInteractable()) return disabledTint;
  if (IsPressed()) return pressedTint;
  return Color::White();
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("onClick", &Button::onClick).Field("clickSound", &Button::clickSound).Method("Press", &Button::Press);
}

// Returns false just when the button refuses the press; a missing sound does not count as failure.
bool Button::Press() {
  if (!IsInteractable()) return false;
  if (!clickSound.empty()) {
    AudioSource* source = Owner().Get<AudioSource>();
    if (!source) {
      source = &Owner().Add<AudioSource>();
      source->playOnAwake = false;
      source->clip = clickSound;
    }
    // A source that was already on the object with another clip is left alone, neither changed nor
    // played.
    if (source->clip == clickSound) source->Play();
  }
  onClick.Invoke();
  return true;
}

void Button::HandlePointer(PointerEventKind kind, PointerEventData&) {
  // UiPass sends a click when the release lands on a widget the press also reached, so sliding off
  // before letting go cancels the press.
  if (kind == PointerEventKind::Click) Press();
}

void Toggle::Describe(TypeBuilder<Toggle>& t) {
  t.Field("isOn", &Toggle::isOn).Field("group", &Toggle::group).Field("graphic", &Toggle::graphic);
  t.Field("onValueChanged", &Toggle::onValueChanged);
  t.Method("SetIsOn", &Toggle::SetIsOn).Method("Press", &Toggle::Press);
}

// UiPass::ProcessKeys takes this request and clears it once the widget is interactable. Setting it
// on every enable makes a widget that is shown again ask for the selection again.
void Selectable::OnEnable() { showPending_ = selectOnShow; }

void Toggle::OnEnable() {
  // The base call arms selectOnShow; without it a toggle would never take the selection when
  // shown.
  Selectable::OnEnable();
  ToggleGroup* g = group.get();
  if (!g) return;
  g->Add(*this);
  // A toggle that joins while on (a copied row) takes over, so the group still has one on.
  if (isOn) g->NotifyOn(*this);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  // isOn is already set here, so the others switch off while this one counts as on. If A is on and
  // B is switched on, A's event fires with false before B's fires with true. Switching off does
  // not call the group, which ends the recursion.
  if (ToggleGroup* g = group.get(); g && on) g->NotifyOn(*this);
  onValueChanged.Invoke(Json(on));
}

bool Toggle::Press() {
  if (!IsInteractable()) return false;
  if (isOn) {
    ToggleGroup* g = group.get();
    // This rule binds presses alone; SetIsOn(false) from code can still leave the group with none
    // on. The press counts as handled although nothing changes.
    if (g && !g->allowSwitchOff && !g->AnyOtherOn(*this)) return true;  // the group keeps one on
  }
  SetIsOn(!isOn);
  return true;
}

void Toggle::HandlePointer(PointerEventKind kind, PointerEventData&) {
  if (kind == PointerEventKind::Click) Press();
}

void ToggleGroup::Describe(TypeBuilder<ToggleGroup>& t) { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

void ToggleGroup::Add(Toggle& t) {
  if (std::none_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return r.get() == &t; })) toggles_.emplace_back(t);
}
// Also sweeps out entries whose toggle no longer exists.
void ToggleGroup::Remove(Toggle& t) {
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return !r || r.get() == &t; }),
                 toggles_.end());
}
void ToggleGroup::NotifyOn(Toggle& on) {
  // Iterates over a copy because SetIsOn fires events, and a handler may add or remove members
  // meanwhile.
  const auto members = toggles_;
  for (const Ref<Toggle>& r : members)
    if (Toggle* t = r.get(); t && t != &on && t->isOn) t->SetIsOn(false);
}
bool ToggleGroup::AnyOtherOn(const Toggle& except) const {
  return std::any_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return r && r.get() != &except && r->isOn; });
}

void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Field("minValue", &Slider::minValue).Field("maxValue", &Slider::maxValue).Field("value", &Slider::value);
  t.Field("wholeNumbers", &Slider::wholeNumbers).Field("direction", &Slider::direction);
  t.Field("fillRect", &Slider::fillRect).Field("handleRect", &Slider::handleRect).Field("onValueChanged", &Slider::onValueChanged);
  t.Method("SetValue", &Slider::SetValue).Method("NormalizedValue", &Slider::NormalizedValue);
}

void Slider::SetValue(float v) {
  // Ordering the limits lets minValue exceed maxValue, since std::clamp requires its lower bound
  // first.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // A NaN would pass through the clamp and differ from any stored value, itself included.
  if (std::isnan(v)) return;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Keeps a drag from repeating the event: with whole numbers from 0 to 10, moving from 3.2 to 3.4
  // stays at 3 and fires nothing.
  if (v == value) return;
  value = v;
  // Anchors move before the event, so handlers find the parts matching the new value.
  PlaceParts();
  onValueChanged.Invoke(Json(value));
}

float Slider::NormalizedValue() const {
  const float range = maxValue - minValue;
  if (std::fabs(range) < 1e-9f) return 0;
  // Numerator and range share a sign, so swapped limits work: from 10 to 0, a value of 7.5 gives
  // -2.5 / -10 = 0.25. The clamp covers a value field written directly, past SetValue.
  return Clamp01((value - minValue) / range);
}

// Sets anchors only; RectBox::Resolve turns them into pixels at the next layout. UiPass calls this
// during each layout too, so a value written straight to the field also shows.
void Slider::PlaceParts() {
  const float t = NormalizedValue();
  const bool vertical = direction == BottomToTop || direction == TopToBottom;
  const bool reversed = direction == RightToLeft || direction == TopToBottom;
  // Measured from the left or bottom edge. At a quarter, RightToLeft gives 0.75, and the fill
  // spans 0.75 to 1.
  const float at = reversed ? 1 - t : t;
  auto along = [vertical](Vec2& v, float x) { (vertical ? v.y : v.x) = x; };
  auto across = [vertical](Vec2& v, float x) { (vertical ? v.x : v.y) = x; };
  if (RectBox* fill = fillRect.get()) {
    along(fill->anchorMin, reversed ? at : 0);
    along(fill->anchorMax, reversed ? 1 : at);
    across(fill->anchorMin, 0);
    across(fill->anchorMax, 1);
  }
  if (RectBox* handle = handleRect.get()) {
    // Equal anchors leave no span along the track, so the handle's length there comes from its
    // sizeDelta.
    along(handle->anchorMin, at);
    along(handle->anchorMax, at);
    across(handle->anchorMin, 0);
    across(handle->anchorMax, 1);
  }
}

void Slider::SetFromPointer(Vec2 position) {
  const std::optional<Rect> r = PassOf(World()).RectOf(Owner());
  // The rectangle comes from the latest layout; a slider that was not part of it ignores the
  // pointer.
  if (!r) return;
  const bool vertical = direction == BottomToTop || direction == TopToBottom;
  const float length = vertical ? r->height : r->width;
  if (length <= 0) return;
  float t = Clamp01(vertical ? (position.y - r->y) / length : (position.x - r->x) / length);
  if (direction == RightToLeft || direction == TopToBottom) t = 1 - t;
  // Runs from minValue, not from the smaller limit, to mirror NormalizedValue. For RightToLeft
  // over 0 to 10, a pointer a quarter of the way from the left gives 0.75 and so 7.5.
  SetValue(Lerp(minValue, maxValue, t));
}

void Slider::HandlePointer(PointerEventKind kind, PointerEventData& e) {
  // A press jumps straight to the pointer. Interactability is checked per event, so disabling the
  // slider in mid-drag stops it following.
  if ((kind == PointerEventKind::Down || kind == PointerEventKind::Drag) && IsInteractable()) SetFromPointer(e.position);
}

// True tells UiPass the move was used up, and the selection stays put. That holds at the end of
// the range too, where SetValue changes nothing; a move across the slider returns false and goes
// on to the next widget.
bool Slider::Navigate(Vec2 move) {
  if (!IsInteractable()) return false;
  const bool vertical = direction == BottomToTop || direction == TopToBottom;
  float sign = vertical ? move.y : move.x;
  if (sign == 0) return false;
  if (direction == RightToLeft || direction == TopToBottom) sign = -sign;
  const float step = wholeNumbers ? 1.0f : (maxValue - minValue) / 10;
  SetValue(value + (sign > 0 ? step : -step));
  return true;
}

// EventCall is described above but not registered here: it is a value held inside events, not a
// component.
void RegisterTypes() {
  RegisterType<PointerEvents>();
  RegisterType<RectBox>();
  RegisterType<Canvas>();
  RegisterType<CanvasGroup>();
  RegisterType<Text>();
  RegisterType<Image>();
  RegisterType<RawImage>();
  RegisterType<Selectable>();
  RegisterType<Button>();
  RegisterType<Toggle>();
  RegisterType<ToggleGroup>();
  RegisterType<Slider>();
  RegisterType<InputField>();
}

}  // namespace eng::ui

namespace eng {

// Listeners connected in code are not written, only the bound calls.
Json Codec<ui::Event>::Write(const ui::Event& e) { return Codec<std::vector<ui::EventCall>>::Write(e.calls); }
bool Codec<ui::Event>::Read(const Json& j, ui::Event& e, const ReadContext& ctx, std::string& err) {
  return Codec<std::vector<ui::EventCall>>::Read(j, e.calls, ctx, err);
}
// The copy takes over the bound calls, with remap passed along for the references in them;
// listeners on either side are untouched.
void Codec<ui::Event>::Copy(ui::Event& dst, const ui::Event& src, const Remap& remap) {
  Codec<std::vector<ui::EventCall>>::Copy(dst.calls, src.calls, remap);
}

// Same stored form as a plain Event: a list of calls.
Json Codec<ui::PointerEvent>::Write(const ui::PointerEvent& e) { return Codec<std::vector<ui::EventCall>>::Write(e.calls); }
bool Codec<ui::PointerEvent>::Read(const Json& j, ui::PointerEvent& e, const ReadContext& ctx, std::string& err) {
  return Codec<std::vector<ui::EventCall>>::Read(j, e.calls, ctx, err);
}
void Codec<ui::PointerEvent>::Copy(ui::PointerEvent& dst, const ui::PointerEvent& src, const Remap& remap) {
  Codec<std::vector<ui::EventCall>>::Copy(dst.calls, src.calls, remap);
}

}  // namespace eng
