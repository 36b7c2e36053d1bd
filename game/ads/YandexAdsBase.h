// The two advert components the ads manager owns: interstitial adverts behind a cooldown, and
// rewarded adverts followed by a reward call into the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/adverts.h"
#include "engine/scene_object.h"
#include "engine/signal.h"

/// What both advert kinds share: the unit id, the age-restricted flag, the cooldown, the request
/// rules and the advert's lifecycle (load, loaded, show, shown, closed, failed, request the next).
/// A kind keeps one advert loaded ahead of time; every SDK event reaches it in the frame loop.
class YandexAdsBase : public eng::Component {
  ENG_TYPE(YandexAdsBase, eng::Component)
  std::string adUnitId;
  bool isCOPPA = false;
  float delayBetweenAds = 0;     // seconds of scaled game time between two adverts of this kind
  float timeToShowAdsDelay = 0;  // seconds of the cooldown still to run; nothing is offered above 0

  /// Stores the three values; the manager calls it right after adding the component.
  void Initialize(bool coppa, std::string unitId, float delay);
  /// Passes the age-restricted flag, drops any held advert and starts a load for adUnitId. While a
  /// load is on its way this does nothing (that load's answer comes first), and a second load in
  /// one frame waits for the next frame.
  void RequestAd();
  eng::adverts::AdRequestConfiguration CreateAdRequest(const std::string& unitId) const { return {unitId}; }
  /// A diagnostic hook; it shows nothing to the player.
  void DisplayMessage(const std::string& /*message*/) {}

  /// Whether an advert is loaded and held now.
  bool HoldsAdvert() const { return advert_ != nullptr; }
  /// Whether its advert is on screen now.
  bool Showing() const { return showing_; }

  void OnStart() override;
  void OnFrame() override;
  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<YandexAdsBase>& t);

protected:
  /// Makes the kind's loader (through LoadAdvert<Ad>) and starts its load.
  virtual void StartLoad() = 0;
  /// Connects the kind's own events of the held advert (the reward) into `handlers`.
  virtual void ConnectKindEvents(eng::adverts::Advert& /*advert*/, eng::SubscriptionSet& /*handlers*/) {}
  /// A fresh loader of adverts of type Ad whose answers reach this component.
  template <class Ad>
  void LoadAdvert();
  /// Shows the held advert, its events connected first.
  void ShowHeld();

  void HandleAdLoaded(std::shared_ptr<eng::adverts::Advert> advert);
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdDismissed();
  void HandleAdFailedToShow(const std::string& message);

  bool showing_ = false;

private:
  /// False when a load is on its way; false, with the request put off to the next frame, when a
  /// load already started this frame. True means the caller starts one now.
  bool MayStartLoad();
  void DestroyAdvert();

  bool loading_ = false;
  bool requestPutOff_ = false;
  int64_t lastLoadFrame_ = -1;
  std::shared_ptr<void> loader_;             // the loader of the load on its way (or the last one)
  std::shared_ptr<eng::adverts::Advert> advert_;
  eng::SubscriptionSet loaderHandlers_;      // the loader's answers
  eng::SubscriptionSet advertHandlers_;      // the held advert's events, connected when it is shown
};

class YandexInterstitialAds : public YandexAdsBase {
  ENG_TYPE(YandexInterstitialAds, YandexAdsBase)

  /// Shows the held advert when the cooldown has run out; without one it requests one and shows
  /// nothing now. Does nothing while its advert is already on screen.
  void ShowAds();
  static void Describe(eng::TypeBuilder<YandexInterstitialAds>& t);

protected:
  void StartLoad() override;
};

class YandexRewardedAds : public YandexAdsBase {
  ENG_TYPE(YandexRewardedAds, YandexAdsBase)

  /// The pending reward call: set by ShowAds, run at most once when the SDK reports the reward.
  std::function<void()> onReward;

  /// With an advert held (and not on screen): remembers the reward call and shows the advert.
  /// Without one: nothing, no load and no call.
  void ShowAds(std::function<void()> reward);
  /// True when an advert is held, not on screen and the cooldown is over; with no advert held it
  /// requests one and returns false.
  bool HasAds();
  /// Runs the pending reward call once and forgets it; amount and type are not used.
  void HandleRewarded(const eng::adverts::Reward& reward);
  static void Describe(eng::TypeBuilder<YandexRewardedAds>& t);

protected:
  void StartLoad() override;
  void ConnectKindEvents(eng::adverts::Advert& advert, eng::SubscriptionSet& handlers) override;
};
