// The interstitial and rewarded advert components: request, hold, show, and the cooldown.
#include "ads/YandexAdsBase.h"

#include <algorithm>
#include <utility>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace {
/// Subscribes the component's handlers to the advert's events. The handlers hold a weak
/// reference: an event that outlives the component reaches nothing.
template <class Self, class Ad>
void SubscribeHandlers(Self& self, Ad& advert) {
  eng::Ref<Self> ref(self);
  advert.OnAdClicked.Subscribe([ref] { if (ref) ref->HandleAdClicked(); });
  advert.OnAdShown.Subscribe([ref] { if (ref) ref->HandleAdShown(); });
  advert.OnAdFailedToShow.Subscribe([ref](const std::string& m) { if (ref) ref->HandleAdFailedToShow(m); });
  advert.OnAdImpression.Subscribe([ref] { if (ref) ref->HandleImpression(); });
  advert.OnAdDismissed.Subscribe([ref] { if (ref) ref->HandleAdDismissed(); });
}

template <class Self, class Loader>
void SubscribeLoader(Self& self, Loader& loader) {
  eng::Ref<Self> ref(self);
  loader.OnAdLoaded.Subscribe([ref](auto advert) { if (ref) ref->HandleAdLoaded(std::move(advert)); });
  loader.OnAdFailedToLoad.Subscribe([ref](const std::string& m) { if (ref) ref->HandleAdFailedToLoad(m); });
}
}  // namespace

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
  timeToShowAdsDelay = delayBetweenAds;
  RequestAd();
}

void YandexAdsBase::OnFrame() {
  // Scaled time: the cooldown nearly stops while the session is paused, and runs on across scenes
  // because the manager's object is kept.
  if (timeToShowAdsDelay > 0) timeToShowAdsDelay = std::max(0.0f, timeToShowAdsDelay - World().Time().deltaTime);
  if (requestPutOff_ && lastLoadFrame_ != World().Time().frameCount) {
    requestPutOff_ = false;
    RequestAd();
  }
}

bool YandexAdsBase::MayStartLoad() {
  if (loading_) return false;
  if (lastLoadFrame_ == World().Time().frameCount) {
    requestPutOff_ = true;
    return false;
  }
  return true;
}

void YandexAdsBase::LoadStarted() {
  loading_ = true;
  requestPutOff_ = false;
  lastLoadFrame_ = World().Time().frameCount;
}

// ---- YandexInterstitialAds ----------------------------------------------------------------------------

void YandexInterstitialAds::Describe(eng::TypeBuilder<YandexInterstitialAds>& t) {
  t.Method("ShowAds", &YandexInterstitialAds::ShowAds);
}

void YandexInterstitialAds::RequestAd() {
  if (!MayStartLoad()) return;
  eng::adverts::AdService& sdk = eng::adverts::ServiceOf(World());
  sdk.SetAgeRestrictedUser(isCOPPA);
  DestroyAdvert();
  loader_ = eng::adverts::InterstitialAdLoader::Create(World());
  SubscribeLoader(*this, *loader_);
  LoadStarted();
  loader_->LoadAd(CreateAdRequest(adUnitId));
}

void YandexInterstitialAds::ShowAds() {
  if (timeToShowAdsDelay > 0 || showing_) return;
  if (!advert_) {
    RequestAd();
    return;
  }
  Subscribe();
  showing_ = true;
  advert_->Show();
}

void YandexInterstitialAds::Subscribe() {
  if (subscribed_ || !advert_) return;
  SubscribeHandlers(*this, *advert_);
  subscribed_ = true;
}

void YandexInterstitialAds::DestroyAdvert() {
  if (advert_) advert_->Destroy();
  advert_.reset();
  subscribed_ = false;
  showing_ = false;
}

void YandexInterstitialAds::HandleAdLoaded(std::shared_ptr<eng::adverts::InterstitialAd> advert) {
  LoadAnswered();
  DestroyAdvert();
  advert_ = std::move(advert);
}

void YandexInterstitialAds::HandleAdFailedToLoad(const std::string& message) {
  LoadAnswered();
  DisplayMessage(message);
  RequestAd();
}

void YandexInterstitialAds::HandleAdDismissed() {
  DestroyAdvert();
  timeToShowAdsDelay = delayBetweenAds;
  RequestAd();
}

void YandexInterstitialAds::HandleAdFailedToShow(const std::string& message) {
  showing_ = false;
  DisplayMessage(message);
  RequestAd();
}

void YandexInterstitialAds::OnDestroyed() {
  DestroyAdvert();
  loader_.reset();
}

// ---- YandexRewardedAds --------------------------------------------------------------------------------

void YandexRewardedAds::Describe(eng::TypeBuilder<YandexRewardedAds>& t) { t.Method("HasAds", &YandexRewardedAds::HasAds); }

void YandexRewardedAds::RequestAd() {
  if (!MayStartLoad()) return;
  eng::adverts::AdService& sdk = eng::adverts::ServiceOf(World());
  sdk.SetAgeRestrictedUser(isCOPPA);
  DestroyAdvert();
  loader_ = eng::adverts::RewardedAdLoader::Create(World());
  SubscribeLoader(*this, *loader_);
  LoadStarted();
  loader_->LoadAd(CreateAdRequest(adUnitId));
}

bool YandexRewardedAds::HasAds() {
  if (advert_) return !showing_ && !(timeToShowAdsDelay > 0);
  RequestAd();
  return false;
}

void YandexRewardedAds::ShowAds(std::function<void()> reward) {
  if (!advert_ || showing_) return;
  onReward = std::move(reward);
  Subscribe();
  showing_ = true;
  advert_->Show();
}

void YandexRewardedAds::Subscribe() {
  if (subscribed_ || !advert_) return;
  SubscribeHandlers(*this, *advert_);
  eng::Ref<YandexRewardedAds> ref(*this);
  advert_->OnRewarded.Subscribe([ref](const eng::adverts::Reward& r) { if (ref) ref->HandleRewarded(r); });
  subscribed_ = true;
}

void YandexRewardedAds::DestroyAdvert() {
  if (advert_) advert_->Destroy();
  advert_.reset();
  subscribed_ = false;
  showing_ = false;
}

void YandexRewardedAds::HandleAdLoaded(std::shared_ptr<eng::adverts::RewardedAd> advert) {
  LoadAnswered();
  DestroyAdvert();
  advert_ = std::move(advert);
}

void YandexRewardedAds::HandleAdFailedToLoad(const std::string& message) {
  LoadAnswered();
  DisplayMessage(message);
  RequestAd();
}

void YandexRewardedAds::HandleAdDismissed() {
  // A reward call left pending by an early close stays unrun; the next ShowAds replaces it.
  DestroyAdvert();
  timeToShowAdsDelay = delayBetweenAds;
  RequestAd();
}

void YandexRewardedAds::HandleAdFailedToShow(const std::string& message) {
  showing_ = false;
  DisplayMessage(message);
  RequestAd();
}

void YandexRewardedAds::HandleRewarded(const eng::adverts::Reward& /*reward*/) {
  if (!onReward) return;
  std::function<void()> call = std::move(onReward);
  onReward = nullptr;
  call();
}

void YandexRewardedAds::OnDestroyed() {
  DestroyAdvert();
  loader_.reset();
}
