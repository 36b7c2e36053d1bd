// The level's cameras played headless: the rear-view mirror behind the player's car and its
// setting, and the chasing camera kept out of the buildings while the computer driver drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExtendedPrefs.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "flow/RearMirror.h"
#include "support/level_play.h"
#include "vehicle/VehicleCamera.h"
#include "world/CameraInverter.h"
#include "world/WallClip.h"

namespace {

using eng::Vec3;

class LevelCameras : public testsupport::LevelPlayFixture {
protected:
  RearMirror& Mirror() { return *Find("/Main")->Get<RearMirror>(); }
  eng::SceneObject& MirrorCamera() { return *Find("/Main/RearMirrorCamera"); }
};

TEST_F(LevelCameras, TheMirrorLooksBackFromBehindTheCarUntilThePlayerSwitchesItOff) {
  EnterLevel("Level1");
  Place(2, -30, 0);
  ASSERT_TRUE(Shown("/Canvas/RearMirror"));
  ASSERT_TRUE(MirrorCamera().ActiveInHierarchy());
  const eng::Camera& camera = *MirrorCamera().Get<eng::Camera>();
  EXPECT_FALSE(camera.renderShadows) << "kept cheap";
  EXPECT_LT(camera.farClipPlane, 200.0f);
  ASSERT_NE(MirrorCamera().Get<CameraInverter>(), nullptr);
  ASSERT_NE(Mirror().Picture(), nullptr);
  EXPECT_EQ(camera.targetTexture.get(), Mirror().Picture());
  EXPECT_EQ(Find("/Canvas/RearMirror/Glass")->Get<eng::ui::RawImage>()->textureObject.get(), Mirror().Picture());
  EXPECT_LE(Mirror().Picture()->Width() * Mirror().Picture()->Height(), 320 * 100) << "a small picture";

  const Vec3 carAt = Car().Position(), back = MirrorCamera().Position() - carAt;
  EXPECT_LT(back.Dot(Car().Forward()), -2.0f) << "behind the car's rear, not inside it";
  EXPECT_GT(back.y, 1.0f);
  EXPECT_LT(MirrorCamera().Forward().Dot(Car().Forward()), -0.95f) << "looking back";

  Run("click /Canvas/BtnMirror");
  EXPECT_FALSE(Shown("/Canvas/RearMirror"));
  EXPECT_FALSE(MirrorCamera().ActiveInHierarchy()) << "no camera, no cost";
  EXPECT_FALSE(ExtendedPrefs::GetBool(RearMirror::REAR_MIRROR_PREF, true));
  Run("scene load Level1");  // the choice stays for the next drive
  Run("step 3");
  EXPECT_FALSE(Shown("/Canvas/RearMirror"));
  EXPECT_FALSE(MirrorCamera().ActiveInHierarchy());
  Run("click /Canvas/BtnMirror");
  EXPECT_TRUE(Shown("/Canvas/RearMirror"));
  EXPECT_TRUE(ExtendedPrefs::GetBool(RearMirror::REAR_MIRROR_PREF, false));
}

/// The static colliders (buildings, walls, ground) a point lies in, by path; the player's car,
/// its parts, traffic and triggers are left out.
std::vector<std::string> SolidsAround(eng::PhysicsWorld& physics, Vec3 at, uint32_t mask) {
  std::vector<std::string> inside;
  for (const auto& c : physics.OverlapSphere(at, 0.01f, mask, false))
    if (c && !c->AttachedRigidBody()) inside.push_back(c->Owner().Path());
  return inside;
}

TEST_F(LevelCameras, TheChasingCameraNeverEndsInsideABuilding) {
  EnterLevel("Level1");
  eng::SceneObject& cameraObject = *Find("/WorldCamera");
  auto* rig = cameraObject.Get<VehicleCamera>();
  auto* clip = cameraObject.Get<WallClip>();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->target.get(), &Car()) << "the session hands the wall clip its car";
  eng::PhysicsWorld& physics = *eng::PhysicsWorld::Of(host.World());
  // The car starts backed up to a building (the north-east block's front on the cross street,
  // at z = 8), where the view behind it would be inside the walls, then drives off through the
  // town: the chase that swings round behind the car and the rigid one.
  for (VehicleCamera::CameraMode mode : {VehicleCamera::CameraMode::TPS, VehicleCamera::CameraMode::FIXED}) {
    SCOPED_TRACE(static_cast<int>(mode));
    if (auto* ai = Car().Get<AIDriver>()) host.World().Destroy(ai);
    if (auto* route = Find("/TestRoute")) host.World().Destroy(route);
    rig->SetCameraMode(mode);
    Place(16, 4, 180);  // its frames put the camera behind the car
    DriveAlong({{14, -2}, {0, -2}, {-30, -2}, {-50, -2}});
    int frames = 0;
    std::string firstInside;
    RunUntil([&] {
      ++frames;
      const std::vector<std::string> inside = SolidsAround(physics, cameraObject.Position(), clip->layerMask);
      if (!inside.empty() && firstInside.empty()) firstInside = inside[0] + " at frame " + std::to_string(frames);
      return false;
    }, 20);
    EXPECT_EQ(firstInside, "") << "the camera ended inside a solid";
    EXPECT_LT(Car().Position().x, -20.0f) << "the drive went west along the cross street";
  }
}

}  // namespace
