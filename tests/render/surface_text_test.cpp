// Text on a rectangle in the world: its fields from a scene file and the console's field writes, no
// painting without pixels, one painting per change where there are, and plates seen at a slant.
#include <gtest/gtest.h>

#include <string>

#include "engine/reflect_codec.h"
#include "engine/surface_text.h"
#include "gl_fixture.h"
#include "golden_picture.h"

namespace rendertest {
namespace {

using eng::Color;
using eng::Vec3;

/// A number plate: a white board with a text on its face towards −z, seen by a camera 2 m before it.
const char* kPlateScene = R"({"objects": [
  {"name": "Camera", "position": [0, 0, -2], "components": [{"type": "Camera"}]},
  {"name": "Plate", "components": [{"type": "SurfaceText", "fields": {"text": "AB 123", "color": [0, 0, 0.5, 1],
    "size": [0.5, 0.12], "fontSize": 0.8, "bold": false, "alignment": 3, "lit": false}}]}]})";

class SurfaceTextHeadless : public RenderTest {
public:
  SurfaceTextHeadless() {
    eng::InstallRenderer(rt(), eng::CreateNullRenderer());
    content.Write("scenes/Plate.json", kPlateScene);
    rt().SetSceneList({"Plate"});
  }
  eng::SurfaceText* LoadPlate() {
    if (!rt().LoadScene("Plate")) return nullptr;
    Frame();
    eng::SceneObject* o = rt().FindByPath("/Plate");
    return o ? o->Get<eng::SurfaceText>() : nullptr;
  }
  /// As the console's `set <path> SurfaceText <field> <json>` writes it.
  void Set(eng::SurfaceText& t, const char* field, const eng::Json& value) {
    const eng::TypeInfo* owner = nullptr;
    const eng::FieldInfo* f = t.Type().FindField(field, &owner);
    ASSERT_NE(f, nullptr) << field;
    std::string error;
    eng::ReadContext ctx{&rt()};
    ASSERT_TRUE(f->read(owner->fromObject(&t), value, ctx, error)) << field << ": " << error;
  }
};

TEST_F(SurfaceTextHeadless, TakesItsFieldsFromTheSceneAndTheConsoleAndPaintsNothing) {
  eng::SurfaceText* t = LoadPlate();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text, "AB 123");
  EXPECT_EQ(t->color, (Color{0, 0, 0.5f, 1}));
  EXPECT_EQ(t->size, (eng::Vec2{0.5f, 0.12f}));
  EXPECT_FLOAT_EQ(t->fontSize, 0.8f);
  EXPECT_FALSE(t->bold);
  EXPECT_EQ(t->alignment, eng::TextAlign::Left);
  EXPECT_FALSE(t->lit);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);

  Set(*t, "text", "PLAYER");
  Set(*t, "backgroundColor", eng::Json::array({1, 1, 0, 1}));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(t->text, "PLAYER");
  EXPECT_EQ(t->PaintCount(), 0) << "the null back-end draws no pixels, so it paints no picture";
  EXPECT_EQ(t->Picture().Width(), 0);
  EXPECT_TRUE(t->PictureStale());
}

TEST_F(SurfaceTextHeadless, ASizeThatIsNotPositiveIsWarnedAboutOnce) {
  eng::SurfaceText* t = LoadPlate();
  ASSERT_NE(t, nullptr);
  t->size = {0.5f, 0};
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "SurfaceText /Plate: size must be above 0 both ways; nothing is drawn"));
}

// ---- the GL back-end ------------------------------------------------------------------------------------

class SurfaceTextGl : public GlRenderTest {
public:
  /// A plate board 0.52 × 0.11 m, 2 cm thick, its face towards −z, with a text on that face.
  eng::SurfaceText& Plate(const std::string& name, Vec3 position, Vec3 euler, const std::string& text) {
    eng::MeshRenderer& board = Box(name, position, &board_);
    board.Owner().SetLocalScale({0.52f, 0.11f, 0.02f});
    board.Owner().SetLocalEuler(euler);
    eng::SceneObject& face = rt().CreateObject(name + "Text");
    face.SetLocalEuler(euler);
    // On the board's face: half its thickness towards −z.
    face.SetLocalPosition(position + face.LocalRotation() * Vec3{0, 0, -0.01f});
    eng::SurfaceText& t = face.Add<eng::SurfaceText>();
    t.text = text;
    t.color = {0.05f, 0.05f, 0.2f, 1};
    return t;
  }

  eng::Material board_{"Standard"};
};

TEST_F(SurfaceTextGl, PaintsWhenFirstSeenAndAgainOnlyAfterAChangeToItsPicture) {
  eng::Camera& cam = MakeCamera("Camera", {0, 0, -1});
  eng::SurfaceText& t = Plate("Plate", {0, 0, 0}, {0, 0, 0}, "AB 123");
  cam.Owner().SetLocalEuler({0, 180, 0});  // looking away
  Frame();
  EXPECT_EQ(t.PaintCount(), 0) << "not painted while no camera sees it";
  cam.Owner().SetLocalEuler({0, 0, 0});
  Frame();
  EXPECT_EQ(t.PaintCount(), 1);
  EXPECT_GT(t.Picture().Width(), t.Picture().Height());

  struct Step {
    const char* change;
    void (*apply)(eng::SurfaceText&);
    int paints;  // after two more frames
  };
  const Step steps[] = {
      {"nothing", [](eng::SurfaceText&) {}, 1},
      {"the lighting and the offset", [](eng::SurfaceText& s) { s.lit = false, s.surfaceOffset = 0.004f; }, 1},
      {"the text", [](eng::SurfaceText& s) { s.text = "PLAYER"; }, 2},
      {"the colour", [](eng::SurfaceText& s) { s.color = Color::White(); }, 3},
      {"the same text again", [](eng::SurfaceText& s) { s.text = "PLAYER"; }, 3},
      {"the size", [](eng::SurfaceText& s) { s.size = {0.3f, 0.1f}; }, 4},
      {"a text far too long to read", [](eng::SurfaceText& s) { s.text = std::string(100000, 'W'); }, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.change);
    s.apply(t);
    Frame();
    Frame();
    EXPECT_EQ(t.PaintCount(), s.paints);
    EXPECT_FALSE(t.PictureStale());
  }
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "SurfaceText /PlateText: more than 256 letters; the rest is not drawn"));
}

TEST_F(SurfaceTextGl, PlatesAtASlantMatchTheirPicture) {
  eng::RenderSettings& s = rt().Single<eng::RenderSettings>();
  s.ambientLight = {0.45f, 0.47f, 0.5f, 1};
  eng::SceneObject& sun = rt().CreateObject("Sun");
  sun.SetLocalEuler({30, 20, 0});
  sun.Add<eng::Light>().intensity = 0.9f;
  board_.SetMainColor({0.95f, 0.95f, 0.92f, 1});

  // A short name, a long text that must shrink to fit, and an unlit one on a yellow ground,
  // turned 35° away from a camera that looks a little down on them.
  Plate("Short", {-0.32f, 0.22f, 0}, {0, 35, 0}, "PLAYER");
  Plate("Long", {-0.32f, 0.02f, 0}, {0, 35, 0}, "ZEV 1234 DRIVE");
  eng::SurfaceText& unlit = Plate("Unlit", {-0.32f, -0.18f, 0}, {0, 35, 0}, "AB 123");
  unlit.lit = false;
  unlit.backgroundColor = {1, 0.85f, 0.1f, 1};
  unlit.color = {0.1f, 0.1f, 0.1f, 1};

  eng::Camera& cam = MakeCamera("Camera", {0, 0.25f, -1.1f});
  cam.Owner().SetLocalEuler({12, 0, 0});
  cam.fieldOfView = 40;
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = {0.2f, 0.25f, 0.3f, 1};
  Frame();
  Frame();
  ExpectMatchesGolden(*Screen(), "surface_text", "render-screenshots", {.mean = 0.25, .offLevel = 12, .offPixels = 12});
}

}  // namespace
}  // namespace rendertest
