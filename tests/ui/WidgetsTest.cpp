// The screens' widgets on a bare runtime: fades, messages, the sliding panel and the helpers that
// tie buttons and fields together.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "support/test_support.h"
#include "ui/Faders.h"
#include "ui/Messages.h"
#include "ui/TranslatingPanel.h"
#include "ui/UiHelpers.h"

namespace {

constexpr float kStep = 0.05f;  // seconds a frame

// Each test gets a fresh fixture, so no objects carry over between tests. log is declared before
// rt, so it is built first and destroyed last, and covers the runtime's whole life.
class WidgetTest : public ::testing::Test {
protected:
  void SetUp() override { eng::log::SetEcho(false); }
  /// Runs frames for `seconds` of game time.
  void Run(float seconds) {
    // The added half rounds to the nearest frame, because a float quotient can land just under a
    // whole number and lose one in the cast: 0.45 s gives 9 frames, 0.3 s gives 6.
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) rt.Frame(kStep);
  }
  eng::SceneObject& Group(const char* name = "Group") {
    eng::SceneObject& o = rt.CreateObject(name);
    o.Add<eng::ui::CanvasGroup>();
    return o;
  }
  // The object must have a CanvasGroup, as those from Group() do, since the result of Get is
  // dereferenced directly.
  float Alpha(eng::SceneObject& o) { return o.Get<eng::ui::CanvasGroup>()->alpha; }

  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
};

TEST(CanvasGroupFaderOpacity, FollowsTheProgressAndClampsAtBothEnds) {
  using F = CanvasGroupFader::FadeType;
  struct Case {
    F type;
    float p, alpha;
  };
  // Progress is clamped to 0..1 first. Fading in then returns it and fading out returns 1 minus
  // it, so 0.25 gives 0.25 or 0.75, and 1.5 fading out gives 0.
  const Case cases[] = {{F::FADE_IN, -0.1f, 0},  {F::FADE_IN, 0, 0},    {F::FADE_IN, 0.25f, 0.25f},
                        {F::FADE_IN, 1, 1},      {F::FADE_IN, 7, 1},    {F::FADE_OUT, -0.1f, 1},
                        {F::FADE_OUT, 0.25f, 0.75f}, {F::FADE_OUT, 1.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " p " << c.p);
    EXPECT_FLOAT_EQ(CanvasGroupFader::Opacity(c.type, c.p), c.alpha);
  }
}

TEST_F(WidgetTest, AFaderHoldsItsStartForTheDelayThenFadesToExactlyTheEnd) {
  using F = CanvasGroupFader::FadeType;
  for (F type : {F::FADE_IN, F::FADE_OUT}) {
    SCOPED_TRACE(static_cast<int>(type));
    eng::SceneObject& o = Group();
    // Kept inactive while type and delay are set, so that activation starts the fade with these
    // values and not the defaults.
    o.SetActive(false);
    CanvasGroupFader& f = o.Add<CanvasGroupFader>();
    f.type = type;
    f.delayTime = 0.5f;
    o.SetActive(true);
    const float start = type == F::FADE_IN ? 0.0f : 1.0f;
    EXPECT_EQ(Alpha(o), start);
    // Nine frames reach 0.45 s, one short of the 0.5 s delay.
    Run(0.45f);
    EXPECT_EQ(Alpha(o), start) << "still in the delay";
    // Now 1.05 s in all, so 0.55 s into the fade: about 0.55 fading in or 0.45 fading out, both
    // within the tolerance.
    Run(0.6f);
    EXPECT_NEAR(Alpha(o), 0.5f, 0.08f) << "half way through the one-second fade";
    // At 1.75 s the fade, due to end at 1.5 s, is over, so the end value is compared exactly.
    Run(0.7f);
    EXPECT_EQ(Alpha(o), 1 - start);
    EXPECT_FALSE(f.Fading());
  }
}

TEST_F(WidgetTest, AFaderStartedAgainWhileFadingStartsOverAtTheSameSpeed) {
  eng::SceneObject& o = Group();
  CanvasGroupFader& f = o.Add<CanvasGroupFader>();
  Run(0.5f);
  ASSERT_NEAR(Alpha(o), 0.5f, 0.08f);
  struct Restart {
    const char* how;
    void (*restart)(CanvasGroupFader&);
  };
  const Restart restarts[] = {{"Play", [](CanvasGroupFader& c) { c.Play(); }},
                              {"disable and enable", [](CanvasGroupFader& c) {
                                 c.SetEnabled(false);
                                 c.SetEnabled(true);
                               }},
                              {"object off and on", [](CanvasGroupFader& c) {
                                 c.Owner().SetActive(false);
                                 c.Owner().SetActive(true);
                               }}};
  for (const Restart& r : restarts) {
    SCOPED_TRACE(r.how);
    // Takes the alpha from about 0.5 to 0.7, so each restart interrupts a fade that is still
    // running.
    Run(0.2f);
    r.restart(f);
    // No frame has run since the restart, so the restart itself must put the alpha back.
    EXPECT_EQ(Alpha(o), 0) << "back at the beginning";
    Run(0.5f);
    // Two fades running at once would each add their step: the group would be near 1 by now.
    EXPECT_NEAR(Alpha(o), 0.5f, 0.08f);
  }
}

TEST_F(WidgetTest, AFadeOfNoLengthJumpsToItsEnd) {
  using F = CanvasGroupFader::FadeType;
  for (float duration : {0.0f, -1.0f}) {
    for (F type : {F::FADE_IN, F::FADE_OUT}) {
      eng::SceneObject& o = Group();
      o.SetActive(false);
      CanvasGroupFader& f = o.Add<CanvasGroupFader>();
      f.type = type;
      f.fadeDuration = duration;
      o.SetActive(true);
      // Two frames are only 0.1 s, in which a one-second fade would have moved a tenth of the way.
      rt.Frame(kStep);
      rt.Frame(kStep);
      EXPECT_EQ(Alpha(o), type == F::FADE_IN ? 1.0f : 0.0f) << duration;
      EXPECT_FALSE(f.Fading());
    }
  }
}

TEST_F(WidgetTest, AShowerEasesToItsEndAndGoesBackToItsStartWhenDisabled) {
  eng::SceneObject& o = Group();
  CanvasGroupShower& s = o.Add<CanvasGroupShower>();
  s.durationTime = 0.3f;
  EXPECT_EQ(Alpha(o), 0);
  Run(0.3f);
  const float early = Alpha(o);
  EXPECT_GT(early, 0.3f);
  EXPECT_LT(early, 1);
  // Ten smoothing times. The easing only approaches its end, hence the tolerance below, and the
  // separate check that it does not overshoot.
  Run(3);
  EXPECT_NEAR(Alpha(o), 1, 1e-3f);
  EXPECT_LE(Alpha(o), 1) << "never past the end";
  s.SetEnabled(false);
  EXPECT_EQ(Alpha(o), 0);
  // No smoothing time: there at once.
  s.durationTime = 0;
  s.SetEnabled(true);
  rt.Frame(kStep);
  EXPECT_NEAR(Alpha(o), 1, 1e-4f);
}

TEST_F(WidgetTest, MessagesRiseOrGrowWhileTheyFadeAndGoAtTheEndOfTheirLife) {
  // The floating text is gone after one second though its object lives for two. The expanding one
  // fades evenly over both: 1 - 1/2 = 0.5, then 1 - 1.95/2 = 0.025.
  struct Case {
    bool expanding;
    float alphaAt1, alphaAt2;  // text alpha after 1 s and just before 2 s
  };
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0.5f, 0.025f}}) {
    SCOPED_TRACE(c.expanding ? "expanding" : "floating");
    eng::SceneObject& o = rt.CreateObject("Message");
    eng::ui::RectBox& box = o.Add<eng::ui::RectBox>();
    // Off centre on purpose, so the checks below show that the message moves its box to the centre
    // itself.
    box.anchoredPosition = {30, 40};
    eng::ui::Text& text = o.Add<eng::ui::Text>();
    if (c.expanding) o.Add<ExpandingMessages>().color = {1, 0.5f, 0, 1};
    else o.Add<FloatingMessages>();
    eng::Ref<eng::SceneObject> ref(o);
    Run(1);
    EXPECT_NEAR(text.color.a, c.alphaAt1, 0.03f);
    if (c.expanding) {
      EXPECT_EQ(box.anchoredPosition, eng::Vec2(0, 0));
      // The scale starts at 1 and grows by 100 a second. One frame adds 5, so a tolerance of 6
      // allows for a frame either way.
      EXPECT_NEAR(o.LocalScale().x, 1 + 100, 6);
      EXPECT_FLOAT_EQ(text.color.r, 1);
      EXPECT_FLOAT_EQ(text.color.g, 0.5f);
    } else {
      EXPECT_NEAR(box.anchoredPosition.y, 100, 6) << "from the centre, up 100 units a second";
      EXPECT_EQ(text.color.r, 1);
    }
    Run(0.95f);
    // Fatal on failure, because text belongs to this object and must not be read once it is
    // destroyed.
    ASSERT_TRUE(ref.get());
    EXPECT_NEAR(text.color.a, c.alphaAt2, 0.03f);
    EXPECT_GE(text.color.a, 0) << "an alpha below 0 draws as 0";
    Run(0.1f);
    EXPECT_FALSE(ref.get()) << "destroyed at two seconds";
  }
}

class PanelTest : public WidgetTest {
protected:
  void SetUp() override {
    WidgetTest::SetUp();
    box = &panelObject.Add<eng::ui::RectBox>();
    box->anchoredPosition = {10, -100};
    panel = &panelObject.Add<TranslatingPanel>();
    panel->delayBeforeHide = 0.5f;
  }
  float Y() const { return box->anchoredPosition.y + 100; }  // above its place
  // Base members are built first, so rt is ready for this initialiser. box and panel stay null
  // until SetUp.
  eng::SceneObject& panelObject = rt.CreateObject("Panel");
  eng::ui::RectBox* box = nullptr;
  TranslatingPanel* panel = nullptr;
};

TEST_F(PanelTest, SlidesInFromAboveInAboutSixTenthsOfASecondAndOutAfterTheDelay) {
  panel->Show(true);
  EXPECT_FLOAT_EQ(Y(), 60);
  // 60 units in 0.6 s is 100 a second, so half the way is left here.
  Run(0.3f);
  EXPECT_NEAR(Y(), 30, 6);
  Run(0.35f);
  EXPECT_FLOAT_EQ(Y(), 0);
  EXPECT_FLOAT_EQ(box->anchoredPosition.x, 10);
  EXPECT_FALSE(panel->IsMoving());
  panel->Show(false);
  Run(0.45f);
  EXPECT_FLOAT_EQ(Y(), 0) << "waits out the delay";
  // 1.25 s since the hide was asked for, past the 0.5 s delay plus 0.6 s of sliding.
  Run(0.8f);
  EXPECT_FLOAT_EQ(Y(), 60);
  EXPECT_TRUE(panelObject.ActiveSelf()) << "hidden by its place, not switched off";
}

TEST_F(PanelTest, AShowWithinTheHideDelayCancelsTheHide) {
  panel->Show(true);
  Run(1);
  panel->Show(false);
  Run(0.2f);
  panel->Show(true);
  EXPECT_FALSE(panel->HidePending());
  // A hide still pending would start 0.3 s into this run and be finished by 0.9 s.
  Run(1.5f);  // well past the first hide's delay
  EXPECT_FLOAT_EQ(Y(), 0) << "the stale hide must not take the panel away";
  // A hide asked for afterwards still works.
  panel->Show(false);
  Run(1.5f);
  EXPECT_FLOAT_EQ(Y(), 60);
}

TEST_F(WidgetTest, AButtonEventEnabledTwiceRaisesItsClickOnce) {
  eng::SceneObject& o = rt.CreateObject("Button");
  eng::ui::Button& button = o.Add<eng::ui::Button>();
  button.clickSound.clear();
  ButtonEvent& e = o.Add<ButtonEvent>();
  int clicks = 0;
  eng::Subscription counted = e.onClick.Connect([&](const eng::Json&) { ++clicks; });
  // With the first enable this makes three. A handler added each time and not removed would count
  // three clicks for one press.
  e.SetEnabled(false);
  e.SetEnabled(true);
  o.SetActive(false);
  o.SetActive(true);
  ASSERT_TRUE(button.Press());
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, AnInputFieldEnablesItsButtonExactlyWhileItHoldsText) {
  eng::SceneObject& ok = rt.CreateObject("Ok");
  eng::ui::Button& button = ok.Add<eng::ui::Button>();
  for (const char* start : {"", "AB 123"}) {
    SCOPED_TRACE(start);
    eng::SceneObject& o = rt.CreateObject("Field");
    eng::ui::InputField& field = o.Add<eng::ui::InputField>();
    // Written directly, not through SetText, so the button's first state must come from the
    // controller reading the field at start. Both passes share one button, and the second finds it
    // switched off by the first.
    field.text = start;
    o.Add<InputFieldController>().button = &button;
    rt.Frame(kStep);
    EXPECT_EQ(button.interactable, std::string(start).size() > 0) << "at start";
    field.SetText("X");
    EXPECT_TRUE(button.interactable);
    field.SetText("");
    EXPECT_FALSE(button.interactable);
  }
}

TEST_F(WidgetTest, ARandomImagePicksFromItsListAndLeavesTheImageAloneWithNone) {
  eng::SceneObject& o = rt.CreateObject("Picture");
  o.SetActive(false);
  eng::ui::Image& image = o.Add<eng::ui::Image>();
  image.sprite = "Textures/own";
  RandomImage& r = o.Add<RandomImage>();
  o.SetActive(true);
  EXPECT_EQ(image.sprite, "Textures/own");
  r.images = {"a", "b", "c"};
  std::set<std::string> seen;
  // Each activation picks anew. With even picks, 60 draws miss one of three names about once in
  // ten billion runs.
  for (int i = 0; i < 60; ++i) {
    o.SetActive(false);
    o.SetActive(true);
    seen.insert(image.sprite);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
