// The interstitial and rewarded advert components: request, hold, show, and the cooldown.
#include "ads/YandexAdsBase.h"

#include <algorithm>
#include <utility>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// ---- YandexAdsBase ------------------------------------------------------------------------------------

void YandexAdsBase::Describe(eng::TypeBuilder<YandexAdsBase>& t) {
  t.Field("adUnitId", &YandexAdsBase::adUnitId).Field("isCOPPA", &YandexAdsBase::isCOPPA);
  t.Field("delayBetweenAds", &YandexAdsBase::delayBetweenAds).Field("timeToShowAdsDelay", &YandexAdsBase::timeToShowAdsDelay);
  t.Method("RequestAd", &YandexAdsBase::RequestAd).Method("HoldsAdvert", &YandexAdsBase::HoldsAdvert);
  t.Method("Showing", &YandexAdsBase::Showing);
}

void YandexAdsBase::Initialize(bool coppa, std::string unitId, float delay) {
  isCOPPA = coppa;
  adUnitId = std::move(unitId);
  delayBetweenAds = delay;
}

void YandexAdsBase::OnStart() {
  // The countdown starts full, so with a delay of 60 the first advert can be shown only after 60
  // seconds of scaled time, even if it loads at once.
  timeToShowAdsDelay = delayBetweenAds;
  RequestAd();
}

void YandexAdsBase::OnFrame() {
  // Scaled time: the cooldown nearly stops while the session is paused, and runs on across scenes
  // because the manager's object is kept.
  if (timeToShowAdsDelay > 0) timeToShowAdsDelay = std::max(0.0f, timeToShowAdsDelay - World().Time().deltaTime);
  // Runs the request MayStartLoad put off, once the frame number has moved on.
  if (requestPutOff_ && lastLoadFrame_ != World().Time().frameCount) {
    requestPutOff_ = false;
    RequestAd();
  }
}

void YandexAdsBase::OnDestroyed() {
  DestroyAdvert();
  loaderHandlers_.Clear();
  loader_.reset();
}

bool YandexAdsBase::MayStartLoad() {
  if (loading_) return false;
  // One load per frame at most. If a load started in frame 120 also fails in frame 120, the retry
  // from HandleAdFailedToLoad is put off and OnFrame starts it in frame 121, so instant failures
  // cannot recurse.
  if (lastLoadFrame_ == World().Time().frameCount) {
    requestPutOff_ = true;
    return false;
  }
  return true;
}

void YandexAdsBase::RequestAd() {
  if (!MayStartLoad()) return;
  eng::adverts::ServiceOf(World()).SetAgeRestrictedUser(isCOPPA);
  DestroyAdvert();
  // The load state is set before StartLoad because an answer may arrive inside that call. Set
  // afterwards, loading_ would go back to true with no load left to clear it, and every later
  // request would be refused.
  loading_ = true;
  requestPutOff_ = false;
  lastLoadFrame_ = World().Time().frameCount;
  StartLoad();
}

template <class Ad>
void YandexAdsBase::LoadAdvert() {
  // The handlers live in loaderHandlers_, a member: they cannot outlive the component.
  auto loader = eng::adverts::AdLoader<Ad>::Create(World());
  // Drops the previous loader's connections, so its answers no longer reach this component.
  loaderHandlers_.Clear();
  loaderHandlers_ += loader->OnAdLoaded.Connect([this](std::shared_ptr<Ad> advert) { HandleAdLoaded(std::move(advert)); });
  loaderHandlers_ += loader->OnAdFailedToLoad.Connect([this](const std::string& m) { HandleAdFailedToLoad(m); });
  // Keeps the loader alive after this function returns; shared_ptr<void> lets one field hold
  // either kind and still delete it correctly.
  loader_ = loader;
  loader->LoadAd(CreateAdRequest(adUnitId));
}

void YandexAdsBase::ShowHeld() {
  if (!advert_) return;
  // Connects once per advert. After a failed show the same advert can stay held until a put-off
  // request runs, and a second connection would run each handler twice.
  if (advertHandlers_.Size() == 0) {
    eng::adverts::Advert& a = *advert_;
    advertHandlers_ += a.OnAdFailedToShow.Connect([this](const std::string& m) { HandleAdFailedToShow(m); });
    advertHandlers_ += a.OnAdDismissed.Connect([this] { HandleAdDismissed(); });
    ConnectKindEvents(a, advertHandlers_);
  }
  // Set before Show, so a failure reported during that call can reset it without being
  // overwritten.
  showing_ = true;
  advert_->Show();
}

void YandexAdsBase::DestroyAdvert() {
  if (advert_) advert_->Destroy();
  advert_.reset();
  advertHandlers_.Clear();
  showing_ = false;
}

void YandexAdsBase::HandleAdLoaded(std::shared_ptr<eng::adverts::Advert> advert) {
  loading_ = false;
  DestroyAdvert();
  advert_ = std::move(advert);
}

void YandexAdsBase::HandleAdFailedToLoad(const std::string& message) {
  // Must be cleared before RequestAd, or MayStartLoad would refuse the retry.
  loading_ = false;
  DisplayMessage(message);
  RequestAd();
}

void YandexAdsBase::HandleAdDismissed() {
  // A rewarded advert's reward call left pending by an early close stays unrun; the next ShowAds
  // replaces it.
  DestroyAdvert();
  // The cooldown counts from the closing of the advert, not from its showing.
  timeToShowAdsDelay = delayBetweenAds;
  RequestAd();
}

void YandexAdsBase::HandleAdFailedToShow(const std::string& message) {
  // The cooldown is left alone, so a failed show costs no new wait; RequestAd drops the failed
  // advert when it starts the next load.
  showing_ = false;
  DisplayMessage(message);
  RequestAd();
}

// ---- YandexInterstitialAds ----------------------------------------------------------------------------

void YandexInterstitialAds::Describe(eng::TypeBuilder<YandexInterstitialAds>& t) {
  t.Method("ShowAds", &YandexInterstitialAds::ShowAds);
}

void YandexInterstitialAds::StartLoad() { LoadAdvert<eng::adverts::InterstitialAd>(); }

void YandexInterstitialAds::ShowAds() {
  // While the cooldown runs, this neither shows nor requests.
  if (timeToShowAdsDelay > 0 || showing_) return;
  if (!HoldsAdvert()) {
    RequestAd();
    return;
  }
  ShowHeld();
}

// ---- YandexRewardedAds --------------------------------------------------------------------------------

void YandexRewardedAds::Describe(eng::TypeBuilder<YandexRewardedAds>& t) { t.Method("HasAds", &YandexRewardedAds::HasAds); }

void YandexRewardedAds::StartLoad() { LoadAdvert<eng::adverts::RewardedAd>(); }

void YandexRewardedAds::ConnectKindEvents(eng::adverts::Advert& advert, eng::SubscriptionSet& handlers) {
  // The cast holds because this class loads its adverts only through LoadAdvert<RewardedAd>.
  handlers += static_cast<eng::adverts::RewardedAd&>(advert).OnRewarded.Connect(
      [this](const eng::adverts::Reward& r) { HandleRewarded(r); });
}

bool YandexRewardedAds::HasAds() {
  if (HoldsAdvert()) return !showing_ && !(timeToShowAdsDelay > 0);
  RequestAd();
  return false;
}

void YandexRewardedAds::ShowAds(std::function<void()> reward) {
  // Checked before onReward is replaced, so a call made while an advert is on screen cannot
  // overwrite the reward still pending for it.
  if (!HoldsAdvert() || showing_) return;
  onReward = std::move(reward);
  ShowHeld();
}

void YandexRewardedAds::HandleRewarded(const eng::adverts::Reward& /*reward*/) {
  if (!onReward) return;
  // Taken out and cleared before it runs: the call may itself reach ShowAds and store a new
  // reward, which clearing afterwards would erase. A repeated reward event finds nothing to run.
  std::function<void()> call = std::move(onReward);
  onReward = nullptr;
  call();
}
