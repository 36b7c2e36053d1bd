// What the front end hands a back-end: frustum, mask and distance culling, drawing order by queue,
// shader, material and depth, light picks, camera order and viewports, shadow casters, and the
// visibility calls, all through a back-end that records each frame.
#include <algorithm>
#include <functional>

#include "render_fixture.h"
#include "engine/reflect_codec.h"

namespace rendertest {
namespace {

using rendertest::PrintTo;
using eng::Material;
using eng::Vec3;

/// Keeps every view of the last frame.
class RecordingRenderer final : public eng::Renderer {
public:
  // The renderer holds only pointers, so whatever it records lands in the caller's own variables,
  // which have to outlive it. Without `under`, the 2-D pass goes unrecorded.
  explicit RecordingRenderer(std::vector<eng::ViewData>* views, const eng::Texture** under = nullptr)
      : views_(views), under_(under) {}
  const char* Name() const override { return "recording"; }
  // The pixel numbers expected below rest on this size: a viewport rect starting at 0.5, 0.5
  // begins at 400, 300, which is also where a point straight ahead of a camera lands.
  eng::Vec2 DrawableSize() const override { return {800, 600}; }
  // Clearing at the start of a frame is what lets a test read an empty list as "this frame drew no
  // view".
  void BeginFrame() override { views_->clear(); }
  // The view is copied, but its draw items still point at live renderers, materials and meshes, so
  // read them before destroying those objects.
  void DrawView(const eng::ViewData& v) override { views_->push_back(v); }
  // Only the first command counts, since a kept picture lies beneath the rest of the 2-D pass. An
  // empty list or a first command that is not a quad resets the pointer to null, so no texture
  // from an earlier frame lingers.
  void DrawOverlay(const eng::DrawList& list) override {
    if (!under_) return;
    const auto& commands = list.Commands();
    *under_ = !commands.empty() && commands[0].kind == eng::DrawList::Command::Kind::Quad ? list.Quad(commands[0].index).texture
                                                                                          : nullptr;
  }
  bool ReadScreen(eng::Texture&) override { return false; }
  bool ReadBack(const eng::RenderTexture&, eng::Texture&) override { return false; }
  // The fixed estimate measures text without a font or a GL context.
  const eng::TextMeasure& Measure() const override { return eng::EstimatedTextMeasure(); }

private:
  std::vector<eng::ViewData>* views_;
  const eng::Texture** under_;  // where the picture under the 2-D pass is told, when asked
};

/// Counts the visibility calls it receives.
class Watcher : public eng::Component {
  ENG_TYPE(Watcher, eng::Component)
  int shown = 0, hidden = 0;
  void OnBecameVisible() { ++shown; }
  void OnBecameInvisible() { ++hidden; }
  // The calls are found through these registered names, so a test runs RegisterType<Watcher>()
  // before it adds the component.
  static void Describe(eng::TypeBuilder<Watcher>& t) {
    t.Method("OnBecameVisible", &Watcher::OnBecameVisible).Method("OnBecameInvisible", &Watcher::OnBecameInvisible);
  }
};

class FrontEnd : public RenderTest {
public:
  // Installed in the constructor's body, when `views` and `under` already exist and their
  // addresses can be handed over.
  FrontEnd() { eng::InstallRenderer(rt(), std::make_unique<RecordingRenderer>(&views, &under)); }

  // A wrong count is reported without ending the test, and at(0) then throws on an empty list
  // instead of reading past it. The reference points into `views`, so call this again after the
  // next Frame().
  const eng::ViewData& OnlyView() {
    EXPECT_EQ(views.size(), 1u);
    return views.at(0);
  }
  // Names come in drawing order and repeat when one object has several draws, as with sub-meshes.
  static std::vector<std::string> Names(const std::vector<eng::DrawItem>& items) {
    std::vector<std::string> out;
    for (const eng::DrawItem& i : items) out.push_back(i.renderer->Owner().Name());
    return out;
  }

  std::vector<eng::ViewData> views;
  const eng::Texture* under = nullptr;  // the first 2-D quad's texture in the last frame
};

struct CullCase {
  const char* name;
  Vec3 position;
  bool visible;
};

class FrustumCulling : public FrontEnd, public ::testing::WithParamInterface<CullCase> {};

TEST_P(FrustumCulling, DrawsOnlyWhatTouchesTheViewVolume) {
  const CullCase& c = GetParam();
  eng::Camera& cam = MakeCamera("Cam", {0, 0, 0});
  // Gives the two far cases their meaning: a box centred at 100.4 still reaches back over the
  // plane at 100, while one at 101 lies wholly beyond it.
  cam.farClipPlane = 100;
  Box("Target", c.position);
  Frame();
  EXPECT_EQ(OnlyView().opaque.size(), c.visible ? 1u : 0u);
  // The statistics are kept apart from the view's own list, so both are checked for the same
  // answer.
  EXPECT_EQ(eng::LastFrameStats(rt()).visibleRenderers, c.visible ? 1 : 0);
}

// The cases pin down that a box's extent decides and not its centre: "StraddlingFar" has its
// centre outside the volume and must still be drawn.
INSTANTIATE_TEST_SUITE_P(Boxes, FrustumCulling,
                         ::testing::Values(CullCase{"Ahead", {0, 0, 10}, true}, CullCase{"Behind", {0, 0, -10}, false},
                                           CullCase{"FarLeft", {-30, 0, 10}, false},
                                           CullCase{"CornerPokingIn", {-8.0f, 0, 10}, true},
                                           CullCase{"BeyondFar", {0, 0, 101}, false},
                                           CullCase{"StraddlingFar", {0, 0, 100.4f}, true},
                                           CullCase{"Above", {0, 40, 10}, false}),
                         CaseName());

TEST_F(FrontEnd, CullingMaskAndLayerDistancesLeaveObjectsOut) {
  eng::Camera& cam = MakeCamera("Cam", {0, 0, 0});
  // Clears bit 5 alone, so layer 5 vanishes for this camera and the other layers stay.
  cam.cullingMask = ~(1u << 5);
  // One entry per layer, where 0 sets no limit: "FarDefault" on layer 0 is drawn at 30. Layer 3
  // gets a limit of 20, which keeps "NearSmall" at 10 and drops "FarSmall" at 30.
  cam.layerCullDistances.assign(32, 0);
  cam.layerCullDistances[3] = 20;
  Box("Masked", {0, 0, 10}, nullptr, 5);
  Box("NearSmall", {0, 0, 10}, nullptr, 3);
  Box("FarSmall", {0, 0, 30}, nullptr, 3);
  Box("FarDefault", {0, 0, 30}, nullptr, 0);
  Frame();
  std::vector<std::string> names = Names(OnlyView().opaque);
  // Sorted because the test is about which boxes are drawn, not in what order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FarDefault", "NearSmall"}));
}

TEST_F(FrontEnd, OrdersByQueueThenShaderAndMaterialThenDepth) {
  MakeCamera("Cam", {0, 0, 0});
  // `a`, `b` and `early` share one shader but are separate materials, so grouping by shader and
  // grouping by material can be told apart.
  Material a("Standard"), b("Standard"), unlit("Unlit/Texture"), early("Standard"), glass("Unlit/Transparent"),
      water("Custom/Water");
  early.renderQueue = 1500;
  Box("A far", {0, 0, 30}, &a);
  Box("A near", {0, 0, 5}, &a);
  Box("B mid", {0, 0, 10}, &b);
  Box("Unlit", {0, 0, 4}, &unlit);
  Box("Early", {0, 0, 50}, &early);
  Box("Glass near", {1, 0, 6}, &glass);
  Box("Glass far", {1, 0, 20}, &glass);
  Box("Water", {-1, 0, 8}, &water);
  Frame();
  const eng::ViewData& v = OnlyView();
  // Eight boxes are made. The two glass ones and the water go to the transparent list, which
  // leaves five here.
  ASSERT_EQ(v.opaque.size(), 5u);
  EXPECT_EQ(v.opaque[0].renderer->Owner().Name(), "Early");  // a lower queue first, however far
  // One run per shader and per material (fewer state changes), front to back inside a run.
  auto runs = [&](auto key) {
    // Notes a key only when it differs from the one before, giving one entry per run. For
    // materials a, b, a the list has three entries, and the repeated a shows that its run was
    // split.
    std::vector<decltype(key(v.opaque[0]))> seen;
    for (const eng::DrawItem& i : v.opaque)
      if (seen.empty() || seen.back() != key(i)) seen.push_back(key(i));
    std::vector<decltype(key(v.opaque[0]))> unique = seen;
    // std::unique drops only neighbouring equals, so the keys are sorted first; it returns the end
    // exactly when no key came twice.
    std::sort(unique.begin(), unique.end());
    return std::unique(unique.begin(), unique.end()) == unique.end();
  };
  EXPECT_TRUE(runs([](const eng::DrawItem& i) { return i.material; }));
  // "Early" is drawn with Standard too and comes first, so this holds only if the unlit box
  // follows all the Standard ones. Standard, Unlit, Standard would count as a split run.
  EXPECT_TRUE(runs([](const eng::DrawItem& i) { return i.shaderIndex; }));
  const std::vector<std::string> opaque = Names(v.opaque);
  const auto at = [&](const std::string& n) { return std::find(opaque.begin(), opaque.end(), n) - opaque.begin(); };
  // "B mid" at depth 10 lies between the two A boxes at 5 and 30, yet must not be drawn between
  // them: material goes before depth.
  EXPECT_EQ(at("A far"), at("A near") + 1);
  // Blended: back to front.
  EXPECT_EQ(Names(v.transparent), (std::vector<std::string>{"Glass far", "Water", "Glass near"}));
}

TEST_F(FrontEnd, AnUnknownShaderDrawsAsStandardWithOneWarning) {
  MakeCamera("Cam", {0, 0, 0});
  Material odd("Legacy Shaders/Bumped Diffuse");
  Box("A", {0, 0, 5}, &odd);
  Frame();
  // The second frame would bring a second warning if the front end warned per frame instead of
  // once per shader.
  Frame();
  ASSERT_EQ(OnlyView().opaque.size(), 1u);
  // A draw item carries an index into KnownShaders(), so the fallback shows up as the index of
  // "Standard".
  EXPECT_EQ(eng::KnownShaders()[static_cast<size_t>(OnlyView().opaque[0].shaderIndex)].name, "Standard");
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
}

TEST_F(FrontEnd, SubMeshesTakeTheirSlotsMaterialAndTheLastOneRepeats) {
  MakeCamera("Cam", {0, 0, 0});
  eng::SceneObject& o = rt().CreateObject("Wheel");
  o.SetLocalPosition({0, 0, 5});
  eng::shapes::Wheel(o.Add<eng::MeshFilter>().OwnMesh());
  Material tyre("Standard"), rim("Standard (Specular setup)");
  // The wheel has two sub-meshes but gets one material here, so the second sub-mesh has no slot of
  // its own and falls back on the last one given.
  o.Add<eng::MeshRenderer>().SetSharedMaterials({&tyre});
  Frame();
  ASSERT_EQ(OnlyView().opaque.size(), 2u);
  for (const eng::DrawItem& i : OnlyView().opaque) EXPECT_EQ(i.material, &tyre);
  o.Get<eng::MeshRenderer>()->SetSharedMaterials({&tyre, &rim});
  Frame();
  std::vector<const Material*> used;
  for (const eng::DrawItem& i : OnlyView().opaque) used.push_back(i.material);
  // Which of the two materials is drawn first does not matter here, so both lists are put in the
  // same pointer order before comparing.
  std::sort(used.begin(), used.end());
  std::vector<const Material*> expected{&tyre, &rim};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(used, expected);
}

TEST_F(FrontEnd, EveryLampLightsTheCellsItReachesHoweverManyAnObjectHas) {
  // One long road under twenty lamps: far more than one draw's light list would ever hold.
  MakeCamera("Cam", {0, 20, -40});
  Box("Road", {0, 0, 50});
  rt().CreateObject("Sun").Add<eng::Light>().type = eng::LightType::Directional;
  for (int i = 0; i < 20; ++i) {
    eng::SceneObject& lamp = rt().CreateObject("Lamp" + std::to_string(i));
    // The lamps stand 5 apart from z = 0 to z = 95 with a range of 6, so the light of neighbours
    // overlaps and a cell may have to list several.
    lamp.SetLocalPosition({0, 5, static_cast<float>(i * 5)});
    eng::Light& l = lamp.Add<eng::Light>();
    // Alternating the types sends both point and spot lights through the grid.
    l.type = i % 2 ? eng::LightType::Spot : eng::LightType::Point;
    l.range = 6;
  }
  eng::Light& off = rt().CreateObject("Off").Add<eng::Light>();
  off.type = eng::LightType::Point;
  off.intensity = 0;
  Frame();
  const eng::ViewData& v = OnlyView();
  // Directional lights travel in `lights`, point and spot lights in `localLights`. Only the second
  // list is indexed by the grid.
  ASSERT_EQ(v.lights.size(), 1u);
  EXPECT_EQ(v.lights[0].type, eng::LightType::Directional);
  ASSERT_EQ(v.localLights.size(), 20u) << "a dark lamp is left out, every lit one kept";
  // The order matters beyond this test: a crowded cell keeps the first lights it is offered, so
  // sorting by distance is what makes those the nearest.
  for (size_t k = 1; k < v.localLights.size(); ++k)
    EXPECT_LE((v.localLights[k - 1].position - v.position).Length(), (v.localLights[k].position - v.position).Length())
        << "nearest to the camera first";
  const eng::LightGrid& g = v.lightGrid;
  // Follows the grid as a reader of it must: position to cell, the cell's start and count to a
  // stretch of `indices`, and those indices to `localLights`. A position off the grid gives cell
  // -1 and so no lights.
  auto lightsAt = [&](float x, float z) {
    std::vector<eng::Vec3> out;
    const int c = g.CellAt(x, z);
    if (c < 0) return out;
    for (uint32_t k = 0; k < g.cellCount[static_cast<size_t>(c)]; ++k)
      out.push_back(v.localLights[g.indices[g.cellStart[static_cast<size_t>(c)] + k]].position);
    return out;
  };
  for (const eng::LightData& l : v.localLights) {
    const auto here = lightsAt(l.position.x, l.position.z);
    EXPECT_NE(std::find(here.begin(), here.end(), l.position), here.end()) << "the ground under a lamp";
  }
  EXPECT_TRUE(lightsAt(30, 50).empty()) << "30 m to the side no lamp reaches";
  EXPECT_EQ(g.CellAt(-1000, 0), -1);
  EXPECT_EQ(v.opaque.at(0).lightCount, 1) << "a draw's own list holds the sun only";
}

TEST_F(FrontEnd, ADrawKnowsWhetherAnyLampReachesIt) {
  // Its program skips the light grid per pixel when none does, so a wrong "no" loses a lamp's
  // light and a wrong "yes" costs every pixel of it.
  MakeCamera("Cam", {0, 5, -30});
  rt().CreateObject("Sun").Add<eng::Light>().type = eng::LightType::Directional;
  eng::SceneObject& lamp = rt().CreateObject("Lamp");
  lamp.SetLocalPosition({0, 3, 0});
  eng::Light& l = lamp.Add<eng::Light>();
  l.type = eng::LightType::Point;
  l.range = 4;
  // Same height and range as the lit lamp, with a box right beneath it, so only its zero intensity
  // can explain a "no".
  eng::SceneObject& dark = rt().CreateObject("DarkLamp");
  dark.SetLocalPosition({-12, 3, 0});
  eng::Light& off = dark.Add<eng::Light>();
  off.type = eng::LightType::Point;
  off.range = 4;
  off.intensity = 0;
  // The second case is the close one. From the lamp at (0, 3, 0) to the box's centre at (3.2, 0.5,
  // 0) is √(3.2² + 2.5²) ≈ 4.06, just over the range of 4, so the answer is "yes" only if the
  // box's extent is counted.
  const struct {
    const char* name;
    eng::Vec3 at;
    bool lit;
  } cases[] = {
      {"under the lamp", {0, 0.5f, 0}, true},
      {"its box corner just inside the reach", {3.2f, 0.5f, 0}, true},
      {"beyond the reach", {12, 0.5f, 0}, false},
      {"under a lamp that is off", {-12, 0.5f, 0}, false},
  };
  std::vector<const eng::MeshRenderer*> boxes;
  for (const auto& c : cases) boxes.push_back(&Box(c.name, c.at));
  Frame();
  const eng::ViewData& v = OnlyView();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Looked up by renderer, because drawing order need not follow the order in which the boxes
    // were made.
    const auto it = std::find_if(v.opaque.begin(), v.opaque.end(), [&](const eng::DrawItem& d) { return d.renderer == boxes[i]; });
    ASSERT_NE(it, v.opaque.end()) << cases[i].name;
    EXPECT_EQ(it->localLit, cases[i].lit) << cases[i].name;
  }
}

TEST(LightGrid, ACrowdedCellKeepsTheNearestAndTheGridStaysSmall) {
  struct Case {
    const char* what;
    int lights;
    float spacing, range;
    int expectWidthAtMost;
    int expectFullCells;  // cells at the per-cell cap
  };
  // With spacing 0, all forty lights crowd the same four cells and fill each to its cap. With
  // spacing 10, two hundred lights run from 0 to 1990, where the grid must stay within its largest
  // width and no cell may fill up.
  const Case cases[] = {
      {"all on one spot", 40, 0, 3, 2, 4},
      {"spread over 2 km", 200, 10, 8, eng::kMaxLightGridCells, 0},
      {"none", 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<eng::LightData> lights;
    for (int i = 0; i < c.lights; ++i) {
      eng::LightData d;
      d.type = eng::LightType::Point;
      d.position = {static_cast<float>(i) * c.spacing, 0, 0};
      d.range = c.range;
      lights.push_back(d);
    }
    eng::LightGrid g;
    // A grid is reused from frame to frame, so a build with no lights has to reset the size and
    // not merely return early.
    g.width = 99;  // left over from a last frame
    eng::BuildLightGrid(lights, g);
    EXPECT_LE(g.width, c.expectWidthAtMost) << c.what;
    EXPECT_LE(g.height, eng::kMaxLightGridCells) << c.what;
    if (c.lights == 0) {
      EXPECT_EQ(g.width, 0) << c.what;
      EXPECT_TRUE(g.indices.empty()) << c.what;
      // The checks below need at least one light: lights.back() has no meaning on an empty list.
      continue;
    }
    int full = 0;
    for (size_t cell = 0; cell < g.cellCount.size(); ++cell) {
      EXPECT_LE(g.cellCount[cell], eng::kMaxLightsPerCell) << c.what;
      if (g.cellCount[cell] == eng::kMaxLightsPerCell) {
        ++full;
        // Lights are expected in the order nearest first, so a full cell must hold indices 0, 1, 2
        // and so on up to the cap, with the later ones dropped.
        for (uint32_t k = 0; k < g.cellCount[cell]; ++k)
          EXPECT_EQ(g.indices[g.cellStart[cell] + k], k) << c.what << ": the first (nearest) lights stay";
      }
    }
    EXPECT_EQ(full, c.expectFullCells) << c.what;
    // Even the last light, at x = 1990 in the spread case, must fall on a cell: the limit on the
    // grid's width may not cut off its far end.
    EXPECT_GE(g.CellAt(lights.back().position.x, 0), 0) << c.what;
  }
}

TEST_F(FrontEnd, CamerasDrawTargetTexturesFirstThenByDepthIntoTheirViewports) {
  eng::RenderTexture mirror(128, 64);
  eng::Camera& overlay = MakeCamera("Overlay", {});
  overlay.depth = 5;
  overlay.rect = {0.5f, 0.5f, 0.5f, 0.5f};
  eng::Camera& main = MakeCamera("Main", {});
  main.depth = -1;
  eng::Camera& rear = MakeCamera("Rear", {});
  // The highest depth of the three, yet this camera is expected first: a camera with a target
  // texture goes before those drawing to the screen, whose scene may show that texture.
  rear.depth = 10;
  rear.targetTexture = &mirror;
  Frame();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].camera, &rear);
  EXPECT_EQ(views[0].target, &mirror);
  // The width comes from the texture and not from the 800-pixel screen.
  EXPECT_EQ(views[0].viewportWidth, 128);
  EXPECT_EQ(views[1].camera, &main);
  EXPECT_EQ(views[2].camera, &overlay);
  EXPECT_EQ(views[2].viewportX, 400);
  EXPECT_EQ(views[2].viewportY, 300);
  EXPECT_EQ(views[2].viewportWidth, 400);
  // The aspect follows the camera's own viewport of 400 × 300.
  EXPECT_FLOAT_EQ(overlay.Aspect(), 400.0f / 300.0f);
}

// A still backdrop is drawn into its own picture once, shown from it while nothing it sees
// changes, and drawn again on the first frame after any change.
TEST_F(FrontEnd, AStillCameraKeepsItsPictureUntilSomethingItSeesChanges) {
  eng::Camera& cam = MakeCamera("Cam", {0, 0, 0});
  cam.keepStillPicture = true;
  Material paint;
  eng::MeshRenderer& box = Box("Target", {0, 0, 10}, &paint);
  Frame();
  ASSERT_EQ(views.size(), 1u);
  // The camera was given no target texture, so a target here is the picture the front end made for
  // it.
  const eng::RenderTexture* picture = views[0].target;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 800);
  // The kept picture reaches the screen as the first quad of the 2-D pass.
  EXPECT_EQ(under, picture);

  // The changes are applied in turn and never undone, so each starts from the scene the last one
  // left. Hiding the box comes last because the first change needs it in view.
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"the object moves", [&] { box.Owner().SetLocalPosition({1, 0, 10}); }},
      {"the camera turns", [&] { cam.Owner().SetEuler({0, 5, 0}); }},
      {"the colour changes", [&] { paint.SetMainColor({1, 0, 0, 1}); }},
      {"an object comes into view", [&] { Box("Another", {0, 1, 12}); }},
      {"the object goes", [&] { box.Owner().SetActive(false); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // A quiet frame comes before each change, which proves that the previous redraw settled and
    // that the next one is due to this change alone.
    Frame();
    EXPECT_TRUE(views.empty()) << "nothing changed: the kept picture is shown";
    EXPECT_EQ(under, picture);
    EXPECT_EQ(eng::LastFrameStats(rt()).keptPictures, 1);
    c.change();
    Frame();
    ASSERT_EQ(views.size(), 1u) << "drawn again after the change";
    // The redraw goes into the same picture as before, so no new one is made per change.
    EXPECT_EQ(views[0].target, picture);
    EXPECT_EQ(under, picture);
  }

  // Another screen camera drawn after it would be covered by the picture: both draw as usual.
  MakeCamera("Later", {}).depth = 5;
  Frame();
  ASSERT_EQ(views.size(), 2u);
  // No target means the view went straight to the screen, and `under` being null shows that the
  // kept picture is no longer laid over it.
  EXPECT_EQ(views[0].target, nullptr);
  EXPECT_EQ(under, nullptr);
}

// With nothing new to draw the frame is left out, but redrawn now and then all the same.
TEST_F(FrontEnd, AFrameThatWouldShowTheSamePictureIsLeftOutWhenAsked) {
  eng::Camera& cam = MakeCamera("Cam", {0, 0, 0});
  cam.keepStillPicture = true;
  eng::MeshRenderer& box = Box("Target", {0, 0, 10});
  Frame();
  // The second frame repeats the first exactly, which makes it the one that could have been left
  // out.
  Frame();
  EXPECT_TRUE(eng::FrameDrewPicture(rt())) << "off by default: every frame is drawn";
  eng::SetSkipUnchangedFrames(rt(), true);
  Frame();
  EXPECT_FALSE(eng::FrameDrewPicture(rt()));
  box.Owner().SetLocalPosition({1, 0, 10});
  Frame();
  EXPECT_TRUE(eng::FrameDrewPicture(rt()));
  rt().Single<eng::DrawList>().Add(eng::DrawQuad{});  // something new on the 2-D pass
  Frame();
  EXPECT_TRUE(eng::FrameDrewPicture(rt()));
  int drawn = 0;
  for (int i = 0; i < 60; ++i) {
    Frame();
    drawn += eng::FrameDrewPicture(rt()) ? 1 : 0;
  }
  // The lower bound catches a front end that never redraws a still scene, the upper one a front
  // end that hardly skips anything.
  EXPECT_GE(drawn, 1);
  EXPECT_LE(drawn, 3);
}

TEST_F(FrontEnd, TheSunsShadowTakesCastersButNotTheOnesThatOptOut) {
  MakeCamera("Cam", {0, 2, -8});
  eng::SceneObject& sun = rt().CreateObject("Sun");
  sun.SetLocalEuler({50, 20, 0});
  eng::Light& light = sun.Add<eng::Light>();
  light.shadows = eng::LightShadows::Hard;
  Box("Caster", {0, 0, 0});
  // Two ways of staying out of the shadow are tried: this box's own switch and, below, a
  // transparent material.
  Box("Ghost", {2, 0, 0}).castShadows = false;
  Material glass("Unlit/Transparent");
  Box("Glass", {-2, 0, 0}, &glass);
  Frame();
  const eng::ShadowData& s = OnlyView().shadow;
  ASSERT_TRUE(s.enabled);
  EXPECT_FALSE(s.soft);
  ASSERT_EQ(s.casters.size(), 1u);
  EXPECT_EQ(s.casters[0].renderer->Owner().Name(), "Caster");
  // `lightIndex` points into the same view's `lights`, so the shadow and the light that casts it
  // must agree.
  EXPECT_EQ(OnlyView().lights.at(static_cast<size_t>(s.lightIndex)).castsShadow, true);
  light.shadows = eng::LightShadows::None;
  Frame();
  // Read through OnlyView() again, since `s` refers to the view of an earlier frame.
  EXPECT_FALSE(OnlyView().shadow.enabled);
}

// Casters inside the sun's box whose shadow cannot fall where the camera looks stay out of the
// shadow map; those whose shadow sweeps into the view stay in, wherever they stand.
struct ShadowReachCase {
  const char* name;
  Vec3 sunEuler;
  Vec3 caster;
  bool cast;
};

class ShadowReach : public FrontEnd, public ::testing::WithParamInterface<ShadowReachCase> {};

TEST_P(ShadowReach, KeepsOnlyCastersWhoseShadowCanFallInTheView) {
  const ShadowReachCase& c = GetParam();
  MakeCamera("Cam", {0, 0, 0});
  eng::SceneObject& sun = rt().CreateObject("Sun");
  sun.SetLocalEuler(c.sunEuler);
  sun.Add<eng::Light>().shadows = eng::LightShadows::Hard;
  Box("Caster", c.caster);
  Box("InView", {0, 0, 10});  // keeps the shadow on whatever the case's caster does
  Frame();
  const eng::ShadowData& s = OnlyView().shadow;
  ASSERT_TRUE(s.enabled);
  const std::vector<std::string> names = Names(s.casters);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Caster"), c.cast ? 1 : 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "InView"), 1);
}

// The yaw turns the light's heading and the pitch of 50 slopes it down. In the first case it moves
// about 0.84 forward per unit down, so from (0, 6, -4) the shadow reaches height 0 near z = 1,
// ahead of the camera. A yaw of 180 sends it further behind. Yaws of 90 and -90 send it from x =
// -40 towards the view or away from it.
INSTANTIATE_TEST_SUITE_P(
    Casters, ShadowReach,
    ::testing::Values(ShadowReachCase{"BehindAndHighWithTheSunAhead", {50, 0, 0}, {0, 6, -4}, true},
                      ShadowReachCase{"BehindWithTheSunBehind", {50, 180, 0}, {0, 0, -6}, false},
                      ShadowReachCase{"BesideWithTheSunAcrossTheView", {50, 90, 0}, {-40, 0, 10}, true},
                      ShadowReachCase{"BesideWithTheSunAway", {50, -90, 0}, {-40, 0, 10}, false}),
    CaseName());

// A mirror drawing every other frame leaves its texture as it is between, and draws at once
// when its texture changes size.
TEST_F(FrontEnd, APacedCameraDrawsOnOneFrameInSeveral) {
  eng::RenderTexture mirror(128, 64);
  MakeCamera("Main", {});
  eng::Camera& rear = MakeCamera("Rear", {});
  rear.targetTexture = &mirror;
  rear.drawEveryFrames = 2;
  // Runs a frame itself, so each call moves the camera's pace on by one.
  auto drewRear = [&] {
    Frame();
    return std::any_of(views.begin(), views.end(), [&](const eng::ViewData& v) { return v.camera == &rear; });
  };
  std::vector<bool> drawn;
  for (int i = 0; i < 5; ++i) drawn.push_back(drewRear());
  EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(eng::LastFrameStats(rt()).restingViews, 0);
  EXPECT_FALSE(drewRear());
  // The count of resting views belongs to the last frame alone: 0 after the fifth frame, which
  // drew the mirror, and 1 after the sixth, which did not.
  EXPECT_EQ(eng::LastFrameStats(rt()).restingViews, 1);
  mirror.width = 256;
  EXPECT_TRUE(drewRear()) << "a resized texture holds no picture yet";
  rear.Owner().SetActive(false);
  Frame();
  rear.Owner().SetActive(true);
  EXPECT_TRUE(drewRear()) << "switched on again, it draws on its first frame";
}

// Objects built from the same shape, each with a mesh of its own, draw one mesh (one upload,
// one instanced draw); a mesh that changes, or whose twin goes away, is drawn from its own data.
TEST_F(FrontEnd, MeshesWithTheSameDataDrawAsOne) {
  MakeCamera("Cam", {0, 0, 0});
  eng::MeshRenderer& a = Box("A", {-1, 0, 10});
  eng::MeshRenderer& b = Box("B", {1, 0, 10});
  eng::Mesh& other = Box("Other", {0, 2, 10}).Owner().Get<eng::MeshFilter>()->OwnMesh();
  other.positions[0].x += 0.5f;
  // The vertex was written straight into the mesh's array, so this call is what announces the new
  // data.
  other.MarkChanged();
  eng::Mesh& meshA = *a.Owner().Get<eng::MeshFilter>()->mesh;
  eng::Mesh& meshB = *b.Owner().Get<eng::MeshFilter>()->mesh;
  // Gives null for an object that was not drawn, which then fails against any real mesh address.
  auto drawnOf = [&](const std::string& name) -> const eng::Mesh* {
    for (const eng::DrawItem& it : OnlyView().opaque)
      if (it.renderer->Owner().Name() == name) return it.mesh;
    return nullptr;
  };
  Frame();
  EXPECT_EQ(drawnOf("A"), &meshA);
  // B has a mesh of its own with equal data, but its draw item names A's, so both can go in one
  // instanced draw.
  EXPECT_EQ(drawnOf("B"), &meshA);
  EXPECT_EQ(drawnOf("Other"), &other) << "different data draws its own";

  meshA.positions[0].y += 0.25f;  // A is dented: B keeps its own shape
  meshA.MarkChanged();
  Frame();
  EXPECT_EQ(drawnOf("A"), &meshA);
  // A's new shape must not show on B, so B has to leave the shared mesh and return to its own.
  EXPECT_EQ(drawnOf("B"), &meshB);

  // A was dented and "Other" was altered at the start, so B is the only box left whose data equals
  // C's.
  eng::MeshRenderer& c = Box("C", {3, 0, 10});  // B's twin now
  rt().Destroy(&b.Owner());
  Frame();
  Frame();
  EXPECT_EQ(drawnOf("C"), c.Owner().Get<eng::MeshFilter>()->mesh.get()) << "its twin gone, it draws its own mesh";
}

TEST_F(FrontEnd, VisibilityCallsComeOnceOnEachChange) {
  eng::RegisterType<Watcher>();
  MakeCamera("Cam", {0, 0, 0});
  eng::MeshRenderer& r = Box("Car", {0, 0, 10});
  Watcher& w = r.Owner().Add<Watcher>();
  Frame();
  // The second frame would show a call that is repeated while the object merely stays in view.
  Frame();
  EXPECT_TRUE(r.IsVisible());
  EXPECT_EQ(w.shown, 1);
  r.Owner().SetLocalPosition({0, 0, -10});
  Frame();
  Frame();
  EXPECT_FALSE(r.IsVisible());
  EXPECT_EQ(w.hidden, 1);
  r.Owner().SetLocalPosition({0, 0, 10});
  Frame();
  EXPECT_EQ(w.shown, 2);
  // Switching the renderer off forgets its visibility without a call; on again, it is seen again.
  r.SetEnabled(false);
  Frame();
  EXPECT_FALSE(r.IsVisible());
  EXPECT_EQ(w.hidden, 1);
  r.SetEnabled(true);
  Frame();
  // Three appearances in all: at the start, on coming back from behind the camera, and on being
  // switched on again.
  EXPECT_EQ(w.shown, 3);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

// A back-end swapped in for a while (a screen picture) draws the next frames; the renderers' visibility
// carries on as if nothing had changed, and a capture asked for before the swap is the new one's.
TEST_F(FrontEnd, ASwappedBackEndDrawsWithoutVisibilityCalls) {
  eng::RegisterType<Watcher>();
  MakeCamera("Cam", {0, 0, 0});
  eng::MeshRenderer& r = Box("Car", {0, 0, 10});
  Watcher& w = r.Owner().Add<Watcher>();
  Frame();
  ASSERT_EQ(w.shown, 1);
  bool written = false;
  // Asked for while the recording back-end is still installed, but carried out in the next frame.
  // The picture's width of 64 shows that the null back-end wrote it, and `written` must live until
  // then.
  eng::CaptureScreenshot(rt(), content.Path("swapped.png"), [&](bool ok) { written = ok; });
  // The swap hands over ownership of the old back-end. Holding on to it keeps the recorder alive,
  // so it can be put back below.
  std::unique_ptr<eng::Renderer> recording = eng::SwapRendererBackend(rt(), eng::CreateNullRenderer({64, 32}));
  ASSERT_NE(recording, nullptr);
  EXPECT_STREQ(recording->Name(), "recording");
  EXPECT_STREQ(eng::InstalledRenderer(rt())->Name(), "null");
  // Emptied by hand, because the swapped-out recorder gets no BeginFrame and its last view would
  // look like a fresh one.
  views.clear();
  Frame();
  EXPECT_TRUE(views.empty()) << "the swapped-out back-end drew";
  EXPECT_TRUE(written);
  eng::Texture shot;
  ASSERT_TRUE(shot.LoadPngFile(content.Path("swapped.png")));
  EXPECT_EQ(shot.Width(), 64);
  // The null back-end comes back as a temporary and is destroyed at the end of this statement,
  // after its name has been compared.
  EXPECT_EQ(eng::SwapRendererBackend(rt(), std::move(recording))->Name(), std::string("null"));
  Frame();
  EXPECT_EQ(views.size(), 1u);
  EXPECT_TRUE(r.IsVisible());
  EXPECT_EQ(w.shown, 1);
  EXPECT_EQ(w.hidden, 0);
}

TEST(SwapRendererBackend, WithNoneInstalledInstallsIt) {
  TempContent content;
  eng::log::SetEcho(false);
  // Built by hand because the FrontEnd fixture installs a renderer. It is declared after
  // `content`, so it is destroyed before its content folder goes.
  eng::Runtime rt({content.Dir(), 48});
  EXPECT_EQ(eng::SwapRendererBackend(rt, eng::CreateNullRenderer({64, 32})), nullptr);
  ASSERT_NE(eng::InstalledRenderer(rt), nullptr);
  EXPECT_EQ(eng::InstalledRenderer(rt)->DrawableSize().x, 64);
}

TEST(NullRenderer, CullsForVisibilityAndCapturesTheBackground) {
  TempContent content;
  eng::log::SetEcho(false);
  eng::Runtime rt({content.Dir(), 48});
  eng::InstallRenderer(rt, eng::CreateNullRenderer({64, 32}));
  eng::Camera& cam = rt.CreateObject("Cam").Add<eng::Camera>();
  cam.clearFlags = eng::CameraClear::SolidColor;
  cam.backgroundColor = {1, 0, 0, 1};
  eng::SceneObject& o = rt.CreateObject("Box");
  o.SetLocalPosition({0, 0, 5});
  eng::shapes::Box(o.Add<eng::MeshFilter>().OwnMesh(), {1, 1, 1});
  eng::MeshRenderer& r = o.Add<eng::MeshRenderer>();
  bool written = false;
  const std::string path = content.Path("shot.png");
  eng::CaptureScreenshot(rt, path, [&](bool ok) { written = ok; });
  // One frame does both jobs: it culls, which makes the box visible, and it writes the capture
  // asked for above.
  rt.Frame(1.0 / 60);
  EXPECT_TRUE(r.IsVisible());
  ASSERT_TRUE(written);
  eng::Texture shot;
  ASSERT_TRUE(shot.LoadPngFile(path));
  EXPECT_EQ(shot.Width(), 64);
  // The full red of the camera's background becomes 255, 0, 0, 255.
  EXPECT_EQ(shot.GetPixel32(3, 3), eng::Color32(255, 0, 0, 255));
}

TEST(NoRenderer, CaptureReportsNothingWrittenAndTextUsesTheEstimate) {
  TempContent content;
  eng::log::SetEcho(false);
  eng::Runtime rt({content.Dir(), 48});
  int calls = 0;
  // Starts as true so that only a callback reporting false can pass, while `calls` catches one
  // that is missing or made twice.
  bool result = true;
  eng::CaptureScreenshot(rt, content.Path("never.png"), [&](bool ok) {
    ++calls;
    result = ok;
  });
  rt.Frame(1.0 / 60);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(result);
  EXPECT_FALSE(std::filesystem::exists(content.Path("never.png")));
  // Addresses are compared: it must be the shared estimate itself, not merely one that measures
  // alike.
  EXPECT_EQ(&eng::TextMeasureOf(rt), &eng::EstimatedTextMeasure());
}

// ---- camera geometry -----------------------------------------------------------------------------------

TEST_F(FrontEnd, ScreenPointsAndRaysAgreeWithTheProjection) {
  eng::Camera& cam = MakeCamera("Cam", {1, 2, 3});
  cam.Owner().SetLocalEuler({0, 90, 0});  // looking along +x
  Frame();                                // learns its 800 × 600 viewport
  // Ten units straight ahead, so the point falls on the middle of the 800 × 600 viewport and its z
  // is the distance in front of the camera.
  const Vec3 ahead = cam.WorldToScreenPoint({11, 2, 3});
  EXPECT_NEAR(ahead.x, 400, 1e-2);
  EXPECT_NEAR(ahead.y, 300, 1e-2);
  EXPECT_NEAR(ahead.z, 10, 1e-3);
  const Vec3 up = cam.WorldToScreenPoint({11, 3, 3});
  // Screen y grows upwards: a point one unit higher gives a larger y.
  EXPECT_GT(up.y, 300);
  const Vec3 right = cam.WorldToScreenPoint({11, 2, 2});  // −z is the right of a camera facing +x
  EXPECT_GT(right.x, 400);
  // The way back from pixel to world. Going along the ray by the distance from its own origin to
  // the point must end at (11, 2, 2) again, which also requires a direction of unit length.
  const eng::Ray ray = cam.ScreenPointToRay({right.x, right.y});
  const Vec3 hit = ray.At((Vec3{11, 2, 2} - ray.origin).Length());
  EXPECT_NEAR(hit.x, 11, 1e-2);
  EXPECT_NEAR(hit.y, 2, 1e-2);
  EXPECT_NEAR(hit.z, 2, 1e-2);
}

}  // namespace
}  // namespace rendertest
