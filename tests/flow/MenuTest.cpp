// The main menu's start (first-launch stamp, admin window) and its links to outside pages.
#include <optional>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "core/PlayerInfo.h"
#include "engine/platform.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"
#include "flow/MenuControllers.h"

namespace {

using flowtest::OpenerRecorder;
using flowtest::SceneFixture;

// A day in the clock's ticks, the unit that UtcNowTicks returns and Advance takes.
constexpr int64_t kDay = 24 * eng::kTicksPerHour;

class MenuTest : public SceneFixture {
protected:
  // The scene must be written before Start or ReopenMenu loads it. isAdmin reaches the controller
  // as a field of the scene data, not through a call.
  void WriteMenu(bool isAdmin) {
    WriteScene("Menu", eng::Json::array({{{"name", "Main"},
                                           {"tag", "MAIN"},
                                           {"components", {{{"type", "MainMenuController"}, {"fields", {{"isAdmin", isAdmin}}}}}}}}));
  }
  // A failed ASSERT here only leaves this helper; the calling test goes on to its own checks.
  void ReopenMenu() {
    runtime->LoadScene("Menu");
    ASSERT_TRUE(Settle());
  }
};

TEST_F(MenuTest, FirstStartStampsTheFirstLaunchAndLaterStartsKeepIt) {
  WriteMenu(false);
  // Read before Start, so the exact comparison below holds only while the clock stands still
  // during the start.
  const int64_t firstStart = clock.UtcNowTicks();
  Start("Menu");
  EXPECT_EQ(PlayerInfo::FirstLaunchDate(), firstStart);

  // Without the jump a second stamp would equal the first and go unnoticed; now it would read
  // firstStart + 3 * kDay.
  clock.Advance(3 * kDay);
  ReopenMenu();
  EXPECT_EQ(PlayerInfo::FirstLaunchDate(), firstStart);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);  // the catalogue loaded
}

TEST_F(MenuTest, EveryStartSetsTheAdminWindowFromTheScene) {
  // All four combinations, because the start must also clear the flag: {true, false, false} fails
  // if the controller only ever sets it.
  const struct {
    bool openBefore, isAdmin, openAfter;
  } cases[] = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "open before " << c.openBefore << ", isAdmin " << c.isAdmin);
    // Cleared first, so nothing kept by the previous row remains and the clearing cannot undo the
    // value prepared on the next line.
    store.Clear();
    PlayerInfo::SetIsAdmin(c.openBefore);
    WriteMenu(c.isAdmin);
    Start("Menu");
    EXPECT_EQ(PlayerInfo::IsAdmin(), c.openAfter);
  }
}

TEST_F(SceneFixture, SocialButtonsOpenTheirLinkOrLogThatNoneIsSet) {
  constexpr const char* kNotice = "Social Group Link not defined";
  // In each "none set" row the other link is filled in, so a handler that reads the wrong link
  // opens something and fails.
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
    // A new recorder for each row starts with an empty list, so a press in an earlier row cannot
    // satisfy this one.
    OpenerRecorder opener;
    menu.vkLink = c.vkLink;
    menu.fbLink = c.fbLink;
    log.Clear();
    (menu.*c.press)();
    EXPECT_EQ(opener.opened, c.opened);
    // The expected log follows from the row: no opened address means exactly one notice, an opened
    // one means none. Comparing whole lists also catches a notice logged twice.
    const std::vector<std::string> notices = c.opened.empty() ? std::vector<std::string>{kNotice} : std::vector<std::string>{};
    EXPECT_EQ(flowtest::Logged(log, eng::LogLevel::Info), notices);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);
  }
}

TEST_F(SceneFixture, LinkButtonsOpenTheirAddressOrShowItWhenNothingOpensAndHideWithoutOne) {
  Start();
  eng::Runtime& rt = *runtime;
  auto button = [&](const char* name) { return &rt.CreateObject(name); };
  eng::SceneObject* vk = button("BtnVk");
  eng::SceneObject* fb = button("BtnFb");
  eng::SceneObject* more = button("BtnMore");
  eng::SceneObject* rate = button("BtnRate");
  eng::SceneObject& popup = rt.CreateObject("LinkPanel");
  // The text sits two levels below the popup, under Box, and the controller is handed only
  // linkPopup, never the text itself.
  auto& address = rt.CreateObject("Address", &rt.CreateObject("Box", &popup)).Add<eng::ui::Text>();
  popup.SetActive(false);
  auto& menu = rt.CreateObject("Main").Add<MainMenuController>();
  // Links and buttons are set after Add but before the first frame. fbLink is left out on purpose:
  // it is the case of the button that must be hidden.
  menu.vkLink = "https://example.org/vk";
  menu.moreGamesLink = "https://example.org/more";
  menu.rateLink = "https://example.org/rate";
  menu.btnVk = vk;
  menu.btnFb = fb;
  menu.btnTryOurGames = more;
  menu.btnRate = rate;
  menu.linkPopup = &popup;
  Frames(1);
  EXPECT_TRUE(vk->ActiveSelf());
  EXPECT_FALSE(fb->ActiveSelf()) << "a button with no address is shown";
  EXPECT_TRUE(more->ActiveSelf());
  EXPECT_TRUE(rate->ActiveSelf());

  const struct {
    const char* what;
    void (MainMenuController::*press)();
    bool opens;  // what the desktop's opener answers
    const char* address;
  } cases[] = {{"community", &MainMenuController::OnBtnVk, true, "https://example.org/vk"},
               {"more games", &MainMenuController::OnBtnMore, true, "https://example.org/more"},
               {"rate, no opener", &MainMenuController::OnBtnRate, false, "https://example.org/rate"},
               {"community, no opener", &MainMenuController::OnBtnVk, false, "https://example.org/vk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The third row leaves the popup open with the rate address in it. Without this reset the
    // fourth row would find it already open and could not tell whether its own press showed it.
    popup.SetActive(false);
    address.text.clear();
    std::vector<std::string> asked;
    eng::platform::SetAddressOpener([&](const std::string& a) {
      asked.push_back(a);
      return c.opens;
    });
    (menu.*c.press)();
    // The opener holds references to asked and c, which end with this pass of the loop, so it is
    // removed before they go.
    eng::platform::SetAddressOpener(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{c.address});
    EXPECT_EQ(popup.ActiveSelf(), !c.opens);
    EXPECT_EQ(address.text, c.opens ? "" : c.address);
  }
}

TEST(OpenAddressTest, OnlyWebAddressesReachTheOpener) {
  eng::log::SetEcho(false);
  // The accepted rows show that the scheme may be in capitals and a query is allowed. The refused
  // ones cover other schemes, a space or line break inside the address, a scheme with nothing
  // after it, and no address at all.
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
    // The return value alone is not enough: a refused address must also never have been passed to
    // the opener.
    EXPECT_EQ(opener.opened, c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    EXPECT_EQ(log.Count(eng::LogLevel::Error), c.opens ? 0u : 1u);
  }
}

using testsupport::ScopedEnv;

TEST(OpenAddressTest, TheDesktopOpenerAnswersFalseWhenItCannotOpen) {
  eng::log::SetEcho(false);
  // Each row takes away one thing only. The first has the usual PATH but no display, the second
  // has a display but a PATH without the program.
  const struct {
    const char* what;
    std::optional<std::string> display;
    std::string path;  // where the opener is looked for
  } cases[] = {{"no desktop", std::nullopt, "/usr/bin:/bin"}, {"no opener installed", ":0", "/nonexistent"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv path("PATH", c.path);
    eng::LogCapture log;
    // The address is a well-formed web address, so the false comes from the opener and not from
    // the address check.
    EXPECT_FALSE(eng::platform::OpenAddress("https://example.org/page"));
    // The two levels are added up, so either one will do, but a failure must be reported exactly
    // once.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 1u);
  }
}

}  // namespace
