// The 3-D worlds behind the game's screens drawn by the GL back-end on a windowless context, against stored pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/audio_backend.h"
#include "engine/gl_offscreen.h"
#include "engine/engine_types.h"
#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/shape_mesh.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "game_host.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 180;
// Enough frames for the load, the car to settle on its springs and the camera to close in; the
// clock is the host's manual one, so every run sees the same times.
constexpr int kFrames = 24;

struct Shot {
  const char* name;   // the scene, and the picture's name
  const char* carId;  // the current car the scene shows
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

class SceneShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<Shot> {
protected:
  /// The game booted on its content with the GL renderer drawing to a 320×180 offscreen screen.
  void Boot() { BootOffscreen(kWidth, kHeight, false); }
};

TEST_P(SceneShots, MatchesItsPicture) {
  const Shot& shot = GetParam();
  ASSERT_NO_FATAL_FAILURE(Boot());
  PlayerInfo::SetCurrentCar(shot.carId);
  // A locked car is never driven: a level would spawn the free car in its place.
  ContentSettings::Instance()->FindCarById(shot.carId)->SetAvailable(true);
  eng::Runtime& rt = host_->World();
  ASSERT_TRUE(rt.LoadScene(shot.name));
  ASSERT_TRUE(host_->SettleSceneChange());
  ASSERT_EQ(rt.ActiveScene().Name(), shot.name);
  // The world behind the interface only: the screens' layout has its own tests, and buttons
  // scaled to a small picture would hide what this one is about.
  // A driving level's session shows its HUD at start, so the HUD goes after the first frame.
  eng::SceneObject* canvas = rt.FindByPath("/Canvas");
  ASSERT_NE(canvas, nullptr);
  host_->Step(1);
  canvas->SetActive(false);
  host_->Step(kFrames - 1);

  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  ASSERT_EQ(actual.Width(), kWidth);
  ASSERT_EQ(actual.Height(), kHeight);

  // Soft shadows, fog and the sky shift a level here and there between drivers and builds; a
  // lost car, a missing road or a moved camera changes a patch of hundreds of pixels.
  rendertest::ExpectMatchesGolden(actual, std::string("scenes/") + shot.name, "scene-shots",
                                  {.mean = 1.5, .offLevel = 24, .offPixels = kWidth * kHeight / 200});
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneShots,
                         ::testing::Values(Shot{"Menu", "comet"}, Shot{"Garage", "breeze"}, Shot{"Level1", "comet"},
                                           Shot{"Level2", "ranger"}, Shot{"Level3", "breeze"}),
                         [](const ::testing::TestParamInfo<Shot>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// Each catalogue car, copied into a level, stands on its wheels and drives off on the keyboard.
class LevelCar : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelCar, DrivesForwardOnTheThrottleKey) {
  eng::log::SetEcho(false);
  GameHost host(HostOptions{.contentDir = testsupport::GameContentDir(), .storePath = {}, .memoryStore = true, .configPath = {}});
  std::string error;
  ASSERT_TRUE(host.Boot(error)) << error;
  PlayerInfo::SetCurrentCar(GetParam());
  // A locked car is never driven: a level would spawn the free car in its place.
  ContentSettings::Instance()->FindCarById(GetParam())->SetAvailable(true);
  eng::Runtime& rt = host.World();
  ASSERT_TRUE(rt.LoadScene("Level1"));
  ASSERT_TRUE(host.SettleSceneChange());
  host.Step(30);
  eng::SceneObject* car = rt.FindWithTag("Player");
  ASSERT_NE(car, nullptr);
  const eng::Vec3 start = car->Position();
  EXPECT_NEAR(start.y, 0, 0.3) << "the car should rest on its wheels on the ground";
  for (int i = 0; i < 120; ++i) {
    rt.Single<eng::Input>().SetKey(eng::Key::W, true);
    host.Step(1);
  }
  const eng::Vec3 end = car->Position();
  EXPECT_GT(end.z - start.z, 3) << "from z " << start.z << " to " << end.z;
  EXPECT_NEAR(end.y, 0, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, LevelCar, ::testing::Values("comet", "breeze", "ranger", "hauler", "vela", "warden"));

}  // namespace

namespace {

// ShapeMesh: what a scene file names becomes the object's own mesh of that shape.
struct ShapeCase {
  const char* name;
  const char* json;     // the component's fields
  size_t subMeshes;     // 1 for single-material shapes
  eng::Vec3 size;       // the mesh's bounds, metres
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapeMeshBuild : public ::testing::TestWithParam<ShapeCase> {
protected:
  ShapeMeshBuild() {
    eng::log::SetEcho(false);
    eng::RegisterEngineTypes();
  }
  /// A one-object scene with the shape, loaded and set up.
  eng::SceneObject* Load(const std::string& fields) {
    // One folder per process: ctest runs the cases side by side.
    const fs::path dir = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp" / ("shape-mesh-" + std::to_string(getpid()));
    dir_ = dir;
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Shape.json")
        << R"({"objects": [{"name": "Piece", "components": [{"type": "ShapeMesh", "fields": )" << fields << "}]}]}";
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{dir.string()});
    runtime_->SetSceneList({"Shape"});
    if (!runtime_->LoadScene("Shape")) return nullptr;
    runtime_->Frame(1.0 / 60);
    return runtime_->FindByPath("/Piece");
  }
  ~ShapeMeshBuild() override {
    runtime_.reset();
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  eng::LogCapture log;
  std::unique_ptr<eng::Runtime> runtime_;
  fs::path dir_;
};

TEST_P(ShapeMeshBuild, FillsTheObjectsMeshFilter) {
  const ShapeCase& c = GetParam();
  eng::SceneObject* o = Load(c.json);
  ASSERT_NE(o, nullptr);
  const eng::MeshFilter* filter = o->Get<eng::MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->mesh.get(), nullptr);
  const eng::Mesh& mesh = *filter->mesh;
  EXPECT_FALSE(mesh.indices.empty());
  EXPECT_EQ(mesh.SubMeshCount(), c.subMeshes);
  const eng::Vec3 size = mesh.ComputeBounds().Size();
  EXPECT_NEAR(size.x, c.size.x, 0.02f);
  EXPECT_NEAR(size.y, c.size.y, 0.02f);
  EXPECT_NEAR(size.z, c.size.z, 0.02f);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeMeshBuild,
    ::testing::Values(
        ShapeCase{"Box", R"({"shape": "box", "size": [2, 3, 4]})", 1, {2, 3, 4}},
        ShapeCase{"RoundedBox", R"({"shape": "roundedBox", "size": [2, 1, 2], "edgeRadius": 0.3})", 1, {2, 1, 2}},
        ShapeCase{"Cylinder", R"({"shape": "cylinder", "radius": 0.5, "height": 2, "segments": 64})", 1, {1, 2, 1}},
        ShapeCase{"Wheel", R"({"shape": "wheel", "radius": 0.34, "width": 0.24})", 2, {0.24f, 0.68f, 0.68f}},
        ShapeCase{"Plane", R"({"shape": "plane", "size": [10, 0, 20], "cells": [2, 4]})", 1, {10, 0, 20}},
        ShapeCase{"RoadStraight", R"({"shape": "roadStraight", "width": 8, "kerbWidth": 0.5, "length": 30})", 2,
                  {9, 0.1f, 30}},
        ShapeCase{"CarBody", R"({"shape": "carBody", "width": 1.8, "profile": [[-2, 0.3], [2, 0.3], [2, 1], [-2, 1.2]]})",
                  1, {1.8f, 0.9f, 4}}),
    [](const ::testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

TEST_F(ShapeMeshBuild, RefusesWhatItCannotBuild) {
  for (const char* fields : {R"({"shape": "torus"})", R"({"shape": "carBody", "profile": [[0, 0], [1, 1]]})"}) {
    SCOPED_TRACE(fields);
    log.Clear();
    eng::SceneObject* o = Load(fields);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Get<eng::MeshFilter>(), nullptr) << "no mesh for a shape it cannot make";
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  }
}

TEST_F(ShapeMeshBuild, ACopyHasItsOwnMesh) {
  eng::SceneObject* o = Load(R"({"shape": "box"})");
  ASSERT_NE(o, nullptr);
  eng::SceneObject* copy = runtime_->Clone(*o);
  ASSERT_NE(copy, nullptr);
  runtime_->Frame(1.0 / 60);
  const eng::Mesh* original = o->Get<eng::MeshFilter>()->mesh.get();
  const eng::Mesh* copied = copy->Get<eng::MeshFilter>()->mesh.get();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, original);
  copy->Get<eng::ShapeMesh>()->size = {4, 4, 4};
  ASSERT_TRUE(copy->Get<eng::ShapeMesh>()->Rebuild());
  EXPECT_NEAR(original->ComputeBounds().Size().x, 1, 1e-4f);
  EXPECT_NEAR(copied->ComputeBounds().Size().x, 4, 1e-4f);
}

}  // namespace
