// The PaintMode scene through the console as a player would work it: every panel control reaches the
// brush engine it is bound to, PAINT stamps on the show car, and undo and redo follow.
#include <filesystem>
#include <string>

#include "support/game_fixture.h"
#include "support/test_support.h"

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
  // The back key does the same from the brushes, and closes the locked-brush dialog first.
  Run("click /PaintCanvas/Panel/Categories/List/Category0");
  Run("click /PaintCanvas/Panel/Brushes/Grid/Brush5");
  ASSERT_EQ(Run("active /PaintCanvas/LockedBrush"), true);
  for (bool categories : {false, true}) {
    Run("input menu_back 1 1");
    Run("step 2");
    EXPECT_EQ(Run("active /PaintCanvas/LockedBrush"), false);
    EXPECT_EQ(Run("active /PaintCanvas/Panel/Categories"), categories);
  }
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

}  // namespace

namespace {

TEST_F(PaintModeScene, AnExportedPaintingComesBackAsABrushByItsName) {
  testsupport::TempContent pictures("pictures");
  testsupport::ScopedEnv folder("XDG_PICTURES_DIR", pictures.Base().string());
  Run("scene load \"PaintMode\"");
  Run("step 3");
  Run("click /PaintCanvas/Panel/Categories/List/Category0");
  const size_t brushes = Engine("brush").size();
  const auto status = [&] { return Run("text /PaintCanvas/Bars/Status").get<std::string>(); };

  Run("click /PaintCanvas/Bars/BtnImport");
  EXPECT_EQ(status(), "Type the name of a PNG picture in Pictures/ZevDrive");
  Run("click /PaintCanvas/Bars/BtnExport");
  EXPECT_EQ(status(), "Saved paint-1.png in ZevDrive");
  EXPECT_TRUE(std::filesystem::exists(pictures.Base() / "ZevDrive" / "paint-1.png"));

  Run("set /PaintCanvas/Bars/ImportName InputField text missing.png");
  Run("click /PaintCanvas/Bars/BtnImport");
  EXPECT_NE(status().find("cannot read"), std::string::npos) << status();
  EXPECT_EQ(Engine("brush").size(), brushes);
  Run("set /PaintCanvas/Bars/ImportName InputField text paint-1.png");
  Run("click /PaintCanvas/Bars/BtnImport");
  EXPECT_EQ(status(), "Brush added: paint-1.png");
  EXPECT_EQ(Engine("brush").size(), brushes + 1);
  EXPECT_EQ(Engine("BrushInt"), static_cast<int>(brushes));
}

}  // namespace
