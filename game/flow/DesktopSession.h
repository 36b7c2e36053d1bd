// What a desktop player expects of the game's window: a level pauses when the window loses the
// keyboard, the sound mutes in the background, the pointer hides while driving by keys or a
// gamepad, and a frame counter when asked for.
#pragma once

#include "engine/scene_object.h"
#include "engine/ui.h"

/// On the start-up scene's kept "ScreenShots" root, so it runs in every scene. Reads the window's
/// focus and the mouse from eng::Input, the player's choices from PlayerSettings, and tells the
/// window through eng::DisplayOptions.
class DesktopSession : public eng::Component {
  ENG_TYPE(DesktopSession, eng::Component)
public:
  eng::Ref<eng::ui::Text> fpsText;  // the frame counter; hidden unless "ShowFps" is on
  float fpsPeriod = 0.5f;           // real seconds each shown figure averages over

  /// What the pointer should be, from one frame: hidden once keys or a gamepad drive in a level,
  /// shown again by any mouse movement or button, and always shown outside a level or paused.
  static bool PointerVisible(bool wasVisible, bool inLevelDriving, bool keyOrPadDriving, bool mouseUsed);

  void OnFrame() override;
  static void Describe(eng::TypeBuilder<DesktopSession>& t);

private:
  bool focused_ = true;
  float controlsSize_ = 1;  // the on-screen controls' size last put on them
  int controlsScene_ = -1;  // in the scene of this number
  float fpsSeconds_ = 0;
  int fpsFrames_ = 0;
};
