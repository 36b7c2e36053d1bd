/// UI widgets as components, their layout in anchored rectangles on canvases, and the UI pass that
/// lays them out, delivers pointer, key and text input to them and fills the frame's draw list.
///
/// Positions and sizes in RectBox, font sizes and corner radii are canvas units: pixels of the
/// canvas's reference resolution (1280×720 unless set). The canvas scaler turns them into screen
/// pixels; resolved rectangles (RectBox::ScreenRect, UiPass::RectOf) and pointer positions are
/// screen pixels from the bottom-left corner, as eng::Input and eng::DrawList use them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw2d.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/texture.h"

namespace eng {
class Input;
}

namespace eng::ui {

/// One call bound in scene data: the operation `method` of the first `component` on `target`, with
/// fixed JSON arguments, or with the event's own value when `args` is empty and the operation takes
/// one argument.
struct EventCall {
  ENG_STRUCT(EventCall)
  Ref<SceneObject> target;
  std::string component;
  std::string method;
  JsonBox args = JsonBox::Array();
  static void Describe(TypeBuilder<EventCall>& t);
};

/// A signal a scene file can bind: its bound calls (the scene data, copied with the component)
/// run first, then the handlers connected in code (which are not copied).
class Event : public Signal<const Json&> {
public:
  Event() = default;
  /// Copies carry the bound calls only (the field's value): handlers stay where they were connected.
  Event(const Event& other) : Signal(), calls(other.calls) {}
  Event& operator=(const Event& other) {
    calls = other.calls;
    return *this;
  }
  std::vector<EventCall> calls;
  /// `value` is the event's own value (a toggle's new state), null for a button.
  void Invoke(const Json& value) const;
  void Invoke() const;  // with a null value
};

// ---- pointer events ---------------------------------------------------------------------------

/// The pointer id of the mouse when it is not standing in for a touch.
inline constexpr int kMousePointer = -1;

enum class PointerEventKind : uint8_t { Down, Drag, EndDrag, Up, Click };

/// What a pointer handler receives. One value per delivery: `used` starts false for each event,
/// and a handler that sets it (Use) keeps the handlers after it from seeing that event.
struct PointerEventData {
  int pointerId = 0;          // the touch's finger id, or kMousePointer
  Vec2 position;              // screen pixels now
  Vec2 delta;                 // screen pixels moved since this pointer's previous event
  Vec2 pressPosition;         // screen pixels where it went down
  bool dragging = false;      // moved past the drag threshold since it went down
  Ref<SceneObject> pressObject;  // the object the press landed on
  bool used = false;
  void Use() { used = true; }
};

/// A pointer event bound in scene data (calls get the position as [x, y]) plus handlers in code
/// that see the event itself; bound calls run first, then handlers until one uses the event.
class PointerEvent : public Signal<PointerEventData&> {
public:
  PointerEvent() = default;
  /// As Event: copies carry the bound calls only.
  PointerEvent(const PointerEvent& other) : Signal(), calls(other.calls) {}
  PointerEvent& operator=(const PointerEvent& other) {
    calls = other.calls;
    return *this;
  }
  std::vector<EventCall> calls;
  void Invoke(PointerEventData& data) const;
};

/// Receives the pointer events that land on its object or its descendants: as
/// virtual hooks for a derived component, then as bound events. Handlers are reached nearest
/// object first, in component order on one object, up to the first Selectable.
class PointerEvents : public Component {
  ENG_TYPE(PointerEvents, Component)
  PointerEvent onPointerDown, onDrag, onEndDrag, onPointerUp, onClick;

  virtual void OnPointerDown(PointerEventData& /*e*/) {}
  /// Each frame the pointer moves while dragging (after the drag threshold is passed).
  virtual void OnDrag(PointerEventData& /*e*/) {}
  /// When a pointer that was dragging is released, before its up.
  virtual void OnEndDrag(PointerEventData& /*e*/) {}
  virtual void OnPointerUp(PointerEventData& /*e*/) {}
  /// Down and up on this handler's object or below it.
  virtual void OnPointerClick(PointerEventData& /*e*/) {}

  /// The hook, then (unless the hook used the event) the bound event of that kind.
  void Deliver(PointerEventKind kind, PointerEventData& e);
  static void Describe(TypeBuilder<PointerEvents>& t);
};

// ---- layout -----------------------------------------------------------------------------------

/// An anchored rectangle inside its parent's rectangle. The anchors are fractions of the parent
/// rectangle (0..1, bottom-left to top-right); the rectangle spans the anchors plus `sizeDelta`,
/// its `pivot` (a fraction of itself) sits at the anchors' pivot point plus `anchoredPosition`.
/// Equal anchors give a fixed-size box; anchors 0 and 1 with sizeDelta 0 fill the parent.
class RectBox : public Component {
  ENG_TYPE(RectBox, Component)
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};     // canvas units
  Vec2 anchoredPosition{0, 0};  // canvas units

  /// Anchors 0..1 with no margin: the box fills its parent.
  void Stretch();
  /// The rectangle from the last UI pass (screen pixels); empty before the first one.
  Rect ScreenRect() const { return rect_; }
  /// The rectangle in `parent` (screen pixels) with canvas units scaled by `scale`.
  Rect Resolve(Rect parent, float scale) const;
  static void Describe(TypeBuilder<RectBox>& t);

private:
  friend class UiPass;
  Rect rect_;
};

/// The root of a UI tree: the screen's rectangle, scaled so a layout made for the reference
/// resolution keeps its proportions on any screen. Canvases draw in ascending sortOrder (equal ones
/// in the order they were enabled); a canvas inside another one is a plain container.
class Canvas : public Component {
  ENG_TYPE(Canvas, Component)
  int sortOrder = 0;
  bool scaleWithScreen = true;             // false: canvas units are pixels × scaleFactor
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;          // 0 follows the width, 1 the height, between blends
  float scaleFactor = 1;                    // used when not scaling with the screen

  /// Screen pixels per canvas unit on a screen of `screen` pixels.
  float ScaleFor(Vec2 screen) const;
  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder<Canvas>& t);
};

class CanvasGroup : public Component {
  ENG_TYPE(CanvasGroup, Component)
  float alpha = 1;             // multiplies the alpha of everything drawn below
  bool interactable = true;    // false: widgets below take no presses
  bool blocksRaycasts = true;  // false: pointers pass through everything below
  static void Describe(TypeBuilder<CanvasGroup>& t);
};

/// Whether widgets on `o` take presses: every canvas group above it must be interactable.
bool GroupsAllowInteraction(const SceneObject& o);

// ---- graphics ---------------------------------------------------------------------------------

class Text : public Component {
  ENG_TYPE(Text, Component)
  std::string text;  // UTF-8; "\n" breaks lines
  int fontSize = 24;  // canvas units: the height of a line
  Color color = Color::White();
  int alignment = 4;  // 0..8, rows top to bottom, columns left to right; 4 is centred
  bool bold = false;
  bool wrap = true;            // false: long lines run past the rectangle instead of wrapping
  bool raycastTarget = false;  // labels let presses reach the widget they sit on
  static void Describe(TypeBuilder<Text>& t);
};

/// A picture made at run time for an Image (a brush, a painted layer): a rectangle of a texture in
/// pixels from its bottom-left corner, and its pivot as a fraction of that rectangle. An Image draws
/// the rectangle stretched over its own box, so the pivot only tells code that places the picture.
struct Sprite {
  Ref<const Texture> texture;  // not owned: reads as null once the texture is freed
  Rect rect;                   // pixels of `texture`
  Vec2 pivot{0.5f, 0.5f};
  /// The rectangle as texture coordinates 0..1; the whole texture when it has no pixels.
  Rect Uv() const;
};

class Image : public Component {
  ENG_TYPE(Image, Component)
  Color color = Color::White();
  float fillAmount = 1;  // 0..1, filled from the left
  std::string sprite;  // resource path of the picture, empty for a plain rectangle
  /// Set in code: drawn in place of `sprite` while its texture lives (scene files cannot name it).
  Sprite spriteObject;
  float cornerRadius = 0;  // canvas units
  bool raycastTarget = true;
  static void Describe(TypeBuilder<Image>& t);
  Color32 Color8() const { return Color32::FromColor(color); }
};

/// A texture drawn as it is: a picture by resource path, or one the renderer made (a camera's
/// target) set in code.
class RawImage : public Component {
  ENG_TYPE(RawImage, Component)
  Color color = Color::White();
  std::string texture;           // resource path; unused when textureObject is set
  Ref<const Texture> textureObject;  // set in code; reads as null once the texture is freed
  Vec2 uvOffset{0, 0};           // texture coordinates of the bottom-left corner
  Vec2 uvSize{1, 1};
  bool raycastTarget = true;
  static void Describe(TypeBuilder<RawImage>& t);
};

// ---- selectable widgets -----------------------------------------------------------------------

/// Base of pressable widgets. Its state tints the Image or RawImage on its own object: pressed
/// while a pointer holds it, disabled while it takes no presses; pressed also scales its subtree.
class Selectable : public Component {
  ENG_TYPE(Selectable, Component)
  bool interactable = true;
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
  float pressedScale = 0.96f;
  /// False: keys and the pad never select it, though pointers still press it. A driving HUD's
  /// buttons use it, so the arrow keys that steer the car do not wander over them.
  bool keyNavigation = true;
  /// Takes the key and pad selection each time it is shown (a dialog's confirm button), so Enter
  /// or the pad's south button answers the dialog at once.
  bool selectOnShow = false;
  /// Whether a press would be taken now: active, enabled, interactable, groups allowing.
  bool IsInteractable() const;
  /// Whether a pointer that went down on it is still held.
  bool IsPressed() const { return pressedBy_ > 0; }
  /// What multiplies its graphic's colour now.
  Color CurrentTint() const;

  /// Enter or the gamepad's south button while it is selected; false when that does nothing.
  virtual bool Submit() { return false; }
  /// A navigation move while it is selected; true when the widget used it (a slider moving its
  /// value), so the selection stays.
  virtual bool Navigate(Vec2 /*direction*/) { return false; }
  /// Pointer events reaching it (through the UI pass); the base does nothing.
  virtual void HandlePointer(PointerEventKind /*kind*/, PointerEventData& /*e*/) {}
  void OnEnable() override;
  static void Describe(TypeBuilder<Selectable>& t);

private:
  friend class UiPass;
  int pressedBy_ = 0;
  bool showPending_ = false;  // shown since the pass last looked (selectOnShow)
};

class Button : public Selectable {
  ENG_TYPE(Button, Selectable)
  Event onClick;
  /// The sound of a press (a sound resource path); empty for a silent button. Played by a sound
  /// source the button adds to its own object on the first press, unless the object already
  /// carries a source of its own (which keeps its clip).
  std::string clickSound = "Sounds/click";
  /// A pointer click: invokes onClick when the button takes presses; false otherwise.
  bool Press();
  bool Submit() override { return Press(); }
  void HandlePointer(PointerEventKind kind, PointerEventData& e) override;
  static void Describe(TypeBuilder<Button>& t);
};

class ToggleGroup;

class Toggle : public Selectable {
  ENG_TYPE(Toggle, Selectable)
  bool isOn = true;
  Ref<ToggleGroup> group;
  Ref<Image> graphic;  // the check mark: drawn only while on
  Event onValueChanged;
  /// Sets the state; a change invokes onValueChanged with the new state and informs the group.
  void SetIsOn(bool on);
  /// A pointer click: flips the state (a group may refuse to switch its last toggle off).
  bool Press();
  bool Submit() override { return Press(); }
  void HandlePointer(PointerEventKind kind, PointerEventData& e) override;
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

/// A value between minValue and maxValue, set by pressing or dragging along the widget's rectangle
/// or by navigation moves along its direction. It lays out `fillRect` (anchored from the start to
/// the value) and `handleRect` (anchored at the value) inside their parents.
class Slider : public Selectable {
  ENG_TYPE(Slider, Selectable)
  enum Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  int direction = LeftToRight;
  Ref<RectBox> fillRect;
  Ref<RectBox> handleRect;
  Event onValueChanged;  // the new value

  /// Clamps (and rounds, with wholeNumbers) the value; a change invokes onValueChanged.
  void SetValue(float v);
  /// The value as a fraction 0..1 of the range.
  float NormalizedValue() const;
  /// Sets the fill and handle anchors from the value.
  void PlaceParts();
  bool Navigate(Vec2 move) override;
  void HandlePointer(PointerEventKind kind, PointerEventData& e) override;
  static void Describe(TypeBuilder<Slider>& t);

private:
  void SetFromPointer(Vec2 position);
};

/// A one-line text box. A click or Submit focuses it; while focused it takes typed text
/// (eng::Input::TypedText) at its caret, Backspace, Delete, Left, Right, Home and End; Enter or
/// Escape ends the edit, as does a press anywhere else. It draws its text (or the placeholder
/// while empty) and, while focused, a blinking caret.
class InputField : public Selectable {
  ENG_TYPE(InputField, Selectable)
  std::string text;
  int characterLimit = 0;  // code points; 0: no limit
  int fontSize = 24;       // canvas units
  Color textColor = Color::Black();
  std::string placeholder;
  Color placeholderColor{0.5f, 0.5f, 0.5f, 1};
  Color caretColor = Color::Black();
  Event onValueChanged;  // the text after each change
  Event onEndEdit;       // the text when the edit ends

  void Focus();
  /// Ends the edit (onEndEdit) when focused; otherwise does nothing.
  void EndEdit();
  bool IsFocused() const;
  /// Replaces the text (cut to the limit) with the caret at its end; a change invokes onValueChanged.
  void SetText(std::string value);
  /// The caret as a count of code points before it.
  size_t CaretPosition() const;

  bool Submit() override;
  void HandlePointer(PointerEventKind kind, PointerEventData& e) override;
  void OnDisable() override;
  static void Describe(TypeBuilder<InputField>& t);

private:
  friend class UiPass;
  /// Applies this frame's keys and typed text; the pass calls it while the field is focused.
  void Edit(const Input& input);
  void Changed();
  size_t caret_ = 0;    // byte offset, on a code point boundary
  float scroll_ = 0;    // pixels the text is shifted left to keep the caret in view
  double focusedAt_ = 0;  // unscaled seconds; the caret blinks from there
  bool hasFocus_ = false;
};

// ---- the UI pass ------------------------------------------------------------------------------

/// Text measured with an average glyph width of 0.55 × size (1.05 times that when bold), lines of
/// `size`, wrapping at spaces: the stand-in until the renderer provides its font's metrics.
class AverageGlyphMeasure final : public TextMeasure {
public:
  Vec2 Measure(const std::string& text, float size, float wrapWidth, bool bold) const override;
};

/// The runtime system that runs the UI each frame in the render phase: lays out every canvas,
/// hit-tests pointers against it topmost first and delivers their events, moves the key and pad
/// selection, feeds the focused input field, then fills World().Single<DrawList>() in draw order:
/// canvases by sort order, objects depth first in sibling order, on each object its graphics in
/// component order. It clears the list before filling it, so the list never holds more than one
/// frame even with no renderer; other writers add to it after the UI pass (OnGuiPass). One per
/// runtime, as Runtime::Single<UiPass>(), never reset while the runtime runs frames.
class UiPass final : public RuntimeSystem {
public:
  /// Pixels a pointer moves from where it went down before drags begin.
  float dragThreshold = 10;
  /// The frame drawn around the widget selected by keys or pad.
  Color selectionColor{1.0f, 0.82f, 0.2f, 1};
  float selectionThickness = 3;  // canvas units

  void Render() override;

  /// The widget moved to by keys or pad, null when none; a pointer press clears it.
  Selectable* Selected() const { return selected_.get(); }
  void Select(Selectable* s) { selected_ = s; }
  /// The input field taking text, null when none.
  InputField* Focused() const { return focused_.get(); }
  /// Whether an input field wants text (the platform shows a keyboard, starts text input).
  bool TextInputWanted() const { return focused_.get() != nullptr; }
  /// Whether a pointer at `position` (screen pixels) lands on the UI, as laid out by the last pass;
  /// the game ignores such touches for driving.
  bool HitsUi(Vec2 position) const;
  /// The rectangle of `o` from the last pass; nullopt when it was not laid out (not under an active
  /// canvas, inactive).
  std::optional<Rect> RectOf(const SceneObject& o) const;

  /// The measure layout uses; the estimate until one is set (null sets the estimate back). A
  /// renderer that owns its measure hands it over with a deleter that does nothing, and sets null
  /// before it goes.
  void SetTextMeasure(std::shared_ptr<const TextMeasure> measure) { measure_ = std::move(measure); }
  const TextMeasure& Measure() const { return measure_ ? *measure_ : estimate_; }

  // Used by the widgets.
  void AddCanvas(Canvas& c);
  void RemoveCanvas(Canvas& c);
  /// Moves the focus (null: none); the field losing it ends its edit.
  void SetFocus(InputField* field);
  /// Drops the focus of `field` without ending its edit (it is going away).
  void ReleaseFocus(InputField& field);
  Runtime* World() const { return runtime_; }

private:
  friend UiPass& PassOf(Runtime& runtime);
  struct Node {
    SceneObject* object;
    Ref<SceneObject> ref;
    int parent;        // index, -1 for a canvas root
    size_t end;        // one past the last node of its subtree
    Rect rect;         // screen pixels
    float scale;       // screen pixels per canvas unit
    float alpha;       // canvas groups above, multiplied
    bool raycast;      // no group above stops pointers
    bool target;       // has something a pointer lands on
  };
  struct Pointer {
    int id = 0;
    Vec2 position, pressPosition;
    bool dragging = false;
    Ref<SceneObject> pressObject;
    std::vector<Ref<Component>> receivers;  // PointerEvents and Selectables, in delivery order
    Ref<Selectable> pressed;
    bool seen = false;      // still held this frame
    bool released = false;  // its up was delivered this frame
  };
  struct Sample {
    int id;
    Vec2 position;
    bool held;
  };

  void Layout();
  void LayoutTree(SceneObject& o, int parent, Rect parentRect, float scale, float alpha, bool raycast);
  int HitTest(Vec2 position) const;
  std::vector<Ref<Component>> ReceiversAt(int node) const;
  void Deliver(PointerEventKind kind, const std::vector<Ref<Component>>& receivers, Pointer& p, PointerEventData& e);
  bool ProcessPointers(const Input& input);
  void PointerDown(Pointer& p, Vec2 position);
  void PointerMove(Pointer& p, Vec2 position);
  void PointerUp(Pointer& p);
  bool ProcessKeys(const Input& input);
  void Draw(DrawList& list) const;
  /// An input field's text (scrolled to keep the caret in view) and blinking caret in `r`.
  void DrawField(InputField& field, const Rect& r, float px, float alpha, DrawList& list) const;
  int NodeOf(const SceneObject* o) const;

  Runtime* runtime_ = nullptr;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Node> nodes_;
  std::vector<const Image*> hiddenGraphics_;
  std::vector<Pointer> pointers_;
  Ref<Selectable> selected_;
  Ref<InputField> focused_;
  int64_t focusedFrame_ = -1;
  std::shared_ptr<const TextMeasure> measure_;
  AverageGlyphMeasure estimate_;
};

/// The runtime's UI pass (made on first use; InstallUi adds it to the frame).
UiPass& PassOf(Runtime& runtime);
/// The text measure of the runtime's UI; the renderer sets its own with SetTextMeasure.
void SetTextMeasure(Runtime& runtime, std::shared_ptr<const TextMeasure> measure);
const TextMeasure& GetTextMeasure(Runtime& runtime);

void RegisterTypes();

}  // namespace eng::ui

namespace eng {
/// Adds the UI pass to the runtime's render phase (once; later calls return the same pass). The
/// renderer draws the list it fills at the end of the frame.
ui::UiPass& InstallUi(Runtime& runtime);

template <>
struct Codec<ui::Event> {
  static Json Write(const ui::Event& e);
  static bool Read(const Json& j, ui::Event& e, const ReadContext& ctx, std::string& err);
  static void Copy(ui::Event& dst, const ui::Event& src, const Remap& remap);
};

template <>
struct Codec<ui::PointerEvent> {
  static Json Write(const ui::PointerEvent& e);
  static bool Read(const Json& j, ui::PointerEvent& e, const ReadContext& ctx, std::string& err);
  static void Copy(ui::PointerEvent& dst, const ui::PointerEvent& src, const Remap& remap);
};
}  // namespace eng
