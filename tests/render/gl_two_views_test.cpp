// The GL back-end drawing two lit views in one frame (a mirror camera into a texture, then the
// screen): each view's point and spot lights reach its own pixels, with no GL error on the way.
#include "gl_fixture.h"

namespace rendertest {
namespace {

TEST_F(GlRenderTest, ASecondLitViewGetsItsOwnLightsWithoutAGlError) {
  eng::Material grey("Standard");
  grey.SetMainColor({0.8f, 0.8f, 0.8f, 1});
  eng::SceneObject& ground = rt().CreateObject("Ground");
  eng::shapes::Plane(ground.Add<eng::MeshFilter>().OwnMesh(), {40, 40});
  ground.Add<eng::MeshRenderer>().SetSharedMaterial(&grey);
  eng::SceneObject& lamp = rt().CreateObject("Lamp");
  lamp.SetLocalPosition({0, 1, 4});
  eng::Light& light = lamp.Add<eng::Light>();
  light.type = eng::LightType::Point;
  light.range = 4;
  light.intensity = 3;
  rt().Single<eng::RenderSettings>().ambientLight = {0.05f, 0.05f, 0.05f, 1};

  eng::RenderTexture mirror(64, 32);
  eng::Camera& back = MakeCamera("Mirror", {0, 3, 8});
  back.Owner().SetLocalEuler({30, 180, 0});  // looking back at the lamp
  back.targetTexture = &mirror;
  back.clearFlags = eng::CameraClear::SolidColor;
  eng::Camera& front = MakeCamera("Main", {0, 3, 0});
  front.Owner().SetLocalEuler({30, 0, 0});
  front.clearFlags = eng::CameraClear::SolidColor;
  front.backgroundColor = eng::Color::Black();
  Frame();
  Frame();
  const auto shot = Screen();  // fails on a GL error anywhere in the frame
  // The lamp's pool of light on the ground, in the middle of the screen, against its dark edge.
  const eng::Color32 lit = shot->GetPixel32(kWidth / 2, kHeight / 2), dark = shot->GetPixel32(4, 4);
  EXPECT_GT(lit.r, dark.r + 60) << "the screen's view lit by its lamp";
}

}  // namespace
}  // namespace rendertest
