// The ads manager: one per process, kept across scenes, picking ad unit ids by store and test mode.
#include "ads/AdsManager.h"

#include <utility>

#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace {
/// Where Instance lives: a runtime single, so it ends with the runtime and each test starts clean.
struct ManagerSlot {
  eng::Ref<AdsManager> manager;
};
}  // namespace

void AdsManager::AdUnitSet::Describe(eng::TypeBuilder<AdUnitSet>& t) {
  t.Field("interstitialAdUnitId", &AdUnitSet::interstitialAdUnitId).Field("rewardedAdUnitId", &AdUnitSet::rewardedAdUnitId);
}

void AdsManager::Describe(eng::TypeBuilder<AdsManager>& t) {
  t.Field("market", &AdsManager::market).Field("adUnitGoogle", &AdsManager::adUnitGoogle);
  t.Field("adUnitAmazon", &AdsManager::adUnitAmazon).Field("isTest", &AdsManager::isTest);
  t.Field("isCOPPA", &AdsManager::isCOPPA).Field("delayBetweenAds", &AdsManager::delayBetweenAds);
  t.Method("ShowAds", &AdsManager::ShowAds).Method("HasAdsReward", &AdsManager::HasAdsReward);
}

AdsManager* AdsManager::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  return rt ? rt->Single<ManagerSlot>().manager.get() : nullptr;
}

void AdsManager::OnSetUp() {
  // Only a second manager is turned away here. It leaves before InitializeAds, so no second pair
  // of advert components starts loading.
  if (AdsManager* first = Instance(); first && first != this) {
    World().Destroy(&Owner());
    return;
  }
  World().KeepAcrossScenes(Owner());
  World().Single<ManagerSlot>().manager = this;
  InitializeAds();
}

void AdsManager::InitializeAds() {
  interstitialAds = &Owner().Add<YandexInterstitialAds>();
  // The values must be in place before the component's OnStart, which copies the delay into the
  // countdown and requests an advert for the unit id.
  interstitialAds->Initialize(isCOPPA, GetAdUnitId(market, AdType::Interstitial), delayBetweenAds);
  rewardedAds = &Owner().Add<YandexRewardedAds>();
  // With a delay of 0 the rewarded countdown never rises above 0, so HasAds depends only on
  // whether an advert is held and not on screen.
  rewardedAds->Initialize(isCOPPA, GetAdUnitId(market, AdType::Rewarded), 0);
}

// Test mode wins over the market. Otherwise AppStore, which has no set, gets the demo id, and so
// does Amazon when its id for that kind is empty.
std::string AdsManager::GetAdUnitId(Market forMarket, AdType adType) const {
  const std::string demo = adType == AdType::Rewarded ? testRewardedAdUnitId : testInterstitialAdUnitId;
  if (isTest) return demo;
  const AdUnitSet* set = forMarket == Market::GooglePlay ? &adUnitGoogle : forMarket == Market::Amazon ? &adUnitAmazon : nullptr;
  if (!set) return demo;
  const std::string& id = adType == AdType::Rewarded ? set->rewardedAdUnitId : set->interstitialAdUnitId;
  return id.empty() ? demo : id;
}

void AdsManager::ShowAds() {
  if (interstitialAds) interstitialAds->ShowAds();
}

void AdsManager::ShowAdsReward(std::function<void()> onReward) {
  if (rewardedAds) rewardedAds->ShowAds(std::move(onReward));
}

// Not a pure query: with no advert held, HasAds also requests one.
bool AdsManager::HasAdsReward() { return rewardedAds && rewardedAds->HasAds(); }

void AdsRunAtStart::OnStart() { asking_ = true; }

void AdsRunAtStart::OnFrame() {
  if (!asking_) return;
  eng::Runtime& rt = World();
  if (rt.SceneChangePending()) {  // the player has already moved on
    asking_ = false;
    return;
  }
  const eng::Input& in = rt.Single<eng::Input>();
  // The release frame counts as busy too: the button is no longer held then, but the press is only
  // just ending.
  if (in.TouchCount() > 0 || in.GetMouseButton(eng::MouseButton::Left) || in.GetMouseButtonUp(eng::MouseButton::Left)) return;
  // Cleared before asking, so each start makes one attempt; if the cooldown still runs or no
  // advert is held, it is not repeated.
  asking_ = false;
  if (AdsManager* manager = AdsManager::Instance(); manager && manager->interstitialAds) manager->interstitialAds->ShowAds();
}
