// The GL back-end on a windowless context: the reference scene against its stored picture, and
// the pixels of render textures, the saturation pass, mirrored cameras and projectors.
#include <cmath>
#include <cstdlib>

#include "gl_fixture.h"
#include "golden_picture.h"
#include "engine/texture.h"

namespace rendertest {
namespace {

namespace fs = std::filesystem;
using eng::Color;
using eng::Color32;
using eng::Vec3;

// Renders small scenes and overlay lists through the GL back-end and judges the resulting pixels.
// Two tests compare a whole picture with a stored one; the others probe chosen pixels whose
// colours follow from the scene's numbers. A test builds objects, materials and cameras, calls
// Frame to draw them, and only then reads the result through Screen or ReadBack. The overlay list
// is emptied by each frame, so its commands must be added before the very frame that is to show
// them.
constexpr int kWidth = GlRenderTest::kWidth, kHeight = GlRenderTest::kHeight;

// Keeps alive what a scene refers to by address. The scene builder returns before Frame draws
// anything, so materials or textures local to it would already be gone by then.
class GlRender : public GlRenderTest {
public:
  /// A material made in code and kept for the test.
  eng::Material& MakeMaterial(const std::string& shader, Color color) {
    // Each material has its own heap allocation, so references handed out earlier stay valid when
    // the vector grows and moves its pointers.
    materials_.push_back(std::make_unique<eng::Material>(shader));
    materials_.back()->SetMainColor(color);
    return *materials_.back();
  }

  /// The reference scene: a lit box on a plane under a procedural sky, with fog, a soft sun
  /// shadow, a line of text and a rounded panel.
  void BuildReferenceScene() {
    // The render settings are one object shared by the whole world, so fog, sky and ambient light
    // set here apply to whatever the test draws afterwards.
    eng::RenderSettings& s = rt().Single<eng::RenderSettings>();
    eng::Material& sky = MakeMaterial("Skybox/Procedural", Color::White());
    sky.SetFloat("_AtmosphereThickness", 1.2f);
    s.skybox = &sky;
    s.fog = true;
    s.fogDensity = 0.035f;
    s.fogColor = {0.7f, 0.75f, 0.8f, 1};
    s.ambientLight = {0.35f, 0.38f, 0.42f, 1};

    eng::SceneObject& sun = rt().CreateObject("Sun");
    sun.SetLocalEuler({35, -70, 0});  // low from the right: a long shadow to the left
    eng::Light& light = sun.Add<eng::Light>();
    light.shadows = eng::LightShadows::Soft;
    light.intensity = 1.1f;
    light.color = {1, 0.96f, 0.9f, 1};
    s.sun = &light;

    eng::SceneObject& ground = rt().CreateObject("Ground");
    eng::shapes::Plane(ground.Add<eng::MeshFilter>().OwnMesh(), {300, 300}, 4, 4);
    eng::Material& grass = MakeMaterial("Standard", {0.45f, 0.55f, 0.35f, 1});
    grass.SetFloat("_Glossiness", 0.1f);
    ground.Add<eng::MeshRenderer>().SetSharedMaterial(&grass);

    eng::Material& paint = MakeMaterial("Standard (Specular setup)", {0.85f, 0.15f, 0.1f, 1});
    paint.SetFloat("_Glossiness", 0.7f);
    // The centre height is half of the 1.5 scale, so a unit cube stands exactly on the ground at y
    // 0 and its shadow starts at its foot.
    eng::MeshRenderer& box = Box("Box", {0, 0.75f, 0}, &paint);
    box.Owner().SetLocalScale({1.5f, 1.5f, 1.5f});
    box.Owner().SetLocalEuler({0, 30, 0});

    // From height 2.2 and 6 units back, a pitch of 12 degrees brings the view axis to about 0.92
    // above the ground at z 0 (2.2 - 6 × tan 12°), which is inside the box.
    eng::Camera& cam = MakeCamera("Camera", {0, 2.2f, -6});
    cam.Owner().SetLocalEuler({12, 0, 0});
    cam.fieldOfView = 55;
  }

  void AddReferenceOverlay() {
    eng::DrawList& ui = rt().Single<eng::DrawList>();
    eng::DrawQuad panel;
    panel.rect = {200, 12, 108, 40};
    // An alpha below 1 lets the scene show through, so the pictures also cover the blending of the
    // overlay over the 3D view.
    panel.color = {0.1f, 0.2f, 0.6f, 0.8f};
    panel.cornerRadius = 10;
    ui.Add(panel);
    eng::DrawText text;
    text.rect = {8, 140, 304, 32};
    text.text = "Zev drive 120 km/h";
    text.size = 20;
    text.align = eng::TextAlign::Left;
    text.bold = true;
    ui.Add(text);
  }

  // Materials receive these by plain address, so they are members and outlast the test body. They
  // are declared before the materials, which makes the materials go first on destruction.
  std::unique_ptr<eng::Texture> kerbTex_, paintTex_, decalTex_;
  std::unique_ptr<eng::Cubemap> chromeCube_;

private:
  std::vector<std::unique_ptr<eng::Material>> materials_;
};

/// Compares with tests/render/golden/<name>.png. Rasterisers differ by a level here and there,
/// and may move an edge pixel; a real change (a lost shadow, a hard edge for a soft one, a shifted
/// letter) moves a patch of pixels.
void ExpectMatchesGolden(const eng::Texture& actual, const std::string& name) {
  // Passing four arguments selects the shared check, not this wrapper. A pixel counts as off when
  // a colour channel differs by 13 or more; the check fails at the thirteenth such pixel or at a
  // mean above 0.25. Alpha is not compared.
  rendertest::ExpectMatchesGolden(actual, name, "render-screenshots", {.mean = 0.25, .offLevel = 12, .offPixels = 12});
}

TEST_F(GlRender, ReferenceSceneMatchesItsPicture) {
  BuildReferenceScene();
  Frame();  // uploads and the first shadow map
  // The first frame would have drawn and cleared these commands, so they are queued only for the
  // second, whose picture is read.
  AddReferenceOverlay();
  Frame();
  const auto shot = Screen();
  ASSERT_EQ(shot->Width(), kWidth);
  ExpectMatchesGolden(*shot, "reference_scene");
  // A failed comparison does not end the test, because the checks inside the helper return only
  // from the helper; this count is still made.
  EXPECT_GE(eng::LastFrameStats(rt()).drawCalls, 4);  // shadow caster(s), plane, box, sky, overlay
}

TEST_F(GlRender, ShaderSceneMatchesItsPicture) {
  // Every surface shader once: a painted car body with a decal and chrome wheels on a road with
  // kerbs, water beside it, a glowing sign and a headlight spot, in low evening sun.
  eng::RenderSettings& s = rt().Single<eng::RenderSettings>();
  eng::Material& sky = MakeMaterial("Skybox/Procedural", Color::White());
  sky.SetFloat("_AtmosphereThickness", 2.0f);
  s.skybox = &sky;
  s.ambientLight = {0.3f, 0.3f, 0.35f, 1};
  eng::SceneObject& sun = rt().CreateObject("Sun");
  sun.SetLocalEuler({25, 60, 0});
  eng::Light& light = sun.Add<eng::Light>();
  light.color = {1, 0.8f, 0.6f, 1};
  light.shadows = eng::LightShadows::Soft;
  s.sun = &light;
  eng::SceneObject& lamp = rt().CreateObject("Headlight");
  lamp.SetLocalPosition({-2.5f, 1.2f, 1});
  lamp.SetLocalEuler({30, 0, 0});
  eng::Light& spot = lamp.Add<eng::Light>();
  spot.type = eng::LightType::Spot;
  spot.range = 12;
  spot.spotAngle = 40;
  spot.intensity = 2;
  spot.color = {1, 1, 0.7f, 1};

  eng::SceneObject& road = rt().CreateObject("Road");
  road.SetLocalPosition({0, 0, -4});
  eng::shapes::RoadStraight(road.Add<eng::MeshFilter>().OwnMesh(), {}, 30, 6);
  eng::Material& asphalt = MakeMaterial("Standard", {0.25f, 0.25f, 0.27f, 1});
  asphalt.SetFloat("_Glossiness", 0.2f);
  eng::Material& kerb = MakeMaterial("ColorMask/Standard", {1, 1, 1, 1});
  kerbTex_ = std::make_unique<eng::Texture>(2, 2);
  // Point filtering keeps the two mask columns apart with a hard edge; blending them would smear
  // the stripes.
  kerbTex_->filterMode = eng::FilterMode::Point;
  // The left column has red at 1 and the right column has every channel at 0, so _RedColor is
  // weighed in on one half of the pattern only.
  for (int y = 0; y < 2; ++y) kerbTex_->SetPixel(0, y, {1, 0, 0, 0}), kerbTex_->SetPixel(1, y, {0, 0, 0, 0});
  kerb.SetTexture("_MaskTex", kerbTex_.get());
  kerb.SetColor("_RedColor", {0.9f, 0.1f, 0.1f, 1});
  road.Add<eng::MeshRenderer>().SetSharedMaterials({&asphalt, &kerb});

  eng::SceneObject& water = rt().CreateObject("Water");
  // Ten units wide around x 9, the water spans x 4 to 14, and it lies 0.05 below the road's level.
  water.SetLocalPosition({9, -0.05f, 6});
  eng::shapes::Plane(water.Add<eng::MeshFilter>().OwnMesh(), {10, 24}, 8, 8);
  water.Add<eng::MeshRenderer>().SetSharedMaterial(&MakeMaterial("Custom/Water", {0.1f, 0.3f, 0.45f, 0.7f}));

  eng::SceneObject& car = rt().CreateObject("Car");
  car.SetLocalPosition({0, 0.15f, 3});
  car.SetLocalEuler({0, -35, 0});
  eng::shapes::CarBodyShape body;
  // The points are length and height pairs walked in one direction round the outline: along the
  // bottom at 0.25 from -2.1 to 2.1, up the far end, back over the roof at 1.45 and down to the
  // start. Keep that order when adding a point, or the outline crosses itself.
  body.profile = {{-2.1f, 0.25f}, {2.1f, 0.25f}, {2.2f, 0.7f}, {1.0f, 0.95f}, {0.3f, 1.45f},
                  {-0.9f, 1.45f}, {-1.6f, 1.0f}, {-2.2f, 0.9f}};
  eng::shapes::CarBody(car.Add<eng::MeshFilter>().OwnMesh(), body);
  eng::Material& paint = MakeMaterial("Zev/MaskedStandart(Specular setup)", Color::White());
  paintTex_ = std::make_unique<eng::Texture>(4, 4);
  paintTex_->Fill({200, 200, 200, 255});  // all paintable
  for (int x = 0; x < 4; ++x) paintTex_->SetPixel32(x, 0, {40, 40, 40, 0});  // a dark sill
  paint.SetTexture("_MainTex", paintTex_.get());
  paint.SetColor("_MaskColor", {0.1f, 0.4f, 0.95f, 1});
  paint.SetColor("_SpecColor", {0.3f, 0.3f, 0.3f, 1});
  paint.SetFloat("_Glossiness", 0.8f);
  decalTex_ = std::make_unique<eng::Texture>(8, 8);
  decalTex_->filterMode = eng::FilterMode::Point;
  // Draws a yellow cross in the middle 4 × 4 texels: i = 2 sets (2, 2) and (2, 5), i = 3 sets (3,
  // 3) and (3, 4), and so on up to (5, 5) and (5, 2).
  for (int i = 2; i < 6; ++i) decalTex_->SetPixel(i, i, {1, 1, 0, 1}), decalTex_->SetPixel(i, 7 - i, {1, 1, 0, 1});
  paint.SetTexture("_DecalTex", decalTex_.get());
  car.Add<eng::MeshRenderer>().SetSharedMaterial(&paint);
  eng::Material& tyre = MakeMaterial("Standard", {0.08f, 0.08f, 0.08f, 1});
  tyre.SetFloat("_Glossiness", 0.3f);
  eng::Material& chrome = MakeMaterial("Standard", {0.9f, 0.9f, 0.9f, 1});
  chrome.SetFloat("_Metallic", 1);
  chrome.SetFloat("_Glossiness", 0.9f);
  chromeCube_ = std::make_unique<eng::Cubemap>();
  chromeCube_->MakeGradient(8, {0.2f, 0.4f, 0.9f, 1}, {1, 0.8f, 0.6f, 1}, {0.2f, 0.15f, 0.1f, 1});
  chrome.SetCubemap("_Cubemap", chromeCube_.get());
  for (float x : {-0.85f, 0.85f})
    for (float z : {-1.35f, 1.35f}) {
      // With the car as parent, the positions are in the car's space and the wheels turn with its
      // -35 degrees. Their centres end up 0.35 above the road: 0.2 here plus the car's own 0.15.
      eng::SceneObject& w = rt().CreateObject("Wheel", &car);
      w.SetLocalPosition({x, 0.2f, z});
      eng::shapes::Wheel(w.Add<eng::MeshFilter>().OwnMesh());
      w.Add<eng::MeshRenderer>().SetSharedMaterials({&tyre, &chrome});
    }

  eng::MeshRenderer& sign = Box("Sign", {-4, 1.5f, 8}, &MakeMaterial("Standard", {0.1f, 0.1f, 0.1f, 1}));
  sign.Owner().SetLocalScale({1.5f, 1, 0.2f});
  // Material() swaps the shared material for the renderer's own copy, so the glow is set on that
  // copy and the material passed to Box stays unlit by it.
  sign.Material()->SetColor("_EmissionColor", {0.9f, 0.2f, 0.6f, 1});

  eng::Camera& cam = MakeCamera("Camera", {-3.5f, 2.2f, -3.5f});
  cam.Owner().SetLocalEuler({14, 28, 0});
  cam.fieldOfView = 50;
  // The first frame takes the uploads and the first shadow map, as in the reference scene; the
  // picture is read after the second.
  Frame();
  Frame();
  ExpectMatchesGolden(*Screen(), "shader_scene");
}

TEST_F(GlRender, ScreenCaptureWritesThePictureWithTheOverlay) {
  BuildReferenceScene();
  AddReferenceOverlay();
  const std::string path = content.Path("shot.png");
  bool written = false;
  // The callback writes to a local by reference, so it has to run before the test returns; the
  // check after Frame demands that it has run by then.
  eng::CaptureScreenshot(rt(), path, [&](bool ok) { written = ok; });
  Frame();
  ASSERT_TRUE(written);
  eng::Texture file;
  ASSERT_TRUE(file.LoadPngFile(path));
  // The level of 12 affects only the count of off pixels, which is not looked at here. A largest
  // difference of 0 means every colour channel of every pixel survived the file unchanged.
  const rendertest::PictureDifference d = rendertest::ComparePictures(file, *Screen(), 12);
  EXPECT_EQ(d.max, 0);
  // The panel's centre shows the overlay's blue over the scene.
  const Color c = file.GetPixel(254, 32);
  EXPECT_GT(c.b, c.r + 0.2f);
}

TEST_F(GlRender, RenderTextureReadsBackWhatItsCameraDrew) {
  eng::RenderTexture target(64, 32);
  eng::Camera& cam = MakeCamera("Cam", {0, 0, -3});
  cam.targetTexture = &target;
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = {0, 0, 1, 1};
  Box("Red", {0, 0, 0}, &MakeMaterial("Unlit/Color", {1, 0, 0, 1}));
  Frame();
  eng::Texture back;
  // Reads the texture itself and not the screen, so the size and both colours below can only come
  // from the camera that targets it.
  ASSERT_TRUE(Gl().ReadBack(target, back));
  ASSERT_EQ(back.Width(), 64);
  ASSERT_EQ(back.Height(), 32);
  EXPECT_EQ(back.GetPixel32(32, 16), Color32(255, 0, 0, 255));
  EXPECT_EQ(back.GetPixel32(1, 1), Color32(0, 0, 255, 255));
  // Nothing was drawn on the screen: no screen camera.
  EXPECT_EQ(Screen()->GetPixel32(160, 90), Color32(0, 0, 0, 255));
}

TEST_F(GlRender, SaturationZeroTurnsThePictureGrey) {
  eng::Camera& cam = MakeCamera("Cam", {0, 0, -3});
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = {0.1f, 0.6f, 0.2f, 1};
  cam.Owner().Add<eng::PostEffect>().saturation = 0;
  Frame();
  // Nothing but the background is drawn, so any pixel would serve.
  const Color32 c = Screen()->GetPixel32(10, 10);
  EXPECT_NEAR(c.r, c.g, 1);
  EXPECT_NEAR(c.g, c.b, 1);
  // The grey is the weighted brightness of the background, whose channels are 25.5, 153 and 51 out
  // of 255: 7.6 + 89.8 + 5.8, about 103. A plain average would give 76.5 and fail.
  EXPECT_NEAR(c.g, 0.299 * 25.5 + 0.587 * 153 + 0.114 * 51, 2);
}

TEST_F(GlRender, InvertedCullingShowsAMirroredCameraTheFrontFaces) {
  // A projection that flips x turns every face round on screen: a one-sided card facing the
  // camera disappears unless the camera inverts culling, and then shows on the other side.
  eng::Camera& cam = MakeCamera("Mirror", {0, 0, -3});
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = Color::Black();
  // Multiplied on the left, the scale acts after the perspective and negates only the horizontal
  // clip coordinate; height and depth stay as they were.
  cam.SetProjectionMatrix(eng::Matrix4::Scale({-1, 1, 1}) * eng::Matrix4::Perspective(60, 16.0f / 9.0f, 0.3f, 100));
  eng::SceneObject& card = rt().CreateObject("Card");
  // The card spans x 0.3 to 1.3 at distance 3, where half the view is 3 × tan 30° × 16/9, about
  // 3.08 wide. It therefore covers 0.10 to 0.42 of one half of the screen and never touches the
  // middle column.
  card.SetLocalPosition({0.8f, 0, 0});
  card.SetLocalEuler({-90, 0, 0});  // facing the camera
  eng::shapes::Plane(card.Add<eng::MeshFilter>().OwnMesh(), {1, 1});
  card.Add<eng::MeshRenderer>().SetSharedMaterial(&MakeMaterial("Unlit/Color", {1, 0, 0, 1}));
  auto redOnRow = [&](int& left, int& right) {
    const auto shot = Screen();
    left = right = 0;
    // The conditional yields the counter itself, so the increment lands in left or right depending
    // on the half that x lies in.
    for (int x = 0; x < kWidth; ++x)
      if (shot->GetPixel32(x, kHeight / 2).r > 200) ++(x < kWidth / 2 ? left : right);
  };
  int left = 0, right = 0;
  Frame();
  redOnRow(left, right);
  // This half is needed as proof that back faces are culled at all; without it the second half
  // would also pass with culling switched off.
  EXPECT_EQ(left + right, 0) << "its front face was drawn as a back face";
  cam.invertCulling = true;
  Frame();
  redOnRow(left, right);
  EXPECT_GT(left, 10);  // it sits to the camera's right, so the mirror shows it on the left
  EXPECT_EQ(right, 0);
}

TEST_F(GlRender, ProjectorPaintsItsColourInsideItsVolumeOnly) {
  eng::Camera& cam = MakeCamera("Cam", {0, 5, 0});
  cam.Owner().SetLocalEuler({90, 0, 0});  // looking straight down
  cam.clearFlags = eng::CameraClear::SolidColor;
  eng::SceneObject& ground = rt().CreateObject("Ground");
  eng::shapes::Plane(ground.Add<eng::MeshFilter>().OwnMesh(), {20, 20});
  ground.Add<eng::MeshRenderer>().SetSharedMaterial(&MakeMaterial("Unlit/Color", Color::White()));
  eng::SceneObject& brush = rt().CreateObject("Brush");
  brush.SetLocalPosition({0, 2, 0});
  brush.SetLocalEuler({90, 0, 0});
  eng::Projector& p = brush.Add<eng::Projector>();
  p.orthographicSize = 0.5f;
  p.material = &MakeMaterial("Projector/Brush", {0, 1, 0, 1});
  Frame();
  const auto shot = Screen();
  const Color32 centre = shot->GetPixel32(kWidth / 2, kHeight / 2);
  // Green merely added to the white ground would leave red at 255, so a low red shows that the
  // brush's colour takes the ground's place.
  EXPECT_LT(centre.r, 40);
  EXPECT_GT(centre.g, 200);
  EXPECT_EQ(shot->GetPixel32(10, 10), Color32(255, 255, 255, 255));
}

TEST_F(GlRender, ObjectsSharingMeshAndMaterialDrawTogetherEachInItsPlace) {
  // More copies than one instanced draw holds, seen from above on a grid of 13 × 10.
  eng::Camera& cam = MakeCamera("Cam", {0, 10, 0});
  cam.Owner().SetLocalEuler({90, 0, 0});
  cam.orthographic = true;
  cam.orthographicSize = 5;
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = Color::Black();
  // All objects point at this one mesh and one material, which is what lets them share a draw. A
  // mesh of their own for each would rule that out.
  eng::Mesh cube;
  eng::shapes::Box(cube, {0.3f, 0.3f, 0.3f});
  eng::Material& white = MakeMaterial("Unlit/Color", Color::White());
  std::vector<Vec3> places;
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 13; ++col) {
      // Columns run from x -3.9 to 3.9 and rows from z -4.05 to 4.05, inside the half height of 5.
      // The 0.65 step leaves 0.35 between cubes 0.3 wide, so none hides a missing neighbour.
      const Vec3 p{(static_cast<float>(col) - 6) * 0.65f, 0, (static_cast<float>(row) - 4.5f) * 0.9f};
      eng::SceneObject& o = rt().CreateObject("Cube");
      o.SetLocalPosition(p);
      o.Add<eng::MeshFilter>().mesh = &cube;
      o.Add<eng::MeshRenderer>().SetSharedMaterial(&white);
      places.push_back(p);
    }
  Frame();
  // Drawn one by one, the 130 cubes would take 130 calls.
  EXPECT_EQ(eng::LastFrameStats(rt()).drawCalls, 2);  // 128 + 2
  const auto shot = Screen();
  int missing = 0;
  for (const Vec3& p : places) {
    // Looks for each cube at its own projected centre, so an instance drawn with another's
    // transform leaves a black spot. The grid is symmetric, so the result does not depend on the
    // edge from which y is counted.
    const Vec3 px = cam.WorldToScreenPoint(p);
    if (shot->GetPixel32(static_cast<int>(px.x), static_cast<int>(px.y)).r < 250) ++missing;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(shot->GetPixel32(1, 1).r, 0);
}

TEST_F(GlRender, OverlayFillsTexturesClipsAndAlignsText) {
  eng::DrawList& ui = rt().Single<eng::DrawList>();
  eng::DrawQuad bar;
  bar.rect = {10, 10, 100, 20};
  bar.color = {1, 0, 0, 1};
  // Half of the 100 wide bar is filled, from x 10 to 60; the probes at 30 and 90 lie on either
  // side of that end.
  bar.fillAmount = 0.5f;
  ui.Add(bar);
  // The quad keeps only the texture's address, so the texture must live until Frame has drawn the
  // list.
  eng::Texture twoTone(2, 1);
  twoTone.filterMode = eng::FilterMode::Point;
  twoTone.SetPixel(0, 0, {0, 1, 0, 1});
  twoTone.SetPixel(1, 0, {0, 0, 1, 1});
  eng::DrawQuad picture;
  picture.rect = {10, 50, 40, 20};
  picture.texture = &twoTone;
  ui.Add(picture);
  eng::DrawQuad clipped;
  clipped.rect = {150, 10, 100, 100};
  // The quad reaches x 250 but the clip ends at 200, so the probe at 225 is inside the one and
  // outside the other.
  clipped.clip = {150, 10, 50, 100};
  ui.Add(clipped);
  eng::DrawText label;
  label.rect = {0, 120, 300, 30};
  label.text = "MMM";
  label.align = eng::TextAlign::Right;
  ui.Add(label);
  Frame();
  EXPECT_TRUE(ui.Commands().empty()) << "the list is drawn and cleared at the end of the frame";
  const auto shot = Screen();
  EXPECT_EQ(shot->GetPixel32(30, 20), Color32(255, 0, 0, 255));
  EXPECT_EQ(shot->GetPixel32(90, 20), Color32(0, 0, 0, 255)) << "past the fill";
  EXPECT_EQ(shot->GetPixel32(15, 60), Color32(0, 255, 0, 255));
  EXPECT_EQ(shot->GetPixel32(45, 60), Color32(0, 0, 255, 255));
  EXPECT_EQ(shot->GetPixel32(175, 60), Color32(255, 255, 255, 255));
  EXPECT_EQ(shot->GetPixel32(225, 60), Color32(0, 0, 0, 255)) << "outside the clip";
  // These starting values fail the checks below if no text was drawn. Only the label reaches rows
  // 120 to 149, since the lowest quad ends at 110.
  int leftmost = kWidth, rightmost = -1;
  for (int y = 120; y < 150; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (shot->GetPixel32(x, y).r > 128) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
  // The label leaves its size and weight at their defaults, so the 24 and the false here have to
  // agree with those defaults.
  const float width = eng::TextMeasureOf(rt()).Measure("MMM", 24, 0, false).x;
  EXPECT_NEAR(rightmost, 300, 4);
  EXPECT_NEAR(leftmost, 300 - width, 4);
}

TEST_F(GlRender, MeshChangesReachTheScreenAfterMarkChanged) {
  eng::Camera& cam = MakeCamera("Cam", {0, 0, -3});
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = Color::Black();
  eng::MeshRenderer& r = Box("Box", {0, 0, 0}, &MakeMaterial("Unlit/Color", {1, 1, 1, 1}));
  Frame();
  EXPECT_EQ(Screen()->GetPixel32(160, 90).r, 255);
  eng::Mesh& mesh = *r.Owner().Get<eng::MeshFilter>()->mesh;
  for (Vec3& p : mesh.positions) p = p + Vec3{5, 0, 0};  // out of the picture
  Frame();
  // Pins down that vertex data is kept between frames: editing positions alone changes nothing on
  // screen until the mesh is marked.
  EXPECT_EQ(Screen()->GetPixel32(160, 90).r, 255) << "not moved before MarkChanged";
  mesh.MarkChanged();
  Frame();
  EXPECT_EQ(Screen()->GetPixel32(160, 90).r, 0);
}

// A texture drawn for the first time is uploaded through unit 0; when that happens for a later
// sampler of a draw (a colour mask chosen in the garage), the main texture bound there before
// must still be the one the surface samples.
TEST_F(GlRender, ATextureFirstSeenByALaterSamplerLeavesTheMainTextureBound) {
  // Full white ambient light shows the texture's colour on the lit shader without placing a lamp.
  rt().Single<eng::RenderSettings>().ambientLight = Color::White();
  MakeCamera("Camera", {0, 0, -3}).clearFlags = eng::CameraClear::SolidColor;
  eng::Texture green(2, 2), mask(2, 2);
  green.Fill({0, 255, 0, 255});
  mask.Fill({0, 0, 0, 0});  // weighs no channel colour in
  eng::Material& m = MakeMaterial("ColorMask/Standard", Color::White());
  m.SetMainTexture(&green);
  Box("Box", {0, 0, 0}, &m);
  // This frame makes the green texture known first. The mask is set only afterwards, so it is the
  // one new texture in the next frame's draw.
  Frame();
  m.SetTexture("_MaskTex", &mask);
  Frame();
  const auto shot = Screen();
  const eng::Color32 centre = shot->GetPixel32(kWidth / 2, kHeight / 2);
  // If the mask had stayed bound in place of the main texture, the surface would sample black and
  // green would fall to about 0.
  EXPECT_GT(centre.g, 100) << int(centre.r) << " " << int(centre.g) << " " << int(centre.b);
  EXPECT_LT(centre.r, 60);
}

}  // namespace
}  // namespace rendertest
