// House adverts shown over the menu, drawn by the GL back-end on a windowless context, against stored pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "engine/adverts.h"
#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "game_host.h"

namespace {

namespace fs = std::filesystem;
using namespace eng::adverts;

// Large enough for the title and the countdown to be read on the stored pictures.
constexpr int kWidth = 640, kHeight = 360;
constexpr float kInterstitialSeconds = 2, kRewardedSeconds = 3;

struct Moment {
  const char* picture;  // the stored picture's name
  double atSeconds;     // after Show
  bool closeShown;      // the close button is up by then
};

struct AdvertShot {
  const char* name;
  AdKind kind;
  size_t houseAdvert;  // which of the game's house adverts it shows
  std::vector<Moment> moments;
};

void PrintTo(const AdvertShot& s, std::ostream* os) { *os << s.name; }

class AdvertShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<AdvertShot> {
protected:
  /// The game booted on its content and settled in the menu, the GL renderer drawing to an
  /// offscreen screen and measuring the interface's text as it draws it.
  void BootInMenu() {
    ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
    eng::Runtime& rt = host_->World();
    rt.Single<eng::Input>().SetScreenSize({kWidth, kHeight});  // what a window would report
    ASSERT_TRUE(rt.LoadScene("Menu"));
    ASSERT_TRUE(host_->SettleSceneChange());
    ASSERT_EQ(rt.ActiveScene().Name(), "Menu");
    host_->Step(60);  // the menu's own advert loads have been answered
  }

  /// An advert of `kind` showing the game's house advert number `houseAdvert`, countdowns
  /// shortened so a test sees both phases in a few seconds.
  std::shared_ptr<Advert> LoadAdvert(AdKind kind, size_t houseAdvert) {
    HouseNetwork& network = ServiceOf(host_->World()).Network();
    NetworkConfig config = network.Config();
    config.loadSeconds = 0;
    config.fillRate = 1;
    config.showFailureRate = 0;
    config.interstitialSeconds = kInterstitialSeconds;
    config.rewardedSeconds = kRewardedSeconds;
    network.Configure(config);  // the house adverts start again from the first
    EXPECT_LT(houseAdvert, config.houseAdverts.size());
    std::shared_ptr<Advert> got;
    for (size_t i = 0; i < houseAdvert; ++i) {  // the network serves its adverts in turn
      auto skipped = InterstitialAdLoader::Create(host_->World());
      skipped->LoadAd({"demo-interstitial-yandex"});
      host_->Step(2);
    }
    if (kind == AdKind::Rewarded) {
      auto loader = RewardedAdLoader::Create(host_->World());
      eng::Subscription arrival = loader->OnAdLoaded.Connect([&](std::shared_ptr<RewardedAd> a) { got = std::move(a); });
      loader->LoadAd({"demo-rewarded-yandex"});
      host_->Step(2);
    } else {
      auto loader = InterstitialAdLoader::Create(host_->World());
      eng::Subscription arrival = loader->OnAdLoaded.Connect([&](std::shared_ptr<InterstitialAd> a) { got = std::move(a); });
      loader->LoadAd({"demo-interstitial-yandex"});
      host_->Step(2);
    }
    return got;
  }

};

void MatchesStoredPicture(const eng::Texture& actual, const std::string& name) {
  // Text edges and gradients shift a level here and there between drivers; a missing picture,
  // title or button changes thousands of pixels.
  rendertest::ExpectMatchesGolden(actual, "adverts/" + name, "advert-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 400});
}

TEST_P(AdvertShots, MatchesItsPicturesAsItCountsDownAndOffersClose) {
  const AdvertShot& shot = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootInMenu());
  eng::Runtime& rt = host_->World();
  std::shared_ptr<Advert> ad = LoadAdvert(shot.kind, shot.houseAdvert);
  ASSERT_TRUE(ad);
  EXPECT_FALSE(ad->Title().empty());
  ad->Show();
  double shownFor = 0;
  for (const Moment& m : shot.moments) {
    SCOPED_TRACE(m.picture);
    const int frames = static_cast<int>((m.atSeconds - shownFor) * 60 + 0.5);
    host_->Step(frames);
    shownFor += frames / 60.0;
    ASSERT_TRUE(ad->OnScreen());
    eng::SceneObject* close = rt.FindByPath("/AdvertOverlay/Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->ActiveInHierarchy(), m.closeShown);

    eng::Texture actual;
    ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
    ASSERT_EQ(actual.Width(), kWidth);
    ASSERT_EQ(actual.Height(), kHeight);
    MatchesStoredPicture(actual, m.picture);
  }
  ad->Destroy();
}

INSTANTIATE_TEST_SUITE_P(
    HouseAdverts, AdvertShots,
    ::testing::Values(AdvertShot{"Interstitial", AdKind::Interstitial, 0,
                                 {{"interstitial_countdown", 1.25, false}, {"interstitial_close", kInterstitialSeconds + 0.5, true}}},
                      AdvertShot{"Rewarded", AdKind::Rewarded, 1,
                                 {{"rewarded_countdown", 1.25, false}, {"rewarded_close", kRewardedSeconds + 0.5, true}}}),
    [](const ::testing::TestParamInfo<AdvertShot>& param) { return std::string(param.param.name); });

}  // namespace
