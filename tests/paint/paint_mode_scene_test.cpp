// The PaintMode scene through the console as a player would work it: every panel control reaches the
// brush engine it is bound to, PAINT stamps on the show car, and undo and redo follow.
#include <string>

#include "support/game_fixture.h"

namespace {

class PaintModeScene : public testsupport::GameFixture {
protected:
  eng::Json Engine(const std::string& field) { return Run("get /PaintCamera BrushPaint " + field); }
};

TEST_F(PaintModeScene, EveryControlReachesTheBrushEngine) {
  Run("scene load \"PaintMode\"");
  Run("step 3");
  Run("click /PaintCanvas/Panel/Categories/List/Category1");
  Run("click /PaintCanvas/Panel/Brushes/Grid/Brush2");
  EXPECT_EQ(Engine("BrushInt"), 2);
  Run("click /PaintCanvas/Tools/Paint4");
  EXPECT_EQ(Engine("SetColor"), eng::Json::parse("[0.15000000596046448,0.5,0.949999988079071,1.0]"));
  Run("call /PaintCanvas/Tools/Size Slider SetValue 2");
  EXPECT_EQ(Engine("BrushSize"), 2.0);
  Run("call /PaintCanvas/Tools/Angle Slider SetValue 0.25");
  EXPECT_EQ(Engine("RotationFactor"), 0.25);
  const struct {
    const char* toggle;
    const char* field;
  } switches[] = {{"Erase", "Erase"}, {"Invert", "Inverted"}, {"Random", "RandomRotation"}, {"Mirror", "Mirror"}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.toggle);
    Run(std::string("click /PaintCanvas/Tools/") + s.toggle);
    EXPECT_EQ(Engine(s.field), true);
    Run(std::string("click /PaintCanvas/Tools/") + s.toggle);
    EXPECT_EQ(Engine(s.field), false);
  }

  // Aimed at the car's middle (a point on the camera's near plane), PAINT stamps; undo and redo follow.
  Run("set /PaintCamera BrushPaint target [0.0,1.952,-7.3]");
  Run("step 2");
  EXPECT_EQ(Run("call /PaintCamera BrushPaint CanUndo"), false);
  Run("click /PaintCanvas/Bars/BtnPaint");
  EXPECT_EQ(Run("call /PaintCamera BrushPaint CanUndo"), true);
  Run("click /PaintCanvas/Bars/BtnUndo");
  EXPECT_EQ(Run("call /PaintCamera BrushPaint CanRedo"), true);
  Run("click /PaintCanvas/Bars/BtnRedo");
  EXPECT_EQ(Run("call /PaintCamera BrushPaint CanUndo"), true);

  // The view buttons and the back button, then a category again: nothing calls what is not there.
  for (const char* view : {"ViewFront", "ViewBack", "ViewLeft", "ViewRight"}) Run(std::string("click /PaintCanvas/Bars/Views/") + view);
  Run("click /PaintCanvas/Panel/Brushes/BtnBack");
  EXPECT_EQ(Run("active /PaintCanvas/Panel/Categories"), true);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

}  // namespace
