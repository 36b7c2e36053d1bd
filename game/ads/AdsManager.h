// The process-wide ads manager that owns the interstitial and rewarded components, and the marker
// that asks for an interstitial when its scene starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ads/YandexAdsBase.h"
#include "engine/scene_object.h"

/// The store the build is for.
enum class Market : int32_t { GooglePlay = 0, Amazon = 1, AppStore = 2 };
enum class AdType : int32_t { Interstitial = 0, Rewarded = 1 };

/// One manager per process: the first one set up is kept across scenes and becomes Instance();
/// any later one destroys its own object at set-up. Put it on a root object of its own: that whole
/// object is what is kept, or destroyed.
class AdsManager : public eng::Component {
  ENG_TYPE(AdsManager, eng::Component)

  static constexpr const char* testInterstitialAdUnitId = "demo-interstitial-yandex";
  static constexpr const char* testRewardedAdUnitId = "demo-rewarded-yandex";

  struct AdUnitSet {
    ENG_STRUCT_NAMED(AdUnitSet, "AdsManager.AdUnitSet")
    std::string interstitialAdUnitId = testInterstitialAdUnitId;
    std::string rewardedAdUnitId = testRewardedAdUnitId;
    static void Describe(eng::TypeBuilder<AdUnitSet>& t);
  };

  Market market = Market::GooglePlay;
  AdUnitSet adUnitGoogle, adUnitAmazon;
  bool isTest = false;        // use the demo ad units whatever the market
  bool isCOPPA = false;       // treat the user as age-restricted (passed before every load)
  float delayBetweenAds = 60;  // interstitial cooldown, seconds of scaled game time
  /// Added to its own object at set-up; null on a manager that destroyed itself.
  eng::Ref<YandexInterstitialAds> interstitialAds;
  eng::Ref<YandexRewardedAds> rewardedAds;

  /// The manager of this process; null until one has been set up (and after the runtime ends).
  static AdsManager* Instance();

  /// The interstitial component's ShowAds.
  void ShowAds();
  /// The rewarded component's ShowAds(onReward).
  void ShowAdsReward(std::function<void()> onReward);
  /// The rewarded component's HasAds.
  bool HasAdsReward();

  void OnSetUp() override;
  static void Describe(eng::TypeBuilder<AdsManager>& t);

private:
  void InitializeAds();
  std::string GetAdUnitId(Market forMarket, AdType adType) const;
};

/// Asks the ads manager for an interstitial when its scene starts (subject to the cooldown).
class AdsRunAtStart : public eng::Component {
  ENG_TYPE(AdsRunAtStart, eng::Component)
  /// Asks for the interstitial, not at once but in the first frame with no pointer on the screen:
  /// an advert that came up under a finger or the mouse would take the press the player aimed at
  /// the scene's button (and count it as a click on the advert). When that press has meanwhile
  /// started another scene change, no advert is asked for: the next scene's marker asks instead.
  void OnStart() override;
  void OnFrame() override;

private:
  bool asking_ = false;
};
