// Moving surfaces: water whose texture drifts to and fro, and a texture that scrolls for ever.
#pragma once

#include <cstdint>

#include "engine/material.h"
#include "engine/render_components.h"
#include "engine/scene_object.h"

/// Water that moves: each frame the main texture's offset of its renderer's own copy of the
/// water material swings from 0 up to 15 and back (texture units), `speed` units per second of
/// game time. When enabled it takes the material and sets its colour (the material's own with
/// `alpha`), texture scale and render queue.
class WaterScript : public eng::Component {
  ENG_TYPE(WaterScript, eng::Component)
public:
  static constexpr float kSwing = 15;  // texture units the offset travels each way

  int32_t materialIndex = 0;  // slot of the water material on its own renderer
  float speed = 3;            // texture units per second
  float alpha = 1;            // 0..1, the water colour's alpha
  float waveScale = 1;        // repeats of the texture across the surface
  int32_t renderQueue = 3000;
  // ---- state
  eng::Ref<eng::MeshRenderer> selfRenderer;
  eng::Ref<eng::Material> waterMat;  // the renderer's own copy; null when the slot is missing
  float moveWater = 0;               // the offset now, 0..kSwing
  eng::Vec2 offset, scale;
  eng::Color color{1, 1, 1, 1};

  /// The offset after `seconds` at `unitsPerSecond`: 0 → kSwing → 0, a period of 2 × kSwing units.
  /// Negative times and speeds swing the same way back from 0.
  static float PingPong(double seconds, float unitsPerSecond);

  void OnEnable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<WaterScript>& t);
};

/// Scrolls the main texture of its renderer's own material down at `scrollSpeed` texture units
/// per second of game time, while the renderer is enabled (a ticker, a conveyor, a stream).
class MovingTexture : public eng::Component {
  ENG_TYPE(MovingTexture, eng::Component)
public:
  float scrollSpeed = 0.5f;
  eng::Ref<eng::MeshRenderer> rend;  // state: its own renderer, taken at start

  void OnStart() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<MovingTexture>& t);
};
