// The window's focus, the pointer and the frame counter, scene after scene.
#include "flow/DesktopSession.h"

#include <cmath>
#include <cstdio>

#include "engine/controls.h"
#include "engine/display_options.h"
#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "flow/GameController3.h"
#include "flow/TouchControls.h"
#include "settings/PlayerSettings.h"

namespace {

GameController3* LevelSession(eng::Runtime& rt) {
  for (eng::SceneObject* o : rt.FindAllWithTag("MAIN"))
    if (auto* gc = o->Get<GameController3>(); gc && gc->ActiveAndEnabled()) return gc;
  return nullptr;
}

}  // namespace

void DesktopSession::Describe(eng::TypeBuilder<DesktopSession>& t) {
  t.Field("fpsText", &DesktopSession::fpsText).Field("fpsPeriod", &DesktopSession::fpsPeriod);
}

bool DesktopSession::PointerVisible(bool wasVisible, bool inLevelDriving, bool keyOrPadDriving, bool mouseUsed) {
  if (!inLevelDriving || mouseUsed) return true;
  return keyOrPadDriving ? false : wasVisible;
}

void DesktopSession::OnFrame() {
  eng::Runtime& rt = World();
  const eng::Input& in = rt.Single<eng::Input>();
  GameController3* level = LevelSession(rt);

  if (in.Focused() != focused_) {
    focused_ = in.Focused();
    // A level left running behind another window would drive the car into a wall meanwhile.
    if (!focused_ && level && !level->isPause) level->SetPause();
    PlayerSettings::ApplyAudio(rt);
  }

  const eng::Controls& controls = rt.Single<eng::Controls>();
  constexpr eng::DeviceMask keysAndPad = eng::DeviceBit(eng::Device::Keyboard) | eng::DeviceBit(eng::Device::Gamepad);
  bool driving = false;
  for (eng::Action a : {eng::Action::Steer, eng::Action::Throttle, eng::Action::Brake})
    driving = driving || controls.Value(in, a, keysAndPad) != 0;
  const bool mouse = in.MouseMoved() || in.GetMouseButton(eng::MouseButton::Left) || in.GetMouseButton(eng::MouseButton::Right);
  eng::DisplayOptions& display = rt.Single<eng::DisplayOptions>();
  display.pointerVisible = PointerVisible(display.pointerVisible, level && !level->isPause, driving, mouse);

  // The on-screen controls: off takes them away where there is no touch screen to need them; the
  // size scales each control about its own place.
  const bool screenControls = PlayerSettings::Get("ScreenControls") != 0 || in.TouchScreenSeen() || in.HasAccelerometer();
  const float size = PlayerSettings::Get("ScreenControlsSize");
  // Put on when it changes, and on each new scene's controls unless they keep their own size.
  const bool resize = size != controlsSize_ || (size != 1 && rt.ActiveScene().Index() != controlsScene_);
  controlsSize_ = size;
  controlsScene_ = rt.ActiveScene().Index();
  for (TouchControls* tc : rt.FindAll<TouchControls>(true)) {
    eng::SceneObject& root = tc->Owner();
    if (root.ActiveSelf() != screenControls) root.SetActive(screenControls);
    if (resize)
      for (const auto& child : root.Children()) child->SetLocalScale({size, size, 1});
  }

  if (eng::ui::Text* t = fpsText.get()) {
    const bool show = PlayerSettings::Get("ShowFps") != 0;
    if (t->Owner().ActiveSelf() != show) t->Owner().SetActive(show);
    fpsSeconds_ += static_cast<float>(rt.Time().unscaledDeltaTime);
    ++fpsFrames_;
    if (fpsSeconds_ >= fpsPeriod) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.0f fps", static_cast<double>(fpsFrames_) / static_cast<double>(fpsSeconds_));
      t->text = buf;
      fpsSeconds_ = 0;
      fpsFrames_ = 0;
    }
  }
}
