// The rewarded-advert dialog: show it with a reward call, watch, and it closes once rewarded.
#include "ads/DialogHolder.h"

#include <utility>

#include "ads/AdsManager.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"

void DialogHolder::Describe(eng::TypeBuilder<DialogHolder>& t) {
  t.Field("image", &DialogHolder::image);
  t.Method("OnPositiveButtonClick", &DialogHolder::OnPositiveButtonClick).Method("Hide", &DialogHolder::Hide);
}

void DialogHolder::Show(std::function<void()> reward) {
  Owner().SetActive(true);
  onReward = std::move(reward);
}

void DialogHolder::OnPositiveButtonClick() {
  AdsManager* manager = AdsManager::Instance();
  if (!manager) {
    eng::log::Warning("DialogHolder: AdsManager.Instance is null");
    return;
  }
  // The dialog may be gone by the time the reward arrives (its scene changed): then only the
  // remembered call runs.
  eng::Ref<DialogHolder> self(*this);
  manager->ShowAdsReward([self, reward = onReward] {
    if (reward) reward();
    if (self) self->Hide();
  });
}

void DialogHolder::Hide() {
  onReward = nullptr;
  Owner().SetActive(false);
}

void TimeDialogHolder::Describe(eng::TypeBuilder<TimeDialogHolder>& t) { t.Field("timeRemainingText", &TimeDialogHolder::timeRemainingText); }
