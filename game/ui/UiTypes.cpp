// Registers the UI widgets, so scene files can name them.
#include "ui/UiTypes.h"

#include "engine/reflect_codec.h"
#include "ui/Faders.h"
#include "ui/GestureDetector.h"
#include "ui/Messages.h"
#include "ui/NativeShare.h"
#include "ui/TranslatingPanel.h"
#include "ui/UiHelpers.h"

void RegisterUiTypes() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a call made while they are still running also returns at
  // once.
  done = true;
  // A new widget needs its header included above and a line here before scene files can name it;
  // the order of these lines carries no dependency between the types.
  eng::RegisterType<CanvasGroupFader>();
  eng::RegisterType<CanvasGroupShower>();
  eng::RegisterType<FloatingMessages>();
  eng::RegisterType<ExpandingMessages>();
  eng::RegisterType<TranslatingPanel>();
  eng::RegisterType<GuiDoScale>();
  eng::RegisterType<BringToTop>();
  eng::RegisterType<RandomImage>();
  eng::RegisterType<InputFieldController>();
  eng::RegisterType<ButtonEvent>();
  eng::RegisterType<ObjectEvents>();
  eng::RegisterType<NativeShare>();
  eng::RegisterType<ScreenshotKey>();
  eng::RegisterType<Zev::GestureDetector>();
}
