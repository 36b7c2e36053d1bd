// The settings screen: its widgets made in code from the settings table, tab by tab.
#include "flow/SettingsScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "flow/DialogStack.h"
#include "settings/ProfileFormat.h"

namespace {

// The colours of the game's dialogs (tools/content/level_hud.py).
const eng::Color kPanel{0.1f, 0.11f, 0.14f, 0.94f};
const eng::Color kAccent{1, 0.72f, 0.2f, 1};
const eng::Color kQuiet{0.27f, 0.29f, 0.34f, 1};
const eng::Color kTrack{0.18f, 0.19f, 0.23f, 1};
const eng::Color kInk{0.07f, 0.08f, 0.1f, 1};
const eng::Color kWhite = eng::Color::White();
const eng::Color kDim{0.75f, 0.77f, 0.82f, 1};

// Sizes and positions in this file are canvas units at full scale; Place and the corner radii
// multiply them by gFit.
constexpr float kBoxWidth = 1040, kBoxHeight = 640;
// Offsets from the top edge of the box, negative being downwards: row n stands at -182 - 52 * n.
// Rows are 46 high, which leaves a gap of 6 between them.
constexpr float kRowsTop = -182, kRowStep = 52;
const char* const kTabNames[] = {"Controls", "Display", "Graphics", "Audio"};

// The scale the screen is being built at: below 1 when its box would not fit the canvas (a large
// interface size on a small screen). Set by SettingsScreen before it builds; one screen builds at
// a time, on the main thread.
float gFit = 1;

// Both anchors are the same point, so sizeDelta is the whole size of the box rather than an
// addition to a stretched one. Callers pass unscaled values; scaling them beforehand would apply
// gFit twice.
eng::ui::RectBox& Place(eng::SceneObject& o, eng::Vec2 anchor, eng::Vec2 size, eng::Vec2 at, eng::Vec2 pivot = {0.5f, 0.5f}) {
  auto& box = o.Add<eng::ui::RectBox>();
  box.anchorMin = box.anchorMax = anchor;
  box.pivot = pivot;
  box.sizeDelta = size * gFit;
  box.anchoredPosition = at * gFit;
  return box;
}

eng::ui::Text& Label(eng::SceneObject& parent, const std::string& name, const std::string& text, int size, eng::Color color,
                     int alignment, eng::Vec2 anchor, eng::Vec2 boxSize, eng::Vec2 at, eng::Vec2 pivot = {0.5f, 0.5f}) {
  eng::SceneObject& o = parent.World().CreateObject(name, &parent);
  o.SetLayer(parent.Layer());
  Place(o, anchor, boxSize, at, pivot);
  auto& t = o.Add<eng::ui::Text>();
  t.text = text;
  // Font sizes are whole numbers: 22 at a scale of 0.8 is 17.6 and becomes 18. The lower bound of
  // 1 keeps a very small scale from giving size 0.
  t.fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * gFit)));
  t.color = color;
  t.alignment = alignment;
  t.wrap = false;
  return t;
}

/// The label of a slot's bindings on one device ("W / Up", "Left stick X"), or "-" for none.
std::string BindingText(const eng::Controls& controls, const SettingsScreen::Slot& slot, eng::Device device) {
  std::string out;
  // A slot is an action, a device and a sign together, so the two directions of steering list
  // their bindings apart.
  for (const eng::Binding& b : controls.SlotBindings({slot.action, device, slot.sign})) {
    if (!out.empty()) out += " / ";
    out += eng::Controls::Label(b);
  }
  return out.empty() ? "-" : out;
}

// Page 0 holds the value rows; the binding pages follow, rounded up so a part-filled last page
// counts. With 26 slots and, say, 8 rows a page, (26 + 7) / 8 = 4 binding pages, 5 in all.
int PageCount() {
  const int slots = static_cast<int>(SettingsScreen::Slots().size());
  return 1 + (slots + SettingsScreen::kBindingRowsPerPage - 1) / SettingsScreen::kBindingRowsPerPage;
}

}  // namespace

// Built once on first use and kept for the whole process, so references into it stay valid. A
// slot's position is its number: Rebuild cuts the pages by it, and the binding buttons pass it to
// BeginBinding. Reordering the list therefore moves rows between pages and changes what a given
// number binds.
const std::vector<SettingsScreen::Slot>& SettingsScreen::Slots() {
  static const std::vector<Slot> slots = [] {
    // What the player calls each action on the screen, in the order the player thinks of them.
    const std::pair<eng::Action, const char*> named[] = {
        {eng::Action::Throttle, "Accelerate"}, {eng::Action::Brake, "Brake / reverse"},
        {eng::Action::Handbrake, "Handbrake"}, {eng::Action::Horn, "Horn"},
        {eng::Action::HighBeam, "High beam"}, {eng::Action::IndicatorLeft, "Left indicator"},
        {eng::Action::IndicatorRight, "Right indicator"}, {eng::Action::Hazard, "Hazard lights"},
        {eng::Action::Camera, "Camera"}, {eng::Action::Pause, "Pause"}, {eng::Action::Reset, "Reset the car"},
        {eng::Action::Gear, "Drive / reverse"}, {eng::Action::ShiftUp, "Shift up"},
        {eng::Action::ShiftDown, "Shift down"}, {eng::Action::Map, "Map"}, {eng::Action::TimeSlower, "Slower day"},
        {eng::Action::TimeFaster, "Faster day"}, {eng::Action::Screenshot, "Screenshot"},
        {eng::Action::MenuUp, "Menu up"}, {eng::Action::MenuDown, "Menu down"}, {eng::Action::MenuLeft, "Menu left"},
        {eng::Action::MenuRight, "Menu right"}, {eng::Action::MenuConfirm, "Menu confirm"},
        {eng::Action::MenuBack, "Menu back"}};
    // Steering is one action with two directions, so it takes two slots that differ in sign; the
    // other actions have one slot with sign 1.
    std::vector<Slot> out = {{eng::Action::Steer, -1, "Steer left"}, {eng::Action::Steer, 1, "Steer right"}};
    for (const auto& [a, label] : named) out.push_back({a, 1, label});
    return out;
  }();
  return slots;
}

void SettingsScreen::Describe(eng::TypeBuilder<SettingsScreen>& t) {
  t.Field("tab", &SettingsScreen::tab).Field("page", &SettingsScreen::page);
  t.Method("Open", &SettingsScreen::Open).Method("Close", &SettingsScreen::Close);
  t.Method("ShowTab", &SettingsScreen::ShowTab).Method("NextPage", &SettingsScreen::NextPage);
  t.Method("PreviousPage", &SettingsScreen::PreviousPage).Method("BeginBinding", &SettingsScreen::BeginBinding);
  t.Method("ResetControls", &SettingsScreen::ResetControls).Method("CalibrateTilt", &SettingsScreen::CalibrateTilt);
  t.Method("Status", &SettingsScreen::Status);
}

// Tab and page are reset before the object is activated, so that the rebuild in OnEnable already
// draws the first tab. The Rebuild here also serves a screen that was active all along.
void SettingsScreen::Open() {
  tab = 0;
  page = 0;
  Owner().SetActive(true);
  Rebuild();
}

// A waiting binding is ended first because EndBinding also makes the box take presses again, which
// OnDisable does not do.
void SettingsScreen::Close() {
  if (waiting_) EndBinding("");
  Owner().SetActive(false);
}

void SettingsScreen::OnSetUp() { Build(); }

void SettingsScreen::OnEnable() {
  // Also wipes the message left from the last time the screen was open.
  SetStatus(World().Single<ProfileStatus>().readOnly
                ? "This profile is from a newer version of the game: changes here last until it closes"
                : "");
  Rebuild();
  // Keys and the pad start on the first tab each time the screen opens.
  if (!tabButtons_.empty())
    if (eng::ui::Image* first = tabButtons_.front().get())
      eng::ui::PassOf(World()).Select(first->Owner().Get<eng::ui::Button>());
}

// The dialog is made closable at once: the countdown in closableInFrames_ runs in OnFrame and
// cannot be relied on while the screen is disabled.
void SettingsScreen::OnDisable() {
  waiting_.reset();
  closableInFrames_ = 0;
  Closable(true);
}

// The caption goes into a child named "Label"; Rebuild and AddBindingRow find it by that name to
// recolour or resize it, so the name must stay the same in all three.
eng::SceneObject& SettingsScreen::MakeButton(eng::SceneObject& parent, const std::string& name, const std::string& caption,
                                             eng::Vec2 anchor, eng::Vec2 size, eng::Vec2 at, bool accent) {
  eng::SceneObject& o = World().CreateObject(name, &parent);
  o.SetLayer(parent.Layer());
  Place(o, anchor, size, at);
  auto& image = o.Add<eng::ui::Image>();
  image.color = accent ? kAccent : kQuiet;
  image.cornerRadius = 12 * gFit;
  o.Add<eng::ui::Button>();
  Label(o, "Label", caption, 22, accent ? kInk : kWhite, 4, {0.5f, 0.5f}, size, {0, 0});
  return o;
}

// Makes the lasting frame of the screen: title, tab buttons, status line, Back button and an empty
// "Rows" object that Rebuild fills. It runs at set-up and again from Refit after the old box is
// destroyed, so each kept reference is assigned anew and the tab list is emptied first. A caller
// that wants rows must call Rebuild afterwards.
void SettingsScreen::Build() {
  // Must come before the first Place or Label, which read the scale from gFit.
  gFit = fit_;
  eng::SceneObject& self = Owner();
  eng::SceneObject& box = World().CreateObject("Box", &self);
  box.SetLayer(self.Layer());
  Place(box, {0.5f, 0.5f}, {kBoxWidth, kBoxHeight}, {0, 0});
  auto& panel = box.Add<eng::ui::Image>();
  panel.color = kPanel;
  panel.cornerRadius = 22 * gFit;
  box.Add<eng::ui::CanvasGroup>();  // takes no presses or moves while a binding waits for its key
  box_ = &box;
  Label(box, "Title", "Settings", 34, kAccent, 4, {0.5f, 1}, {400, 50}, {0, -40});
  tabButtons_.clear();
  // kTabNames needs one entry per SettingsTab, in the same order. The centres are 246 apart around
  // the middle: -369, -123, 123 and 369 for tabs 0 to 3, which leaves 16 between buttons 230 wide.
  for (int i = 0; i < static_cast<int>(SettingsTab::Count); ++i) {
    eng::SceneObject& b = MakeButton(box, std::string("Tab") + kTabNames[i], kTabNames[i], {0.5f, 1}, {230, 56},
                                     {(static_cast<float>(i) - 1.5f) * 246, -104}, false);
    const int32_t n = i;
    // Handlers of the lasting frame go into subscriptions_, those of the rows into
    // rowSubscriptions_, because the rows are replaced far more often than the frame.
    subscriptions_ += b.Get<eng::ui::Button>()->onClick.Connect([this, n](const eng::Json&) { ShowTab(n); });
    tabButtons_.emplace_back(b.Get<eng::ui::Image>());
  }
  eng::SceneObject& rows = World().CreateObject("Rows", &box);
  rows.SetLayer(box.Layer());
  // Fills the box, so rows anchored to the top or bottom of this object are measured from the
  // edges of the box itself.
  rows.Add<eng::ui::RectBox>().Stretch();
  rows_ = &rows;
  status_text_ = &Label(box, "Status", "", 20, kDim, 4, {0.5f, 0}, {kBoxWidth - 80, 30}, {0, 106});
  eng::SceneObject& back = MakeButton(box, "BtnBack", "Back", {0.5f, 0}, {240, 60}, {0, 52}, true);
  subscriptions_ += back.Get<eng::ui::Button>()->onClick.Connect([this](const eng::Json&) { Close(); });
  // The dialog's back key presses this screen's own Back, unless the scene named another.
  if (auto* dialog = self.Get<StackedDialog>(); dialog && (!dialog->backButton || dialog->backButton->Owner().IsChildOf(self)))
    dialog->backButton = back.Get<eng::ui::Button>();
}

// Ignored while a binding waits, since a rebuild would change the page under it. A number outside
// the tabs goes to the nearest one, so -1 shows the first.
void SettingsScreen::ShowTab(int32_t tabNumber) {
  if (waiting_) return;
  tab = std::clamp(tabNumber, 0, static_cast<int32_t>(SettingsTab::Count) - 1);
  page = 0;
  SetStatus("");
  Rebuild();
}

void SettingsScreen::NextPage() {
  if (waiting_) return;
  // After the last page comes page 0 again.
  page = (page + 1) % PageCount();
  Rebuild();
}

void SettingsScreen::PreviousPage() {
  if (waiting_) return;
  // Adding PageCount() - 1 steps back by one without going negative: with 5 pages, page 0 gives (0
  // + 4) % 5 = 4, the last.
  page = (page + PageCount() - 1) % PageCount();
  Rebuild();
}

// Throws the rows away and makes them again from tab, page and the current bindings, so callers
// change that state first and then call this. Nothing is kept in the row widgets: setting values
// come back through RefreshValues and binding captions through BindingText.
void SettingsScreen::Rebuild() {
  eng::SceneObject* rows = rows_.get();
  if (!rows) return;
  // Handlers and widget references are dropped before the widgets they belong to are destroyed.
  rowSubscriptions_.Clear();
  values_.clear();
  page_text_ = nullptr;
  // Runs from the last child to the first, so the indices still to come stay right even if a
  // destroyed child leaves the list at once.
  for (size_t i = rows->ChildCount(); i-- > 0;) World().Destroy(rows->Child(i));
  for (size_t i = 0; i < tabButtons_.size(); ++i)
    if (eng::ui::Image* img = tabButtons_[i].get()) {
      // The chosen tab gets the accent colour with dark text; the others are quiet with white
      // text.
      const bool chosen = static_cast<int32_t>(i) == tab;
      img->color = chosen ? kAccent : kQuiet;
      if (eng::SceneObject* l = img->Owner().FindChild("Label"))
        if (auto* t = l->Get<eng::ui::Text>()) t->color = chosen ? kInk : kWhite;
    }
  // gFit is shared by the whole source file, so it is set again here in case another screen has
  // built since.
  gFit = fit_;
  float y = kRowsTop;
  // Page 0 of the controls tab falls through to the value rows below, like the other tabs.
  if (tab == static_cast<int32_t>(SettingsTab::Controls) && page > 0) {
    const std::vector<Slot>& slots = Slots();
    Label(*rows, "HeadKeys", "Keyboard", 20, kDim, 4, {0.5f, 1}, {240, 26}, {60, y + 32});
    Label(*rows, "HeadPad", "Gamepad", 20, kDim, 4, {0.5f, 1}, {240, 26}, {320, y + 32});
    // Page 1 starts at slot 0. If a page held 8 rows, page 4 would start at slot 24 and the limit
    // in the loop would end it after slot 25, the last of the 26.
    const size_t first = static_cast<size_t>(page - 1) * kBindingRowsPerPage;
    for (size_t i = first; i < std::min(slots.size(), first + kBindingRowsPerPage); ++i, y -= kRowStep)
      AddBindingRow(slots[i], static_cast<int32_t>(i), y);
  } else {
    for (const SettingSpec& s : PlayerSettings::Table()) {
      if (static_cast<int32_t>(s.tab) != tab) continue;
      AddValueRow(s, y);
      y -= kRowStep;
    }
  }
  if (tab == static_cast<int32_t>(SettingsTab::Controls)) {
    // The pages of the controls tab, and its own actions.
    const float bottom = 52;
    eng::SceneObject& prev = MakeButton(*rows, "BtnPrevious", "<", {0, 0}, {64, 60}, {72, bottom}, false);
    eng::SceneObject& next = MakeButton(*rows, "BtnNext", ">", {0, 0}, {64, 60}, {296, bottom}, false);
    // The count leaves out page 0, which is called "Feel": of 5 pages the second reads "Bindings
    // 1/4".
    page_text_ = &Label(*rows, "Page", page == 0 ? "Feel" : "Bindings " + std::to_string(page) + "/" + std::to_string(PageCount() - 1),
                        20, kWhite, 4, {0, 0}, {150, 40}, {184, bottom});
    rowSubscriptions_ += prev.Get<eng::ui::Button>()->onClick.Connect([this](const eng::Json&) { PreviousPage(); });
    rowSubscriptions_ += next.Get<eng::ui::Button>()->onClick.Connect([this](const eng::Json&) { NextPage(); });
    eng::SceneObject& reset = MakeButton(*rows, "BtnResetControls", "Default keys", {1, 0}, {220, 60}, {-150, bottom}, false);
    rowSubscriptions_ += reset.Get<eng::ui::Button>()->onClick.Connect([this](const eng::Json&) { ResetControls(); });
  }
  // The rows were made with blank value texts and unset toggles and sliders; this gives them the
  // stored settings.
  RefreshValues();
}

// Adds one setting's row: name on the left, value text on the right, and between them a calibrate
// button, a toggle or a slider. The row is entered in values_ under its key, which is how
// RefreshValues reaches its widgets later.
void SettingsScreen::AddValueRow(const SettingSpec& s, float y) {
  eng::SceneObject& rows = *rows_.get();
  const std::string name = "Row" + s.key;
  eng::SceneObject& row = World().CreateObject(name, &rows);
  row.SetLayer(rows.Layer());
  Place(row, {0.5f, 1}, {kBoxWidth - 80, 46}, {0, y});
  Label(row, "Name", s.label, 24, kWhite, 3, {0, 0.5f}, {420, 44}, {0, 0}, {0, 0.5f});
  ValueRow vr;
  vr.key = s.key;
  vr.value = &Label(row, "Value", "", 24, kAccent, 5, {1, 0.5f}, {130, 44}, {0, 0}, {1, 0.5f});
  // Tested by key ahead of the kind, so this setting gets a button whatever kind the table gives
  // it: its value is measured, not chosen.
  if (s.key == "TiltZero") {
    eng::SceneObject& cal = MakeButton(row, "BtnCalibrate", "Calibrate", {1, 0.5f}, {220, 48}, {-260, 0}, false);
    rowSubscriptions_ += cal.Get<eng::ui::Button>()->onClick.Connect([this](const eng::Json&) { CalibrateTilt(); });
  } else if (s.kind == SettingKind::Toggle) {
    eng::SceneObject& t = World().CreateObject("Toggle", &row);
    t.SetLayer(row.Layer());
    Place(t, {1, 0.5f}, {96, 48}, {-200, 0});
    t.Add<eng::ui::Image>().color = kTrack;
    t.Get<eng::ui::Image>()->cornerRadius = 24 * gFit;
    eng::SceneObject& check = World().CreateObject("Check", &t);
    check.SetLayer(t.Layer());
    Place(check, {0.5f, 0.5f}, {84, 36}, {0, 0});
    auto& mark = check.Add<eng::ui::Image>();
    mark.color = kAccent;
    mark.cornerRadius = 18 * gFit;
    // The mark lies on top of the toggle; without this it could take the press meant for the
    // toggle beneath it.
    mark.raycastTarget = false;
    auto& toggle = t.Add<eng::ui::Toggle>();
    toggle.graphic = &mark;
    vr.toggle = &toggle;
    const std::string key = s.key;
    rowSubscriptions_ += toggle.onValueChanged.Connect([this, key](const eng::Json& v) {
      // RefreshValues sets the widgets itself; a change it causes must not be stored again or
      // start another refresh.
      if (refreshing_) return;
      // Toggles are stored as 1 or 0; a message that is not a boolean counts as off.
      PlayerSettings::Set(key, v.is_boolean() && v.get<bool>() ? 1.0f : 0.0f);
      RefreshValues();
    });
  } else {
    eng::SceneObject& sl = World().CreateObject("Slider", &row);
    sl.SetLayer(row.Layer());
    // A finger-sized target (48 units high) around a thin track the fill runs along.
    Place(sl, {1, 0.5f}, {380, 48}, {-150, 0}, {1, 0.5f});
    // Fully transparent, yet it takes the presses over the whole slider; the track, fill and
    // handle all have raycastTarget off.
    sl.Add<eng::ui::Image>().color = eng::Color{0, 0, 0, 0};
    eng::SceneObject& trackObject = World().CreateObject("Track", &sl);
    trackObject.SetLayer(sl.Layer());
    auto& trackBox = trackObject.Add<eng::ui::RectBox>();
    // Anchored from the left edge to the right, so the track is as wide as the slider; the
    // sizeDelta below adds no width and sets the height.
    trackBox.anchorMin = {0, 0.5f};
    trackBox.anchorMax = {1, 0.5f};
    trackBox.sizeDelta = eng::Vec2{0, 20} * gFit;
    auto& track = trackObject.Add<eng::ui::Image>();
    track.color = kTrack;
    track.cornerRadius = 10 * gFit;
    track.raycastTarget = false;
    eng::SceneObject& fill = World().CreateObject("Fill", &trackObject);
    fill.SetLayer(sl.Layer());
    auto& fillBox = fill.Add<eng::ui::RectBox>();
    auto& fillImage = fill.Add<eng::ui::Image>();
    fillImage.color = kAccent;
    fillImage.cornerRadius = 10 * gFit;
    fillImage.raycastTarget = false;
    eng::SceneObject& handle = World().CreateObject("Handle", &sl);
    handle.SetLayer(sl.Layer());
    auto& handleBox = handle.Add<eng::ui::RectBox>();
    handleBox.sizeDelta = eng::Vec2{28, -8} * gFit;  // the handle spans the slider's height, less a margin
    auto& handleImage = handle.Add<eng::ui::Image>();
    handleImage.color = kWhite;
    handleImage.cornerRadius = 8 * gFit;
    handleImage.raycastTarget = false;
    // No size beyond the anchors, so the fill covers just the part of the track that they span.
    fillBox.sizeDelta = {0, 0};
    auto& slider = sl.Add<eng::ui::Slider>();
    // A choice moves one name at a time; a range by its step, counted in whole steps so the
    // keys and the pad land on the values the table allows.
    const bool steps = s.kind == SettingKind::Range && s.step > 0;
    // A stepped range runs from 0 to its number of steps: low 0.5, high 2 and step 0.1 give 0 to
    // 15. Rounding matters because the division can land just below 15. Anything else uses low and
    // high directly.
    slider.minValue = steps ? 0 : s.low;
    slider.maxValue = steps ? std::round((s.high - s.low) / s.step) : s.high;
    slider.wholeNumbers = true;
    slider.fillRect = &fillBox;
    slider.handleRect = &handleBox;
    vr.slider = &slider;
    // The handler runs long after this call, so it holds its own copy of the setting.
    const SettingSpec spec = s;
    rowSubscriptions_ += slider.onValueChanged.Connect([this, spec, steps](const eng::Json& v) {
      if (refreshing_ || !v.is_number()) return;
      const float n = v.get<float>();
      // Turns the step count back into a value: position 7 in a range from 0.5 by 0.1 stores 0.5 +
      // 0.7 = 1.2. RefreshValues does the reverse, and the two must agree.
      PlayerSettings::Set(spec.key, steps ? spec.low + n * spec.step : n);
      RefreshValues();
    });
  }
  values_.push_back(std::move(vr));
}

// index is the slot's position in Slots(), not its row on the page, and goes unchanged to
// BeginBinding; a page-relative number would bind the wrong action on later pages.
void SettingsScreen::AddBindingRow(const Slot& slot, int32_t index, float y) {
  eng::SceneObject& rows = *rows_.get();
  eng::SceneObject& row = World().CreateObject("Bind" + std::to_string(index), &rows);
  row.SetLayer(rows.Layer());
  Place(row, {0.5f, 1}, {kBoxWidth - 80, 46}, {0, y});
  Label(row, "Name", slot.label, 24, kWhite, 3, {0, 0.5f}, {330, 44}, {0, 0}, {0, 0.5f});
  const eng::Controls& controls = World().Single<eng::Controls>();
  // The offsets 60 and 320 are those of the "Keyboard" and "Gamepad" headings in Rebuild; move
  // them together or the columns no longer line up.
  const std::pair<eng::Device, float> devices[] = {{eng::Device::Keyboard, 60}, {eng::Device::Gamepad, 320}};
  for (const auto& [device, x] : devices) {
    const bool keys = device == eng::Device::Keyboard;
    eng::SceneObject& b = MakeButton(row, keys ? "Key" : "Pad", BindingText(controls, slot, device), {0.5f, 0.5f},
                                     {240, 48}, {x, 0}, false);
    // Binding captions are set at 20 rather than MakeButton's 22, scaled and rounded as in Label.
    if (auto* t = b.FindChild("Label")->Get<eng::ui::Text>()) t->fontSize = std::max(1, static_cast<int>(std::lround(20 * gFit)));
    const int32_t d = keys ? 0 : 1;
    rowSubscriptions_ += b.Get<eng::ui::Button>()->onClick.Connect([this, index, d](const eng::Json&) { BeginBinding(index, d); });
  }
}

// Reads the settings back into the widgets on the page, so what is shown is what PlayerSettings
// holds and not what the player's last move asked for. refreshing_ stays up throughout, which
// makes the change handlers ignore the values set here. A key no longer in the table leaves its
// row untouched.
void SettingsScreen::RefreshValues() {
  refreshing_ = true;
  for (ValueRow& r : values_) {
    const SettingSpec* s = PlayerSettings::Find(r.key);
    if (!s) continue;
    const float v = PlayerSettings::Get(r.key);
    if (eng::ui::Text* t = r.value.get()) t->text = PlayerSettings::Shown(*s, v);
    if (eng::ui::Toggle* t = r.toggle.get()) t->SetIsOn(v != 0);
    if (eng::ui::Slider* sl = r.slider.get()) {
      const bool steps = s->kind == SettingKind::Range && s->step > 0;
      // The value becomes a step count again: 1.2 in a range from 0.5 by 0.1 is 0.7 / 0.1, rounded
      // to position 7.
      sl->SetValue(steps ? std::round((v - s->low) / s->step) : v);
      sl->PlaceParts();
    }
  }
  refreshing_ = false;
}

// Starts the wait for a key or a pad input; OnFrame does the capture and EndBinding finishes it.
// device is 0 for the keyboard and 1 for the gamepad, slot an index into Slots(). Both are checked
// because the method can also be called by name; a bad number is logged and any wait already
// running goes on.
void SettingsScreen::BeginBinding(int32_t slot, int32_t device) {
  const std::vector<Slot>& slots = Slots();
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size() || device < 0 || device > 1) {
    eng::log::Error("SettingsScreen: no binding slot " + std::to_string(slot) + " on device " + std::to_string(device));
    return;
  }
  waiting_ = Waiting{slot, device == 0 ? eng::Device::Keyboard : eng::Device::Gamepad};
  // While it waits the key must reach the binding, not the dialog: Escape only cancels, and the
  // screen takes no presses or moves.
  Closable(false);
  if (auto* group = box_ ? box_->Get<eng::ui::CanvasGroup>() : nullptr) group->interactable = false;
  SetStatus(std::string(device == 0 ? "Press a key" : "Press a gamepad button or move a stick") + " for " +
            slots[static_cast<size_t>(slot)].label + " (Escape cancels)");
}

// Shared end of a wait, whether it bound a key, met a conflict, was cancelled or the screen
// closed. The rebuild renews the captions of the binding buttons.
void SettingsScreen::EndBinding(const std::string& status) {
  waiting_.reset();
  if (auto* group = box_ ? box_->Get<eng::ui::CanvasGroup>() : nullptr) group->interactable = true;
  // OnFrame counts down before it looks for input, so a binding ended in frame N makes the dialog
  // closable again in frame N + 2.
  closableInFrames_ = 2;  // the Escape that cancelled must not close the screen too
  Rebuild();
  SetStatus(status);
}

// Finds the scale at which the box fits the panel and builds the screen again when that has
// changed. Example: at scale 1 a box 960 pixels high gives 960 / 640 = 1.5 pixels per unit; a
// panel of 1280 by 960 then has room for 1280 / 1560 = 0.82 of the width, and the 0.98 margin
// makes the scale about 0.80.
void SettingsScreen::Refit() {
  // From the last layout: canvas units per pixel from the box, the room from the panel, which
  // covers the canvas.
  const eng::ui::RectBox* panel = Owner().Get<eng::ui::RectBox>();
  const eng::ui::RectBox* box = box_ ? box_->Get<eng::ui::RectBox>() : nullptr;
  // Until a layout has given both boxes a height there is nothing to measure, and unit would be
  // zero in the divisions below.
  if (!panel || !box || box->ScreenRect().height <= 0 || panel->ScreenRect().height <= 0) return;
  // Dividing by the scale the box was built at keeps unit independent of it; otherwise each new
  // scale would change the next measurement.
  const float unit = box->ScreenRect().height / (kBoxHeight * fit_);  // pixels per canvas unit
  const float room = std::min(panel->ScreenRect().width / (kBoxWidth * unit), panel->ScreenRect().height / (kBoxHeight * unit));
  const float fit = std::min(1.0f, room * 0.98f);
  // The first test also rejects a NaN. The tolerance of 0.01 keeps small layout differences from
  // rebuilding the screen frame after frame.
  if (!(fit > 0) || std::fabs(fit - fit_) < 0.01f) return;
  fit_ = fit;
  // The frame's handlers go before the box does. Build then makes new tab buttons and an empty row
  // holder, so Rebuild has to follow.
  subscriptions_.Clear();
  World().Destroy(box_.get());
  Build();
  Rebuild();
}

void SettingsScreen::OnFrame() {
  Refit();
  if (closableInFrames_ > 0 && --closableInFrames_ == 0) Closable(true);
  if (!waiting_) return;
  const eng::Input& in = World().Single<eng::Input>();
  // Looked at before the capture, so Escape ends a wait for either device and cannot itself be
  // bound here.
  if (in.GetKeyDown(eng::Key::Escape)) {
    EndBinding("Binding cancelled");
    return;
  }
  // A stick already pushed when the wait began (or a trigger held) is not a choice: the axes
  // must come to rest first.
  if (waiting_->device == eng::Device::Gamepad && !waiting_->axesRested) {
    bool rest = true;
    for (int a = 0; a < static_cast<int>(eng::PadAxis::Count); ++a)
      rest = rest && std::fabs(in.GetPadAxis(static_cast<eng::PadAxis>(a))) < 0.3f;
    // Once set, this stays set for the rest of the wait, so pushing the stick past 0.3 afterwards
    // counts as the choice.
    waiting_->axesRested = rest;
  }
  std::optional<eng::Binding> b = eng::Controls::Captured(in, waiting_->device);
  // Pad buttons are accepted even before the axes have rested; just axis movements have to wait.
  if (!b || (b->kind == eng::Binding::Kind::PadAxis && !waiting_->axesRested)) return;
  // Refers to the lasting table, so it is still valid after EndBinding has reset waiting_.
  const Slot& slot = Slots()[static_cast<size_t>(waiting_->slot)];
  eng::Controls& controls = World().Single<eng::Controls>();
  const eng::RemapResult r = controls.Remap({slot.action, waiting_->device, slot.sign}, *b);
  if (r.ok) {
    // The new binding is already in force at this point; a failed save changes the message, not
    // the binding.
    const bool stored = PlayerSettings::SaveBindings(World());
    EndBinding(slot.label + ": " + eng::Controls::Label(*b) + (stored ? "" : " (not saved: the profile refused it)"));
    return;
  }
  // Finds the screen's name for the action that holds the input. When both directions of one
  // action are involved, the first match may be the slot being bound: giving "Steer left" a key of
  // "Steer right" matches "Steer left" first, and the search goes on to the slot with the opposite
  // sign.
  std::string who = "another action";
  for (const Slot& s : Slots())
    if (r.conflict && s.action == *r.conflict) {
      who = s.label;
      if (s.sign == -slot.sign || s.action != slot.action) break;
    }
  EndBinding(eng::Controls::Label(*b) + " is already used by " + who + "; not changed");
}

// Does nothing during a wait. The rebuild is needed because binding captions are made with the
// rows, and RefreshValues does not touch them.
void SettingsScreen::ResetControls() {
  if (waiting_) return;
  World().Single<eng::Controls>().ResetToDefaults();
  PlayerSettings::SaveBindings(World());
  Rebuild();
  SetStatus("Default keys and buttons restored");
}

void SettingsScreen::CalibrateTilt() {
  const eng::Vec3 a = World().Single<eng::Input>().Acceleration();
  // The sideways part of the acceleration is taken as the sine of the lean: 0.5 gives 30 degrees.
  // A shaken device can read beyond 1, where asin would return NaN, hence the clamp.
  const float degrees = std::asin(std::clamp(a.x, -1.0f, 1.0f)) * eng::kRadToDeg;
  PlayerSettings::Set("TiltZero", degrees);
  RefreshValues();
  SetStatus("Tilt: this lean now steers straight");
}

// The text is kept in status_ too, so it is held even when the label does not exist.
void SettingsScreen::SetStatus(std::string text) {
  status_ = std::move(text);
  if (eng::ui::Text* t = status_text_.get()) t->text = status_;
}

void SettingsScreen::Closable(bool closable) {
  // On an object without a StackedDialog there is nothing to hold open, and the call has no
  // effect.
  if (auto* dialog = Owner().Get<StackedDialog>()) dialog->closable = closable;
}
