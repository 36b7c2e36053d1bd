// The settings screen of the menu and the pause menu: four tabs (controls, display, graphics,
// audio) of values from PlayerSettings, and the controls' press-to-bind rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/ui.h"
#include "settings/PlayerSettings.h"

/// On a dialog root (with a StackedDialog): builds its box of widgets in code the first time it is
/// shown, one tab at a time, so every value of the table gets a row without a hand-made layout.
/// Every change is stored and applied at once. Keys and the pad move through it as through any
/// dialog: up and down between rows, left and right move a slider, Enter or the south button
/// presses; the back key closes it (except while it waits for a key to bind).
class SettingsScreen : public eng::Component {
  ENG_TYPE(SettingsScreen, eng::Component)
public:
  /// The tab shown (SettingsTab by number) and, on the controls tab, the page: 0 the feel
  /// settings, 1.. the bindings, kBindingRowsPerPage slots a page.
  int32_t tab = 0;
  int32_t page = 0;
  static constexpr int kBindingRowsPerPage = 7;

  /// Shows the screen at its first tab (the menu's and the pause menu's "Settings" buttons).
  void Open();
  void Close();
  void ShowTab(int32_t tabNumber);
  void NextPage();
  void PreviousPage();
  /// Waits for the next key (device 0) or gamepad button or axis (1) for the binding slot
  /// `slot` (see Slots()); Escape cancels. A key another action of its context already uses is
  /// refused and named in the status line.
  void BeginBinding(int32_t slot, int32_t device);
  /// Every binding back to the defaults, stored.
  void ResetControls();
  /// The current lean becomes "straight" for tilt steering.
  void CalibrateTilt();
  /// The status line's text (a conflict, a wait, a note).
  const std::string& Status() const { return status_; }
  bool WaitingForBinding() const { return waiting_.has_value(); }
  /// The box's scale: 1, or less when a large interface size would push it off the screen.
  float Fit() const { return fit_; }

  /// The remappable slots in screen order: every action, steering twice (left and right).
  struct Slot {
    eng::Action action;
    int sign;
    std::string label;
  };
  static const std::vector<Slot>& Slots();

  void OnSetUp() override;
  void OnEnable() override;
  void OnFrame() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<SettingsScreen>& t);

private:
  void Build();
  void Rebuild();
  void AddValueRow(const SettingSpec& spec, float y);
  void AddBindingRow(const Slot& slot, int32_t index, float y);
  void RefreshValues();
  void EndBinding(const std::string& status);
  void SetStatus(std::string text);
  eng::SceneObject& MakeButton(eng::SceneObject& parent, const std::string& name, const std::string& caption,
                               eng::Vec2 anchor, eng::Vec2 size, eng::Vec2 at, bool accent);
  void Closable(bool closable);
  /// Builds the box again smaller when it would not fit the canvas as laid out now.
  void Refit();

  eng::Ref<eng::SceneObject> box_, rows_;
  eng::Ref<eng::ui::Text> status_text_, page_text_;
  std::vector<eng::Ref<eng::ui::Image>> tabButtons_;
  struct ValueRow {
    std::string key;
    eng::Ref<eng::ui::Text> value;
    eng::Ref<eng::ui::Slider> slider;
    eng::Ref<eng::ui::Toggle> toggle;
  };
  std::vector<ValueRow> values_;
  eng::SubscriptionSet subscriptions_, rowSubscriptions_;
  struct Waiting {
    int32_t slot;
    eng::Device device;
    bool axesRested = false;
  };
  std::optional<Waiting> waiting_;
  int closableInFrames_ = 0;  // frames until the back key may close the screen again
  float fit_ = 1;             // the box's scale, below 1 when a large interface would not fit
  bool refreshing_ = false;   // the screen itself moves the widgets: not a change by the player
  std::string status_;
};
