// The paint-mode screen and its brush buttons.
#include "paint/PaintController.h"

#include <string>

#include "ads/DialogHolder.h"
#include "core/PlayerInfo.h"
#include "core/Utilities.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render_components.h"
#include "paint/BrushPaint.h"

// Runs the paint screen as two alternating views, a list of categories and the brushes of the open
// one. Enabling it binds the category buttons to the catalogue; a click on one opens that
// category, hands its brushes to the paint engine and rebinds the brush buttons. From then on a
// brush click either selects the brush in the engine or, for a locked one, opens a dialog with its
// picture. `isCategoryActive` decides which view and whether the preview projector is on, so it is
// set before each refresh. Going back and disabling the screen both return to the category list.
void BrushButton::Describe(eng::TypeBuilder<BrushButton>& t) {
  t.Field("button", &BrushButton::button).Field("image", &BrushButton::image);
  t.Field("lockObject", &BrushButton::lockObject).Field("timeText", &BrushButton::timeText);
  t.Method("SetLocked", &BrushButton::SetLocked);
}

void BrushButton::SetLocked(bool value) {
  if (eng::SceneObject* badge = lockObject.get()) badge->SetActive(value);
}

void PaintController::Describe(eng::TypeBuilder<PaintController>& t) {
  t.Field("painter", &PaintController::painter).Field("paintButton", &PaintController::paintButton);
  t.Field("paintView", &PaintController::paintView).Field("categoriesView", &PaintController::categoriesView);
  t.Field("categoriesContainer", &PaintController::categoriesContainer);
  t.Field("buttonsContainer", &PaintController::buttonsContainer).Field("dialog", &PaintController::dialog);
  t.Field("isCategoryActive", &PaintController::isCategoryActive).Field("openCategory", &PaintController::openCategory);
  t.Method("ActivateCategory", &PaintController::ActivateCategory);
  t.Method("UpdateGuiAndProjector", &PaintController::UpdateGuiAndProjector);
  t.Method("OnBackPressed", &PaintController::OnBackPressed);
}

namespace {

// Collects the parts of one category button by child name. The picture comes from the "Icon" child
// when that carries an Image, otherwise from the button object itself; without a "Label" child the
// label stays unset, which OnEnable tolerates.
PaintController::CategoryButton CategoryButtonOf(eng::SceneObject& child) {
  PaintController::CategoryButton b;
  b.object = eng::Ref<eng::SceneObject>(&child);
  b.button = eng::Ref<eng::ui::Button>(child.Get<eng::ui::Button>());
  eng::SceneObject* icon = child.FindChild("Icon");
  b.image = eng::Ref<eng::ui::Image>(icon && icon->Get<eng::ui::Image>() ? icon->Get<eng::ui::Image>() : child.Get<eng::ui::Image>());
  if (eng::SceneObject* label = child.FindChild("Label")) b.label = eng::Ref<eng::ui::Text>(label->Get<eng::ui::Text>());
  return b;
}

}  // namespace

void PaintController::OnEnable() {
  canvas = eng::Ref<eng::ui::Canvas>(Owner().FindInParents<eng::ui::Canvas>());
  // No catalogue counts as no categories: every category button hides and nothing else changes.
  categories = PaintSettings::Categories();
  isCategoryActive = false;
  openCategory = -1;
  UpdateGuiAndProjector();

  // One entry is kept per child, even for a child without a BrushButton, so positions here match
  // the child order and UpdateCategory skips the empty ones.
  brushButtons.clear();
  if (eng::SceneObject* container = buttonsContainer.get())
    for (const auto& child : container->Children()) brushButtons.emplace_back(child->Get<BrushButton>());
  // Clearing before resizing gives each button a fresh, empty click slot; a resize alone would
  // keep the entries of the previous enable. The slots share their index with `brushButtons`.
  brushClicks_.clear();
  brushClicks_.resize(brushButtons.size());

  colorButtons.clear();
  if (eng::SceneObject* container = categoriesContainer.get())
    for (const auto& child : container->Children()) colorButtons.push_back(CategoryButtonOf(*child));
  categoryClicks_.clear();
  categoryClicks_.resize(colorButtons.size());
  for (size_t i = 0; i < colorButtons.size(); ++i) {
    CategoryButton& b = colorButtons[i];
    // Buttons pair with categories by position, and the surplus is hidden: with five buttons and
    // three categories, buttons 3 and 4 disappear. Categories beyond the last button get none.
    if (i >= categories.size()) {
      b.object->SetActive(false);
      continue;
    }
    b.object->SetActive(true);
    if (eng::ui::Image* image = b.image.get()) image->sprite = categories[i].icon;
    if (eng::ui::Text* label = b.label.get()) label->text = categories[i].name;
    if (eng::ui::Button* button = b.button.get())
      categoryClicks_[i] += button->onClick.Connect([this, i](const eng::Json&) { ActivateCategory(static_cast<int32_t>(i)); });
  }
}

void PaintController::OnDisable() { OnBackPressed(); }

void PaintController::OnBackPressed() {
  isCategoryActive = false;
  openCategory = -1;
  UpdateGuiAndProjector();
}

// Opens a category by its position in `categories`; an index outside the list is logged and leaves
// the screen as it was. The flag must be set before UpdateCategory, which does nothing while no
// category is active.
void PaintController::ActivateCategory(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= categories.size()) {
    eng::log::Warning("PaintController: no category " + std::to_string(index) + " to open");
    return;
  }
  isCategoryActive = true;
  openCategory = index;
  UpdateGuiAndProjector();
  const PaintSettings::BrushCategory& category = categories[static_cast<size_t>(index)];
  if (BrushPaint* engine = painter.get()) {
    // The engine puts the category's own brushes first and imported ones after them, so a button's
    // position is also the engine's brush index. Brush 0 is selected until a button is clicked.
    engine->UseBrushes(category.brushes);
  }
  UpdateCategory(category);
}

// Derives the whole display from `isCategoryActive`: exactly one of the two views is asked to be
// active, and the preview projector under the painter's object is enabled only with the brush
// view. Callers change the flag first, then call this.
void PaintController::UpdateGuiAndProjector() {
  if (eng::SceneObject* view = categoriesView.get()) view->SetActive(!isCategoryActive);
  if (eng::SceneObject* view = paintView.get()) view->SetActive(isCategoryActive);
  if (BrushPaint* engine = painter.get())
    if (eng::Projector* preview = engine->Owner().FindInChildren<eng::Projector>(true)) preview->SetEnabled(isCategoryActive);
}

void PaintController::UpdateCategory(const PaintSettings::BrushCategory& category) {
  if (!isCategoryActive) return;
  const bool admin = PlayerInfo::IsAdmin();
  for (size_t i = 0; i < brushButtons.size(); ++i) {
    BrushButton* b = brushButtons[i].get();
    if (!b) continue;
    // Only the category's own brushes are counted, so imported brushes in the engine's list get no
    // button here.
    if (i >= category.brushes.size()) {
      b->Owner().SetActive(false);
      continue;
    }
    const int32_t index = static_cast<int32_t>(i);
    // An admin can select every brush, but nothing is unlocked by this: the catalogue's own state
    // stays unchanged.
    const bool available = category.IsBrushAvailable(index) || admin;
    const eng::Texture* picture = category.brushes[i].get();
    b->Owner().SetActive(true);
    b->SetLocked(!available);
    if (eng::ui::RawImage* image = b->image.get()) image->textureObject = eng::Ref<const eng::Texture>(picture);
    if (eng::ui::Text* time = b->timeText.get()) time->text.clear();
    // The same buttons serve every category, so the former handler has to go before a new one is
    // connected; otherwise one click would also act for the category shown earlier.
    brushClicks_[i].Clear();
    eng::ui::Button* button = b->button.get();
    if (!button) continue;
    if (available) {
      // The index is captured by value because the loop moves on, while the painter is looked up
      // at the click, so a painter that is gone by then is simply skipped.
      brushClicks_[i] += button->onClick.Connect([this, index](const eng::Json&) {
        if (BrushPaint* engine = painter.get()) engine->SetBrush(index);
      });
    } else {
      eng::Ref<const eng::Texture> shown(picture);
      brushClicks_[i] += button->onClick.Connect([this, shown](const eng::Json&) { ShowLockedBrush(shown.get()); });
    }
  }
}

// Puts the locked brush's picture into the dialog and then opens it. Without a dialog the click
// has no effect; without an image in it, the dialog still opens.
void PaintController::ShowLockedBrush(const eng::Texture* picture) {
  DialogHolder* holder = dialog.get();
  if (!holder) return;
  if (eng::ui::Image* image = holder->image.get()) {
    image->spriteObject = Utilities::textureToSprite(picture);
    // White replaces whatever colour the dialog's image had before, so an earlier tint does not
    // carry over to the brush picture.
    image->color = eng::Color::White();
  }
  // The dialog says where a locked brush is found; it is shown here because only the controller
  // knows which buttons are locked.
  holder->Owner().SetActive(true);
}
