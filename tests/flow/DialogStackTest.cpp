// The dialog stacks of the real screens: one dialog seen and pressable at a time, the back key
// closing the newest first, and the back key of each menu screen going where its back button goes.
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "flow/DialogStack.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"

namespace {

using flowtest::GameFixture;

class DialogStackTest : public GameFixture {
protected:
  eng::Runtime& World() { return host.World(); }
  eng::SceneObject& At(const std::string& path) {
    eng::SceneObject* o = World().FindByPath(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return o ? *o : *World().FindByPath("/Canvas");
  }
  /// A key pressed for one frame and let go the next, as a player taps it.
  void Tap(eng::Key key) {
    World().Single<eng::Input>().SetKey(key, true);
    host.Step(1);
    World().Single<eng::Input>().SetKey(key, false);
    host.Step(1);
  }
  /// A mouse click at the middle of the screen, where every dialog's box sits.
  void ClickMiddle() {
    eng::Input& in = World().Single<eng::Input>();
    const eng::Vec2 middle = in.ScreenSize() * 0.5f;
    in.SetMousePosition(middle);
    in.SetMouseButton(eng::MouseButton::Left, true);
    host.Step(1);
    in.SetMouseButton(eng::MouseButton::Left, false);
    host.Step(1);
  }
  /// Whether the dialog is seen and takes presses: shown, and not covered by a newer one.
  bool Usable(const std::string& path) {
    eng::SceneObject& o = At(path);
    const StackedDialog* d = o.Get<StackedDialog>();
    return o.ActiveInHierarchy() && d && !d->Covered();
  }
};

TEST_F(DialogStackTest, ThreeDialogsOpenOnTopOfEachOtherAndEscapeClosesThemNewestFirst) {
  Run("scene load Level1");
  Run("step 2");
  Run("click /Canvas/SelectControls/Box/BtnOk");
  Run("step 1");
  auto* session = At("/Main").Get<GameController3>();
  ASSERT_NE(session, nullptr);

  // Pause, then the two connection dialogs over it, as the fuel help's check could show them.
  Tap(eng::Key::Escape);
  ASSERT_TRUE(session->isPause);
  At("/Canvas/NoVideo").SetActive(true);
  host.Step(1);
  At("/Canvas/NoConnection").SetActive(true);
  host.Step(1);
  const std::vector<std::string> opened = {"/Canvas/PauseMenu", "/Canvas/NoVideo", "/Canvas/NoConnection"};
  auto* stack = At("/Canvas").Get<DialogStack>();
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->OpenCount(), 3u);

  for (size_t open = opened.size(); open > 0; --open) {
    const std::string& top = opened[open - 1];
    SCOPED_TRACE(top);
    EXPECT_EQ(&stack->Top()->Owner(), &At(top));
    for (size_t i = 0; i + 1 < open; ++i) {
      EXPECT_FALSE(Usable(opened[i])) << opened[i] << " shows through";
      // Beneath the top one, no press reaches it, not even one aimed at its own button.
      const std::string button = opened[i] == "/Canvas/PauseMenu" ? "/Canvas/PauseMenu/Box/BtnRestart" : opened[i] + "/Box/BtnOk";
      const eng::Json refused = eng::Json::parse(console->Handle("click " + button));
      EXPECT_FALSE(refused.value("ok", true)) << button << " took a press under " << top;
    }
    EXPECT_TRUE(Usable(top));
    // The last drawn of what is shown: its shade is over everything else.
    eng::SceneObject& canvas = At("/Canvas");
    for (size_t i = At(top).SiblingIndex() + 1; i < canvas.ChildCount(); ++i)
      EXPECT_FALSE(canvas.Child(i)->ActiveSelf()) << canvas.Child(i)->Path() << " is drawn over " << top;
    Tap(eng::Key::Escape);
    EXPECT_FALSE(At(top).ActiveSelf()) << "Escape left it open";
  }
  // The last Escape closed the pause menu the way its Continue does, and opened nothing.
  EXPECT_FALSE(session->isPause);
  EXPECT_EQ(stack->OpenCount(), 0u);
  EXPECT_EQ(World().Time().timeScale, 1.0f);
}

TEST_F(DialogStackTest, PointerAndKeysReachOnlyTheTopDialog) {
  Run("scene load Level1");
  Run("step 2");
  Run("click /Canvas/SelectControls/Box/BtnOk");
  Tap(eng::Key::Escape);  // the pause menu, whose Continue lies under the middle of the screen too
  At("/Canvas/NoVideo").SetActive(true);
  host.Step(1);
  auto* session = At("/Main").Get<GameController3>();
  ASSERT_TRUE(session->isPause);

  // Enter answers the top dialog's confirm button (OK), not the pause menu's Continue.
  Tap(eng::Key::Enter);
  EXPECT_FALSE(At("/Canvas/NoVideo").ActiveSelf());
  EXPECT_TRUE(session->isPause);
  EXPECT_TRUE(Usable("/Canvas/PauseMenu"));

  // A click in the middle lands on the top dialog's shade or box, never on what lies beneath.
  At("/Canvas/NoVideo").SetActive(true);
  host.Step(1);
  ClickMiddle();
  EXPECT_TRUE(session->isPause) << "a click went through to the pause menu";
}

TEST_F(DialogStackTest, TheControlsDialogTakesItsChoicesOnEscapeAndTheRestartPanelStays) {
  Run("scene load Level1");
  Run("step 2");
  ASSERT_TRUE(Usable("/Canvas/SelectControls"));
  auto* session = At("/Main").Get<GameController3>();
  Tap(eng::Key::Escape);
  EXPECT_FALSE(At("/Canvas/SelectControls").ActiveSelf());
  EXPECT_FALSE(session->isPause) << "Escape on the controls dialog paused the game behind it";

  At("/Canvas/RestartPanel").SetActive(true);
  host.Step(1);
  Tap(eng::Key::Escape);
  EXPECT_TRUE(Usable("/Canvas/RestartPanel"));
  EXPECT_FALSE(session->isPause) << "a pause menu opened behind the restart panel";
}

TEST_F(DialogStackTest, BackInEveryMenuScreenGoesWhereItsBackButtonGoes) {
  struct Case {
    const char* scene;
    const char* lands;  // the scene active after the back key; the menu stays and asks to leave
  } cases[] = {{"Garage", "Menu"}, {"SelectLevel", "Garage"}, {"Menu", "Menu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Run(std::string("scene load ") + c.scene);
    Run("step 2");
    Run("input menu_back 1 1");
    Run("wait 1");
    EXPECT_EQ(Run("scene current")["name"], c.lands);
  }
  // In the menu the first back asks to leave; the second says no.
  EXPECT_TRUE(At("/Canvas/ExitPanel").ActiveSelf());
  Run("input menu_back 1 1");
  Run("step 2");
  EXPECT_FALSE(At("/Canvas/ExitPanel").ActiveSelf());
  EXPECT_FALSE(World().QuitRequested());
}

}  // namespace
