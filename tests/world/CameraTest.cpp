// The camera helpers: the orbit camera's gestures, spin, limits and placement; the mirroring
// camera's projection, culling and picture; the wall clip's choice of obstacle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gl_offscreen.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/mesh_shapes.h"
#include "engine/render.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "support/test_support.h"
#include "engine/texture.h"
#include "world/CameraInverter.h"
#include "world/MouseOrbitImproved.h"
#include "world/WallClip.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(OrbitPitch, IsWrappedOnceAndHeldWithinTheLimits) {
  struct Case {
    float pitch, min, max, held;
  };
  const Case cases[] = {
      {95, 10, 80, 80},      // above the top limit
      {-370, 10, 80, 10},    // one turn below: -10, then the bottom limit
      {-370, -360, 360, -10},
      {370, -360, 360, 10},
      {-730, -1000, 1000, -370},  // wrapped once only
      {45, 10, 80, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pitch << " in " << c.min << ".." << c.max);
    EXPECT_FLOAT_EQ(MouseOrbitImproved::ClampPitch(c.pitch, c.min, c.max), c.held);
  }
}

class OrbitScene : public ::testing::Test {
protected:
  OrbitScene() {
    eng::log::SetEcho(false);
    input().BeginFrame();
    targetObject.SetPosition({3, 1, -2});
    cameraObject.SetActive(false);
    cameraObject.Add<eng::Camera>();
    orbit = &cameraObject.Add<MouseOrbitImproved>();
    orbit->target = &targetObject;
    cameraObject.SetEuler({30, 0, 0});
  }
  ~OrbitScene() override { eng::log::SetEcho(true); }
  eng::Input& input() { return rt.Single<eng::Input>(); }
  void Start() {
    cameraObject.SetActive(true);
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      rt.Frame(kFrame);
      input().BeginFrame();
    }
  }
  /// One frame with finger 0 dragged by `delta` pixels (the first frame puts it down).
  void Drag(eng::Vec2 delta) {
    input().SetTouch({0, {500, 300}, {}, eng::TouchPhase::Began});
    Frames(1);
    input().SetTouch({0, eng::Vec2{500, 300} + delta, {}, eng::TouchPhase::Moved});
    Frames(1);
    input().SetTouch({0, eng::Vec2{500, 300} + delta, {}, eng::TouchPhase::Ended});
    Frames(1);
  }

  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
  eng::SceneObject& targetObject = rt.CreateObject("Car");
  eng::SceneObject& cameraObject = rt.CreateObject("Camera");
  MouseOrbitImproved* orbit = nullptr;
};

TEST_F(OrbitScene, SitsAtItsDistanceLookingAtTheTarget) {
  orbit->autoRotate = false;
  orbit->distance = 4;
  Start();
  EXPECT_NEAR(orbit->Pitch(), 30, 1e-3f);
  const eng::Vec3 toTarget = targetObject.Position() - cameraObject.Position();
  EXPECT_NEAR(toTarget.Length(), 4, 1e-4f);
  EXPECT_NEAR(toTarget.Normalized().Dot(cameraObject.Forward()), 1, 1e-5f);
  EXPECT_GT(cameraObject.Position().y, targetObject.Position().y) << "a pitch down means the camera is above";
}

TEST_F(OrbitScene, WithoutAutomaticSpinItStaysStillBetweenGestures) {
  orbit->autoRotate = false;
  Start();
  const eng::Vec3 at = cameraObject.Position();
  Frames(120);
  EXPECT_FLOAT_EQ(orbit->Yaw(), 0);
  EXPECT_NEAR((cameraObject.Position() - at).Length(), 0, 1e-5f);
}

TEST_F(OrbitScene, ADragTurnsItAndHoldsTheSpinOffForFiveSeconds) {
  Start();
  Frames(59);  // one second of spin at 10°/s
  EXPECT_NEAR(orbit->TargetYaw(), 10, 0.05f);
  const float before = orbit->TargetYaw();
  Drag({10, 4});  // 10 px right: 10 × 175 × 0.02 = 35°; 4 px up: 4 × 75 × 0.02 = 6° less pitch
  EXPECT_TRUE(orbit->IsManualRotate());
  EXPECT_NEAR(orbit->TargetYaw(), before + 35 + 10 * kFrame, 1e-3f);
  EXPECT_NEAR(orbit->TargetPitch(), 24, 1e-3f);
  const float held = orbit->TargetYaw();
  Frames(60 * 4);
  EXPECT_TRUE(orbit->IsManualRotate());
  EXPECT_FLOAT_EQ(orbit->TargetYaw(), held) << "no spin during manual control";
  Frames(60 * 2);
  EXPECT_FALSE(orbit->IsManualRotate());
  EXPECT_GT(orbit->TargetYaw(), held) << "the spin resumes";
}

TEST_F(OrbitScene, TouchesAreIgnoredWithoutUseTouch) {
  orbit->UseTouch(false);
  Start();
  Drag({50, 0});
  EXPECT_FALSE(orbit->IsManualRotate());
}

TEST_F(OrbitScene, SpreadingFingersOrTheWheelChangeTheDistance) {
  orbit->pinchSpeed = 1;
  Start();
  input().SetTouch({0, {400, 300}, {}, eng::TouchPhase::Began});
  input().SetTouch({1, {600, 300}, {}, eng::TouchPhase::Began});
  Frames(1);
  const float start = orbit->distance;
  input().SetTouch({0, {390, 300}, {}, eng::TouchPhase::Moved});
  input().SetTouch({1, {610, 300}, {}, eng::TouchPhase::Moved});
  Frames(1);
  EXPECT_NEAR(orbit->distance, start + 2, 1e-4f) << "20 px apart at 1 per 10 px: out by 2";
  input().SetTouch({0, {400, 300}, {}, eng::TouchPhase::Moved});
  input().SetTouch({1, {600, 300}, {}, eng::TouchPhase::Moved});
  Frames(1);
  EXPECT_NEAR(orbit->distance, start, 1e-4f) << "pinching brings it back in";
  input().SetTouch({0, {400, 300}, {}, eng::TouchPhase::Ended});
  input().SetTouch({1, {600, 300}, {}, eng::TouchPhase::Ended});
  Frames(1);
  input().AddWheel(1);
  Frames(1);
  EXPECT_NEAR(orbit->distance, start - MouseOrbitImproved::kWheelPixels / 10, 1e-4f) << "the wheel away: closer";
  EXPECT_TRUE(orbit->IsManualRotate());
}

TEST_F(OrbitScene, SetAngleTakesTheNearWayRound) {
  struct Case {
    eng::Vec2 start, set, stored;
  };
  const Case cases[] = {
      {{20, 30}, {-170, 40}, {190, 40}},
      {{20, 30}, {100, 60}, {100, 60}},
      {{200, 30}, {-90, 30}, {270, 30}},
      {{20, 30}, {20, -200}, {20, 160}},
  };
  orbit->autoRotate = false;
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.set.x << ", " << c.set.y);
    orbit->SetAngle(c.start);
    orbit->SetAngle(c.set);
    EXPECT_FLOAT_EQ(orbit->TargetYaw(), c.stored.x);
    EXPECT_FLOAT_EQ(orbit->TargetPitch(), c.stored.y);
  }
}

TEST_F(OrbitScene, ABodyOnTheCameraHasItsRotationFrozen) {
  eng::InstallPhysics(rt);
  auto& body = cameraObject.Add<eng::RigidBody>();
  body.useGravity = false;
  Start();
  EXPECT_EQ(body.constraints & eng::kFreezeRotation, static_cast<uint32_t>(eng::kFreezeRotation));
}

// ---- the mirroring camera -------------------------------------------------------------------------

class InverterScene : public ::testing::Test {
protected:
  InverterScene() { eng::log::SetEcho(false); }
  ~InverterScene() override { eng::log::SetEcho(true); }
  eng::Camera& MirrorCamera(eng::Vec3 invertVector) {
    eng::SceneObject& o = rt.CreateObject("Mirror");
    o.SetLocalPosition({0, 0, -3});
    eng::Camera& camera = o.Add<eng::Camera>();
    o.Add<CameraInverter>().invertVector = invertVector;
    return camera;
  }
  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
};

TEST_F(InverterScene, ScalesTheCamerasOwnProjectionAndInvertsCullingOnlyForAFlip) {
  struct Case {
    eng::Vec3 scale;
    bool inverted;
  };
  const Case cases[] = {{{1, 1, 1}, false}, {{-1, 1, 1}, true}, {{1, -1, 1}, true}, {{-1, -1, 1}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale.x << ", " << c.scale.y << ", " << c.scale.z);
    eng::Camera& camera = MirrorCamera(c.scale);
    rt.Frame(kFrame);
    rt.Frame(kFrame);  // applied once per frame, not compounded
    ASSERT_TRUE(camera.HasProjectionOverride());
    camera.invertCulling = !camera.invertCulling;  // what it draws with is set again each frame
    rt.Frame(kFrame);
    EXPECT_EQ(camera.invertCulling, c.inverted);
    const eng::Matrix4 mirrored = camera.ProjectionMatrix();
    camera.Owner().Get<CameraInverter>()->SetEnabled(false);
    EXPECT_FALSE(camera.HasProjectionOverride());
    EXPECT_FALSE(camera.invertCulling);
    const eng::Matrix4 expected = camera.ProjectionMatrix() * eng::Matrix4::Scale(c.scale);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mirrored.m[i], expected.m[i]) << i;
    rt.Destroy(&camera.Owner());
    rt.Frame(kFrame);
  }
}

/// Where a red one-sided card on the right of the view shows in a mirror camera's picture, drawn
/// by the GL back-end on a windowless context: -1 left half, 1 right half, 0 nowhere.
int RedSide(eng::Vec3 invertVector, bool& skipped) {
  skipped = false;
  std::string error;
  auto context = eng::OffscreenGlContext::Create(&error);
  if (!context) {
    skipped = true;
    return 0;
  }
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
  eng::GlRendererConfig config;
  config.loadProc = &eng::OffscreenGlContext::GetProcAddress;
  config.drawableSize = [] { return eng::Vec2{64, 32}; };
  config.offscreen = true;
  auto renderer = eng::CreateGlRenderer(config, &error);
  EXPECT_TRUE(renderer) << error;
  if (!renderer) return 0;
  eng::InstallRenderer(rt, std::move(renderer));
  eng::RenderTexture picture(64, 32);
  eng::SceneObject& mirror = rt.CreateObject("Mirror");
  mirror.SetLocalPosition({0, 0, -3});
  eng::Camera& camera = mirror.Add<eng::Camera>();
  camera.targetTexture = &picture;
  camera.clearFlags = eng::CameraClear::SolidColor;
  camera.backgroundColor = eng::Color::Black();
  mirror.Add<CameraInverter>().invertVector = invertVector;
  eng::Material red("Unlit/Color");
  red.SetMainColor({1, 0, 0, 1});
  eng::SceneObject& card = rt.CreateObject("Card");
  card.SetLocalPosition({0.8f, 0, 0});
  card.SetLocalEuler({-90, 0, 0});  // one-sided, facing the camera
  eng::shapes::Plane(card.Add<eng::MeshFilter>().OwnMesh(), {1, 1});
  card.Add<eng::MeshRenderer>().SetSharedMaterial(&red);
  rt.Frame(kFrame);
  rt.Frame(kFrame);
  eng::Texture back;
  EXPECT_TRUE(eng::InstalledRenderer(rt)->ReadBack(picture, back));
  int left = 0, right = 0;
  for (int x = 0; x < back.Width(); ++x)
    if (back.GetPixel32(x, back.Height() / 2).r > 200) ++(x < back.Width() / 2 ? left : right);
  eng::UninstallRenderer(rt);
  return left > 0 && right == 0 ? -1 : (right > 0 && left == 0 ? 1 : 0);
}

TEST(MirrorPicture, IsAsDrawnWithoutAFlipAndMirroredWithOne) {
  bool skipped = false;
  EXPECT_EQ(RedSide({1, 1, 1}, skipped), 1) << "no flip: the card stays on the right";
  if (skipped) GTEST_SKIP() << "no windowless OpenGL context";
  EXPECT_EQ(RedSide({-1, 1, 1}, skipped), -1) << "flipped: on the left, and its face still drawn";
}

// ---- the wall clip ---------------------------------------------------------------------------------

class WallClipScene : public ::testing::Test {
protected:
  WallClipScene() {
    eng::log::SetEcho(false);
    eng::InstallPhysics(rt);
    car.SetTag("Player");
    cameraObject.SetLocalPosition(kCameraAt);
    clip = &cameraObject.Add<WallClip>();
    clip->SetTarget(&car);
  }
  ~WallClipScene() override { eng::log::SetEcho(true); }
  /// A 1 m thick slab across the ray at distance `z` behind the car (negative z).
  eng::SceneObject& Slab(const char* name, float z) {
    eng::SceneObject& o = rt.CreateObject(name);
    o.SetLocalPosition({0, 0, z});
    o.Add<eng::BoxCollider>().size = {6, 6, 1};
    return o;
  }
  /// One frame with the camera put back where its rig would place it; where it ends.
  eng::Vec3 Clip() {
    cameraObject.SetLocalPosition(kCameraAt);
    rt.Frame(kFrame);
    return cameraObject.Position();
  }
  static constexpr eng::Vec3 kCameraAt{0, 0, -10};
  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
  eng::SceneObject& car = rt.CreateObject("Car");
  eng::SceneObject& cameraObject = rt.CreateObject("Camera");
  WallClip* clip = nullptr;
};

TEST_F(WallClipScene, StopsAtTheNearestRealWallPastTriggersAndThePlayersOwnBody) {
  // The player's body round the ray's start, a trigger between, a real wall at 6 m.
  auto& body = car.Add<eng::RigidBody>();
  body.isKinematic = true;
  car.Add<eng::BoxCollider>().size = {2, 1.5f, 4.5f};
  Slab("Checkpoint", -3).Get<eng::BoxCollider>()->isTrigger = true;
  EXPECT_FLOAT_EQ(Clip().z, kCameraAt.z) << "nothing real in the way: it stays";
  EXPECT_FALSE(clip->NearestHit());
  eng::SceneObject& wall = Slab("Wall", -6);
  EXPECT_NEAR(Clip().z, -5.5f, 1e-3f) << "the wall's near face";
  ASSERT_TRUE(clip->NearestHit());
  EXPECT_EQ(&clip->NearestHit()->collider->Owner(), &wall);
  clip->wallOffset = 0.3f;
  EXPECT_NEAR(Clip().z, -5.2f, 1e-3f) << "kept in front of it";
  clip->WallClipEnable(false);
  EXPECT_FLOAT_EQ(Clip().z, kCameraAt.z);
  clip->WallClipEnable(true);
  clip->SetTarget(nullptr);
  EXPECT_FLOAT_EQ(Clip().z, kCameraAt.z) << "no target: nothing moves";
}

TEST_F(WallClipScene, AnotherCarsBodyStopsItLikeAWall) {
  eng::SceneObject& other = Slab("Truck", -4);
  other.Add<eng::RigidBody>().isKinematic = true;
  EXPECT_NEAR(Clip().z, -3.5f, 1e-3f);
}

}  // namespace
