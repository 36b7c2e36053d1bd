// Screens that cycle pictures: fade one in, hold it, fade it out, then another.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/render_components.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/texture.h"
#include "engine/ui.h"

/// Cycles `sprites` (picture resource paths) on every screen of `televisors`: fade in over
/// `fadeSeconds`, hold `holdSeconds`, fade out over `fadeSeconds`, then a different picture picked
/// at random. With fewer than two pictures it keeps the one it has. A fade of 0 s or less jumps
/// straight to its end.
class TVImageChanger : public eng::Component {
  ENG_TYPE(TVImageChanger, eng::Component)
public:
  enum class TVStage : int32_t { FADE_IN = 0, HOLD = 1, FADE_OUT = 2 };

  /// One screen. A screen on the HUD is an `image` under a `group` whose alpha fades; a screen in
  /// the world is a `screen` mesh whose own material shows the picture as its main texture and
  /// its emission, both dimmed by the same alpha (a set fading through black).
  struct TVHolder {
    ENG_STRUCT_NAMED(TVHolder, "TVImageChanger.TVHolder")
    eng::Ref<eng::ui::Image> image;
    eng::Ref<eng::ui::CanvasGroup> group;
    eng::Ref<eng::MeshRenderer> screen;
    static void Describe(eng::TypeBuilder<TVHolder>& t);
  };

  std::vector<TVHolder> televisors;
  std::vector<std::string> sprites;  // resource paths of the pictures
  float fadeSeconds = 0.5f;
  float holdSeconds = 1;
  // ---- state
  int32_t spriteNumber = 0;   // index of targetSprite in sprites
  std::string targetSprite;   // empty: no picture
  TVStage stage = TVStage::FADE_IN;

  /// The index of the next picture: uniformly one of the others, or `current` itself when there
  /// is no other (fewer than two pictures; -1 stays -1 for an empty list).
  static int32_t PickOther(int32_t current, size_t count, std::mt19937& random);
  /// The alpha of a screen after `frameSeconds` of `stage` from `alpha`, within 0..1.
  static float StepAlpha(TVStage stage, float alpha, float frameSeconds, float fadeSeconds);
  /// The alpha the screens show now (the first screen's; 0 when there is none).
  float Alpha() const { return alpha_; }

  void OnStart() override;
  void OnFrame() override;
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<TVImageChanger>& t);

private:
  eng::Routine StageRoutine();
  void Show();

  float alpha_ = 0;
  // The picture of targetSprite, loaded once per change: a missing one is logged once, not each frame.
  std::string loadedSprite_;
  eng::Ref<eng::Texture> picture_;
  std::mt19937 random_ = eng::NewRandomStream();
};
