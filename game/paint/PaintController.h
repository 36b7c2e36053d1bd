// The paint-mode screen: the category panel, the brush panel with its brush buttons and lock badges,
// and what a click on a free or a locked brush does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene_object.h"
#include "engine/signal.h"
#include "engine/ui.h"
#include "paint/PaintSettings.h"

class BrushPaint;
class DialogHolder;

/// One brush button of the brush panel.
class BrushButton : public eng::Component {
  ENG_TYPE(BrushButton, eng::Component)
public:
  eng::Ref<eng::ui::Button> button;
  eng::Ref<eng::ui::RawImage> image;    // shows the brush picture
  eng::Ref<eng::SceneObject> lockObject;  // the lock badge; optional
  eng::Ref<eng::ui::Text> timeText;

  /// Shows the lock badge exactly when `value` is true; a button without one shows no lock state.
  void SetLocked(bool value);
  static void Describe(eng::TypeBuilder<BrushButton>& t);
};

/// On the paint canvas. Opening paint mode (enabling it) always shows the category panel; a
/// category button opens the brush panel of that category and hands its brushes to the brush engine.
class PaintController : public eng::Component {
  ENG_TYPE(PaintController, eng::Component)
public:
  /// A category button: a child of categoriesContainer. Its Button takes the click and the Image of
  /// its "Icon" child (else its own Image) shows the category's icon; a Text on its "Label" child,
  /// when there is one, shows the category's name.
  struct CategoryButton {
    eng::Ref<eng::SceneObject> object;
    eng::Ref<eng::ui::Button> button;
    eng::Ref<eng::ui::Image> image;
    eng::Ref<eng::ui::Text> label;
  };

  // ---- set in the scene
  eng::Ref<BrushPaint> painter;
  eng::Ref<eng::ui::RectBox> paintButton;  // the screen's paint button; the controller leaves it alone
  eng::Ref<eng::SceneObject> paintView;       // the brush panel
  eng::Ref<eng::SceneObject> categoriesView;  // the category panel
  eng::Ref<eng::SceneObject> categoriesContainer;
  eng::Ref<eng::SceneObject> buttonsContainer;
  eng::Ref<DialogHolder> dialog;  // its image shows a locked brush's picture

  // ---- state
  std::vector<eng::Ref<BrushButton>> brushButtons;  // per child of buttonsContainer (null: no BrushButton)
  std::vector<CategoryButton> colorButtons;         // per child of categoriesContainer
  eng::Ref<eng::ui::Canvas> canvas;
  bool isCategoryActive = false;
  std::vector<PaintSettings::BrushCategory> categories;
  int32_t openCategory = -1;  // index into categories while one is open

  /// Opens category `index` (a category button's click); an index outside the list is ignored.
  void ActivateCategory(int32_t index);
  /// Shows the category panel or the brush panel, and the brush preview only with the latter.
  void UpdateGuiAndProjector();
  /// Fills the brush buttons from `category` while a category is open: which brushes are free is
  /// decided here, not at the click.
  void UpdateCategory(const PaintSettings::BrushCategory& category);
  /// Back to the category panel.
  void OnBackPressed();

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<PaintController>& t);

private:
  void ShowLockedBrush(const eng::Texture* picture);
  // The click handlers added at run time, one set per button, replaced on each fill.
  std::vector<eng::SubscriptionSet> categoryClicks_;
  std::vector<eng::SubscriptionSet> brushClicks_;
};

/// Registers paint mode's scene types: the catalogue, the screen, its controls and the pickups.
void RegisterPaintModeTypes();
