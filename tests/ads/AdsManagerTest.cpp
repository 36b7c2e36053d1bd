// The ads manager and its advert components: ad unit ids, one manager per process, the cooldown,
// rewards, requests and their retries, the dialogs and the start-of-scene marker.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AdsFixture.h"
#include "engine/input.h"
#include "ads/DialogHolder.h"
#include "engine/reflect_codec.h"

namespace {

using adstest::AdsGame;
using adstest::AdsRuntime;
using adstest::QuickNetwork;
using eng::adverts::NetworkConfig;

// ---- ad unit ids ------------------------------------------------------------------------------------

struct IdCase {
  const char* name;
  bool isTest;
  Market market;
  AdsManager::AdUnitSet adUnitGoogle, adUnitAmazon;
  // The unit ids expected on both components and in their loads.
  const char* interstitial;
  const char* rewarded;
};

// Each row sets the manager's fields while its object is inactive, so the set-up meets them
// already in place. Test mode and AppStore give the demo units whatever ids are set; GooglePlay
// takes adUnitGoogle and Amazon adUnitAmazon. An empty id falls back alone: without a rewarded id,
// GooglePlay keeps own-interstitial-0 beside demo-rewarded-yandex.
TEST_F(AdsRuntime, AdUnitIdsFollowTheMarketAndTestMode) {
  // The two sets share no id, so a manager that reads the wrong market's set cannot pass.
  const AdsManager::AdUnitSet own0{"own-interstitial-0", "own-rewarded-0"};
  const AdsManager::AdUnitSet own1{"own-interstitial-1", "own-rewarded-1"};
  const std::vector<IdCase> cases = {
      {"isTest with GooglePlay", true, Market::GooglePlay, own0, own1, "demo-interstitial-yandex", "demo-rewarded-yandex"},
      {"isTest with Amazon", true, Market::Amazon, own0, own1, "demo-interstitial-yandex", "demo-rewarded-yandex"},
      {"AppStore", false, Market::AppStore, own0, own1, "demo-interstitial-yandex", "demo-rewarded-yandex"},
      {"GooglePlay", false, Market::GooglePlay, own0, own1, "own-interstitial-0", "own-rewarded-0"},
      {"GooglePlay, no rewarded id", false, Market::GooglePlay, {"own-interstitial-0", ""}, own1, "own-interstitial-0", "demo-rewarded-yandex"},
      {"Amazon", false, Market::Amazon, own0, own1, "own-interstitial-1", "own-rewarded-1"},
      {"Amazon, no interstitial id", false, Market::Amazon, own0, {"", "own-rewarded-1"}, "demo-interstitial-yandex", "own-rewarded-1"},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    eng::SceneObject& o = runtime->CreateObject("AdsManager");
    o.SetActive(false);
    AdsManager& m = o.Add<AdsManager>();
    m.isTest = c.isTest;
    m.market = c.market;
    m.adUnitGoogle = c.adUnitGoogle;
    m.adUnitAmazon = c.adUnitAmazon;
    // Activating the object runs the set-up, which must have made both advert components by the
    // next line.
    o.SetActive(true);
    ASSERT_TRUE(m.interstitialAds && m.rewardedAds);
    EXPECT_EQ(m.interstitialAds->adUnitId, c.interstitial);
    EXPECT_EQ(m.rewardedAds->adUnitId, c.rewarded);
    Frames(1);
    // The loads went out for those units.
    std::map<eng::adverts::AdKind, std::string> loaded;
    // A later load of the same kind replaces the earlier one in the map. A kind that never loaded
    // reads as an empty string below and fails the comparison.
    for (const auto& l : Service().Loads()) loaded[l.kind] = l.adUnitId;
    EXPECT_EQ(loaded[eng::adverts::AdKind::Interstitial], c.interstitial);
    EXPECT_EQ(loaded[eng::adverts::AdKind::Rewarded], c.rewarded);
  }
}

// ---- one manager per process ----------------------------------------------------------------------------

TEST_F(AdsRuntime, ALaterManagerDestroysItsObjectAndTheFirstStays) {
  // The manager is the first root of its scene: keeping it must not keep the next root from its set-up.
  const eng::Json scene = eng::Json::array({
      {{"name", "AdsManager"}, {"components", {{{"type", "AdsManager"}, {"fields", {{"isTest", true}}}}}}},
      {{"name", "After"}, {"components", {{{"type", "AdsRunAtStart"}}}}},
  });
  // Both scenes hold the same two objects, so the switch to B brings in a second manager while the
  // first is kept.
  WriteScene("A", scene);
  WriteScene("B", scene);
  Start();
  AdsManager* first = AdsManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(runtime->IsKept(first->Owner()));
  ASSERT_NE(runtime->FindByPath("/After"), nullptr);
  EXPECT_TRUE(runtime->FindByPath("/After")->ActiveInHierarchy());

  ASSERT_TRUE(runtime->LoadScene("B"));
  // One frame makes the switch; the second leaves the surplus object time to go before the
  // managers are counted.
  Frames(2);
  EXPECT_EQ(AdsManager::Instance(), first);
  const std::vector<AdsManager*> managers = runtime->FindAll<AdsManager>(true);
  ASSERT_EQ(managers.size(), 1u);
  EXPECT_EQ(managers[0], first);
  // A later manager that put its own components on the kept object would make two of a kind here.
  EXPECT_EQ(first->Owner().GetAll<YandexInterstitialAds>().size(), 1u);
  EXPECT_EQ(first->Owner().GetAll<YandexRewardedAds>().size(), 1u);
  EXPECT_TRUE(runtime->FindByPath("/After")->ActiveInHierarchy());
}

// The same rule on the real content. Leaving the menu and coming back loads its manager object
// again; after two steps that copy must be gone and Instance() must still be the first.
TEST_F(AdsGame, TheMenuManagerSurvivesTheGameAndItsLaterCopiesGo) {
  Run("wait 6");
  ASSERT_EQ(Run("scene current")["name"], "Menu");
  AdsManager* first = AdsManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Run("find AdsManager"), eng::Json::array({"/AdsManager"}));
  // An id of the game's own, not a demo one, shows that the menu's manager is not in test mode.
  EXPECT_EQ(first->interstitialAds->adUnitId, "zevdrive-interstitial-0");

  Run("scene load 2");
  Run("scene load 1");  // the menu again, with its own manager object
  Run("step 2");
  EXPECT_EQ(AdsManager::Instance(), first);
  EXPECT_EQ(Run("find AdsManager"), eng::Json::array({"/AdsManager"}));
  EXPECT_EQ(Run("find YandexInterstitialAds"), eng::Json::array({"/AdsManager"}));
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

// ---- the interstitial cooldown --------------------------------------------------------------------------

struct CooldownCase {
  const char* name;
  float timeScale;
  // Seconds of running time; the cooldown counts them multiplied by timeScale.
  double seconds;
  // Loads scene B after half of the seconds, which must not restart the cooldown.
  bool changeSceneHalfway;
  bool shows;
};

// The cooldown is 60 s. Ten seconds of play are too few and 60.1 s are enough, with or without a
// scene change on the way. At a time scale of 1e-9, 120 s of running use up about 0.00000012 s, so
// more than 59.9 s must still be left.
TEST_F(AdsRuntime, InterstitialWaitsForItsCooldownInScaledTime) {
  const std::vector<CooldownCase> cases = {
      {"10 s of play", 1, 10, false, false},
      {"60 s of play", 1, 60.1, false, true},
      {"60 s across a scene change", 1, 60.1, true, true},
      {"120 s paused", 1e-9f, 120, false, false},
  };
  for (const CooldownCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    AdsManager& m = MakeManager(60);
    runtime->Time().timeScale = c.timeScale;
    if (c.changeSceneHalfway) {
      RunFor(c.seconds / 2);
      ASSERT_TRUE(runtime->LoadScene("B"));
      RunFor(c.seconds / 2);
    } else {
      RunFor(c.seconds);
    }
    // The advert is in hand in each row, so a missing overlay points to the cooldown and not to a
    // load that never came.
    ASSERT_TRUE(m.interstitialAds->HoldsAdvert());
    m.ShowAds();
    EXPECT_EQ(OverlayUp(), c.shows);
    if (c.timeScale < 1) {
      EXPECT_GT(m.interstitialAds->timeToShowAdsDelay, 59.9f);
    }
  }
}

// Follows one full round with a 5 s cooldown. The first advert shows after 5.1 s and can be closed
// once its 2 s countdown has run. A show soon after that is refused although the next advert has
// arrived, and goes through when another 5 s have passed.
TEST_F(AdsRuntime, AfterADismissedInterstitialTheNextWaitsAnotherCooldown) {
  Start();
  AdsManager& m = MakeManager(5);
  RunFor(5.1);
  m.ShowAds();
  ASSERT_TRUE(OverlayUp());
  RunFor(2.1);
  ASSERT_TRUE(Click("/AdvertOverlay/Close"));
  // The dismissal reaches the component in this frame, not inside the click. The delay is then
  // back at exactly 5, with nothing counted off yet.
  Frames(1);
  EXPECT_FLOAT_EQ(m.interstitialAds->timeToShowAdsDelay, 5.0f);
  Frames(1);  // the next advert arrives
  m.ShowAds();
  EXPECT_FALSE(OverlayUp());
  // These 300 frames and the single one above make 301 sixtieths of a second, just past the 5 s.
  RunFor(5);
  m.ShowAds();
  EXPECT_TRUE(OverlayUp());
}

TEST_F(AdsGame, AScenesMarkerShowsAnInterstitialOnceTheCooldownHasRun) {
  Run("wait 6");
  ASSERT_EQ(Run("scene current")["name"], "Menu");
  // Seconds of cooldown left, read from the component: the menu's set-up time depends on the logo.
  auto left = [&] { return Run("get /AdsManager YandexInterstitialAds timeToShowAdsDelay").get<double>(); };
  // Keeps the wait below from being negative.
  ASSERT_GT(left(), 50);
  Run("wait " + std::to_string(left() - 50));
  Run("scene load 2");  // the garage 10 s after the manager's set-up
  Run("step 2");
  EXPECT_FALSE(OverlayUp());

  Run("wait " + std::to_string(left() + 0.1));
  Run("scene load 3");  // a level once 60 s have run
  Run("step 1");
  ASSERT_TRUE(OverlayUp());
  // The click that follows needs the Close button, which appears only when the advert's countdown
  // has run.
  Run("wait 5.1");
  EXPECT_EQ(Run("click /AdvertOverlay/Close"), true);
  Run("step 2");
  EXPECT_FALSE(OverlayUp());

  Run("scene load 2");  // right after: the cooldown has started again
  Run("step 2");
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

// Both rows use one running game. The garage's marker must hold its advert back while the left
// button is down. If the press stays in the garage, the advert is up three steps after the
// release; if the press clicked BtnMenu, no advert follows and the game ends up in the menu.
TEST_F(AdsGame, AScenesInterstitialWaitsForThePointerAndNeverFollowsAPressThatLeftTheScene) {
  struct Case {
    const char* name;
    bool pressLeaves;  // while the pointer is down, the press starts another scene change
  } cases[] = {{"a press that stays", false}, {"a press that leaves the garage", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run("scene load Menu");
    Run("wait 61");  // past the cooldown, which the last case may have restarted
    // An advert already up would be taken for the garage's own. It is closed after its countdown,
    // and the cooldown that this restarts is waited out as well.
    if (OverlayUp()) {
      Run("wait 6");
      Run("click /AdvertOverlay/Close");
      Run("wait 61");
    }
    eng::Input& in = host.World().Single<eng::Input>();
    in.SetMousePosition(in.ScreenSize() * 0.5f);
    // Held from before the load until the garage has started, so the marker begins its work with
    // the pointer down.
    in.SetMouseButton(eng::MouseButton::Left, true);
    Run("scene load 2");  // the garage, with its marker, starts under the held pointer
    Run("step 3");
    EXPECT_FALSE(OverlayUp()) << "the advert came up under the pointer";
    // The scene change is asked for before the release, so the advert has both a free pointer and
    // a departing scene to deal with.
    if (c.pressLeaves) Run("click /Canvas/BtnMenu");
    in.SetMouseButton(eng::MouseButton::Left, false);
    Run("step 3");
    EXPECT_EQ(OverlayUp(), !c.pressLeaves);
    Run("wait 1");
    // Without this check, a BtnMenu click that did nothing could not be told from an advert
    // rightly held back.
    EXPECT_EQ(Run("scene current")["name"], c.pressLeaves ? "Menu" : "Garage");
  }
}

// ---- rewarded adverts ----------------------------------------------------------------------------------

struct RewardOnceCase {
  const char* name;
  // How often the network reports the same watched reward, copied into rewardReports.
  int reports;
};

// One showing may bring one, two or five reports, and the call handed to ShowAdsReward must run
// once in each case. The count is read after the 3 s countdown and again after the dismissal, so a
// report that comes late is caught too.
TEST_F(AdsRuntime, TheRewardCallRunsOnceHoweverOftenTheRewardIsReported) {
  for (const RewardOnceCase& c : std::vector<RewardOnceCase>{{"reported once", 1}, {"reported twice", 2}, {"reported five times", 5}}) {
    SCOPED_TRACE(c.name);
    NetworkConfig network = QuickNetwork();
    network.rewardReports = c.reports;
    Start(network);
    AdsManager& m = MakeManager();
    Frames(1);
    ASSERT_TRUE(m.HasAdsReward());
    int runs = 0;
    m.ShowAdsReward([&] { ++runs; });
    RunFor(3.1);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(Click("/AdvertOverlay/Close"));
    Frames(2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(m.rewardedAds->HoldsAdvert());  // the next one is ready
  }
}

// Skipping after 1 s of 3 leaves the first call unused. The second advert is watched to the end
// and must run its own call alone; a manager that collected calls would raise early as well.
TEST_F(AdsRuntime, ClosingARewardedAdvertEarlyGivesNothingAndTheNextShowReplacesTheCall) {
  Start();
  AdsManager& m = MakeManager();
  Frames(1);
  int early = 0, later = 0;
  m.ShowAdsReward([&] { ++early; });
  RunFor(1);
  ASSERT_TRUE(Click("/AdvertOverlay/Skip"));
  Frames(2);
  EXPECT_EQ(early, 0);
  // Two frames are enough for the dismissal and the next load, because this network answers
  // without delay.
  ASSERT_TRUE(m.HasAdsReward());

  m.ShowAdsReward([&] { ++later; });
  RunFor(3.1);
  EXPECT_EQ(early, 0);
  EXPECT_EQ(later, 1);
}

// A show with nothing held is dropped: no call, no overlay and no new load. Asking whether an
// advert is there may start a load, but only if none is on its way, so the manager's load count
// stays put and the lone component adds exactly one.
TEST_F(AdsRuntime, WithNoAdvertHeldShowRunsNothingAndHasAdsAsksForOne) {
  NetworkConfig network = QuickNetwork();
  network.loadSeconds = 100;  // the first load is still on its way
  Start(network);
  AdsManager& m = MakeManager();
  Frames(1);
  // Taken after the first frame, so the manager's opening loads are already counted and a change
  // below comes from the calls being tested.
  const int64_t loads = Service().LoadCount();
  bool ran = false;
  m.ShowAdsReward([&] { ran = true; });
  Frames(1);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(Service().LoadCount(), loads);
  // Asking every frame while a load is on its way keeps that load rather than restarting it.
  for (int i = 0; i < 30; ++i) {
    EXPECT_FALSE(m.HasAdsReward());
    Frames(1);
  }
  EXPECT_EQ(Service().LoadCount(), loads);

  // A component with nothing loaded and nothing on its way starts a load when asked.
  eng::SceneObject& o = runtime->CreateObject("Lone");
  YandexRewardedAds& lone = o.Add<YandexRewardedAds>();
  lone.Initialize(false, "demo-rewarded-yandex", 0);
  // HasAds tells what is held now, so even the call that starts a load answers false.
  EXPECT_FALSE(lone.HasAds());
  EXPECT_EQ(Service().LoadCount(), loads + 1);
  Frames(1);  // its start asks again; the load on its way answers for both
  EXPECT_EQ(Service().LoadCount(), loads + 1);
}

// ---- failures and retries -------------------------------------------------------------------------------

TEST_F(AdsRuntime, FailedLoadsAreRequestedAgainAtMostOncePerFrame) {
  NetworkConfig network = QuickNetwork();
  network.fillRate = 0;  // every load fails, answered at once
  Start(network);
  MakeManager(0);
  Frames(120);
  std::map<std::pair<int64_t, eng::adverts::AdKind>, int> perFrame;
  // Keyed by frame and kind, since an interstitial and a rewarded load may share a frame without
  // breaking the rule.
  for (const auto& l : Service().Loads()) ++perFrame[{l.frame, l.kind}];
  for (const auto& [key, n] : perFrame) EXPECT_EQ(n, 1) << "frame " << key.first;
  // Never given up: each kind keeps asking, about once a frame.
  EXPECT_GE(Service().LoadCount(), 2 * 100);
  // Two kinds with at most 121 loads each: one for each of the 120 frames and one that may go out
  // before them.
  EXPECT_LE(Service().LoadCount(), 2 * 121);
}

// With a cooldown of 0, both kinds are asked to show in each of 60 rounds and fail whenever they
// hold an advert. Each failure must bring a new load, but never two of a kind in one frame. The
// lower bound is 40 loads in all, not 120, because showing, failing and loading again take some
// frames.
TEST_F(AdsRuntime, FailedShowsAreRequestedAgainWithoutSpinning) {
  NetworkConfig network = QuickNetwork();
  network.showFailureRate = 1;
  Start(network);
  AdsManager& m = MakeManager(0);
  for (int i = 0; i < 60; ++i) {
    m.ShowAds();
    m.ShowAdsReward([] { ADD_FAILURE() << "a failed show rewarded"; });
    Frames(1);
  }
  EXPECT_FALSE(OverlayUp());
  std::map<std::pair<int64_t, eng::adverts::AdKind>, int> perFrame;
  for (const auto& l : Service().Loads()) ++perFrame[{l.frame, l.kind}];
  for (const auto& [key, n] : perFrame) EXPECT_EQ(n, 1) << "frame " << key.first;
  EXPECT_GE(Service().LoadCount(), 2 * 20);  // each failure brought a new advert
}

// Notes which advert is up and how many loads were made, then asks for a second show. Neither may
// change until the dismissal, which brings exactly one new load.
TEST_F(AdsRuntime, AShowWhileTheAdvertIsOnScreenChangesNothing) {
  Start();
  AdsManager& m = MakeManager(0);
  Frames(1);
  m.ShowAds();
  ASSERT_TRUE(OverlayUp());
  const eng::adverts::Advert* shown = Network().Showing();
  const int64_t loads = Service().LoadCount();
  m.ShowAds();
  // Events arrive in the frame loop, so a failure or a reload caused by the second show would have
  // come by now.
  Frames(2);
  EXPECT_EQ(Network().Showing(), shown);
  EXPECT_EQ(Service().LoadCount(), loads);
  EXPECT_TRUE(m.interstitialAds->Showing());
  // Two frames of the 2 s countdown have already run, so 2 s more take it past its end.
  RunFor(2);
  ASSERT_TRUE(Click("/AdvertOverlay/Close"));
  Frames(1);
  EXPECT_FALSE(m.interstitialAds->Showing());
  EXPECT_EQ(Service().LoadCount(), loads + 1);  // the next one, after the dismissal
}

// ---- the dialogs ----------------------------------------------------------------------------------------

class Dialogs : public AdsRuntime {
protected:
  // The object is switched off after the component is added, so the dialog starts hidden and Show
  // has to turn it on. The tests read that through ActiveSelf.
  DialogHolder& MakeDialog() {
    eng::SceneObject& o = runtime->CreateObject("Dialog");
    DialogHolder& d = o.Add<DialogHolder>();
    o.SetActive(false);
    return d;
  }
};

// No manager is made here, so the button has nothing to ask. It must log its warning, leave the
// dialog open and keep the call from running.
TEST_F(Dialogs, WithoutAManagerTheWatchButtonOnlyWarns) {
  Start();
  DialogHolder& d = MakeDialog();
  bool ran = false;
  d.Show([&] { ran = true; });
  d.OnPositiveButtonClick();
  Frames(2);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "DialogHolder: AdsManager.Instance is null"));
  EXPECT_TRUE(d.Owner().ActiveSelf());
  EXPECT_FALSE(ran);
}

// Show is given its call once and the button is pressed three times. The first press comes before
// the 0.5 s load is done, the second shows an advert that is skipped, and the third shows one that
// is watched to the end. Only the third runs the call and closes the dialog.
TEST_F(Dialogs, TheDialogClosesOnlyOnceItsAdvertRewards) {
  NetworkConfig network = QuickNetwork();
  network.loadSeconds = 0.5f;
  Start(network);
  AdsManager& m = MakeManager();
  DialogHolder& d = MakeDialog();
  int runs = 0;
  d.Show([&] { ++runs; });
  d.OnPositiveButtonClick();  // no advert yet: nothing, the dialog stays
  Frames(1);
  EXPECT_FALSE(OverlayUp());
  EXPECT_TRUE(d.Owner().ActiveSelf());

  RunFor(0.6);
  ASSERT_TRUE(m.HasAdsReward());
  d.OnPositiveButtonClick();
  ASSERT_TRUE(OverlayUp());
  RunFor(1);
  ASSERT_TRUE(Click("/AdvertOverlay/Skip"));  // left early: no reward, still open
  Frames(1);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(d.Owner().ActiveSelf());

  // The skipped advert is used up, so the next needs its own 0.5 s to load.
  RunFor(0.6);
  d.OnPositiveButtonClick();
  RunFor(3.1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(d.Owner().ActiveSelf());
  // The stored call is cleared as well, so a later press cannot run it again.
  EXPECT_FALSE(d.onReward);
}

// The dialog's object is destroyed between the show and the reward, and the call must still run
// once. Whatever holds the call while the advert is up therefore must not depend on the dialog
// being alive.
TEST_F(Dialogs, ARewardArrivingAfterTheDialogWentStillRunsItsCall) {
  Start();
  MakeManager();
  Frames(1);
  DialogHolder& d = MakeDialog();
  int runs = 0;
  d.Show([&] { ++runs; });
  d.OnPositiveButtonClick();
  ASSERT_TRUE(OverlayUp());
  runtime->Destroy(&d.Owner());
  RunFor(3.1);
  EXPECT_EQ(runs, 1);
}

}  // namespace
