// The brush engine: sizes and aim, pointer painting, erase strength, the paint target, the keys,
// undo and redo, mirror stamps, and the paint's PNG export and brush import.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <unistd.h>

#include "paint_fixture.h"

namespace painttest {
namespace {

using eng::Color32;

TEST_F(PaintTest, PreviewAndStampSizesFollowTheBrushSizeAndTheMirrorSwitch) {
  struct Case {
    const char* what;
    float brushSize;
    bool inverted;
    float preview, aspect, stamp;
  };
  const Case cases[] = {
      {"size 1", 1, false, 0.2f, 1, 0.66f},
      {"size 1 inverted", 1, true, 0.2f, -1, -0.66f},
      {"size 1.5", 1.5f, false, 0.3f, 1, 0.99f},
  };
  // A decal whose left half is paint: a mirrored stamp puts it on the other half of the footprint.
  eng::Texture half(64, 64);
  half.wrapMode = eng::WrapMode::Clamp;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) half.SetPixel32(x, y, {255, 255, 255, 255});
  paint->brush = {&half};
  paint->Target(car);
  Frame();
  const int tile = TileTexels();
  float meanColumn[2] = {0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint->Target(car);
    paint->BrushSize = c.brushSize;
    paint->Inverted = c.inverted;
    Frame();
    EXPECT_NEAR(projector->orthographicSize, c.preview, 1e-5f);
    // The preview mirrors as the stamp does: a point on the spot's right shows on the square's
    // left when inverted, and keeps its height (a half turn would move both).
    const eng::Vec3 right = projector->Owner().Position() + projector->Owner().Rotation() * eng::Vec3{0.1f, 0.05f, 1};
    const eng::Vec3 shown = projector->ViewProjection().MultiplyPoint(right);
    EXPECT_EQ(shown.x > 0, c.aspect > 0);
    EXPECT_GT(shown.y, 0);
    EXPECT_NEAR(paint->StampSize(), c.stamp, 1e-5f);
    // Wipe the layer, stamp, and measure the footprint on the face towards the camera: half the
    // stamp's square.
    Layer()->Fill({0, 0, 0, 0});
    paint->DoPaint();
    const float side = std::fabs(c.stamp);  // metres, on a 1 m face
    EXPECT_NEAR(PaintedOn({0, 0, -1}), side * side * 0.5f * static_cast<float>(tile), 0.03f * static_cast<float>(tile));
    if (c.brushSize == 1) {
      const eng::Texture& t = *Layer();
      double sum = 0, n = 0;
      for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
          if (t.GetPixel32(x, y).a > 0) sum += x, n += 1;
      meanColumn[c.inverted] = static_cast<float>(sum / n);
    }
  }
  // The two halves lie about half the footprint (0.33 m of a 1 m face, 341 texels) apart.
  EXPECT_NEAR(std::fabs(meanColumn[0] - meanColumn[1]), 0.33f * 341, 10) << "the inverted stamp mirrors the picture";
}

TEST_F(PaintTest, TheSpotAimsFromTheCameraAtThePointAndRollsByTheRotationFactor) {
  struct Case {
    float factor, roll;  // degrees about the forward axis
  };
  const Case cases[] = {{0, 0}, {0.25f, -90}, {0.5f, -180}, {-0.125f, 45}};
  paint->Target(car);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    paint->RotationFactor = c.factor;
    Frame();
    EXPECT_NEAR((spot->Position() - camera->Position()).Length(), 0, 1e-5f);
    EXPECT_GT(spot->Forward().Dot({0, 0, 1}), 0.9999f) << "looks at the target, the box's centre";
    const Vec3 up = eng::Quat::FromEuler({0, 0, c.roll}) * Vec3::Up();
    EXPECT_GT(spot->Up().Dot(up), 0.9999f);
  }
}

TEST_F(PaintTest, ThePointerPutsTheTargetOnTheNearPlaneAndIsAnnounced) {
  eng::Json announced;
  eng::Subscription s = paint->onPointerChanged.Connect([&](const eng::Json& v) { announced = v; });
  struct Case {
    const char* what;
    bool touch;
    eng::Vec2 pixel;
  };
  const Case cases[] = {{"mouse at the centre", false, {640, 360}}, {"first touch, right of the centre", true, {960, 360}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input().SetMousePosition({640, 360});
    if (c.touch) Input().SetTouch({0, c.pixel, {}, eng::TouchPhase::Began});
    paint->UpdateBrushPosition();
    EXPECT_EQ(announced, eng::Json::array({c.pixel.x, c.pixel.y}));
    // The camera at (0, 0, -3) looks along +z; its near plane is 0.3 m ahead.
    EXPECT_NEAR(paint->target.z, -2.7f, 1e-4f);
    EXPECT_NEAR(paint->target.y, 0, 1e-4f);
    if (c.touch) EXPECT_GT(paint->target.x, 0.01f);
    else EXPECT_NEAR(paint->target.x, 0, 1e-4f);
  }
}

TEST_F(PaintTest, APointerHeldPaintsEveryFrameOrOnlyWhenItWentDown) {
  struct Case {
    const char* what;
    bool everyFrame, touch;
    int steps;  // stamps in three frames held
  };
  const Case cases[] = {
      {"mouse, every frame", true, false, 3},
      {"mouse, on the press", false, false, 1},
      {"first touch, every frame", true, true, 3},
      {"first touch, on the press", false, true, 1},
  };
  paint->SetColor = {1, 0, 0, 0.25f};  // each stamp over the last one still changes the paint
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint->Target(car);
    paint->paintOnTouch = true;
    paint->everyFrame = c.everyFrame;
    Input().SetMouseAsTouch(false);
    int frame = 0;
    beforeFrame = [&] {
      if (!c.touch) Input().SetMouseButton(eng::MouseButton::Left, true);
      else if (frame == 0) Input().SetTouch({0, {640, 360}, {}, eng::TouchPhase::Began});
    };
    for (frame = 0; frame < 3; ++frame) Frame();
    int steps = 0;
    while (paint->Undo()) ++steps;
    EXPECT_EQ(steps, c.steps);
    beforeFrame = [&] {
      if (c.touch) Input().SetTouch({0, {640, 360}, {}, eng::TouchPhase::Ended});
      else Input().SetMouseButton(eng::MouseButton::Left, false);
    };
    Frame();
    beforeFrame = nullptr;
    Frame();
  }
}

TEST_F(PaintTest, TargetPicksTheFirstActivePaintObjectAndNoneStopsPainting) {
  struct Case {
    const char* what;
    bool bodyActive, secondMarker;
    const char* obj;  // path of Obj after Target(car), empty for none
  };
  const Case cases[] = {
      {"active marker", true, false, "/Car/Body"},
      {"marker on an inactive object", false, false, ""},
      {"inactive body, a second marker further down", false, true, "/Car/Trim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    body->SetActive(c.bodyActive);
    eng::SceneObject* trim = nullptr;
    if (c.secondMarker) {
      trim = &rt().CreateObject("Trim", car);
      TiledBox(trim->Add<eng::MeshFilter>().OwnMesh(), {1, 1, 1});
      trim->Add<eng::MeshRenderer>().SetSharedMaterial(&bodyMaterial);
      trim->Add<PaintObject>();
    }
    paint->Target(car);
    EXPECT_EQ(paint->Obj ? paint->Obj->Path() : "", c.obj);
    if (paint->Obj) {
      eng::Texture* layer = paint->Obj->Get<eng::MeshRenderer>()->Material()->GetTexture("_DecalTex");
      ASSERT_NE(layer, nullptr) << "the preparing stamp made the paint layer";
      EXPECT_TRUE(layer->IsRenderTarget());
    }
    if (trim) rt().Destroy(trim);
    body->SetActive(true);
    Frame();
  }

  // Setting none stops painting at once, pointer held or not.
  paint->Target(car);
  paint->paintOnTouch = true;
  beforeFrame = [&] { Input().SetMouseButton(eng::MouseButton::Left, true); };
  Frame();
  ASSERT_GT(PaintedOn({0, 0, -1}), 0);
  Layer()->Fill({0, 0, 0, 0});
  paint->Target(nullptr);
  EXPECT_FALSE(paint->Obj);
  Frame();
  paint->DoPaint();
  EXPECT_EQ(PaintedOn({0, 0, -1}), 0);
  EXPECT_FALSE(paint->CanUndo());
}

TEST_F(PaintTest, TheProjectorIsNotNeededToPrepareOrPaint) {
  // Paint mode may set the target before the camera's start found a projector, or the scene may
  // have none: sizes come from the brush size either way.
  rt().Destroy(&projector->Owner());
  Frame();
  paint->proj = nullptr;
  paint->Target(car);
  ASSERT_NE(Layer(), nullptr);
  Frame();
  paint->DoPaint();
  EXPECT_GT(PaintedOn({0, 0, -1}), 0);
}

TEST_F(PaintTest, EraseRestoresByItsStrength) {
  struct Case {
    float alpha;
    int expected;  // alpha of the centre texel after the erase, of 255 painted
  };
  const Case cases[] = {{1, 0}, {0.5f, 128}, {0, 255}};
  paint->SetColor = {1, 1, 1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    paint->Target(car);
    Frame();
    paint->SetErase(false);
    paint->DoPaint();
    paint->SetErase(true);
    paint->Alpha = c.alpha;
    paint->DoPaint();
    // The centre of the front face's tile.
    const int face = Face({0, 0, -1}), w = Layer()->Width() / 3, h = Layer()->Height() / 2;
    EXPECT_NEAR(Layer()->GetPixel32((face % 3) * w + w / 2, (face / 3) * h + h / 2).a, c.expected, 1);
    Layer()->Fill({0, 0, 0, 0});
  }
}

TEST_F(PaintTest, TheEraseAndRandomRotationKeysToggleTheirModes) {
  paint->Target(car);
  struct Case {
    eng::Action action;
    bool BrushPaint::*mode;
  };
  const Case cases[] = {{eng::Action::PaintErase, &BrushPaint::Erase},
                        {eng::Action::PaintRandomRotation, &BrushPaint::RandomRotation}};
  for (const Case& c : cases) {
    SCOPED_TRACE(eng::Controls::Name(c.action));
    const bool before = paint->*c.mode;
    rt().Single<eng::Controls>().Hold(c.action, 1, 3);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_NE(paint->*c.mode, before) << "one press toggles once, however long it is held";
    rt().Single<eng::Controls>().Hold(c.action, 1, 1);
    Frame();
    EXPECT_EQ(paint->*c.mode, before);
  }
}

TEST_F(PaintTest, RandomAnglesAreWholeDegreesFrom0To179) {
  // A bar from the picture's centre to its right edge points along the stamp's angle, a different
  // way for every angle of a turn. Each random stamp must be exactly one made at a whole angle of
  // 0..179 by a second painter on a twin of the body.
  eng::Texture arm(32, 32);
  arm.wrapMode = eng::WrapMode::Clamp;
  for (int x = 16; x < 32; ++x)
    for (int y = 15; y < 17; ++y) arm.SetPixel32(x, y, {255, 255, 255, 255});
  paint->brush = {&arm};
  paint->RandomRotation = true;
  paint->Target(car);
  Frame();

  eng::SceneObject& twin = rt().CreateObject("Twin");
  TiledBox(twin.Add<eng::MeshFilter>().OwnMesh(), {1, 1, 1});
  eng::Material twinMaterial{"Standard"};
  twin.Add<eng::MeshRenderer>().SetSharedMaterial(&twinMaterial);
  eng::DecalPainter reference;
  std::vector<std::vector<uint8_t>> byAngle;
  for (int angle = 0; angle < 360; ++angle) {
    reference.SetTextureProperty("_DecalTex");
    reference.SetSize(paint->StampSize());
    reference.SetColor(paint->SetColor);
    reference.SetAngle(static_cast<float>(angle));
    reference.Stamp(twin, spot->Position(), spot->Rotation(), &arm);
    eng::Texture* layer = twin.Get<eng::MeshRenderer>()->Material()->GetTexture("_DecalTex");
    byAngle.push_back(layer->Pixels());
    layer->Fill({0, 0, 0, 0});
  }
  std::set<int> seen;
  for (int i = 0; i < 20; ++i) {
    Layer()->Fill({0, 0, 0, 0});
    paint->DoPaint();
    std::vector<int> matches;
    for (int angle = 0; angle < 360; ++angle)
      if (byAngle[static_cast<size_t>(angle)] == Layer()->Pixels()) matches.push_back(angle);
    ASSERT_FALSE(matches.empty()) << "stamp " << i << " is at no whole angle";
    for (int angle : matches) EXPECT_LT(angle, 180) << "stamp " << i;
    seen.insert(matches.front());
  }
  EXPECT_GE(seen.size(), 10u) << "the angles vary";
}

TEST_F(PaintTest, UndoAndRedoWalkTheStampsBackAndForth) {
  paint->SetColor = {1, 0, 0, 0.25f};
  paint->Target(car);
  Frame();
  const std::vector<uint8_t> clean = Layer()->Pixels();
  std::vector<std::vector<uint8_t>> after;
  const int kSteps = 25;
  for (int i = 0; i < kSteps; ++i) {
    paint->SetErase(i % 5 == 4);  // erases are steps too
    paint->Alpha = 0.5f;
    paint->DoPaint();
    after.push_back(Layer()->Pixels());
  }
  EXPECT_FALSE(paint->CanRedo());
  for (int i = kSteps - 1; i >= 0; --i) {
    ASSERT_TRUE(paint->Undo()) << i;
    EXPECT_TRUE(Layer()->Pixels() == (i == 0 ? clean : after[static_cast<size_t>(i - 1)])) << "undo to step " << i;
  }
  EXPECT_FALSE(paint->Undo());
  EXPECT_FALSE(paint->CanUndo());
  for (int i = 0; i < kSteps; ++i) {
    ASSERT_TRUE(paint->Redo()) << i;
    EXPECT_TRUE(Layer()->Pixels() == after[static_cast<size_t>(i)]) << "redo to step " << i;
  }
  EXPECT_FALSE(paint->Redo());

  // A new stamp after undoing ends what could be redone.
  paint->SetErase(false);
  paint->Undo();
  paint->Undo();
  paint->DoPaint();
  EXPECT_FALSE(paint->CanRedo());
  EXPECT_TRUE(paint->CanUndo());

  // A stamp that changes nothing (strength 0) is no step.
  paint->SetErase(true);
  paint->Alpha = 0;
  paint->DoPaint();
  paint->Undo();
  paint->SetErase(false);
  EXPECT_TRUE(Layer()->Pixels() == after[static_cast<size_t>(kSteps - 3)]);

  // Opening paint mode again starts a new history.
  paint->Target(car);
  EXPECT_FALSE(paint->CanUndo());
  EXPECT_FALSE(paint->CanRedo());
}

TEST_F(PaintTest, MirrorPaintingStampsBothSidesOfTheCarInOneCall) {
  // The camera looks at the car's right side; the car itself is turned and moved, so the mirror
  // is the car's own x = 0 plane, not the world's.
  car->SetPosition({5, 0, 2});
  car->SetEuler({0, 30, 0});
  camera->SetPosition(car->TransformPoint({3, 0, 0}));
  paint->target = car->Position();
  struct Case {
    bool mirror;
    bool left;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.mirror);
    paint->Mirror = c.mirror;
    paint->Target(car);
    Frame();
    Layer()->Fill({0, 0, 0, 0});
    paint->DoPaint();
    const int right = PaintedOn({1, 0, 0}), left = PaintedOn({-1, 0, 0});
    EXPECT_GT(right, TileTexels() / 10);
    if (c.left) EXPECT_NEAR(left, right, right / 20) << "the same picture on the other side";
    else EXPECT_EQ(left, 0);
    EXPECT_EQ(PaintedOn({0, 0, -1}) + PaintedOn({0, 0, 1}), 0);
    // One call, one undo step for both sides.
    paint->Undo();
    EXPECT_EQ(PaintedOn({1, 0, 0}) + PaintedOn({-1, 0, 0}), 0);
  }
}

class PaintFiles : public PaintTest {
protected:
  PaintFiles() { std::filesystem::create_directories(pictures); }
  ~PaintFiles() override { std::filesystem::remove_all(pictures); }
  const std::filesystem::path pictures = std::filesystem::path(ZEV_TEST_BINARY_DIR) / "test-tmp" /
                                         ("paint-pictures-" + std::to_string(::getpid()));
  testsupport::ScopedEnv env{"XDG_PICTURES_DIR", pictures.string()};
};

TEST_F(PaintFiles, ExportWritesANewPictureEachTimeAndImportMakesItABrush) {
  paint->SetColor = {0, 0, 1, 1};
  EXPECT_FALSE(paint->ExportPainting().ok) << "nothing painted yet";
  paint->Target(car);
  Frame();
  paint->DoPaint();
  const PaintFileResult first = paint->ExportPainting();
  ASSERT_TRUE(first.ok) << first.error;
  const PaintFileResult second = paint->ExportPainting();
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_NE(first.path, second.path) << "an export never overwrites another";
  EXPECT_EQ(std::filesystem::path(first.path).parent_path(), pictures / "ZevDrive");
  // Only the two pictures are left behind, no temporary file.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pictures / "ZevDrive")) ++files;
  EXPECT_EQ(files, 2);

  eng::Texture read;
  ASSERT_TRUE(read.LoadPngFile(first.path));
  EXPECT_EQ(read.Pixels(), Layer()->Pixels());

  // A name from the pictures folder imports the painting back as the selected brush.
  const size_t brushes = paint->brush.size();
  const PaintFileResult imported = paint->ImportBrush(std::filesystem::path(first.path).filename().string());
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(imported.path, first.path);
  ASSERT_EQ(paint->brush.size(), brushes + 1);
  EXPECT_EQ(paint->BrushInt, static_cast<int32_t>(brushes));
  EXPECT_EQ(paint->brush.back()->Pixels(), Layer()->Pixels());

  // Opening another category swaps its brushes in; the imported one stays at the end.
  eng::Texture other(4, 4);
  paint->UseBrushes({eng::Ref<eng::Texture>(&other)});
  ASSERT_EQ(paint->brush.size(), 2u);
  EXPECT_EQ(paint->brush[0].get(), &other);
  EXPECT_EQ(paint->brush[1]->Pixels(), Layer()->Pixels());
  EXPECT_EQ(paint->BrushInt, 0);
}

TEST_F(PaintFiles, ImportRefusesWhatIsNotASmallEnoughPicture) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(const std::filesystem::path&)> write;
  };
  const auto png = [](int w, int h) {
    return [w, h](const std::filesystem::path& p) { ASSERT_TRUE(eng::Texture(w, h).SavePng(p.string())); };
  };
  const Case cases[] = {
      {"too wide", "wide.png", png(BrushPaint::kMaxBrushSide + 1, 1)},
      {"too tall", "tall.png", png(1, BrushPaint::kMaxBrushSide + 1)},
      {"not a PNG", "text.png", [](const std::filesystem::path& p) { std::ofstream(p) << "hello"; }},
      {"missing", "missing.png", [](const std::filesystem::path&) {}},
  };
  const size_t brushes = paint->brush.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write(pictures / c.name);
    const PaintFileResult r = paint->ImportBrush((pictures / c.name).string());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(paint->brush.size(), brushes);
  }
  // The largest allowed side still imports.
  png(BrushPaint::kMaxBrushSide, 4)(pictures / "edge.png");
  EXPECT_TRUE(paint->ImportBrush((pictures / "edge.png").string()).ok);
}

}  // namespace
}  // namespace painttest
