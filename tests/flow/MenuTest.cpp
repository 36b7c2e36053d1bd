// The main menu's start (first-launch stamp, admin window) and its links to outside pages.
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "core/PlayerInfo.h"
#include "engine/platform.h"
#include "engine/reflect_codec.h"
#include "flow/MenuControllers.h"

namespace {

using flowtest::OpenerRecorder;
using flowtest::SceneFixture;

constexpr int64_t kDay = 24 * eng::kTicksPerHour;

class MenuTest : public SceneFixture {
protected:
  void WriteMenu(bool isAdmin) {
    WriteScene("Menu", eng::Json::array({{{"name", "Main"},
                                           {"tag", "MAIN"},
                                           {"components", {{{"type", "MainMenuController"}, {"fields", {{"isAdmin", isAdmin}}}}}}}}));
  }
  void ReopenMenu() {
    runtime->LoadScene("Menu");
    ASSERT_TRUE(Settle());
  }
};

TEST_F(MenuTest, FirstStartStampsTheFirstLaunchAndLaterStartsKeepIt) {
  WriteMenu(false);
  const int64_t firstStart = clock.UtcNowTicks();
  Start("Menu");
  EXPECT_EQ(PlayerInfo::FirstLaunchDate(), firstStart);

  clock.Advance(3 * kDay);
  ReopenMenu();
  EXPECT_EQ(PlayerInfo::FirstLaunchDate(), firstStart);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);  // the catalogue loaded
}

TEST_F(MenuTest, EveryStartSetsTheAdminWindowFromTheScene) {
  const struct {
    bool openBefore, isAdmin, openAfter;
  } cases[] = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "open before " << c.openBefore << ", isAdmin " << c.isAdmin);
    store.Clear();
    PlayerInfo::SetIsAdmin(c.openBefore);
    WriteMenu(c.isAdmin);
    Start("Menu");
    EXPECT_EQ(PlayerInfo::IsAdmin(), c.openAfter);
  }
}

TEST_F(SceneFixture, SocialButtonsOpenTheirLinkOrLogThatNoneIsSet) {
  constexpr const char* kNotice = "Social Group Link not defined";
  const struct {
    const char* what;
    void (MainMenuController::*press)();
    const char* vkLink;
    const char* fbLink;
    std::vector<std::string> opened;
  } cases[] = {
      {"vk, none set", &MainMenuController::OnBtnVk, "", "https://example.org/fb", {}},
      {"fb, none set", &MainMenuController::OnBtnFb, "https://example.org/vk", "", {}},
      {"vk", &MainMenuController::OnBtnVk, "https://example.org/vk", "https://example.org/fb", {"https://example.org/vk"}},
      {"fb", &MainMenuController::OnBtnFb, "https://example.org/vk", "https://example.org/fb", {"https://example.org/fb"}},
  };
  Start();
  auto& menu = runtime->CreateObject("Main").Add<MainMenuController>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenerRecorder opener;
    menu.vkLink = c.vkLink;
    menu.fbLink = c.fbLink;
    log.Clear();
    (menu.*c.press)();
    EXPECT_EQ(opener.opened, c.opened);
    const std::vector<std::string> notices = c.opened.empty() ? std::vector<std::string>{kNotice} : std::vector<std::string>{};
    EXPECT_EQ(flowtest::Logged(log, eng::LogLevel::Info), notices);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);
  }
}

TEST(OpenAddressTest, OnlyWebAddressesReachTheOpener) {
  eng::log::SetEcho(false);
  const struct {
    const char* address;
    bool opens;
  } cases[] = {{"https://example.org/page?a=1", true},
               {"HTTP://EXAMPLE.ORG", true},
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"http:// space", false},
               {"https://example.org/a b", false},
               {"https://example.org/\n--flag", false},
               {"ftp://example.org/file", false},
               {"https://", false},
               {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    OpenerRecorder opener;
    eng::LogCapture log;
    EXPECT_EQ(eng::platform::OpenAddress(c.address), c.opens);
    EXPECT_EQ(opener.opened, c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    EXPECT_EQ(log.Count(eng::LogLevel::Error), c.opens ? 0u : 1u);
  }
}

}  // namespace
