// The desktop test painter: the picker's entries by the wheel (and no entry while there is no
// entry height to count by), and the painter's ray stamping each named test object's properties.
#include "engine/physics.h"
#include "engine/ui.h"
#include "paint/TestPainter.h"
#include "paint_fixture.h"

namespace painttest {
namespace {

class Picker : public ::testing::Test {
protected:
  // Types are registered before the runtime is made, and the picker gets its Container before
  // OnSetUp, which collects the entries' pictures from it.
  Picker() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content_.Dir()});
    eng::InstallUi(rt());
    eng::SceneObject& root = rt().CreateObject("Canvas");
    root.Add<eng::ui::RectBox>();
    eng::ui::Canvas& canvas = root.Add<eng::ui::Canvas>();
    canvas.scaleWithScreen = false;  // canvas units are pixels
    eng::SceneObject& container = rt().CreateObject("Container", &root);
    eng::ui::RectBox& box = container.Add<eng::ui::RectBox>();
    box.anchorMin = box.anchorMax = {0, 0};
    box.sizeDelta = {100, 300};
    // The box is 300 high with its centre at 150, so it spans 0 to 300 above the screen's bottom.
    box.anchoredPosition = {58, 150};  // the bottom on the screen's bottom
    for (int i = 0; i < 3; ++i) {
      pictures[i] = std::make_unique<eng::Texture>(4, 4);
      eng::SceneObject& entry = rt().CreateObject("Entry" + std::to_string(i), &container);
      eng::ui::RectBox& e = entry.Add<eng::ui::RectBox>();
      e.anchorMin = e.anchorMax = {0.5f, 1};
      e.sizeDelta = {92, 92};
      // Entries hang from the container's top, 100 apart. Their centres lie 250, 150 and 50 above
      // its bottom for i = 0, 1 and 2, so the last entry created is the lowest.
      e.anchoredPosition = {0, -50.0f - 100.0f * static_cast<float>(i)};
      entry.Add<eng::ui::RawImage>().textureObject = pictures[i].get();
      // Sizes 1, 2 and 3 tell the entries apart, so the chosen size shows which entry was read.
      entry.Add<DecalProperties>().size = static_cast<float>(i + 1);
    }
    scaller = &rt().CreateObject("Picker", &root).Add<UIScaller>();
    scaller->Container = &box;
    scaller->OnSetUp();
  }
  // The runtime goes first, while its content folder still exists and the log is still silent.
  ~Picker() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }
  eng::Runtime& rt() { return *runtime_; }
  void Frame(float wheel = 0) {
    eng::Input& in = rt().Single<eng::Input>();
    // The input frame is begun before the wheel is added, so the movement counts for the frame
    // about to run.
    in.BeginFrame();
    in.AddWheel(wheel);
    rt().Frame(1.0 / 60.0);
  }

  std::unique_ptr<eng::Texture> pictures[3];
  UIScaller* scaller = nullptr;

private:
  // Declared before the runtime, which is given its path, and so destroyed after it.
  testsupport::TempContent content_{"picker"};
  std::unique_ptr<eng::Runtime> runtime_;
};

TEST_F(Picker, TheWheelWalksTheEntriesFromTheBottomAndAFrameWithoutEntryHeightChoosesNothing) {
  ASSERT_EQ(scaller->images.size(), 3u);
  // The first frame runs before any layout: no entry height, so nothing is counted or chosen.
  Frame();
  EXPECT_EQ(scaller->height, 0);
  EXPECT_EQ(scaller->minY, 0);
  EXPECT_EQ(UIScaller::Picked().current.get(), nullptr);
  // The size keeps its starting value, since no entry has been chosen to supply another.
  EXPECT_EQ(UIScaller::Picked().DecalSize, 2);

  struct Step {
    float wheel;
    int selected, picture;
    float size;
  };
  // Selection counts from the bottom, so picture = 2 - selected and size = picture + 1. It stops
  // at both ends: a wheel of 5 from entry 1 would give 6 and stays at 2, and -3 from entry 1 would
  // give -2 and stays at 0.
  const Step steps[] = {{0, 0, 2, 3}, {1, 1, 1, 2}, {5, 2, 0, 1}, {-1, 1, 1, 2}, {-3, 0, 2, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.wheel);
    Frame(s.wheel);
    EXPECT_EQ(scaller->height, 92);
    EXPECT_EQ(UIScaller::Picked().selected, s.selected);
    EXPECT_EQ(UIScaller::Picked().current.get(), pictures[s.picture].get());
    EXPECT_EQ(UIScaller::Picked().DecalSize, s.size);
    Frame();  // the layout catches up with the move
  }
}

TEST_F(PaintTest, TheTestPainterStampsEachNamedObjectInItsOwnProperties) {
  // Needed before the colliders are added, as the painter finds its target with a physics ray.
  eng::InstallPhysics(rt());
  struct Case {
    const char* name;
    std::vector<std::string> painted;  // properties that get a paint layer
  };
  const Case cases[] = {
      {"TeddyBearCustomShader", {"_MainTex", "_SliceGuide"}},
      {"TeddyBearTransparent", {"_MainTex"}},
      {"Suburban_2016", {"_DecalTex"}},
      {"Crate", {"_MainTex"}},
  };
  eng::SceneObject& eye = rt().CreateObject("Eye");
  // Three metres in front of the origin and looking towards it, so the ray meets the near face of
  // each box placed there.
  eye.SetPosition({0, 0, -3});
  Painter& painter = eye.Add<Painter>();
  painter.Decal2 = &decal;
  // The picked entry is shared state reached without a UIScaller, so the test can set it directly
  // and needs no picker in the scene.
  UIScaller::Picked().current = &decal;
  UIScaller::Picked().selected = 0;  // paint while held
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Material material{"Standard"};
    eng::SceneObject& target = rt().CreateObject(c.name);
    TiledBox(target.Add<eng::MeshFilter>().OwnMesh(), {1, 1, 1});
    target.Add<eng::MeshRenderer>().SetSharedMaterial(&material);
    target.Add<eng::BoxCollider>();
    beforeFrame = [&] { Input().SetMouseButton(eng::MouseButton::Left, true); };
    Frame();
    // Paint layers are looked up by the renderer's own material, not by the shared one assigned
    // above.
    eng::Material& own = *target.Get<eng::MeshRenderer>()->Material();
    for (const char* property : {"_MainTex", "_DecalTex", "_SliceGuide"}) {
      // All three properties are tested for every object, so a layer on a property that should
      // have none fails as well.
      const bool expected = std::find(c.painted.begin(), c.painted.end(), property) != c.painted.end();
      EXPECT_EQ(painter.Decals().LayerOf(own, property) != nullptr, expected) << property;
    }
    // The button is let go for one frame, so no stroke carries over to the next object.
    beforeFrame = [&] { Input().SetMouseButton(eng::MouseButton::Left, false); };
    Frame();
    rt().Destroy(&target);
    // Destroy takes effect at the end of a frame. This one removes the target before its material
    // leaves scope and before the next box takes the same place.
    Frame();
  }
  // A ray that hits nothing paints nothing, and says nothing.
  log.Clear();
  // Turned round, the ray leads away from the place where the boxes stood.
  eye.SetEuler({0, 180, 0});
  beforeFrame = [&] { Input().SetMouseButton(eng::MouseButton::Left, true); };
  Frame();
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace painttest
