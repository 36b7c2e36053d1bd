// The UI pass: layout of the canvases, pointer, key and text input, and filling the draw list.
#include <algorithm>
#include <cmath>

#include "engine/controls.h"
#include "engine/display_options.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"

namespace eng::ui {
namespace {

Vec2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// p ↦ p × k + offset: the press scale of the widgets above a node, composed.
/// Turns v by `degrees` anticlockwise (screen y points up).
Vec2 Turned(Vec2 v, float degrees) {
  const float a = degrees * 0.0174532925f, c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

/// Where a node's layout rectangle lands on screen: scaled by pressed widgets above it
/// (k, offset), then turned with the ancestors that are turned about their z axis (a steering
/// wheel turns its spoke): p -> Turned(p, turn) + shift.
struct Placement {
  float k = 1;
  Vec2 offset;
  float turn = 0;
  Vec2 shift;
  Rect Apply(const Rect& r) const { return {r.x * k + offset.x, r.y * k + offset.y, r.width * k, r.height * k}; }
  Vec2 Turn(Vec2 p) const { return turn == 0 ? p + shift : Turned(p, turn) + shift; }
  /// `r` moved so that its centre lands where the turn puts it (its size unchanged).
  Rect Moved(const Rect& r, Vec2 centre) const {
    const Vec2 c = Turn(centre);
    return {c.x - r.width / 2, c.y - r.height / 2, r.width, r.height};
  }
};

Color Tinted(Color c, const Color& tint, float alpha) {
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * alpha};
}

template <class T>
T* Live(Component* c) {
  return c && c->Enabled() && !c->PendingDestroy() ? dynamic_cast<T*>(c) : nullptr;
}

}  // namespace

UiPass& PassOf(Runtime& runtime) {
  UiPass& pass = runtime.Single<UiPass>();
  pass.runtime_ = &runtime;
  return pass;
}

void SetTextMeasure(Runtime& runtime, std::shared_ptr<const TextMeasure> measure) { PassOf(runtime).SetTextMeasure(std::move(measure)); }
const TextMeasure& GetTextMeasure(Runtime& runtime) { return PassOf(runtime).Measure(); }

void UiPass::AddCanvas(Canvas& c) {
  if (std::none_of(canvases_.begin(), canvases_.end(), [&](const Ref<Canvas>& r) { return r.get() == &c; })) canvases_.emplace_back(c);
}

void UiPass::RemoveCanvas(Canvas& c) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [&](const Ref<Canvas>& r) { return !r || r.get() == &c; }),
                  canvases_.end());
}

void UiPass::SetFocus(InputField* field) {
  InputField* old = focused_.get();
  if (old == field) return;
  focused_ = field;
  if (field) {
    field->hasFocus_ = true;
    field->caret_ = field->text.size();
    field->focusedAt_ = runtime_ ? runtime_->Time().unscaledTime : 0;
    // The key that gave the focus is not also an edit.
    focusedFrame_ = runtime_ ? runtime_->Time().frameCount : -1;
  }
  if (old) {
    old->hasFocus_ = false;
    old->scroll_ = 0;
    old->onEndEdit.Invoke(Json(old->text));
  }
}

void UiPass::ReleaseFocus(InputField& field) {
  field.hasFocus_ = false;
  if (focused_.get() == &field) focused_ = nullptr;
}

// ---- layout -----------------------------------------------------------------------------------

void UiPass::Layout() {
  nodes_.clear();
  hiddenGraphics_.clear();
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& r) { return !r; }), canvases_.end());
  std::vector<Canvas*> roots;
  for (const Ref<Canvas>& r : canvases_) {
    Canvas* c = r.get();
    if (!c->ActiveAndEnabled() || c->PendingDestroy()) continue;
    bool nested = false;
    for (const SceneObject* p = c->Owner().Parent(); p && !nested; p = p->Parent())
      for (Canvas* above : p->GetAll<Canvas>()) nested = nested || above->ActiveAndEnabled();
    if (!nested) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  const Vec2 screen = runtime_->Single<Input>().ScreenSize();
  // The player's interface size applies to the screen-scaled canvases only: one with a fixed
  // factor (a picture made without its HUD) keeps it.
  const float wanted = runtime_->Single<DisplayOptions>().uiScale;
  const float uiScale = std::isfinite(wanted) ? std::clamp(wanted, 0.5f, 2.0f) : 1.0f;
  for (Canvas* c : roots)
    LayoutTree(c->Owner(), -1, {0, 0, screen.x, screen.y}, c->ScaleFor(screen) * (c->scaleWithScreen ? uiScale : 1.0f), 1, true);
}

void UiPass::LayoutTree(SceneObject& o, int parent, Rect parentRect, float scale, float alpha, bool raycast) {
  if (!o.ActiveInHierarchy() || o.PendingDestroy()) return;
  Rect rect = parentRect;
  if (RectBox* box = o.Get<RectBox>(); box && box->Enabled()) {
    if (parent >= 0) {
      rect = box->Resolve(parentRect, scale);  // a canvas is the whole screen
      // The object's own x and y scale grow or shrink its rectangle about its pivot: a fuel bar
      // showing a level, a pulse on a button.
      const Vec3 own = o.LocalScale();
      if (own.x != 1 || own.y != 1) {
        const float px = rect.x + rect.width * box->pivot.x, py = rect.y + rect.height * box->pivot.y;
        rect.width *= std::max(0.0f, own.x);
        rect.height *= std::max(0.0f, own.y);
        rect.x = px - rect.width * box->pivot.x;
        rect.y = py - rect.height * box->pivot.y;
      }
    }
    box->rect_ = rect;
  }
  bool target = false;
  for (const auto& comp : o.Components()) {
    Component* c = comp.get();
    if (!c->Enabled() || c->PendingDestroy()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c)) {
      alpha *= Clamp01(g->alpha);
      raycast = raycast && g->blocksRaycasts;
    } else if (auto* image = dynamic_cast<Image*>(c)) {
      target = target || image->raycastTarget;
    } else if (auto* raw = dynamic_cast<RawImage*>(c)) {
      target = target || raw->raycastTarget;
    } else if (auto* text = dynamic_cast<Text*>(c)) {
      target = target || text->raycastTarget;
    } else if (dynamic_cast<Selectable*>(c) || dynamic_cast<PointerEvents*>(c)) {
      target = true;
    }
    if (auto* slider = dynamic_cast<Slider*>(c)) slider->PlaceParts();  // before its parts are laid out
    if (auto* toggle = dynamic_cast<Toggle*>(c); toggle && !toggle->isOn && toggle->graphic)
      hiddenGraphics_.push_back(toggle->graphic.get());
  }
  const int index = static_cast<int>(nodes_.size());
  nodes_.push_back(Node{&o, Ref<SceneObject>(o), parent, 0, rect, scale, alpha, raycast, target});
  for (size_t i = 0; i < o.ChildCount(); ++i) LayoutTree(*o.Child(i), index, rect, scale, alpha, raycast);
  nodes_[static_cast<size_t>(index)].end = nodes_.size();
}

int UiPass::NodeOf(const SceneObject* o) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].object == o && nodes_[i].ref) return static_cast<int>(i);
  return -1;
}

std::optional<Rect> UiPass::RectOf(const SceneObject& o) const {
  const int i = NodeOf(&o);
  if (i < 0) return std::nullopt;
  return nodes_[static_cast<size_t>(i)].rect;
}

// ---- pointers ---------------------------------------------------------------------------------

int UiPass::HitTest(Vec2 position) const {
  for (size_t i = nodes_.size(); i-- > 0;) {
    const Node& n = nodes_[i];
    if (n.raycast && n.target && n.ref && n.rect.Contains(position)) return static_cast<int>(i);
  }
  return -1;
}

bool UiPass::HitsUi(Vec2 position) const { return HitTest(position) >= 0; }

std::vector<Ref<Component>> UiPass::ReceiversAt(int node) const {
  std::vector<Ref<Component>> out;
  for (int j = node; j >= 0; j = nodes_[static_cast<size_t>(j)].parent) {
    const Node& n = nodes_[static_cast<size_t>(j)];
    if (!n.ref) break;
    bool stop = false;
    for (const auto& comp : n.object->Components()) {
      if (Live<PointerEvents>(comp.get())) out.emplace_back(comp.get());
      if (Live<Selectable>(comp.get())) {
        out.emplace_back(comp.get());
        stop = true;  // the nearest widget takes the press, not one it sits on
      }
    }
    if (stop) break;
  }
  return out;
}

void UiPass::Deliver(PointerEventKind kind, const std::vector<Ref<Component>>& receivers, Pointer& p, PointerEventData& e) {
  e.pointerId = p.id;
  e.pressPosition = p.pressPosition;
  e.dragging = p.dragging;
  e.pressObject = p.pressObject;
  e.used = false;
  const std::vector<Ref<Component>> list = receivers;  // a handler may start a new press list
  for (const Ref<Component>& r : list) {
    Component* c = r.get();
    if (!c || !c->ActiveAndEnabled() || c->PendingDestroy()) continue;
    if (auto* handler = dynamic_cast<PointerEvents*>(c)) handler->Deliver(kind, e);
    else if (auto* widget = dynamic_cast<Selectable*>(c)) widget->HandlePointer(kind, e);
    if (e.used) break;
  }
}

void UiPass::PointerDown(Pointer& p, Vec2 position) {
  p.position = p.pressPosition = position;
  p.dragging = false;
  const int hit = HitTest(position);
  p.pressObject = hit >= 0 ? nodes_[static_cast<size_t>(hit)].ref : Ref<SceneObject>();
  p.receivers = hit >= 0 ? ReceiversAt(hit) : std::vector<Ref<Component>>{};
  selected_ = nullptr;  // the mark is for key and pad use; a press means the player is touching
  if (InputField* field = focused_.get();
      field && std::none_of(p.receivers.begin(), p.receivers.end(), [&](const Ref<Component>& r) { return r.get() == field; }))
    SetFocus(nullptr);
  for (const Ref<Component>& r : p.receivers)
    if (auto* s = dynamic_cast<Selectable*>(r.get()); s && s->IsInteractable()) {
      ++s->pressedBy_;
      p.pressed = s;
    }
  PointerEventData e;
  e.position = position;
  Deliver(PointerEventKind::Down, p.receivers, p, e);
}

void UiPass::PointerMove(Pointer& p, Vec2 position) {
  const Vec2 delta = position - p.position;
  if (delta == Vec2{}) return;
  p.position = position;
  if (!p.dragging && (position - p.pressPosition).Length() >= dragThreshold) p.dragging = true;
  if (!p.dragging) return;
  PointerEventData e;
  e.position = position;
  e.delta = delta;
  Deliver(PointerEventKind::Drag, p.receivers, p, e);
}

void UiPass::PointerUp(Pointer& p) {
  PointerEventData e;
  e.position = p.position;
  if (p.dragging) Deliver(PointerEventKind::EndDrag, p.receivers, p, e);
  Deliver(PointerEventKind::Up, p.receivers, p, e);
  if (Selectable* s = p.pressed.get()) s->pressedBy_ = std::max(0, s->pressedBy_ - 1);
  p.pressed = nullptr;
  // A click is a press and a release on the same widget: the handlers the release would reach
  // that the press reached too.
  const int hit = HitTest(p.position);
  if (hit < 0) return;
  const std::vector<Ref<Component>> under = ReceiversAt(hit);
  std::vector<Ref<Component>> clicked;
  for (const Ref<Component>& r : p.receivers)
    if (r && std::any_of(under.begin(), under.end(), [&](const Ref<Component>& u) { return u.get() == r.get(); })) clicked.push_back(r);
  if (!clicked.empty()) Deliver(PointerEventKind::Click, clicked, p, e);
}

bool UiPass::ProcessPointers(const Input& input) {
  std::vector<Sample> samples;
  for (const Touch& t : input.Touches())
    samples.push_back({t.fingerId, t.position, t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled});
  // The mouse counts on its own only when it is not already standing in as a touch.
  if (samples.empty()) samples.push_back({kMousePointer, input.MousePosition(), input.GetMouseButton(MouseButton::Left)});

  bool acted = false;
  for (Pointer& p : pointers_) p.seen = false;
  for (const Sample& s : samples) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == s.id; });
    if (it == pointers_.end()) {
      if (!s.held && s.id == kMousePointer) continue;  // the mouse resting
      Pointer p;
      p.id = s.id;
      p.seen = s.held;
      PointerDown(p, s.position);
      if (s.held) pointers_.push_back(std::move(p));
      else PointerUp(p);  // a touch that began and ended within one frame is still a tap
      acted = true;
      continue;
    }
    const Vec2 before = it->position;
    PointerMove(*it, s.position);
    acted = acted || (it->dragging && before != it->position);
    if (s.held) {
      it->seen = true;
    } else {
      PointerUp(*it);
      it->released = true;
      acted = true;
    }
  }
  // A pointer that vanished without ending (a lost touch) is released where it was last seen.
  for (Pointer& p : pointers_)
    if (!p.seen && !p.released) {
      PointerUp(p);
      acted = true;
    }
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return !p.seen; }), pointers_.end());
  return acted;
}

// ---- keys and pad -----------------------------------------------------------------------------

bool UiPass::ProcessKeys(const Input& input) {
  if (Selectable* s = selected_.get(); s && (!s->IsInteractable() || !s->keyNavigation || NodeOf(&s->Owner()) < 0))
    selected_ = nullptr;
  if (InputField* field = focused_.get()) {
    if (!field->ActiveAndEnabled() || field->PendingDestroy()) {
      ReleaseFocus(*field);
    } else {
      if (runtime_->Time().frameCount != focusedFrame_) field->Edit(input);
      return true;  // keys belong to the field while it has the focus
    }
  }

  // A widget shown with selectOnShow takes the selection (the newest shown, in draw order, wins).
  for (const Node& n : nodes_) {
    if (!n.ref) continue;
    for (const auto& comp : n.object->Components())
      if (auto* s = Live<Selectable>(comp.get()); s && s->showPending_ && s->IsInteractable()) {
        s->showPending_ = false;
        if (s->keyNavigation) selected_ = s;
      }
  }

  const Controls& controls = runtime_->Single<Controls>();
  auto pressed = [&](Action a) { return controls.Pressed(input, a); };
  Vec2 move;
  if (pressed(Action::MenuUp)) move = {0, 1};
  else if (pressed(Action::MenuDown)) move = {0, -1};
  else if (pressed(Action::MenuLeft)) move = {-1, 0};
  else if (pressed(Action::MenuRight)) move = {1, 0};
  const bool submit = pressed(Action::MenuConfirm);
  if (move == Vec2{} && !submit) return false;

  auto interactableAt = [this](size_t i) -> Selectable* {
    if (!nodes_[i].ref) return nullptr;
    for (const auto& comp : nodes_[i].object->Components())
      if (auto* s = Live<Selectable>(comp.get()); s && s->IsInteractable() && s->keyNavigation) return s;
    return nullptr;
  };
  Selectable* current = selected_.get();
  if (move != Vec2{}) {
    if (!current) {
      // The first move only shows where the selection starts: the first widget in draw order.
      for (size_t i = 0; i < nodes_.size() && !current; ++i) current = interactableAt(i);
    } else if (!current->Navigate(move)) {
      const Vec2 from = Centre(nodes_[static_cast<size_t>(NodeOf(&current->Owner()))].rect);
      Selectable* best = nullptr;
      float bestScore = 0;
      for (size_t i = 0; i < nodes_.size(); ++i) {
        Selectable* s = interactableAt(i);
        if (!s || s == current) continue;
        const Vec2 v = Centre(nodes_[i].rect) - from;
        const float along = v.x * move.x + v.y * move.y;
        if (along <= 0.5f) continue;
        // Prefer what lies straight ahead over what is nearer but off to the side.
        const float score = along + 2 * std::fabs(v.x * move.y - v.y * move.x);
        if (!best || score < bestScore) {
          best = s;
          bestScore = score;
        }
      }
      if (best) current = best;
    }
    selected_ = current;
  }
  // Nothing to select: the keys were not the interface's (they may be driving a car).
  if (!current) return false;
  if (submit) current->Submit();
  return true;
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

/// The tint of the first live selectable on `o`; while it is pressed it shrinks `at` (the
/// widget and everything on it) about the centre of `rect`.
Color PressTint(SceneObject& o, const Rect& rect, Placement& at) {
  for (const auto& comp : o.Components())
    if (auto* s = Live<Selectable>(comp.get())) {
      if (s->IsPressed() && s->IsInteractable() && s->pressedScale > 0) {
        const Vec2 c = Centre(rect);
        at.offset = at.offset + c * ((1 - s->pressedScale) * at.k);
        at.k *= s->pressedScale;
      }
      return s->CurrentTint();
    }
  return Color::White();
}

/// Where one widget lands on screen, in pixels.
struct WidgetFrame {
  Rect r;           // its layout rectangle after the presses above, before any turn
  Rect drawn;       // its graphics: centre moved by the turns (they are drawn turned by `rotation`)
  Rect upright;     // its texts: centre moved by the ancestors' turns only, never turned
  float rotation;   // degrees anticlockwise, its own turn and its ancestors'
  float px;         // screen pixels per canvas unit here
  Placement below;  // what its children start from
};

/// The widget's own turn about its pivot (a needle, a steering wheel) comes from its rotation
/// about z; its graphics turn with it, then everything turns with the ancestors.
WidgetFrame FrameOf(SceneObject& o, const Rect& rect, float scale, const Placement& at) {
  WidgetFrame f;
  f.r = at.Apply(rect);
  f.px = scale * at.k;
  float ownTurn = 0;
  Vec2 pivotAt = Centre(f.r);
  if (const Quat q = o.LocalRotation(); q.z != 0) {
    const Vec3 across = q * Vec3{1, 0, 0};
    ownTurn = std::atan2(across.y, across.x) * 57.2957795f;
    if (const RectBox* box = o.Get<RectBox>()) pivotAt = {f.r.x + f.r.width * box->pivot.x, f.r.y + f.r.height * box->pivot.y};
  }
  const Vec2 ownCentre = ownTurn == 0 ? Centre(f.r) : Turned(Centre(f.r) - pivotAt, ownTurn) + pivotAt;
  f.drawn = at.Moved(f.r, ownCentre);
  f.upright = at.Moved(f.r, Centre(f.r));
  f.rotation = at.turn + ownTurn;
  f.below = at;
  if (ownTurn != 0) {
    f.below.turn = at.turn + ownTurn;
    f.below.shift = Turned(pivotAt - Turned(pivotAt, ownTurn), at.turn) + at.shift;
  }
  return f;
}

void DrawImage(const Image& image, const WidgetFrame& f, const Color& tint, float alpha, DrawList& list) {
  DrawQuad q;
  q.rect = f.drawn;
  q.color = Tinted(image.color, tint, alpha);
  if (const Texture* made = image.spriteObject.texture.get()) {
    q.texture = made;
    q.uv = image.spriteObject.Uv();
  } else {
    q.texturePath = image.sprite;
  }
  q.fillAmount = Clamp01(image.fillAmount);
  q.cornerRadius = std::max(0.0f, image.cornerRadius * f.px);
  // Turned images are drawn turned; presses still land on their upright rectangles.
  q.rotation = f.rotation;
  if (q.color.a > 0) list.Add(q);
}

void DrawRawImage(const RawImage& raw, const WidgetFrame& f, const Color& tint, float alpha, DrawList& list) {
  DrawQuad q;
  q.rect = f.drawn;
  q.rotation = f.rotation;
  q.color = Tinted(raw.color, tint, alpha);
  q.texture = raw.textureObject.get();
  if (!q.texture) q.texturePath = raw.texture;
  q.uv = {raw.uvOffset.x, raw.uvOffset.y, raw.uvSize.x, raw.uvSize.y};
  if (q.color.a > 0) list.Add(q);
}

void DrawTextWidget(const Text& text, const WidgetFrame& f, float alpha, const TextMeasure& measure, DrawList& list) {
  if (text.text.empty()) return;
  DrawText t;
  t.rect = f.upright;
  t.text = text.text;
  t.size = static_cast<float>(text.fontSize) * f.px;
  t.color = Tinted(text.color, Color::White(), alpha);
  t.align = static_cast<TextAlign>(std::clamp(text.alignment, 0, 8));
  t.bold = text.bold;
  if (!text.wrap) {
    // Widen the box along its alignment so the renderer's wrapping never triggers.
    const float need = measure.Measure(text.text, t.size, 0, text.bold).x + 2;
    if (need > f.r.width) {
      const int column = text.alignment % 3;
      t.rect.x -= column == 0 ? 0 : (column == 1 ? (need - f.r.width) / 2 : need - f.r.width);
      t.rect.width = need;
    }
  }
  if (t.color.a > 0) list.Add(t);
}

/// A frame `thickness` pixels wide, as far outside `around` as it is wide.
void DrawSelectionFrame(const Rect& around, float thickness, const Color& color, DrawList& list) {
  const float th = thickness, g = th;
  const float x0 = around.x - g - th, y0 = around.y - g - th, w = around.width + 2 * (g + th), h = around.height + 2 * (g + th);
  for (const Rect& edge : {Rect{x0, y0, w, th}, Rect{x0, y0 + h - th, w, th}, Rect{x0, y0 + th, th, h - 2 * th},
                           Rect{x0 + w - th, y0 + th, th, h - 2 * th}}) {
    DrawQuad q;
    q.rect = edge;
    q.color = color;
    list.Add(q);
  }
}

}  // namespace

void UiPass::DrawField(InputField& field, const Rect& r, float px, float alpha, DrawList& list) const {
  const TextMeasure& measure = Measure();
  const float size = static_cast<float>(field.fontSize) * px;
  const float pad = 8 * px;
  const Rect area{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
  const bool focused = field.hasFocus_;
  const float caretX = focused ? measure.Measure(field.text.substr(0, std::min(field.caret_, field.text.size())), size, 0, false).x : 0;
  // Keep the caret in view by shifting the text left.
  if (!focused) field.scroll_ = 0;
  else if (caretX - field.scroll_ > area.width) field.scroll_ = caretX - area.width;
  else if (caretX < field.scroll_) field.scroll_ = caretX;
  const bool empty = field.text.empty();
  const std::string& shown = empty ? field.placeholder : field.text;
  if (!shown.empty()) {
    DrawText t;
    t.text = shown;
    t.size = size;
    t.rect = {area.x - field.scroll_, r.y, std::max(area.width + field.scroll_, measure.Measure(shown, size, 0, false).x + 2), r.height};
    t.color = Tinted(empty ? field.placeholderColor : field.textColor, Color::White(), alpha);
    t.align = TextAlign::Left;
    t.clip = area;
    list.Add(t);
  }
  if (focused && std::fmod(runtime_->Time().unscaledTime - field.focusedAt_, 1.0) < 0.5) {
    DrawQuad caret;
    caret.rect = {area.x + caretX - field.scroll_, r.y + (r.height - size) / 2, std::max(1.0f, 2 * px), size};
    caret.color = Tinted(field.caretColor, Color::White(), alpha);
    list.Add(caret);
  }
}

void UiPass::Draw(DrawList& list) const {
  const TextMeasure& measure = Measure();
  const int selected = selected_ ? NodeOf(&selected_->Owner()) : -1;
  std::vector<Placement> placed(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    Placement at = n.parent >= 0 ? placed[static_cast<size_t>(n.parent)] : Placement{};
    if (!n.ref) {
      placed[i] = at;
      continue;
    }
    const Color tint = PressTint(*n.object, n.rect, at);
    const WidgetFrame f = FrameOf(*n.object, n.rect, n.scale, at);
    placed[i] = f.below;
    if (n.alpha > 0.001f) {
      for (const auto& comp : n.object->Components()) {
        Component* c = comp.get();
        if (auto* image = Live<Image>(c)) {
          if (std::find(hiddenGraphics_.begin(), hiddenGraphics_.end(), image) == hiddenGraphics_.end())
            DrawImage(*image, f, tint, n.alpha, list);
        } else if (auto* raw = Live<RawImage>(c)) {
          DrawRawImage(*raw, f, tint, n.alpha, list);
        } else if (auto* text = Live<Text>(c)) {
          DrawTextWidget(*text, f, n.alpha, measure, list);
        } else if (auto* field = Live<InputField>(c)) {
          DrawField(*field, f.r, f.px, n.alpha, list);
        }
      }
    }
    // The selection frame goes over the selected widget and everything on it.
    if (selected >= 0 && i + 1 == nodes_[static_cast<size_t>(selected)].end) {
      const Node& s = nodes_[static_cast<size_t>(selected)];
      DrawSelectionFrame(placed[static_cast<size_t>(selected)].Apply(s.rect), selectionThickness * s.scale, selectionColor, list);
    }
  }
}

void UiPass::Render() {
  if (!runtime_) return;
  DrawList& list = runtime_->Single<DrawList>();
  list.Clear();
  Layout();
  const Input& input = runtime_->Single<Input>();
  const bool pointers = ProcessPointers(input);
  const bool keys = ProcessKeys(input);
  if (pointers || keys) Layout();  // handlers may have shown, hidden or moved widgets
  Draw(list);
}

}  // namespace eng::ui

namespace eng {
ui::UiPass& InstallUi(Runtime& runtime) {
  ui::UiPass& pass = ui::PassOf(runtime);
  runtime.AddSystem(&pass);
  return pass;
}
}  // namespace eng
