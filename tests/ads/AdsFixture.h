// Fixtures of the advert tests: a runtime over two small scenes with a chosen house network, and the
// real game on its content driven through the console.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "ads/AdsManager.h"
#include "console.h"
#include "engine/adverts.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "game_host.h"

#include "support/game_fixture.h"

namespace adstest {

/// A network that answers at once, always fills, never fails and reports each reward once.
inline eng::adverts::NetworkConfig QuickNetwork() {
  eng::adverts::NetworkConfig c;
  c.loadSeconds = 0;
  c.fillRate = 1;
  c.showFailureRate = 0;
  c.interstitialSeconds = 2;
  c.rewardedSeconds = 3;
  c.rewardReports = 1;
  c.seed = 3;
  return c;
}

/// Records what the showing hook was told, while it lives.
class ShowingRecorder {
public:
  ShowingRecorder()
      : listening_(eng::adverts::ShowingChanged().Connect([this](bool showing) { calls.push_back(showing); })) {}
  ShowingRecorder(const ShowingRecorder&) = delete;
  ShowingRecorder& operator=(const ShowingRecorder&) = delete;
  std::vector<bool> calls;

private:
  eng::Subscription listening_;
};

/// A runtime over the scenes "A" and "B" (empty unless a test writes them) in a temporary content
/// folder, with the house network configured before anything loads.
class AdsRuntime : public ::testing::Test {
protected:
  AdsRuntime() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    namespace fs = std::filesystem;
    const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    std::string pattern = (root / "ads-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      ADD_FAILURE() << "no temporary content folder";
      return;
    }
    dir_ = pattern;
    fs::create_directories(dir_ / "scenes");
    WriteScene("A", eng::Json::array());
    WriteScene("B", eng::Json::array());
  }
  ~AdsRuntime() override {
    runtime.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void WriteScene(const std::string& name, const eng::Json& objects) {
    std::ofstream(dir_ / "scenes" / (name + ".json")) << eng::Json{{"objects", objects}}.dump(1);
  }

  /// Makes the runtime with `network`, loads scene A and runs the frame that switches to it.
  eng::Runtime& Start(const eng::adverts::NetworkConfig& network = QuickNetwork()) {
    runtime.reset();
    runtime = std::make_unique<eng::Runtime>(eng::RuntimeConfig{dir_.string(), 48});
    runtime->SetSceneList({"A", "B"});
    runtime->SetSeed(1);  // every run draws the same fills, as a replay would
    Service().Network().Configure(network);
    EXPECT_TRUE(runtime->LoadScene("A"));
    Frames(1);
    return *runtime;
  }

  eng::adverts::AdService& Service() { return eng::adverts::ServiceOf(*runtime); }
  eng::adverts::HouseNetwork& Network() { return Service().Network(); }

  /// A manager made in code on a root object, with its fields set before its set-up.
  AdsManager& MakeManager(float delayBetweenAds = 60, bool coppa = false) {
    eng::SceneObject& o = runtime->CreateObject("AdsManager");
    o.SetActive(false);
    AdsManager& m = o.Add<AdsManager>();
    m.isTest = true;
    m.delayBetweenAds = delayBetweenAds;
    m.isCOPPA = coppa;
    o.SetActive(true);
    return m;
  }

  void Frames(int n, double seconds = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) runtime->Frame(seconds);
  }
  void RunFor(double seconds, double fps = 60) { Frames(static_cast<int>(std::ceil(seconds * fps - 1e-9)), 1.0 / fps); }

  /// Presses the button at `path` as a click would; false when there is none or it takes no press.
  bool Click(const std::string& path) {
    eng::SceneObject* o = runtime->FindByPath(path);
    eng::ui::Button* b = o ? o->Get<eng::ui::Button>() : nullptr;
    return b && o->ActiveInHierarchy() && b->Press();
  }
  bool OverlayUp() const { return runtime->FindByPath("/AdvertOverlay") != nullptr; }

  eng::LogCapture log;
  std::unique_ptr<eng::Runtime> runtime;
  eng::SubscriptionSet held;  // what a case listens to, for the whole case

private:
  std::filesystem::path dir_;
};

/// The real game driven through the console; the tests start it in the menu, where the ads
/// manager is.
class AdsGame : public testsupport::GameFixture {
protected:
  bool OverlayUp() { return host.World().FindByPath("/AdvertOverlay") != nullptr; }
};

}  // namespace adstest
