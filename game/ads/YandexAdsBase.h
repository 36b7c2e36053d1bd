// The two advert components the ads manager owns: interstitial adverts behind a cooldown, and
// rewarded adverts followed by a reward call into the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/adverts.h"
#include "engine/scene_object.h"

/// What both advert kinds share: the unit id, the age-restricted flag, the cooldown, and the
/// request rules. A kind keeps one advert loaded ahead of time; every SDK event reaches it in the
/// frame loop.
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
  virtual void RequestAd() = 0;
  eng::adverts::AdRequestConfiguration CreateAdRequest(const std::string& unitId) const { return {unitId}; }
  /// A diagnostic hook; it shows nothing to the player.
  void DisplayMessage(const std::string& /*message*/) {}

  /// Whether an advert is loaded and held now.
  virtual bool HoldsAdvert() const = 0;
  /// Whether its advert is on screen now.
  bool Showing() const { return showing_; }

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<YandexAdsBase>& t);

protected:
  /// False when a load is on its way; false, with the request put off to the next frame, when a
  /// load already started this frame. True means the caller starts one now.
  bool MayStartLoad();
  void LoadStarted();
  void LoadAnswered() { loading_ = false; }

  bool showing_ = false;
  bool subscribed_ = false;  // the held advert's events reach our handlers

private:
  bool loading_ = false;
  bool requestPutOff_ = false;
  int64_t lastLoadFrame_ = -1;
};

class YandexInterstitialAds : public YandexAdsBase {
  ENG_TYPE(YandexInterstitialAds, YandexAdsBase)

  /// Shows the held advert when the cooldown has run out; without one it requests one and shows
  /// nothing now. Does nothing while its advert is already on screen.
  void ShowAds();
  void RequestAd() override;
  bool HoldsAdvert() const override { return advert_ != nullptr; }

  void HandleAdLoaded(std::shared_ptr<eng::adverts::InterstitialAd> advert);
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdClicked() {}
  void HandleAdShown() {}
  void HandleAdDismissed();
  void HandleImpression() {}
  void HandleAdFailedToShow(const std::string& message);

  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<YandexInterstitialAds>& t);

private:
  void Subscribe();
  void DestroyAdvert();
  std::shared_ptr<eng::adverts::InterstitialAdLoader> loader_;
  std::shared_ptr<eng::adverts::InterstitialAd> advert_;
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
  void RequestAd() override;
  bool HoldsAdvert() const override { return advert_ != nullptr; }

  void HandleAdLoaded(std::shared_ptr<eng::adverts::RewardedAd> advert);
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdClicked() {}
  void HandleAdShown() {}
  void HandleAdDismissed();
  void HandleImpression() {}
  void HandleAdFailedToShow(const std::string& message);
  /// Runs the pending reward call once and forgets it; amount and type are not used.
  void HandleRewarded(const eng::adverts::Reward& reward);

  void OnDestroyed() override;
  static void Describe(eng::TypeBuilder<YandexRewardedAds>& t);

private:
  void Subscribe();
  void DestroyAdvert();
  std::shared_ptr<eng::adverts::RewardedAdLoader> loader_;
  std::shared_ptr<eng::adverts::RewardedAd> advert_;
};
