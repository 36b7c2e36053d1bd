// The dialog stack of a screen: one dialog seen at a time, the back key closing the newest first.
#include "flow/DialogStack.h"

#include <algorithm>

#include "ads/DialogHolder.h"
#include "engine/adverts.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"

// ---- StackedDialog ------------------------------------------------------------------------------

void StackedDialog::Describe(eng::TypeBuilder<StackedDialog>& t) {
  t.Field("closable", &StackedDialog::closable).Field("backButton", &StackedDialog::backButton);
  t.Field("layer", &StackedDialog::layer);
  t.Method("Back", &StackedDialog::Back);
}

bool StackedDialog::Back() {
  if (!closable) return false;
  if (eng::ui::Button* b = backButton.get()) return b->Press();
  if (DialogHolder* holder = Owner().Get<DialogHolder>())
    holder->Hide();
  else
    Owner().SetActive(false);
  return true;
}

void StackedDialog::OnEnable() {
  DialogStack* stack = Owner().Parent() ? Owner().Parent()->FindInParents<DialogStack>() : nullptr;
  if (!stack) {
    eng::log::Warning("StackedDialog on " + Owner().Path() + ": no DialogStack above it; it stacks with nothing");
    return;
  }
  stack_ = stack;
  stack->Opened(*this);
}

void StackedDialog::OnDisable() {
  if (DialogStack* stack = stack_.get()) stack->Closed(*this);
  stack_ = nullptr;
}

void StackedDialog::Cover(bool covered) {
  covered_ = covered;
  eng::ui::CanvasGroup* group = Owner().Get<eng::ui::CanvasGroup>();
  if (!group) {
    eng::log::Warning("StackedDialog on " + Owner().Path() + ": no CanvasGroup; it cannot be covered");
    return;
  }
  // Unseen and out of reach of pointers and keys, yet still shown: whoever hides it meanwhile
  // (its own timer, the session) closes it as usual.
  group->alpha = covered ? 0.0f : 1.0f;
  group->interactable = !covered;
  group->blocksRaycasts = !covered;
}

// ---- DialogStack --------------------------------------------------------------------------------

void DialogStack::Describe(eng::TypeBuilder<DialogStack>& t) {
  t.Field("handlesBackKey", &DialogStack::handlesBackKey).Field("onBack", &DialogStack::onBack);
  t.Method("Back", &DialogStack::Back);
}

StackedDialog* DialogStack::Top() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (StackedDialog* d = it->get()) return d;
  return nullptr;
}

void DialogStack::Opened(StackedDialog& dialog) {
  std::erase_if(open_, [&](const eng::Ref<StackedDialog>& r) { return !r || r.get() == &dialog; });
  auto at = std::find_if(open_.begin(), open_.end(), [&](const eng::Ref<StackedDialog>& r) { return r->layer > dialog.layer; });
  if (at != open_.end()) {  // a higher layer is open: wait beneath it
    open_.insert(at, eng::Ref<StackedDialog>(dialog));
    dialog.Cover(true);
    return;
  }
  if (StackedDialog* below = Top()) below->Cover(true);
  open_.emplace_back(dialog);
  dialog.Cover(false);
  // Drawn last, so its shade lies over everything else on the canvas. Moved after the frame's
  // updates: it may have been shown while its parent's children were being walked.
  raiseTop_ = true;
}

void DialogStack::Closed(StackedDialog& dialog) {
  const bool wasTop = Top() == &dialog;
  std::erase_if(open_, [&](const eng::Ref<StackedDialog>& r) { return !r || r.get() == &dialog; });
  dialog.Cover(false);  // shown again later, it starts seen
  if (!wasTop) return;
  StackedDialog* top = Top();
  if (!top) return;
  top->Cover(false);
  raiseTop_ = true;  // one that opened beneath a higher layer was never drawn last
  // The keys go back to where they were in that dialog: its confirm button.
  for (eng::ui::Selectable* s : top->Owner().FindAllInChildren<eng::ui::Selectable>())
    if (s->selectOnShow && s->keyNavigation) {
      eng::ui::PassOf(World()).Select(s);
      break;
    }
}

bool DialogStack::Back() {
  if (StackedDialog* top = Top()) return top->Back();
  if (onBack.calls.empty() && onBack.Empty()) return false;
  onBack.Invoke();
  return true;
}

void DialogStack::OnFrame() {
  if (!handlesBackKey) return;
  eng::Runtime& rt = World();
  // While an advert is on screen the back key is the advert's (it skips or closes it).
  if (eng::adverts::ServiceOf(rt).Network().Showing()) return;
  if (rt.Single<eng::Controls>().Pressed(rt.Single<eng::Input>(), eng::Action::MenuBack)) Back();
}

void DialogStack::OnAfterFrame() {
  if (!raiseTop_) return;
  raiseTop_ = false;
  if (StackedDialog* top = Top()) top->Owner().SetSiblingIndex(static_cast<size_t>(-1));
}
