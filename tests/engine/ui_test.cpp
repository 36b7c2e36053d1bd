// UI widgets: button presses run their bound calls when allowed, and toggle groups keep one on.
#include <algorithm>

#include "engine_fixture.h"
#include "engine/reflect_codec.h"

namespace enginetest {
namespace {

using enginetest::PrintTo;
using eng::SceneObject;
using eng::ui::Button;
using eng::ui::CanvasGroup;
using eng::ui::Toggle;
using eng::ui::ToggleGroup;

// The receiving end of the bound calls. Each method writes its name and arguments to the journal,
// which lets a test check what ran, in which order and with what values.
class GarageStub : public eng::Component {
  ENG_TYPE(GarageStub, eng::Component)
  void Open() { Journal::Add("Open"); }
  void Buy(std::string car, unsigned price) { Journal::Add("Buy " + car + " " + std::to_string(price)); }
  void ShowCars(bool on) { Journal::Add(std::string("ShowCars ") + (on ? "true" : "false")); }
  // The scene names its calls by string, and these registered names are what those strings refer
  // to.
  static void Describe(eng::TypeBuilder<GarageStub>& t) {
    t.Method("Open", &GarageStub::Open).Method("Buy", &GarageStub::Buy).Method("ShowCars", &GarageStub::ShowCars);
  }
};

// The two calls on Buy are listed in the order they must run. ShowCars is bound without arguments,
// so the value it receives is the toggle's new state. Paint has no calls of its own, which means
// toggle entries in the journal come from Cars.
constexpr const char* kMenu = R"({"objects": [
  {"name": "Garage", "components": [{"type": "GarageStub"}]},
  {"name": "Canvas", "components": [{"type": "CanvasGroup"}], "children": [
    {"name": "Buy", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": "/Garage", "component": "GarageStub", "method": "Buy", "args": ["sedan", 300]},
      {"target": "/Garage", "component": "GarageStub", "method": "Open"}]}}]},
    {"name": "Tabs", "components": [{"type": "ToggleGroup"}], "children": [
      {"name": "Cars", "components": [{"type": "Toggle", "fields": {"group": "/Canvas/Tabs", "isOn": true,
        "onValueChanged": [{"target": "/Garage", "component": "GarageStub", "method": "ShowCars"}]}}]},
      {"name": "Paint", "components": [{"type": "Toggle", "fields": {"group": "/Canvas/Tabs", "isOn": false}}]}]}]}
]})";

class Widgets : public EngineTest {
public:
  Widgets() {
    // The type has to be known before the scene loads, since the scene asks for it by name.
    eng::RegisterType<GarageStub>();
    content.Write("scenes/Menu.json", kMenu);
    rt().SetSceneList({"Menu"});
    rt().LoadScene("Menu");
    Frames(1);
    // Throws away whatever loading and the first frame wrote, so a test's journal starts empty.
    TakeJournal();
  }
  template <class T>
  T& At(const std::string& path) {
    // A wrong path throws with the path in the message instead of ending in a null dereference.
    SceneObject* o = rt().FindByPath(path);
    if (!o || !o->Get<T>()) throw std::runtime_error("nothing at " + path);
    return *o->Get<T>();
  }
  // States come in child order, Cars before Paint. Every child of Tabs must carry a Toggle, as the
  // result of Get is used unchecked.
  std::vector<bool> TabsOn() {
    std::vector<bool> on;
    for (const auto& child : rt().FindByPath("/Canvas/Tabs")->Children()) on.push_back(child->Get<Toggle>()->isOn);
    return on;
  }
};

struct PressCase {
  std::string name;
  std::function<void(Widgets&)> block;  // what stops presses, if anything
  bool pressed;
};

class ButtonPress : public Widgets, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ButtonPress, RunsTheBoundCallsWithTheirArguments) {
  // The block is applied to the loaded scene before the press. In the last two cases of the table
  // it changes only the parent, so the button's own settings would still allow it.
  GetParam().block(*this);
  Button& buy = At<Button>("/Canvas/Buy");
  EXPECT_EQ(buy.IsInteractable(), GetParam().pressed);
  // The answer of Press has to agree with IsInteractable, and a refused press must run neither
  // call and report no error.
  EXPECT_EQ(buy.Press(), GetParam().pressed);
  const std::vector<std::string> expected =
      GetParam().pressed ? std::vector<std::string>{"Buy sedan 300", "Open"} : std::vector<std::string>{};
  EXPECT_EQ(TakeJournal(), expected);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonPress,
    ::testing::Values(PressCase{"Pressable", [](Widgets&) {}, true},
                      PressCase{"NotInteractable", [](Widgets& w) { w.At<Button>("/Canvas/Buy").interactable = false; }, false},
                      PressCase{"Disabled", [](Widgets& w) { w.At<Button>("/Canvas/Buy").SetEnabled(false); }, false},
                      PressCase{"Inactive", [](Widgets& w) { w.rt().FindByPath("/Canvas/Buy")->SetActive(false); }, false},
                      PressCase{"UnderAnInactiveParent", [](Widgets& w) { w.rt().FindByPath("/Canvas")->SetActive(false); }, false},
                      PressCase{"UnderANonInteractableGroup",
                                [](Widgets& w) { w.At<CanvasGroup>("/Canvas").interactable = false; }, false}),
    CaseName());

TEST_F(Widgets, TogglesInAGroupKeepOneOn) {
  ASSERT_EQ(TabsOn(), (std::vector<bool>{true, false}));
  Toggle& paint = At<Toggle>("/Canvas/Tabs/Paint");

  EXPECT_TRUE(paint.Press());
  EXPECT_EQ(TabsOn(), (std::vector<bool>{false, true}));
  // Cars was not pressed, yet its call runs with false because the group switched it off.
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"ShowCars false"});

  // Press returns true for a press that was accepted, even when the group keeps the state as it
  // was.
  EXPECT_TRUE(paint.Press());  // the last one on stays on
  EXPECT_EQ(TabsOn(), (std::vector<bool>{false, true}));

  At<ToggleGroup>("/Canvas/Tabs").allowSwitchOff = true;
  EXPECT_TRUE(paint.Press());
  EXPECT_EQ(TabsOn(), (std::vector<bool>{false, false}));

  paint.interactable = false;
  // Refused this time, unlike the accepted press that changed nothing above.
  EXPECT_FALSE(paint.Press());
  EXPECT_EQ(TabsOn(), (std::vector<bool>{false, false}));
}

TEST_F(Widgets, TogglesCopiedIntoAGroupKeepOneOn) {
  // A list of rows made from one row that is on, as a car list is.
  SceneObject& tabs = *rt().FindByPath("/Canvas/Tabs");
  SceneObject& row = *rt().FindByPath("/Canvas/Tabs/Cars");
  // Each copy brings along both the on state and the group of the original. No frame runs before
  // the check, so the group must settle this during the cloning itself: 2 + 3 = 5 toggles with one
  // on.
  for (int i = 0; i < 3; ++i) rt().Clone(row, &tabs);
  const std::vector<bool> on = TabsOn();
  ASSERT_EQ(on.size(), 5u);
  EXPECT_EQ(std::count(on.begin(), on.end(), true), 1) << ::testing::PrintToString(on);
}

}  // namespace
}  // namespace enginetest
