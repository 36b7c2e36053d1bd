// The lake of level 1 drawn by the GL back-end, seen from its bank, against its stored picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/texture.h"

namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr int kFrames = 90;  // the load, then a second and a half of the ripples' drift

class WaterShots : public rendertest::OffscreenGameTest {};

TEST_F(WaterShots, TheLakeOfLevel1MatchesItsPicture) {
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, false));
  PlayerInfo::SetCurrentCar("comet");
  eng::Runtime& rt = host_->World();
  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(1);
  if (eng::SceneObject* canvas = rt.FindByPath("/Canvas")) canvas->SetActive(false);
  // The chasing camera is stopped and stood on the lake's east bank, looking across the water.
  eng::SceneObject* camera = rt.FindByPath("/WorldCamera");
  ASSERT_NE(camera, nullptr);
  for (const auto& c : camera->Components())
    if (c->Type().name == "VehicleCamera" || c->Type().name == "WallClip") c->SetEnabled(false);  // placed by hand
  const eng::Vec3 from{-92, 3.5f, -24}, to{-128, -0.5f, 6};
  const eng::Vec3 d = to - from;
  const float yaw = std::atan2(d.x, d.z) * 57.2957795f;
  const float pitch = std::atan2(-d.y, std::hypot(d.x, d.z)) * 57.2957795f;
  camera->SetPosition(from);
  camera->SetEuler({pitch, yaw, 0});
  host_->Step(kFrames - 1);

  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  rendertest::ExpectMatchesGolden(actual, "scenes/Level1Water", "water-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 200});
}

}  // namespace
