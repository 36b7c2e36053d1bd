/// What the player chose for the screen, one per runtime (World().Single<eng::DisplayOptions>()):
/// the game writes it from the profile, the windowed run applies the window's part of it each
/// frame (full screen, vsync and frame cap, the pointer), the UI pass its scale and the renderer
/// its resolution. Headless runs keep it as data.
#pragma once

namespace eng {

struct DisplayOptions {
  /// Frames a second the loop holds to: kVsync waits for the display, 0 has no cap.
  static constexpr int kVsync = -1;
  int frameCap = kVsync;
  bool fullscreen = false;
  /// Whether `fullscreen` was chosen (by the settings); until then the window keeps its own
  /// state (F11, the kept placement).
  bool fullscreenChosen = false;
  /// The 3-D view's resolution as a fraction of the window's (0.5..1); the interface stays sharp.
  float renderScale = 1;
  /// Multiplies the interface's size on every canvas that scales with the screen (0.75..1.5).
  /// Above 1 a layout made to fill the screen grows past it: the player's choice, seen at once.
  float uiScale = 1;
  /// False while the player drives by keys or a gamepad and has not moved the mouse.
  bool pointerVisible = true;
  // ---- the picture's cost (the graphics preset)
  /// Pixels per side of the sun's shadow map; 0 keeps the scene's own.
  int shadowResolution = 0;
  /// Multiplies how far the cameras draw (their far plane and per-layer distances), 0.25..1.
  float viewDistance = 1;
  /// Point and spot lights a view lights with at most (the nearest first).
  int maxLocalLights = 512;
  /// Multisampling the window asks for at its next opening (0, 2, 4); software OpenGL is slow at it.
  int msaaSamples = 0;
  /// Bumped by every change the window should apply (full screen, frame cap).
  unsigned revision = 0;
};

}  // namespace eng
