// Paint mode opened from the real garage and worked through the console as a player would: three
// brushes stamped, one undone, applied, and the car driven in level 1 with exactly that paint; and a
// cancelled painting that leaves the stored tuning as it was.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/material.h"
#include "engine/render_components.h"
#include "engine/texture.h"
#include "garage/CarTuningController.h"
#include "paint/BrushPaint.h"
#include "support/level_play.h"

namespace {

class PaintFromTheGarage : public testsupport::LevelPlayFixture {
protected:
  void OpenGarage() {
    Run("scene load Garage");
    Run("step 3");
    ASSERT_EQ(Run("text /Canvas/Header/CarName"), "Comet");
  }

  // The body of the one car that takes paint now (the shown show car, or the driven car).
  eng::Texture* BodyPaint(eng::SceneObject* car = nullptr) {
    for (PaintObject* mark : car ? car->FindAllInChildren<PaintObject>() : host.World().FindAll<PaintObject>()) {
      if (!mark->Owner().ActiveInHierarchy()) continue;
      eng::MeshRenderer* r = mark->Owner().Get<eng::MeshRenderer>();
      eng::Material* m = r ? r->Material() : nullptr;
      return m ? m->GetTexture("_DecalTex") : nullptr;
    }
    return nullptr;
  }
  std::vector<uint8_t> BodyPixels(eng::SceneObject* car = nullptr) {
    eng::Texture* t = BodyPaint(car);
    return t ? t->Pixels() : std::vector<uint8_t>{};
  }

  // Picks brush `brush` of the first category and stamps it aimed `offset` metres from the
  // turntable's centre, through the paint button.
  void StampBrush(int brush, eng::Vec3 offset) {
    Run("click /PaintCanvas/Panel/Brushes/Grid/Brush" + std::to_string(brush));
    const eng::SceneObject* camera = Find("/PaintCamera");
    ASSERT_NE(camera, nullptr);
    // The aim is a point just in front of the camera on the line to the spot (as the pointer's
    // point on the near plane is).
    const eng::Vec3 spot = eng::Vec3{0, 0.8f, 0} + offset;
    const eng::Vec3 aim = camera->Position() + (spot - camera->Position()).Normalized() * 0.5f;
    char line[160];
    std::snprintf(line, sizeof line, "set /PaintCamera BrushPaint target [%.4f,%.4f,%.4f]", aim.x, aim.y, aim.z);
    Run(line);
    Run("step 1");
    Run("click /PaintCanvas/Bars/BtnPaint");
  }
};

TEST_F(PaintFromTheGarage, TwoOfThreeStampsLeftAfterAnUndoAreDrivenInLevelOne) {
  ASSERT_NO_FATAL_FAILURE(OpenGarage());
  Run("click /Canvas/CarButtons/BtnPaint");
  Run("step 2");
  ASSERT_EQ(Run("active /PaintCanvas"), true);
  Run("click /PaintCanvas/Panel/Categories/List/Category0");

  StampBrush(0, {0.9f, 0.0f, 0.0f});
  const std::vector<uint8_t> one = BodyPixels();
  StampBrush(1, {0.9f, -0.1f, 1.0f});
  const std::vector<uint8_t> two = BodyPixels();
  StampBrush(2, {0.9f, 0.1f, -1.0f});
  const std::vector<uint8_t> three = BodyPixels();
  ASSERT_FALSE(one.empty());
  EXPECT_NE(one, two) << "the second stamp painted nothing";
  EXPECT_NE(two, three) << "the third stamp painted nothing";

  Run("click /PaintCanvas/Bars/BtnUndo");
  EXPECT_EQ(BodyPixels(), two) << "undo must take back exactly the last stamp";
  Run("click /PaintCanvas/Bars/BtnApply");
  Run("step 2");
  EXPECT_EQ(Run("active /PaintCanvas"), false);
  EXPECT_NE(CarTuningController::TuningStateOf("comet").find("|[True-"), std::string::npos)
      << CarTuningController::TuningStateOf("comet");

  ASSERT_NO_FATAL_FAILURE(EnterLevel("Level1"));
  EXPECT_EQ(Car().Name(), "Comet");
  EXPECT_EQ(BodyPixels(&Car()), two) << "the level's car must show the applied paint";
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(PaintFromTheGarage, CancelLeavesTheStoredTuningAsItWas) {
  ASSERT_NO_FATAL_FAILURE(OpenGarage());
  const std::string before = CarTuningController::TuningStateOf("comet");
  Run("click /Canvas/CarButtons/BtnPaint");
  Run("step 2");
  Run("click /PaintCanvas/Panel/Categories/List/Category0");
  const std::vector<uint8_t> unpainted = BodyPixels();
  StampBrush(0, {0.9f, 0.0f, 0.0f});
  ASSERT_NE(BodyPixels(), unpainted);
  Run("click /PaintCanvas/Bars/BtnCancel");
  Run("step 2");
  EXPECT_EQ(Run("active /PaintCanvas"), false);
  EXPECT_EQ(CarTuningController::TuningStateOf("comet"), before);
  // The body shows what it showed before painting: no paint.
  const std::vector<uint8_t> after = BodyPixels();
  size_t painted = 0;
  for (size_t i = 3; i < after.size(); i += 4) painted += after[i] > 0;
  EXPECT_EQ(painted, 0u);
}

}  // namespace
