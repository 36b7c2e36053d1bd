// The reusable dialog that offers a rewarded advert, and its variant with a countdown text.
#pragma once

#include <any>
#include <functional>

#include "engine/scene_object.h"
#include "engine/ui.h"

/// On a dialog object. Shown with a reward call; its watch button asks the ads manager for a
/// rewarded advert, and the dialog closes itself only once that advert's reward has been run.
class DialogHolder : public eng::Component {
  ENG_TYPE(DialogHolder, eng::Component)
  eng::Ref<eng::ui::Image> image;   // the dialog's picture; other parts put the offered item's picture in
  std::function<void()> onReward;   // the reward call remembered by Show; none by default

  /// Shows the dialog's object and remembers the reward call.
  void Show(std::function<void()> reward);
  /// The watch button. Without an ads manager it logs a warning and does nothing else; otherwise
  /// it asks for a rewarded advert whose reward runs the remembered call and then hides the dialog.
  /// With no advert ready nothing happens and the dialog stays open.
  void OnPositiveButtonClick();
  /// Forgets the reward call and hides the dialog's object.
  void Hide();
  static void Describe(eng::TypeBuilder<DialogHolder>& t);
};

/// A DialogHolder that also shows how long is left before an item opens by itself.
class TimeDialogHolder : public DialogHolder {
  ENG_TYPE(TimeDialogHolder, DialogHolder)
  eng::Ref<eng::ui::Text> timeRemainingText;
  /// The colour whose countdown it shows; the garage puts its colour state here and reads it back.
  std::any colorState;
  static void Describe(eng::TypeBuilder<TimeDialogHolder>& t);
};
