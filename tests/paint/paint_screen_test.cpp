// The paint-mode screen: category buttons from the catalogue, the brush panel with its lock badges,
// what a click on a free and on a locked brush does, the admin window, going back, and a screen that
// meets no catalogue or an empty category.
#include <string>
#include <utility>
#include <vector>

#include "ads/DialogHolder.h"
#include "core/HashedKey.h"
#include "core/PlayerInfo.h"
#include "engine/render_components.h"
#include "paint/BrushPaint.h"
#include "paint/PaintControls.h"
#include "paint/PaintController.h"
#include "paint_mode_fixture.h"

namespace painttest {
namespace {

namespace ui = eng::ui;
using eng::SceneObject;

/// The screen as the paint canvas lays it out, with `categoryButtons` category buttons and
/// `brushButtons` brush buttons, and a brush engine whose preview projector sits on an inactive child.
class PaintScreen : public PaintModeTest {
protected:
  // WriteCatalogue has to come before this call, because the controller reads the catalogue when
  // its screen object becomes active near the end of Build. A test that writes the catalogue later
  // must switch the screen off and on again.
  void Build(int categoryButtons, int brushButtons) {
    SceneObject& camera = rt().CreateObject("PaintCamera");
    painter = &camera.Add<BrushPaint>();
    SceneObject& spot = rt().CreateObject("Brush", &camera);
    SceneObject& preview = rt().CreateObject("Preview", &spot);
    projector = &preview.Add<eng::Projector>();
    painter->Brush = eng::Ref<SceneObject>(&spot);

    SceneObject& canvas = rt().CreateObject("PaintCanvas");
    canvas.Add<ui::Canvas>();
    SceneObject& categoriesView = rt().CreateObject("Categories", &canvas);
    SceneObject& categoriesBox = rt().CreateObject("Buttons", &categoriesView);
    for (int i = 0; i < categoryButtons; ++i) {
      SceneObject& b = rt().CreateObject("Category" + std::to_string(i), &categoriesBox);
      b.Add<ui::Image>();
      b.Add<ui::Button>();
      rt().CreateObject("Icon", &b).Add<ui::Image>();
      rt().CreateObject("Label", &b).Add<ui::Text>();
    }
    SceneObject& brushView = rt().CreateObject("Brushes", &canvas);
    SceneObject& brushBox = rt().CreateObject("Buttons", &brushView);
    for (int i = 0; i < brushButtons; ++i) {
      SceneObject& b = rt().CreateObject("Brush" + std::to_string(i), &brushBox);
      BrushButton& bb = b.Add<BrushButton>();
      bb.button = eng::Ref<ui::Button>(&b.Add<ui::Button>());
      bb.image = eng::Ref<ui::RawImage>(&b.Add<ui::RawImage>());
      SceneObject& badge = rt().CreateObject("Lock", &b);
      bb.lockObject = eng::Ref<SceneObject>(&badge);
      SceneObject& time = rt().CreateObject("Time", &b);
      bb.timeText = eng::Ref<ui::Text>(&time.Add<ui::Text>());
      // A leftover text, so that a test finding the label empty proves that filling the buttons
      // cleared it.
      bb.timeText->text = "12:00";
      buttons.push_back(&bb);
    }
    SceneObject& dialogObject = rt().CreateObject("LockedBrush", &canvas);
    dialogObject.SetActive(false);
    dialog = &dialogObject.Add<DialogHolder>();
    dialog->image = eng::Ref<ui::Image>(&rt().CreateObject("Picture", &dialogObject).Add<ui::Image>());
    // Starts fully transparent, so the white colour expected after a locked brush is clicked can
    // only come from the code that shows the picture.
    dialog->image->color = {0, 0, 0, 0};

    SceneObject& screen = rt().CreateObject("Screen", &canvas);
    // Inactive while the references below are assigned, so the controller does not start on
    // half-wired fields. It becomes active once everything is in place.
    screen.SetActive(false);
    controller = &screen.Add<PaintController>();
    controller->painter = eng::Ref<BrushPaint>(painter);
    controller->paintView = eng::Ref<SceneObject>(&brushView);
    controller->categoriesView = eng::Ref<SceneObject>(&categoriesView);
    controller->categoriesContainer = eng::Ref<SceneObject>(&categoriesBox);
    controller->buttonsContainer = eng::Ref<SceneObject>(&brushBox);
    controller->dialog = eng::Ref<DialogHolder>(dialog);
    // Switched off before the screen starts, so the projector checks in the tests cover one that
    // sits on an inactive object.
    preview.SetActive(false);
    screen.SetActive(true);
    Frames(1);
  }
  // Buttons are found by child order, which is the order Build created them in. The index must be
  // below the number of category buttons built, since the result is dereferenced unchecked.
  SceneObject& CategoryButton(int i) { return *controller->categoriesContainer->Child(static_cast<size_t>(i)); }
  bool Shown(const SceneObject& o) const { return o.ActiveSelf(); }
  // A hidden button reads as false, the same as a free brush, so a false here proves a free brush
  // only when the button is known to be shown. A shown button must still have its lockObject,
  // which is dereferenced.
  std::vector<bool> Locks() const {
    std::vector<bool> out;
    for (const BrushButton* b : buttons) out.push_back(b->Owner().ActiveSelf() && b->lockObject->ActiveSelf());
    return out;
  }
  std::vector<bool> ButtonsShown() const {
    std::vector<bool> out;
    for (const BrushButton* b : buttons) out.push_back(b->Owner().ActiveSelf());
    return out;
  }

  // These point at components owned by the runtime's objects and stay null until Build has run.
  BrushPaint* painter = nullptr;
  eng::Projector* projector = nullptr;
  PaintController* controller = nullptr;
  DialogHolder* dialog = nullptr;
  // Filled by Build in creation order, so buttons[i] is the button for brush i of the open
  // category. A second Build in one test would append to it.
  std::vector<BrushButton*> buttons;
};

TEST_F(PaintScreen, OpensOnTheCategoriesWithOneButtonPerCategory) {
  // Each entry is a name, a brush count and the number of brushes that are free from the start:
  // with {"shapes", 6, 3}, brushes 0 to 2 are free and 3 to 5 are locked.
  WriteCatalogue({{"shapes", 6, 3}, {"flames", 2, -1}, {"letters", 1, 0}});
  Build(2, 4);
  EXPECT_TRUE(Shown(*controller->categoriesView));
  EXPECT_FALSE(Shown(*controller->paintView));
  EXPECT_FALSE(projector->Enabled());
  EXPECT_TRUE(Shown(CategoryButton(0)));
  EXPECT_EQ(CategoryButton(0).FindChild("Icon")->Get<ui::Image>()->sprite, "Icons/shapes");
  EXPECT_EQ(CategoryButton(1).FindChild("Label")->Get<ui::Text>()->text, "Category flames");
  EXPECT_EQ(controller->categories.size(), 3u) << "the third has no button and is not shown";
}

TEST_F(PaintScreen, ACategoryButtonOpensItsBrushes) {
  WriteCatalogue({{"shapes", 6, 3}, {"flames", 2, -1}});
  Build(2, 4);
  ASSERT_TRUE(CategoryButton(1).Get<ui::Button>()->Press());
  EXPECT_TRUE(controller->isCategoryActive);
  EXPECT_FALSE(Shown(*controller->categoriesView));
  EXPECT_TRUE(Shown(*controller->paintView));
  EXPECT_TRUE(projector->Enabled()) << "the preview shows while brushes can be chosen";
  ASSERT_EQ(painter->brush.size(), 2u);
  // Compares addresses: the brush engine is handed the very textures the category holds, not
  // copies of them.
  EXPECT_EQ(painter->brush[1].get(), controller->categories[1].brushes[1].get());
  EXPECT_EQ(painter->BrushInt, 0);
  EXPECT_EQ(ButtonsShown(), (std::vector<bool>{true, true, false, false})) << "buttons past the last brush hide";
  EXPECT_EQ(buttons[1]->image->textureObject.get(), controller->categories[1].brushes[1].get());
  EXPECT_TRUE(buttons[0]->timeText->text.empty());

  // Six brushes on four buttons: the first four show, 0..2 free.
  EXPECT_FALSE(CategoryButton(0).Get<ui::Button>()->Press()) << "the category panel is hidden";
  // A button in a hidden panel refuses the press, so the categories have to be showing again
  // before the other one can be opened.
  controller->OnBackPressed();
  ASSERT_TRUE(CategoryButton(0).Get<ui::Button>()->Press());
  EXPECT_EQ(ButtonsShown(), (std::vector<bool>{true, true, true, true}));
  // Brush 3 is the first locked one and takes the last button. Brushes 4 and 5 have no button, and
  // opening the category copes with that.
  EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(PaintScreen, AFreeBrushIsChosenAndALockedOneOnlyShownInTheDialog) {
  WriteCatalogue({{"shapes", 4, 2}});
  Build(1, 4);
  controller->ActivateCategory(0);
  ASSERT_TRUE(buttons[1]->button->Press());
  EXPECT_EQ(painter->BrushInt, 1);

  // Press still returns true for a locked brush: the button works, and the refusal happens in what
  // the click does.
  ASSERT_TRUE(buttons[3]->button->Press());
  EXPECT_EQ(painter->BrushInt, 1) << "a locked brush is not chosen";
  const eng::Texture* picture = controller->categories[0].brushes[3].get();
  const ui::Sprite& shown = dialog->image->spriteObject;
  EXPECT_EQ(shown.texture.get(), picture);
  // The sprite must cover the whole picture, so its rectangle is compared with the texture's own
  // size rather than with fixed numbers.
  EXPECT_EQ(shown.rect.width, static_cast<float>(picture->Width()));
  EXPECT_EQ(shown.rect.height, static_cast<float>(picture->Height()));
  EXPECT_EQ(shown.pivot, (eng::Vec2{0.5f, 0.5f}));
  EXPECT_EQ(dialog->image->color, eng::Color::White());
  EXPECT_TRUE(dialog->Owner().ActiveSelf());

  // Availability is decided when the buttons are filled: unlocking now changes nothing until the
  // category opens again.
  controller->categories[0].UnlockBrush(3);
  ASSERT_TRUE(buttons[3]->button->Press());
  EXPECT_EQ(painter->BrushInt, 1);
  controller->ActivateCategory(0);
  // Two brushes were free at first, and unlocking brush 3 leaves brush 2 locked. Unlocking works
  // on a single brush and does not raise the number of free ones.
  EXPECT_EQ(Locks(), (std::vector<bool>{false, false, true, false}));
  ASSERT_TRUE(buttons[3]->button->Press());
  EXPECT_EQ(painter->BrushInt, 3);
}

TEST_F(PaintScreen, TheAdminWindowOpensEveryBrushOnTheButtons) {
  // No brush is free in this catalogue, so a missing badge can only be the work of the admin
  // setting.
  WriteCatalogue({{"shapes", 4, 0}});
  // Must be set before the category opens, because the badges are decided while the buttons are
  // filled.
  PlayerInfo::SetIsAdmin(true);
  Build(1, 4);
  controller->ActivateCategory(0);
  EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(controller->categories[0].IsBrushAvailable(0)) << "the catalogue itself is unchanged";
}

TEST_F(PaintScreen, BackAndClosingReturnToTheCategories) {
  WriteCatalogue({{"shapes", 4, 2}});
  Build(1, 4);
  for (const char* how : {"back", "close"}) {
    SCOPED_TRACE(how);
    controller->ActivateCategory(0);
    // Confirms that the category really opened in this round. Without it the checks at the end of
    // the loop could pass on the state left by the round before.
    ASSERT_TRUE(projector->Enabled());
    if (std::string(how) == "back") {
      controller->OnBackPressed();
    } else {
      controller->Owner().SetActive(false);
      // Checked while the screen is still off, to show that closing itself resets the flag and not
      // the start that follows.
      EXPECT_FALSE(controller->isCategoryActive);
      controller->Owner().SetActive(true);
    }
    EXPECT_FALSE(controller->isCategoryActive);
    EXPECT_TRUE(Shown(*controller->categoriesView));
    EXPECT_FALSE(Shown(*controller->paintView));
    EXPECT_FALSE(projector->Enabled());
  }
}

TEST_F(PaintScreen, NoCatalogueAnEmptyCategoryOrAnUnknownOneBreakNothing) {
  // No catalogue: no categories, every category button hidden.
  Build(2, 3);
  EXPECT_TRUE(controller->categories.empty());
  EXPECT_FALSE(Shown(CategoryButton(0)));
  EXPECT_FALSE(Shown(CategoryButton(1)));
  controller->ActivateCategory(0);
  EXPECT_FALSE(controller->isCategoryActive);

  // Drops the settings asset, so that the next activation reads the catalogue written below
  // instead of the result of the first attempt.
  rt().UnloadAsset(PaintSettings::SETTINGS_FILE);
  WriteCatalogue({{"empty", 0, -1}});
  // Switching the screen off and on makes the controller read the catalogue again. The category
  // button hidden above then shows and accepts a press.
  controller->Owner().SetActive(false);
  controller->Owner().SetActive(true);
  ASSERT_TRUE(CategoryButton(0).Get<ui::Button>()->Press());
  EXPECT_TRUE(controller->isCategoryActive);
  EXPECT_TRUE(painter->brush.empty());
  EXPECT_EQ(ButtonsShown(), (std::vector<bool>{false, false, false}));
  // With one category the only valid index is 0, so 1 is the nearest value past the end and -1 the
  // nearest below.
  for (int index : {-1, 1, 99}) controller->ActivateCategory(index);
  EXPECT_EQ(controller->openCategory, 0) << "an index outside the list is ignored";
  // Runs the brush engine with an open category and an empty brush list, where there is no current
  // brush to use.
  Frames(2);
}

TEST_F(PaintScreen, ABadgelessButtonShowsNoLockState) {
  WriteCatalogue({{"shapes", 2, 0}});
  Build(1, 2);
  // Both brushes are locked, so this button would have shown its badge. Button 1 keeps its own and
  // proves that filling carried on past the one without. Locks() cannot be used here, as it
  // dereferences lockObject.
  buttons[0]->lockObject.reset();
  controller->ActivateCategory(0);
  EXPECT_TRUE(buttons[0]->Owner().ActiveSelf());
  EXPECT_TRUE(buttons[1]->lockObject->ActiveSelf());
}

TEST_F(PaintModeTest, ViewButtonsRaiseTheirAnglesAndNothingElse) {
  PaintCameraController& views = rt().CreateObject("Views").Add<PaintCameraController>();
  // The four angle pairs all differ, so a name wired to the wrong view shows up in the value
  // raised.
  views.front = {10, 0};
  views.back = {10, 180};
  views.left = {10, 90};
  views.right = {10, -90};
  std::vector<eng::Json> raised;
  eng::Subscription heard = views.onCameraChanged.Connect([&](const eng::Json& v) { raised.push_back(v); });
  // A null expectation means that nothing may be raised. Names match exactly: a capital letter, a
  // trailing space or an empty text selects no view.
  const std::pair<const char*, eng::Json> cases[] = {
      {"front", {10.0, 0.0}}, {"back", {10.0, 180.0}}, {"right", {10.0, -90.0}}, {"left", {10.0, 90.0}},
      {"top", nullptr},       {"Front", nullptr},      {"", nullptr},            {"left ", nullptr},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    // Emptied for each case, so the count below belongs to this name alone.
    raised.clear();
    views.OnCameraChange(text);
    if (expected.is_null()) {
      EXPECT_TRUE(raised.empty());
    } else {
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0], expected);
    }
  }
}

}  // namespace
}  // namespace painttest
