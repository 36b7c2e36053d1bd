// The advert layer and the house network: when events arrive, the overlay, rewards, the age flag,
// failures and the settings section.
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AdsFixture.h"
#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "support/test_support.h"

namespace {

using adstest::AdsRuntime;
using adstest::QuickNetwork;
using adstest::ShowingRecorder;
using namespace eng::adverts;

/// Counts what one advert raised.
struct AdvertTally {
  int clicked = 0, shown = 0, impressions = 0, dismissed = 0, rewards = 0;
  std::vector<std::string> failures;
  // The handlers capture this, so the tally must stay in place while it watches. Declared last,
  // the set is destroyed first, before the counters that the handlers write to.
  eng::SubscriptionSet held;
  void Watch(Advert& a) {
    held += a.OnAdClicked.Connect([this] { ++clicked; });
    held += a.OnAdShown.Connect([this] { ++shown; });
    held += a.OnAdImpression.Connect([this] { ++impressions; });
    held += a.OnAdDismissed.Connect([this] { ++dismissed; });
    held += a.OnAdFailedToShow.Connect([this](const std::string& why) { failures.push_back(why); });
    // OnRewarded belongs to rewarded advertisements alone, so for an interstitial the cast gives
    // null and rewards stays 0.
    if (auto* r = dynamic_cast<RewardedAd*>(&a)) held += r->OnRewarded.Connect([this](const Reward&) { ++rewards; });
  }
};

class HouseAdverts : public AdsRuntime {
protected:
  /// Loads one advert of the kind and runs frames until it has arrived.
  template <class Ad>
  std::shared_ptr<Ad> LoadOne(const std::string& unit = "demo-interstitial-yandex") {
    auto loader = AdLoader<Ad>::Create(*runtime);
    std::shared_ptr<Ad> got;
    // The loader and this subscription both end at the return. The advert lives on through the
    // caller's pointer alone, and letting that go takes an advert off the screen.
    eng::Subscription arrival = loader->OnAdLoaded.Connect([&](std::shared_ptr<Ad> a) { got = std::move(a); });
    loader->LoadAd({unit});
    // Waits at most 600 frames, which is 10 s at 60 frames a second. If nothing came, the test is
    // marked as failed and the caller gets null.
    for (int i = 0; i < 600 && !got; ++i) Frames(1);
    EXPECT_TRUE(got) << "no advert loaded for " << unit;
    return got;
  }
  // A missing object counts as inactive, so false does not tell a hidden button from one that was
  // never made.
  bool Active(const std::string& path) {
    eng::SceneObject* o = runtime->FindByPath(path);
    return o && o->ActiveInHierarchy();
  }
  std::string TextAt(const std::string& path) {
    eng::SceneObject* o = runtime->FindByPath(path);
    eng::ui::Text* t = o ? o->Get<eng::ui::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
};

// Three helpers turn timing into checks: call marks the time inside a request, frame the time
// inside the frame loop, and note, run by each handler, forbids the first and demands the second.
// Although the network answers without delay, each event has to wait for a frame. The list seen
// also keeps the order in which events arrive.
TEST_F(HouseAdverts, EventsReachHandlersOnlyInTheFrameLoopOnTheMainThread) {
  Start();
  const std::thread::id mainThread = std::this_thread::get_id();
  bool insideCall = false, insideFrame = false;
  std::vector<std::string> seen;
  auto note = [&](const std::string& what) {
    EXPECT_FALSE(insideCall) << what << " arrived inside the call that caused it";
    EXPECT_TRUE(insideFrame) << what << " arrived outside the frame loop";
    EXPECT_EQ(std::this_thread::get_id(), mainThread) << what;
    seen.push_back(what);
  };
  auto frame = [&] {
    insideFrame = true;
    Frames(1);
    insideFrame = false;
  };
  auto call = [&](auto&& f) {
    insideCall = true;
    f();
    insideCall = false;
  };

  auto loader = RewardedAdLoader::Create(*runtime);
  std::shared_ptr<RewardedAd> ad;
  held += loader->OnAdLoaded.Connect([&](std::shared_ptr<RewardedAd> a) {
    note("loaded");
    ad = std::move(a);
  });
  call([&] { loader->LoadAd({"demo-rewarded-yandex"}); });
  // LoadAd has returned and the load takes no time, yet nothing may have been raised.
  EXPECT_TRUE(seen.empty());
  frame();
  ASSERT_EQ(seen, std::vector<std::string>{"loaded"});
  ASSERT_TRUE(ad);

  held += ad->OnAdShown.Connect([&] { note("shown"); });
  held += ad->OnAdImpression.Connect([&] { note("impression"); });
  held += ad->OnRewarded.Connect([&](const Reward&) { note("rewarded"); });
  held += ad->OnAdDismissed.Connect([&] { note("dismissed"); });
  held += ad->OnAdClicked.Connect([&] { note("clicked"); });
  call([&] { ad->Show(); });
  call([&] { EXPECT_TRUE(Click("/AdvertOverlay/Picture")); });
  // Show and the click on the picture have both returned, and "loaded" is still the only entry.
  // One frame then delivers the three events that they caused.
  EXPECT_EQ(seen.size(), 1u);
  frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "shown", "impression", "clicked"}));

  // 181 frames, one more than 3 s need at 60 a second, so rounding cannot leave the countdown
  // short.
  for (int i = 0; i < 3 * 60 + 1; ++i) frame();  // the rewarded countdown
  call([&] { EXPECT_TRUE(Click("/AdvertOverlay/Close")); });
  // The reward came during the countdown's frames. The dismissal caused by the click has to wait
  // for the next frame.
  EXPECT_EQ(seen.back(), "rewarded");
  frame();
  EXPECT_EQ(seen.back(), "dismissed");

  // A network answering from its own thread still reaches the game in the frame loop.
  std::thread([&] { Service().Post([&] { note("posted"); }); }).join();
  // The join ensures that the other thread has posted by now, so the handler is held back by the
  // frame loop alone.
  EXPECT_EQ(seen.back(), "dismissed");
  frame();
  EXPECT_EQ(seen.back(), "posted");
}

// If a handler's own request were answered in the same frame, a load that fails at once and is
// repeated from its failure handler would never let the frame end. Ten frames must therefore give
// ten failures, each one frame after the last. The second half checks the same for a show made
// from the loaded handler.
TEST_F(HouseAdverts, WhatAHandlerCausesArrivesInALaterFrame) {
  NetworkConfig network = QuickNetwork();
  network.fillRate = 0;
  Start(network);
  auto loader = InterstitialAdLoader::Create(*runtime);
  std::vector<int64_t> failedIn;
  held += loader->OnAdFailedToLoad.Connect([&](const std::string&) {
    failedIn.push_back(runtime->Time().frameCount);
    loader->LoadAd({"demo-interstitial-yandex"});  // straight back, as the advert components do
  });
  loader->LoadAd({"demo-interstitial-yandex"});
  Frames(10);
  ASSERT_EQ(failedIn.size(), 10u);
  for (size_t i = 1; i < failedIn.size(); ++i) EXPECT_EQ(failedIn[i], failedIn[i - 1] + 1);

  network.fillRate = 1;
  Network().Configure(network);
  auto shows = InterstitialAdLoader::Create(*runtime);
  int64_t loadedIn = -1, shownIn = -1;
  std::shared_ptr<InterstitialAd> ad;
  held += shows->OnAdLoaded.Connect([&](std::shared_ptr<InterstitialAd> a) {
    loadedIn = runtime->Time().frameCount;
    ad = std::move(a);
    // Connected before the show, so the shown event cannot be missed.
    held += ad->OnAdShown.Connect([&] { shownIn = runtime->Time().frameCount; });
    ad->Show();
  });
  shows->LoadAd({"demo-interstitial-yandex"});
  Frames(3);
  ASSERT_GE(loadedIn, 0);
  EXPECT_EQ(shownIn, loadedIn + 1);
}

// Follows the 2 s countdown in steps. After about 1.92 s the Close button is hidden and takes no
// click; after about 2.12 s it is there, but the advert stays until it is pressed.
TEST_F(HouseAdverts, InterstitialOverlayOffersCloseOnlyAfterItsCountdown) {
  // The hook belongs to the advert layer and not to a runtime, so it can be listened to before one
  // exists.
  ShowingRecorder hook;
  Start();  // a 2 s countdown
  std::shared_ptr<InterstitialAd> ad = LoadOne<InterstitialAd>();
  AdvertTally tally;
  tally.Watch(*ad);
  ad->Show();
  ASSERT_TRUE(OverlayUp());
  // The hook is called inside Show itself, unlike the advert's events, which wait for a frame.
  EXPECT_EQ(hook.calls, std::vector<bool>{true});
  EXPECT_TRUE(runtime->IsKept(*runtime->FindByPath("/AdvertOverlay")));
  EXPECT_EQ(runtime->FindByPath("/AdvertOverlay/Skip"), nullptr);  // an interstitial cannot be skipped
  Frames(1);
  EXPECT_EQ(TextAt("/AdvertOverlay/Countdown"), "Close in 2");
  EXPECT_FALSE(Active("/AdvertOverlay/Close"));

  RunFor(1.9);
  EXPECT_FALSE(Active("/AdvertOverlay/Close"));
  EXPECT_FALSE(Click("/AdvertOverlay/Close"));
  RunFor(0.2);
  EXPECT_TRUE(Active("/AdvertOverlay/Close"));
  EXPECT_EQ(tally.dismissed, 0);

  ASSERT_TRUE(Click("/AdvertOverlay/Close"));
  // Told inside the click, while the dismissed event needs the frame below.
  EXPECT_EQ(hook.calls, (std::vector<bool>{true, false}));
  Frames(1);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(tally.dismissed, 1);
  EXPECT_EQ(tally.shown, 1);
  EXPECT_EQ(tally.impressions, 1);

  ad->Show();  // an advert shows once
  Frames(1);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(tally.failures, std::vector<std::string>{"The advert has already been shown"});
}

// Presses go through the input here instead of straight to a button, so what lies on top decides
// who gets them. The game's button fills the screen, yet must count nothing while the overlay is
// up: not in the middle, not where Close is still hidden, and not for the click that closes the
// advert. The last click does reach it, which shows that the button works at all.
TEST_F(HouseAdverts, TheOverlayTakesEveryPressUntilItIsClosed) {
  Start();
  eng::InstallUi(*runtime);
  eng::Input& input = runtime->Single<eng::Input>();
  // Fixed because the position of the close button below is worked out from it.
  input.SetScreenSize({1280, 720});
  input.BeginFrame();
  // The button is down for one frame and up for the next, with BeginFrame after each to begin a
  // new frame of input.
  auto click = [&](eng::Vec2 at) {
    input.SetMousePosition(at);
    input.SetMouseButton(eng::MouseButton::Left, true);
    Frames(1);
    input.BeginFrame();
    input.SetMouseButton(eng::MouseButton::Left, false);
    Frames(1);
    input.BeginFrame();
  };
  // The game's own UI: one button over the whole screen, on a canvas sorted well forward.
  eng::SceneObject& game = runtime->CreateObject("GameCanvas");
  game.Add<eng::ui::Canvas>().sortOrder = 100;
  eng::SceneObject& whole = runtime->CreateObject("Whole", &game);
  whole.Add<eng::ui::RectBox>().Stretch();
  whole.Add<eng::ui::Image>();
  int gamePresses = 0;
  held += whole.Add<eng::ui::Button>().onClick.Connect([&](const eng::Json&) { ++gamePresses; });

  std::shared_ptr<InterstitialAd> ad = LoadOne<InterstitialAd>();
  AdvertTally tally;
  tally.Watch(*ad);
  ad->Show();
  click({640, 360});
  // This comes to (1176, 664), with y counted upwards from the bottom of the screen.
  const eng::Vec2 closeAt{1280 - 24 - 80, 720 - 24 - 32};  // the close button's centre, top right
  click(closeAt);
  EXPECT_EQ(gamePresses, 0);
  EXPECT_EQ(tally.dismissed, 0);

  // The two clicks above took four frames, so 2 s more take the countdown past its end.
  RunFor(2);
  click(closeAt);
  EXPECT_EQ(tally.dismissed, 1);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(gamePresses, 0);
  click({640, 360});
  EXPECT_EQ(gamePresses, 1);
}

TEST_F(HouseAdverts, OverlayStaysThroughASceneChangeAndCountsRealTime) {
  Start();
  std::shared_ptr<InterstitialAd> ad = LoadOne<InterstitialAd>();
  ad->Show();
  runtime->Time().timeScale = 0;  // a paused game does not hold the advert on screen
  ASSERT_TRUE(runtime->LoadScene("B"));
  Frames(1);
  EXPECT_EQ(runtime->ActiveScene().Name(), "B");
  ASSERT_TRUE(OverlayUp());
  RunFor(2.1);
  EXPECT_TRUE(Active("/AdvertOverlay/Close"));
}

struct RewardCase {
  const char* name;
  int reports;          // times the network reports a watched reward
  double watchSeconds;  // before the player leaves (the countdown is 3 s)
  const char* leaveBy;  // "Close", "Skip", or "back" (the platform's back key)
  // Reward events expected. The layer passes on each report, so two reports count as 2 here;
  // running the game's call once is the work of the components above it.
  int rewards;
};

// The countdown is 3 s, so 3.1 s of watching earn the reward by Close and by the back key alike,
// while leaving after 1 s or 2.5 s earns none. Each row must end with exactly one dismissal and no
// overlay.
TEST_F(HouseAdverts, RewardedAdvertRewardsOnlyWhenWatchedToTheEnd) {
  const std::vector<RewardCase> cases = {
      {"watched, then closed", 1, 3.1, "Close", 1},
      {"watched, reported twice", 2, 3.1, "Close", 2},
      {"skipped early", 1, 1.0, "Skip", 0},
      {"back key early", 1, 2.5, "back", 0},
      {"back key after the end", 1, 3.1, "back", 1},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkConfig network = QuickNetwork();
    network.rewardReports = c.reports;
    Start(network);
    std::shared_ptr<RewardedAd> ad = LoadOne<RewardedAd>("demo-rewarded-yandex");
    ASSERT_TRUE(ad);
    AdvertTally tally;
    tally.Watch(*ad);
    ad->Show();
    RunFor(c.watchSeconds);
    // Asks the network directly to close, and true means that the request was taken. The key
    // itself is pressed in a later test.
    if (std::string(c.leaveBy) == "back") EXPECT_TRUE(Network().CloseShowing());
    else EXPECT_TRUE(Click(std::string("/AdvertOverlay/") + c.leaveBy));
    RunFor(0.1);
    EXPECT_EQ(tally.rewards, c.rewards);
    EXPECT_EQ(tally.dismissed, 1);
    EXPECT_FALSE(OverlayUp());
  }
}

/// The device's back key, pressed for one frame and released in the next.
void PressBack(eng::Runtime& rt) {
  eng::Input& in = rt.Single<eng::Input>();
  in.SetKey(eng::Key::Escape, true);
  rt.Frame(1.0 / 60.0);
  // Comes between the two key states, so the press and the release belong to different frames of
  // input.
  in.BeginFrame();
  in.SetKey(eng::Key::Escape, false);
  rt.Frame(1.0 / 60.0);
  in.BeginFrame();
}

struct BackKeyCase {
  const char* name;
  bool rewarded;        // countdowns: interstitial 2 s, rewarded 3 s
  double watchSeconds;  // before the back key
  // Whether the overlay goes, which depends on a button being there for the key to act through.
  bool closes;
  int rewards;
};

// The key does what the button on screen would do. An interstitial has none during its 2 s, so the
// key does nothing at 1 s and closes at 2.1 s. A rewarded advert can be skipped during its 3 s and
// closed after them, so the key takes it down both times, but only the later press comes with a
// reward.
TEST_F(HouseAdverts, TheBackKeyActsOnlyThroughTheButtonOnScreen) {
  const std::vector<BackKeyCase> cases = {
      {"interstitial counting down: no button, stays", false, 1.0, false, 0},
      {"interstitial after its countdown: closes", false, 2.1, true, 0},
      {"rewarded counting down: skips, no reward", true, 1.0, true, 0},
      {"rewarded after its countdown: closes, rewarded", true, 3.1, true, 1},
  };
  for (const BackKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // Held as the base type because both kinds are watched and shown alike; Watch finds out for
    // itself whether there are rewards to count.
    std::shared_ptr<Advert> ad;
    if (c.rewarded) ad = LoadOne<RewardedAd>("demo-rewarded-yandex");
    else ad = LoadOne<InterstitialAd>();
    ASSERT_TRUE(ad);
    AdvertTally tally;
    tally.Watch(*ad);
    ad->Show();
    RunFor(c.watchSeconds);
    PressBack(*runtime);
    RunFor(0.1);
    EXPECT_EQ(OverlayUp(), !c.closes);
    EXPECT_EQ(tally.dismissed, c.closes ? 1 : 0);
    EXPECT_EQ(tally.rewards, c.rewards);
  }
}

/// Shows `advert` from its OnFrame when asked, as a menu answering the back key might.
class ShowsOnFrame : public eng::Component {
  ENG_TYPE(ShowsOnFrame, eng::Component)
  std::shared_ptr<Advert> advert;
  void OnFrame() override {
    // The member is emptied before the show, so later frames do not show the advert again. The
    // test's own pointer keeps it alive, and with it the overlay.
    if (advert) std::exchange(advert, nullptr)->Show();
  }
  static void Describe(eng::TypeBuilder<ShowsOnFrame>&) {}
};

// One press could be read twice in a frame, by the component that shows the advert and by the
// overlay that has just come up. The first PressBack shows the advert while Escape is down, and
// the overlay must outlast it. The second press is meant for the overlay and skips the advert.
TEST_F(HouseAdverts, TheBackPressThatPutsAnAdvertUpDoesNotTakeItDown) {
  Start();
  std::shared_ptr<RewardedAd> ad = LoadOne<RewardedAd>("demo-rewarded-yandex");
  ASSERT_TRUE(ad);
  runtime->CreateObject("Menu").Add<ShowsOnFrame>().advert = ad;
  PressBack(*runtime);  // shown in the frame the key went down
  EXPECT_TRUE(OverlayUp());
  PressBack(*runtime);  // a press made at the advert skips it
  EXPECT_FALSE(OverlayUp());
}

// The flag is read when a load is asked for and stays in that load's record. Changing it between
// requests gives true, true and false for the three loads.
TEST_F(HouseAdverts, TheAgeRestrictedFlagGoesWithEveryLoad) {
  Start();
  auto interstitials = InterstitialAdLoader::Create(*runtime);
  auto rewarded = RewardedAdLoader::Create(*runtime);
  Service().SetAgeRestrictedUser(true);
  interstitials->LoadAd({"demo-interstitial-yandex"});
  Frames(1);
  rewarded->LoadAd({"demo-rewarded-yandex"});
  // Changed straight after the second request, with no frame between, so a flag read only when the
  // load is answered would show up as false in record 1.
  Service().SetAgeRestrictedUser(false);
  rewarded->LoadAd({"unit-of-our-own"});

  ASSERT_EQ(Service().Loads().size(), 3u);
  const std::vector<LoadRecord> loads(Service().Loads().begin(), Service().Loads().end());
  EXPECT_EQ(loads[0].kind, AdKind::Interstitial);
  EXPECT_EQ(loads[0].adUnitId, "demo-interstitial-yandex");
  EXPECT_TRUE(loads[0].ageRestricted);
  EXPECT_TRUE(loads[1].ageRestricted);  // the flag of the moment of each load
  // One frame was run between the first two requests, and the records carry the frame of the
  // request.
  EXPECT_EQ(loads[1].frame, loads[0].frame + 1);
  EXPECT_FALSE(loads[2].ageRestricted);
  EXPECT_EQ(loads[2].adUnitId, "unit-of-our-own");
  EXPECT_EQ(Service().LoadCount(), 3);
}

// A fill rate of 0 fails each load, and a show failure rate of 1 fails each show. Both must be
// reported through their events with a reason, and the failed show must leave no overlay and raise
// no shown event.
TEST_F(HouseAdverts, ConfiguredFailuresReachTheirEvents) {
  NetworkConfig network = QuickNetwork();
  network.fillRate = 0;
  Start(network);
  auto loader = InterstitialAdLoader::Create(*runtime);
  std::vector<std::string> failures;
  held += loader->OnAdFailedToLoad.Connect([&](const std::string& why) { failures.push_back(why); });
  loader->LoadAd({"demo-interstitial-yandex"});
  Frames(1);
  EXPECT_EQ(failures, std::vector<std::string>{"No fill"});

  // Loads have to fill again, or there would be no advert whose show could fail.
  network.fillRate = 1;
  network.showFailureRate = 1;
  Network().Configure(network);
  std::shared_ptr<InterstitialAd> ad = LoadOne<InterstitialAd>();
  AdvertTally tally;
  tally.Watch(*ad);
  ad->Show();
  Frames(1);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(tally.failures, std::vector<std::string>{"The advert could not be shown"});
  EXPECT_EQ(tally.shown, 0);
}

// Each run makes 40 loads at a fill rate of one half and writes F for a fill and - for a failure.
// Two runs with the same seed must give the same string. Both signs must occur in it, since a rate
// stuck at 0 or 1 would repeat itself just as well.
TEST_F(HouseAdverts, TheSameSeedGivesTheSameFills) {
  auto pattern = [&] {
    NetworkConfig network = QuickNetwork();
    network.fillRate = 0.5f;
    network.seed = 11;
    // Makes a new runtime and hands it the seed again, so the second run draws from the beginning.
    Start(network);
    auto loader = InterstitialAdLoader::Create(*runtime);
    std::string out;
    held += loader->OnAdLoaded.Connect([&](std::shared_ptr<InterstitialAd>) { out += 'F'; });
    held += loader->OnAdFailedToLoad.Connect([&](const std::string&) { out += '-'; });
    for (int i = 0; i < 40; ++i) {
      loader->LoadAd({"demo-interstitial-yandex"});
      Frames(1);
    }
    return out;
  };
  const std::string first = pattern();
  // Each load is answered once, in the single frame run after it, so 40 loads leave 40 signs.
  EXPECT_EQ(first.size(), 40u);
  EXPECT_EQ(pattern(), first);
  EXPECT_NE(first.find('F'), std::string::npos);
  EXPECT_NE(first.find('-'), std::string::npos);
}

// With a load time of 1 s, nothing may have arrived after 0.9 s and one advert must be there after
// 1.1 s. The game is paused throughout, so a delay counted in game time would never end.
TEST_F(HouseAdverts, LoadsAnswerAfterTheirRealTime) {
  NetworkConfig network = QuickNetwork();
  network.loadSeconds = 1;
  Start(network);
  runtime->Time().timeScale = 0;  // network time is real time
  auto loader = RewardedAdLoader::Create(*runtime);
  int loaded = 0;
  held += loader->OnAdLoaded.Connect([&](std::shared_ptr<RewardedAd>) { ++loaded; });
  loader->LoadAd({"demo-rewarded-yandex"});
  RunFor(0.9);
  EXPECT_EQ(loaded, 0);
  RunFor(0.2);
  EXPECT_EQ(loaded, 1);
}

// Lets go in three ways: a loader dropped before its answer, an advert destroyed on screen, and
// the last pointer to a showing advert reset. No advert event may follow, though the hook still
// hears both overlays come and go.
TEST_F(HouseAdverts, NothingIsRaisedForWhatIsNoLongerHeld) {
  ShowingRecorder hook;
  Start();
  // A loader let go before its answer.
  int answers = 0;
  {
    auto loader = InterstitialAdLoader::Create(*runtime);
    // The subscription stays in held after the loader has gone, so a count of 0 comes from the
    // loader's end and not from a lost handler.
    held += loader->OnAdLoaded.Connect([&](std::shared_ptr<InterstitialAd>) { ++answers; });
    loader->LoadAd({"demo-interstitial-yandex"});
  }
  Frames(2);
  EXPECT_EQ(answers, 0);

  // An advert destroyed on screen goes at once, quietly.
  std::shared_ptr<InterstitialAd> ad = LoadOne<InterstitialAd>();
  AdvertTally tally;
  tally.Watch(*ad);
  ad->Show();
  ad->Destroy();
  // Both calls have been made before a frame runs: true from Show and false from Destroy.
  EXPECT_EQ(hook.calls, (std::vector<bool>{true, false}));
  RunFor(3);
  EXPECT_FALSE(OverlayUp());
  // The events of the show were still waiting for a frame when the advert was destroyed, and they
  // must go with it.
  EXPECT_EQ(tally.shown + tally.impressions + tally.dismissed, 0);

  // An advert on screen whose holder lets it go takes its overlay with it.
  std::shared_ptr<InterstitialAd> dropped = LoadOne<InterstitialAd>();
  dropped->Show();
  dropped.reset();
  Frames(1);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(hook.calls, (std::vector<bool>{true, false, true, false}));
}

// Both adverts are loaded before either is shown. The second show must end in a failure event and
// leave the first advert up, neither replacing it nor waiting for its turn.
TEST_F(HouseAdverts, OneAdvertOnScreenAtATime) {
  Start();
  std::shared_ptr<InterstitialAd> first = LoadOne<InterstitialAd>();
  std::shared_ptr<RewardedAd> second = LoadOne<RewardedAd>("demo-rewarded-yandex");
  AdvertTally tally;
  tally.Watch(*second);
  first->Show();
  second->Show();
  Frames(1);
  EXPECT_EQ(tally.failures, std::vector<std::string>{"Another advert is on screen"});
  EXPECT_EQ(Network().Showing(), first.get());
}

// ---- the settings section ---------------------------------------------------------------------------

struct SettingsCase {
  const char* name;
  const char* json;
  // The result expected from ReadNetworkConfig: false when a value had to stay at its built-in
  // setting. An unknown key is logged but still gives true.
  bool fits;
  const char* logged;  // a line expected in the log, empty for none
};

// A value of the wrong type or out of range, such as a fillRate of 1.5 where 0 to 1 is allowed, is
// logged and leaves the built-in one in place. Names are matched by case, so "fillrate" is an
// unknown key and not a fill rate of 0.
TEST(AdvertSettingsTest, ReadsTheSectionAndKeepsValuesThatDoNotFit) {
  const std::vector<SettingsCase> cases = {
      {"all fit",
       R"({"loadSeconds": 2, "fillRate": 0.25, "showFailureRate": 0.5, "rewardAmount": 20, "rewardType": "fuel",
           "seed": 9, "interstitialSeconds": 4, "rewardedSeconds": 10, "rewardReports": 2,
           "houseAdverts": [{"title": "T", "picture": "Ads/Poster"}]})",
       true, ""},
      {"fill above 1", R"({"fillRate": 1.5})", false, "Game settings: adverts.fillRate must be a number from 0 to 1; keeping the built-in value"},
      {"negative load time", R"({"loadSeconds": -1})", false,
       "Game settings: adverts.loadSeconds must be a number of seconds from 0 to 3600; keeping the built-in value"},
      {"text seed", R"({"seed": "nine"})", false,
       "Game settings: adverts.seed must be a whole number from 0 to 4294967295; keeping the built-in value"},
      {"empty house list", R"({"houseAdverts": []})", false,
       "Game settings: adverts.houseAdverts must be a non-empty list of {\"title\": text, \"picture\": resource path}; keeping the built-in value"},
      {"unknown key", R"({"fillrate": 0})", true, "Game settings: adverts.fillrate is not a setting of the advert network; ignored"},
      {"not an object", R"([1])", false, "Game settings: adverts must be an object; keeping the built-in values"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so a line logged by one row cannot satisfy the next.
    eng::LogCapture log;
    NetworkConfig config;
    EXPECT_EQ(ReadNetworkConfig(eng::Json::parse(c.json), config), c.fits);
    // The expected line may be an error or a warning. A row without one demands an empty log, so a
    // section that fits must be read in silence.
    if (*c.logged) {
      EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.logged) || log.Contains(eng::LogLevel::Warning, c.logged));
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
    if (std::string(c.name) == "all fit") {
      EXPECT_EQ(config.loadSeconds, 2);
      EXPECT_EQ(config.fillRate, 0.25f);
      EXPECT_EQ(config.showFailureRate, 0.5f);
      EXPECT_EQ(config.rewardAmount, 20);
      EXPECT_EQ(config.rewardType, "fuel");
      EXPECT_EQ(config.seed, 9u);
      EXPECT_EQ(config.rewardReports, 2);
      ASSERT_EQ(config.houseAdverts.size(), 1u);
      EXPECT_EQ(config.houseAdverts[0].picture, "Ads/Poster");
    } else if (!c.fits) {
      // A freshly made config supplies the built-in values, so the test need not repeat their
      // numbers.
      const NetworkConfig built;
      EXPECT_EQ(config.fillRate, built.fillRate);
      EXPECT_EQ(config.loadSeconds, built.loadSeconds);
      EXPECT_EQ(config.seed, built.seed);
      EXPECT_EQ(config.houseAdverts.size(), built.houseAdverts.size());
    }
  }
}

// Reads the game's own settings with the same function. The empty log matters as much as the
// result, because a misspelt key gives true and shows up only as a logged line.
TEST(AdvertSettingsTest, TheGameSettingsFileFits) {
  std::ifstream in(testsupport::GameContentDir() + "/game_settings.json");
  ASSERT_TRUE(in);
  const eng::Json doc = eng::Json::parse(in);
  ASSERT_TRUE(doc.contains("adverts"));
  eng::LogCapture log;
  NetworkConfig config;
  EXPECT_TRUE(ReadNetworkConfig(doc["adverts"], config));
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
