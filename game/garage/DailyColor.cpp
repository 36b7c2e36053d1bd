// The daily colour's opener: the countdown labels, the stored open state and the pop-up.
#include "garage/DailyColor.h"

#include "ads/DailyBonus.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/services.h"
#include "garage/GarageController2.h"

namespace {
// Whether some component on `o` has the operation `message` without arguments; sending to none
// would log an error, and a garage without a colour list is a normal case here.
bool Answers(const eng::SceneObject& o, std::string_view message) {
  for (const auto& c : o.Components())
    if (c && c.get() && c->Type().FindMethod(message, 0)) return true;
  return false;
}
}  // namespace

void DailyColor::Describe(eng::TypeBuilder<DailyColor>& t) {
  t.Field("popup", &DailyColor::popup).Field("popupText", &DailyColor::popupText);
  t.Field("popupMessage", &DailyColor::popupMessage);
  t.Method("OpenWhenDue", &DailyColor::OpenWhenDue);
}

void DailyColor::ShowTimeLeft(DailyBonus& bonus) {
  const int64_t left = bonus.GetRemainingTime();
  const std::string text = GarageController2::FormatColorCountdown(left > 0 ? left : 0);
  if (text == bonus.formattedTime) return;
  bonus.formattedTime = text;
  if (eng::ui::Text* t = bonus.timer.get()) t->text = text;
  if (eng::ui::Text* t = bonus.timer2.get()) t->text = text;
}

bool DailyColor::OpenWhenDue() {
  DailyBonus* bonus = Owner().Get<DailyBonus>();
  if (!bonus) {
    eng::log::Error("DailyColor on " + Owner().Path() + ": no DailyBonus beside it");
    return false;
  }
  if (!bonus->IsReached()) return false;
  ShowTimeLeft(*bonus);
  if (!bonus->IsDue()) return false;
  const std::string state = "ColorState_" + std::to_string(bonus->carNum) + "_" + std::to_string(bonus->colorNum);
  eng::SettingsStore& store = eng::services::Store();
  bonus->isWorked = false;
  if (store.Has(state) && store.GetInt(state, -1) == 0) return false;  // opened some other way meanwhile: no news
  store.SetInt(state, 0);
  opened_ = true;
  eng::log::Info("DailyColor: colour " + std::to_string(bonus->colorNum) + " of car " + std::to_string(bonus->carNum) +
                 " is open");
  if (Answers(Owner(), "OpenedTimeColor")) Owner().Send("OpenedTimeColor");
  if (eng::ui::Text* t = popupText.get()) t->text = popupMessage;
  if (eng::SceneObject* panel = popup.get()) {
    panel->SetActive(false);  // a pop-up still showing starts again from the beginning
    panel->SetActive(true);
  }
  return true;
}

void DailyColor::OnFrame() { OpenWhenDue(); }
