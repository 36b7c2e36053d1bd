// Opens a daily colour when its day is over: shows the time left meanwhile and a pop-up when it opens.
#pragma once

#include "engine/scene_object.h"
#include "engine/ui.h"

class DailyBonus;

/// Beside a DailyBonus (on the same object). While the bonus is armed it writes the time left into
/// the bonus's `timer` and `timer2` labels (and `formattedTime`); once it is due it opens the colour
/// once: stores 0 under "ColorState_<car>_<colour>", disarms the bonus, hands "OpenedTimeColor" to
/// whatever on its object answers it (the colour list), and shows `popup`, whose TimedPopup fades it
/// in and out. A colour already stored open by then is only disarmed, without a pop-up. The clock is
/// eng::services' clock, read each frame.
class DailyColor : public eng::Component {
  ENG_TYPE(DailyColor, eng::Component)
public:
  eng::Ref<eng::SceneObject> popup;   // the panel shown when the colour opens (with a TimedPopup)
  eng::Ref<eng::ui::Text> popupText;  // optional: gets popupMessage
  std::string popupMessage = "A new colour is yours!";

  /// Whether this component opened its colour (this run).
  bool Opened() const { return opened_; }
  /// Opens the colour now when its bonus is armed and due; true when it opened it.
  bool OpenWhenDue();

  void OnFrame() override;
  static void Describe(eng::TypeBuilder<DailyColor>& t);

private:
  void ShowTimeLeft(DailyBonus& bonus);
  bool opened_ = false;
};
