// Screens that cycle pictures: the fade of each frame, the stage routine and the pick of the next picture.
#include "world/TVImageChanger.h"

#include <algorithm>

#include "engine/reflect_codec.h"
#include "engine/state_hash.h"

int32_t TVImageChanger::PickOther(int32_t current, size_t count, std::mt19937& random) {
  // With no other index to choose, this returns before the distribution is built, because its
  // upper bound, count - 2, would be negative. The generator is not advanced in that case.
  if (count < 2) return count == 0 ? -1 : current;
  // Every index but the current one, equally likely: draw among count - 1 and skip over current.
  std::uniform_int_distribution<int32_t> pick(0, static_cast<int32_t>(count) - 2);
  const int32_t n = pick(random);
  // With 4 pictures and current 1, the draw is 0, 1 or 2 and becomes 0, 2 or 3. Only the index is
  // sure to differ: a path listed twice can follow itself.
  return current >= 0 && n >= current ? n + 1 : n;
}

float TVImageChanger::StepAlpha(TVStage stage, float alpha, float frameSeconds, float fadeSeconds) {
  // A fade of no length is over at once.
  const float step = fadeSeconds > 0 ? frameSeconds / fadeSeconds : 1.0f;
  switch (stage) {
    case TVStage::FADE_IN: alpha += step; break;
    case TVStage::FADE_OUT: alpha -= step; break;
    case TVStage::HOLD: break;
  }
  // The last step of a fade usually overshoots. A fade of 0.5 s at 0.02 s a frame moves 0.04 each
  // time, and the step of 1 used for a fade of no length lands on 0 or 1 from any starting alpha.
  return std::clamp(alpha, 0.0f, 1.0f);
}

void TVImageChanger::OnStart() {
  spriteNumber = 0;
  targetSprite = sprites.empty() ? std::string() : sprites[0];
  stage = TVStage::FADE_IN;
  alpha_ = 0;
  // The first holder that has a group supplies the starting alpha, so the screens carry on from
  // what that group shows; world screens alone start from 0.
  for (const TVHolder& tv : televisors)
    if (const eng::ui::CanvasGroup* g = tv.group.get()) {
      alpha_ = g->alpha;
      break;
    }
  // Must run before the routine starts: Show hands out pictures only during FADE_IN, and the
  // routine's first act is to leave that stage.
  OnFrame();
  StartRoutine(StageRoutine());
}

void TVImageChanger::OnFrame() {
  alpha_ = StepAlpha(stage, alpha_, World().Time().deltaTime, fadeSeconds);
  if (stage != TVStage::HOLD) Show();
}

void TVImageChanger::Show() {
  // Loading depends on the path changing, so the frames of a fade reuse `picture_`.
  if (targetSprite != loadedSprite_) {
    loadedSprite_ = targetSprite;
    picture_ = targetSprite.empty() ? nullptr : World().Load<eng::Texture>(targetSprite);
  }
  eng::Texture* picture = picture_.get();
  // Alpha scales the colour channels while opacity stays 1, so a world screen darkens instead of
  // turning see-through: alpha 0.25 gives (0.25, 0.25, 0.25, 1).
  const eng::Color dim{alpha_, alpha_, alpha_, 1};
  for (TVHolder& tv : televisors) {
    if (eng::ui::Image* image = tv.image.get(); image && stage == TVStage::FADE_IN) image->sprite = targetSprite;
    if (eng::ui::CanvasGroup* g = tv.group.get()) g->alpha = alpha_;
    if (eng::MeshRenderer* screen = tv.screen.get())
      if (eng::Material* m = screen->Material()) {
        if (stage == TVStage::FADE_IN) m->SetMainTexture(picture);
        m->SetMainColor(dim);
      }
  }
}

eng::Routine TVImageChanger::StageRoutine() {
  while (true) {
    // Each case names the stage that has just ended: it sets the following stage, then waits for
    // as long as that one lasts. With the default times a full cycle takes 1 + 0.5 + 0.5 = 2 s.
    switch (stage) {
      case TVStage::FADE_IN:
        stage = TVStage::HOLD;
        co_await eng::Wait::Seconds(holdSeconds);
        break;
      case TVStage::HOLD:
        stage = TVStage::FADE_OUT;
        co_await eng::Wait::Seconds(fadeSeconds);
        break;
      case TVStage::FADE_OUT: {
        // The stage and the picture change with no wait between them, so no frame shows the new
        // picture while still fading out.
        stage = TVStage::FADE_IN;
        const int32_t next = PickOther(spriteNumber, sprites.size(), random_);
        if (next >= 0) {
          spriteNumber = next;
          targetSprite = sprites[static_cast<size_t>(next)];
        }
        co_await eng::Wait::Seconds(fadeSeconds);
        break;
      }
    }
  }
}

void TVImageChanger::HashState(eng::StateHasher& out) const {
  out.Add(spriteNumber).Add(static_cast<int32_t>(stage)).Add(alpha_);
}

void TVImageChanger::TVHolder::Describe(eng::TypeBuilder<TVHolder>& t) {
  t.Field("image", &TVHolder::image).Field("group", &TVHolder::group).Field("screen", &TVHolder::screen);
}

void TVImageChanger::Describe(eng::TypeBuilder<TVImageChanger>& t) {
  t.Field("televisors", &TVImageChanger::televisors).Field("sprites", &TVImageChanger::sprites);
  t.Field("fadeSeconds", &TVImageChanger::fadeSeconds).Field("holdSeconds", &TVImageChanger::holdSeconds);
  // OnStart overwrites these three, so values set through the description do not outlast it.
  t.Field("spriteNumber", &TVImageChanger::spriteNumber).Field("targetSprite", &TVImageChanger::targetSprite);
  t.Field("stage", &TVImageChanger::stage);
}
