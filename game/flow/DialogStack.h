// The dialogs of one screen kept as a stack: the newest on top takes the input, the ones below wait unseen.
#pragma once

#include <vector>

#include "engine/scene_object.h"
#include "engine/ui.h"

class DialogStack;

/// On a dialog's root object (beside a CanvasGroup, which the stack uses to cover it). Joins the
/// nearest DialogStack above it each time it is shown and leaves it when hidden, so whatever shows
/// or hides the dialog (a button, the session, the fuel tank) keeps the stack right.
class StackedDialog : public eng::Component {
  ENG_TYPE(StackedDialog, eng::Component)
public:
  /// False: the back key leaves the dialog open (its own buttons are the only way on).
  bool closable = true;
  /// Pressed by the back key when set (a dialog whose closing means a choice, such as "Continue"
  /// or "Drive"); otherwise the back key hides the dialog.
  eng::Ref<eng::ui::Button> backButton;
  /// Dialogs of a higher layer stay above those of a lower one: one that opens meanwhile waits
  /// beneath, covered, until the higher one closes (the controls asked at a level's start stay in
  /// front of the empty-tank help that the same start may bring).
  int layer = 0;

  /// What the back key does to this dialog: presses backButton, or hides the dialog (through its
  /// DialogHolder when it has one). False when the dialog is not closable.
  bool Back();
  /// Whether the stack has covered it (shown but hidden under a newer dialog).
  bool Covered() const { return covered_; }

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(eng::TypeBuilder<StackedDialog>& t);

private:
  friend class DialogStack;
  void Cover(bool covered);
  eng::Ref<DialogStack> stack_;
  bool covered_ = false;
};

/// On a canvas. Of its shown dialogs only the newest is seen and takes pointers and keys; each
/// one's own shade dims what lies beneath. The back key (when handlesBackKey) closes the top
/// dialog, or with none open runs onBack (the screen's own back button).
class DialogStack : public eng::Component {
  ENG_TYPE(DialogStack, eng::Component)
public:
  /// False where another component reads the back key and calls Back itself (the driving session,
  /// whose Escape also pauses).
  bool handlesBackKey = true;
  /// Run by the back key while no dialog is open.
  eng::ui::Event onBack;

  /// The dialog on top, null when none is open.
  StackedDialog* Top() const;
  /// How many dialogs are open (shown, covered or not).
  size_t OpenCount() const { return open_.size(); }
  /// Closes the top dialog as its back key would; with none open, runs onBack. Returns whether
  /// anything was done (false for a dialog that cannot be closed, or no dialog and no onBack).
  bool Back();

  void OnFrame() override;
  void OnAfterFrame() override;
  static void Describe(eng::TypeBuilder<DialogStack>& t);

private:
  friend class StackedDialog;
  void Opened(StackedDialog& dialog);
  void Closed(StackedDialog& dialog);
  std::vector<eng::Ref<StackedDialog>> open_;  // bottom first
  bool raiseTop_ = false;                       // the top must be moved to the end of its siblings
};
